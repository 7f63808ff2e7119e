// SPDX-License-Identifier: MIT
// Two copies of the program on one profile file, as processes using the real
// FileProfileStore and the program's own operations: one flips a toggle
// hundreds of times, one records schedule entries hundreds of times, and a
// third reads the file as the day message window and a page change do.
// Nothing written is lost, no read sees a half-written file, and at close
// the copy that closes last leaves its placement.
#include <QtTest>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "core/schedule.h"
#include "core/settings.h"
#include "platform/profilefile.h"

using namespace ondrel;

namespace {

constexpr int kFlips = 400;
constexpr int kDays = 366;     // 29 February included
constexpr int kEntries = 400;  // more than a year's days: the last ones replace earlier ones
constexpr unsigned kChildSeconds = 240;
// This test is about losing nothing, not about how long a write may wait: on
// a loaded machine one copy's flush can hold the lock past the usual wait.
constexpr std::chrono::seconds kPatientWait{60};

struct MonthDay {
    uint16_t month, day;
};

MonthDay dayOfYear(int i)
{
    static constexpr int kLength[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    i %= kDays;
    uint16_t m = 0;
    while (i >= kLength[m])
        i -= kLength[m++];
    return {uint16_t(m + 1), uint16_t(i + 1)};
}
uint16_t monthOf(int i) { return dayOfYear(i).month; }
uint16_t dayOf(int i) { return dayOfYear(i).day; }
std::string commentOf(int i) { return "entry " + std::to_string(i) + " \xE4\xBA\x88\xE5\xAE\x9A"; } // 予定

pid_t spawn(const std::function<int()> &body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(kChildSeconds);
        ::_exit(body());
    }
    return pid;
}

int exitCode(pid_t pid)
{
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

core::Settings placed(int32_t x)
{
    core::Settings s;
    s.Left = x;
    s.Top = x + 1;
    s.Width = 400 + x;
    s.Height = 300 + x;
    return s;
}

} // namespace

class TestTwoCopies : public QObject {
    Q_OBJECT

private slots:
    void togglesAndEntriesLoseNothing();
};

void TestTwoCopies::togglesAndEntriesLoseNothing()
{
    QTemporaryDir dir;
    const std::string file = QFile::encodeName(dir.filePath("ONDREL.INI")).toStdString();
    {
        platform::FileProfileStore store(file);
        core::EnsureIniCheckFlag(store);
        core::SaveSettings(store, core::Settings{});
    }
    int pipeFds[2];
    QVERIFY(::pipe(pipeFds) == 0); // closed by both writers' ends: the reader stops then

    // The copy whose user flips "Message Beep": each flip is written at once
    // and reads back at once, as the day message window will read it.
    const pid_t toggler = spawn([&] {
        ::close(pipeFds[0]);
        platform::FileProfileStore store(file, kPatientWait);
        int bad = 0;
        for (int i = 0; i < kFlips; ++i) {
            core::WriteToggle(store, core::key::kMessageBeep, i % 2);
            bad += store.getInt(core::key::kOptSection, core::key::kMessageBeep, -1) == i % 2 ? 0 : 1;
        }
        return bad == 0 ? 0 : 1;
    });
    // The copy whose user records entries; after each the page is reloaded.
    const pid_t recorder = spawn([&] {
        ::close(pipeFds[0]);
        platform::FileProfileStore store(file, kPatientWait);
        int bad = 0;
        core::MonthSchedule page;
        for (int i = 0; i < kEntries; ++i) {
            if (core::SaveEntry(store, monthOf(i), dayOf(i), core::kMarkFlag, commentOf(i)) != core::SaveResult::Written)
                ++bad;
            core::LoadMonthSchedule(store, monthOf(i), page);
            bad += page.DayComments[dayOf(i)] == commentOf(i) ? 0 : 1;
        }
        return bad == 0 ? 0 : 1;
    });
    ::close(pipeFds[1]);
    // Reads while both write: the settings sections are always whole, and a
    // month never loses an entry it showed before (entries are only added).
    const pid_t reader = spawn([&] {
        platform::FileProfileStore store(file);
        int shown[13] = {};
        int bad = 0;
        for (int round = 0;; ++round) {
            bad += store.getInt(core::key::kPosSection, core::key::kIniCheckFlag, 0) == 1 ? 0 : 1;
            bad += store.getInt(core::key::kOptSection, core::key::kIniCheckFlag, 0) == 1 ? 0 : 1;
            bad += store.getInt(core::key::kPosSection, core::key::kWinPosW, 0) == core::kDefaultWidth ? 0 : 1;
            const auto m = uint16_t(round % 12 + 1);
            core::MonthSchedule page;
            core::LoadMonthSchedule(store, m, page);
            int count = 0;
            for (int d = 1; d <= 31; ++d)
                count += page.DayComments[std::size_t(d)].empty() ? 0 : 1;
            bad += count >= shown[m] ? 0 : 1;
            shown[m] = count;
            char c;
            struct timeval none {};
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(pipeFds[0], &fds);
            if (::select(pipeFds[0] + 1, &fds, nullptr, nullptr, &none) > 0 && ::read(pipeFds[0], &c, 1) == 0)
                break; // both writers are done
        }
        return bad == 0 ? 0 : 1;
    });
    ::close(pipeFds[0]);

    QCOMPARE(exitCode(toggler), 0);
    QCOMPARE(exitCode(recorder), 0);
    QCOMPARE(exitCode(reader), 0);

    // Both close: each writes "Minimized" and its settings; the last one's stay.
    for (int32_t x : {11, 22}) {
        QCOMPARE(exitCode(spawn([&] {
                     platform::FileProfileStore store(file, kPatientWait);
                     core::WriteMinimized(store, 0);
                     core::SaveSettings(store, placed(x));
                     return 0;
                 })),
                 0);
    }

    platform::FileProfileStore store(file);
    QCOMPARE(store.getInt(core::key::kOptSection, core::key::kMessageBeep, -1), (kFlips - 1) % 2);
    for (int i = kEntries - kDays; i < kEntries; ++i) {
        QCOMPARE(core::ReadDayComment(store, monthOf(i), dayOf(i)), commentOf(i));
        QCOMPARE(core::ReadDayFlags(store, monthOf(i), dayOf(i)), core::kMarkFlag);
    }
    const core::Settings last = core::LoadSettings(store);
    const core::Settings want = placed(22);
    QCOMPARE(last.Left, want.Left);
    QCOMPARE(last.Top, want.Top);
    QCOMPARE(last.Width, want.Width);
    QCOMPARE(last.Height, want.Height);
    QCOMPARE(store.getInt(core::key::kPosSection, core::key::kIniCheckFlag, 0), 1);
}

QTEST_GUILESS_MAIN(TestTwoCopies)
#include "tst_twocopies.moc"
