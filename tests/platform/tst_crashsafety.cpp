// SPDX-License-Identifier: MIT
// A writer killed at any moment leaves the profile file as it was before
// one of its writes or after it, never truncated or mixed, and temporary
// files of killed writers don't pile up.
//
// A child process writes entries and toggles in a loop through the real
// FileProfileStore; the parent kills it with SIGKILL after a random delay.
// The child's writes are a fixed sequence, so the parent replays them in
// memory from the file as it was and must meet the file as the child left
// it among the states the sequence goes through.
//
// A "stray" temporary file is one a killed writer left beside the profile
// (".ONDREL.INI.XXXXXX"). At most one may exist at a time: the next writer
// that changes the file, holding the lock, removes it before making its own.
// After such a write completes, none is left.
#include <QtTest>

#include <csignal>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/profilestore.h"
#include "core/schedule.h"
#include "core/settings.h"
#include "platform/profilefile.h"

using namespace ondrel;

namespace {

constexpr int kRounds = 300;
constexpr int kMaxDelayUs = 15000;   // the kill lands within this after the fork
constexpr int kMaxWrites = 20000; // far more than a child gets to in kMaxDelayUs
constexpr unsigned kChildSeconds = 60; // a child the parent failed to kill ends itself

std::string bytes(const QByteArray &a) { return std::string(a.constData(), std::size_t(a.size())); }

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList temps(const QString &dir)
{
    return QDir(dir).entryList({".ONDREL.INI.*"}, QDir::Files | QDir::Hidden | QDir::System)
        .filter(QRegularExpression("^\\.ONDREL\\.INI\\.(?!lock$)"));
}

// Write i of round r: mostly entries, some removals, a toggle now and then.
void step(core::ProfileStore &store, int r, int i)
{
    const auto month = uint16_t((r * 7 + i) % 12 + 1);
    const auto day = uint16_t((i * 5 + r) % 31 + 1);
    if (i % 7 == 3) {
        core::DeleteEntry(store, month, day);
    } else if (i % 11 == 5) {
        core::WriteToggle(store, core::key::kShowToday, (r + i) % 2);
    } else {
        const std::string comment = "round " + std::to_string(r) + " write " + std::to_string(i) + " "
                                    + std::string(std::size_t(60 + (i * 37) % 180), char('a' + i % 26));
        core::SaveEntry(store, month, day, uint8_t((i % 2) ? 0x11 : 0x01), comment);
    }
}

// A profile of a year's worth of entries, about 80 KB.
std::string fullYear()
{
    core::MemoryProfileStore store;
    core::EnsureIniCheckFlag(store);
    core::SaveSettings(store, core::Settings{});
    for (uint16_t m = 1; m <= 12; ++m) {
        for (uint16_t d = 1; d <= 31; ++d)
            core::SaveEntry(store, m, d, 0x01, "initial entry " + std::string(200, char('A' + d % 26)));
    }
    return store.text();
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT

private slots:
    void killedWriterLeavesOldOrNewFile();
};

void TestCrashSafety::killedWriterLeavesOldOrNewFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    const std::string file = QFile::encodeName(path).toStdString();
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const std::string year = fullYear();
        QCOMPARE(f.write(year.data(), qint64(year.size())), qint64(year.size()));
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    }
    struct stat first {};
    QVERIFY(::stat(file.c_str(), &first) == 0);

    const unsigned seed = std::random_device{}();
    qInfo("seed %u", seed);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delay(0, kMaxDelayUs);
    int interrupted = 0; // rounds whose kill left a temporary file: it hit a write in progress
    int maxSteps = 0;

    for (int r = 0; r < kRounds; ++r) {
        const std::string old = bytes(readAll(path));
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            ::alarm(kChildSeconds);
            platform::FileProfileStore store(file);
            for (int i = 0; i < kMaxWrites; ++i)
                step(store, r, i);
            ::_exit(0);
        }
        ::usleep(useconds_t(delay(rng)));
        QCOMPARE(::kill(pid, SIGKILL), 0);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY2(WIFSIGNALED(status), "the child ended before it was killed");

        const std::string now = bytes(readAll(path));
        core::MemoryProfileStore replay(old);
        int steps = 0;
        while (replay.text() != now && steps < kMaxWrites) {
            step(replay, r, steps);
            ++steps;
        }
        QVERIFY2(replay.text() == now,
                 qPrintable(QStringLiteral("round %1: the file is no state the writer passed through (%2 bytes, was %3)")
                                .arg(r).arg(now.size()).arg(old.size())));
        maxSteps = std::max(maxSteps, steps);

        const QStringList left = temps(dir.path());
        QVERIFY2(left.size() <= 1, qPrintable(left.join(' ')));
        interrupted += int(left.size());
    }
    qInfo("%d of %d kills hit a write in progress; at most %d writes done before one", interrupted, kRounds,
          maxSteps);
    QVERIFY2(interrupted > 0, "no kill landed inside a write: the test did not test anything");

    // A write that changes the file removes what is left; one that changes
    // nothing touches nothing, so this value is one the rounds never wrote.
    platform::FileProfileStore store(file);
    QVERIFY(store.write("Option Seting", "ShowToday", "2"));
    QCOMPARE(temps(dir.path()), QStringList());
    struct stat last {};
    QVERIFY(::stat(file.c_str(), &last) == 0);
    QCOMPARE(last.st_mode, first.st_mode);
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
