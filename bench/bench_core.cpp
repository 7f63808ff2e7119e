// SPDX-License-Identifier: MIT
// Micro-benchmarks of the paths a page change, a resize and the start-up run:
// the month page, the schedule load, the profile file, the font fitting, the
// decoration and the day message that the start-up composes.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <QTimer>
#include <memory>

#include "calendars/dayindex.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "core/decoration.h"
#include "core/koyomi.h"
#include "core/layout.h"
#include "core/profilestore.h"
#include "core/schedule.h"
#include "core/settings.h"
#include "core/sjis.h"
#include "dialogs/daymessage.h"
#include "mainwin/calendarform.h"
#include "mainwin/dayface.h"
#include "platform/fonts.h"
#include "platform/profilefile.h"

namespace {

using namespace ondrel;

constexpr std::size_t kCommentBytes = 250; // code-page-932 bytes of every stored comment
constexpr int kDaysToFill[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const core::LocalDateTime kToday{2024, 5, 1, 9, 5, 7};

// A comment of exactly kCommentBytes bytes: double-byte characters only.
std::string JapaneseComment(int month, int day)
{
    const std::string unit = "会議の資料を作成して提出する予定、打ち合わせは午後三時から";
    std::string utf8 = std::to_string(month) + "月" + std::to_string(day) + "日";
    while (core::sjis::byteLength(utf8) < kCommentBytes + 2)
        utf8 += unit;
    std::string cp932 = core::sjis::fromUtf8(utf8);
    cp932.resize(core::sjis::boundary(cp932, kCommentBytes));
    if (cp932.size() < kCommentBytes)
        cp932.push_back('.'); // the month and day digits are single bytes
    return cp932;
}

// The settings of a first close and all 366 days of the year, every seventh
// one a holiday. skip names a day left without an entry (month * 100 + day).
std::string FullYearProfile(int skip = 0)
{
    std::string t;
    t += "[Position & Size Seting]\r\nIniCheckFlag=1\r\nMinimized=0\r\nWinPosX=0\r\n"
         "WinPosY=0\r\nWinPosW=320\r\nWinPosH=240\r\n";
    t += "[Option Seting]\r\nIniCheckFlag=1\r\nfontColor1=65280\r\nfontColor2=255\r\n"
         "fontColor3=8388736\r\nfontColor4=32768\r\nfontName=";
    t += core::sjis::fromUtf8(core::kDefaultFontName);
    t += "\r\nfontBold=0\r\nMessageBeep=0\r\nShowToday=0\r\n";
    for (int m = 1; m <= 12; ++m) {
        t += "[Month" + std::to_string(m) + "]\r\n";
        for (int d = 1; d <= kDaysToFill[m]; ++d) {
            if (m * 100 + d == skip)
                continue;
            t += std::to_string(d) + (d % 7 == 0 ? "=11 " : "=01 ") + JapaneseComment(m, d) + "\r\n";
        }
    }
    return t;
}

// A directory of its own for each profile, removed at exit.
class TempProfile {
public:
    explicit TempProfile(const std::string &text)
    {
        char tmpl[] = "/tmp/ondrel-bench-XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        m_dir = tmpl;
        m_path = m_dir + "/ONDREL.INI";
        std::ofstream(m_path, std::ios::binary) << text;
    }
    ~TempProfile() { std::filesystem::remove_all(m_dir); }
    const std::string &path() const { return m_path; }

private:
    std::string m_dir, m_path;
};

TempProfile &FullYearFile()
{
    static TempProfile file(FullYearProfile());
    return file;
}

// The same file written an hour ago, as a profile is at a start: a file just
// written is read again at each read until it is a few seconds old.
TempProfile &SettledFullYearFile()
{
    static TempProfile file(FullYearProfile());
    static const bool settled = [] {
        const auto then = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        std::filesystem::last_write_time(file.path(), then);
        return true;
    }();
    (void)settled;
    return file;
}

core::MemoryProfileStore &FullYearMemory()
{
    static core::MemoryProfileStore store(FullYearProfile());
    return store;
}

core::DisplayedDate DateOf(int year, int month)
{
    core::DisplayedDate date;
    date.ViewYear = uint16_t(year);
    date.ViewMonth = uint16_t(month);
    date.ViewDay = 1;
    return date;
}

// The page a paging button leaves, on a store: captions, column colours,
// the month's schedule, the decoration.
void PageRefresh(core::ProfileStore &store, const core::DisplayedDate &date, core::MonthPage &page,
                 core::MonthSchedule &schedule, core::PageDecoration &decor)
{
    const core::FontOptions font;
    const int today = core::FillMonthPage(date, date.ViewDay, page);
    core::ApplyColumnColors(font, decor);
    core::LoadMonthSchedule(store, date.ViewMonth, schedule);
    benchmark::DoNotOptimize(core::DecorateDays(page, date, schedule, store, font, today, decor));
}

// The first call of a process, with no font loaded yet: what the start-up pays.
void BM_ShowDayMessage_Nothing_Cold(benchmark::State &state)
{
    static TempProfile noToday(FullYearProfile(kToday.month * 100 + kToday.day));
    const core::FixedClock clock(kToday);
    for (auto _ : state)
        ShowDayMessage(clock, noToday.path());
}
// First in the file, so that it runs before anything else loads a font.
BENCHMARK(BM_ShowDayMessage_Nothing_Cold)->Iterations(1)->Unit(benchmark::kMicrosecond);


void BM_FillMonthPage(benchmark::State &state)
{
    core::MonthPage page;
    int month = 0;
    for (auto _ : state) {
        const core::DisplayedDate date = DateOf(2024, month % 12 + 1);
        benchmark::DoNotOptimize(core::FillMonthPage(date, 15, page));
        ++month;
    }
}
BENCHMARK(BM_FillMonthPage);

// What the traditional calendar adds to a page change with 六曜 and 旧暦 on:
// the old date, 六曜 and term of every day of the month.
void BM_DecorateKoyomi(benchmark::State &state)
{
    core::MonthPage page;
    core::PageDecoration decor;
    int month = 0;
    for (auto _ : state) {
        const core::DisplayedDate date = DateOf(2024 + month / 12 % 50, month % 12 + 1);
        core::FillMonthPage(date, 15, page);
        for (core::CellDecoration &cell : decor.cells)
            cell.hint.clear(); // as DecorateDays leaves them on a page without entries
        core::DecorateKoyomi(page, date, {true, true}, decor);
        benchmark::DoNotOptimize(decor.cells[20].note.data());
        ++month;
    }
}
BENCHMARK(BM_DecorateKoyomi)->Unit(benchmark::kMicrosecond);

// All that "--koyomi 1873-01-01 2100-12-31" prints, 83,275 lines.
void BM_KoyomiText_AllDays(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(core::KoyomiText(core::kKoyomiFirst, core::kKoyomiLast).size());
}
BENCHMARK(BM_KoyomiText_AllDays)->Unit(benchmark::kMillisecond);

void BM_PageRefresh_Memory(benchmark::State &state)
{
    core::MonthPage page;
    core::MonthSchedule schedule;
    core::PageDecoration decor;
    int month = 0;
    for (auto _ : state) {
        PageRefresh(FullYearMemory(), DateOf(2024, month % 12 + 1), page, schedule, decor);
        ++month;
    }
}
BENCHMARK(BM_PageRefresh_Memory);

void BM_PageRefresh_File(benchmark::State &state)
{
    platform::FileProfileStore store(FullYearFile().path());
    core::MonthPage page;
    core::MonthSchedule schedule;
    core::PageDecoration decor;
    int month = 0;
    for (auto _ : state) {
        PageRefresh(store, DateOf(2024, month % 12 + 1), page, schedule, decor);
        ++month;
    }
}
BENCHMARK(BM_PageRefresh_File)->Unit(benchmark::kMicrosecond);

// Each month in turn from the full-year file at path.
void LoadMonthScheduleFrom(benchmark::State &state, const std::string &path)
{
    platform::FileProfileStore store(path);
    core::MonthSchedule schedule;
    int month = 0;
    for (auto _ : state) {
        core::LoadMonthSchedule(store, uint16_t(month % 12 + 1), schedule);
        benchmark::DoNotOptimize(schedule.DayFlags[1]);
        ++month;
    }
    if (schedule.DayComments[1].empty())
        state.SkipWithError("the schedule did not load");
}

void BM_LoadMonthSchedule_File(benchmark::State &state)
{
    LoadMonthScheduleFrom(state, FullYearFile().path());
}
BENCHMARK(BM_LoadMonthSchedule_File)->Unit(benchmark::kMicrosecond);

// December's 31st is the last key of the file: the longest search.
void BM_ProfileGetString_File(benchmark::State &state)
{
    platform::FileProfileStore store(FullYearFile().path());
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string v = store.getString("Month12", "31", "");
        size = v.size();
        benchmark::DoNotOptimize(v.data());
    }
    if (size != kCommentBytes + 3)
        state.SkipWithError("the value did not read back whole");
}
BENCHMARK(BM_ProfileGetString_File)->Unit(benchmark::kMicrosecond);

void BM_ProfileGetInt_File(benchmark::State &state)
{
    platform::FileProfileStore store(FullYearFile().path());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.getInt(core::key::kOptSection, core::key::kShowToday, 0));
}
BENCHMARK(BM_ProfileGetInt_File)->Unit(benchmark::kMicrosecond);

void BM_LoadMonthSchedule_SettledFile(benchmark::State &state)
{
    LoadMonthScheduleFrom(state, SettledFullYearFile().path());
}
BENCHMARK(BM_LoadMonthSchedule_SettledFile)->Unit(benchmark::kMicrosecond);

void BM_ProfileGetString_SettledFile(benchmark::State &state)
{
    platform::FileProfileStore store(SettledFullYearFile().path());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.getString("Month12", "31", "").size());
}
BENCHMARK(BM_ProfileGetString_SettledFile)->Unit(benchmark::kMicrosecond);

// Two values in turn, so that every write changes the file.
void BM_ProfileWrite_File(benchmark::State &state)
{
    TempProfile file(FullYearProfile());
    platform::FileProfileStore store(file.path());
    const std::string values[2] = {"01 " + JapaneseComment(6, 15), "11 " + JapaneseComment(6, 16)};
    int i = 0;
    bool ok = true;
    for (auto _ : state)
        ok = store.write("Month6", "15", values[i++ & 1]) && ok;
    if (!ok)
        state.SkipWithError("a write failed");
}
BENCHMARK(BM_ProfileWrite_File)->Unit(benchmark::kMicrosecond);

void BM_DecorateDays(benchmark::State &state)
{
    // July 2024 starts on a Monday: the Sunday before it is read from the store.
    const core::DisplayedDate date = DateOf(2024, int(state.range(0)));
    core::MemoryProfileStore &store = FullYearMemory();
    core::MonthPage page;
    core::MonthSchedule schedule;
    core::PageDecoration decor;
    const core::FontOptions font;
    const int today = core::FillMonthPage(date, 1, page);
    core::LoadMonthSchedule(store, date.ViewMonth, schedule);
    for (auto _ : state) {
        core::ApplyColumnColors(font, decor);
        benchmark::DoNotOptimize(core::DecorateDays(page, date, schedule, store, font, today, decor));
    }
}
BENCHMARK(BM_DecorateDays)->Arg(5)->Arg(7);

// A width function that costs next to nothing: the loop's own cost.
int FakeWidth(int fontHeight, std::string_view sample)
{
    return std::abs(fontHeight) * int(sample.size()) / 3;
}

void BM_Relayout_Fake(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(core::Relayout(w, h, FakeWidth).dayFontHeight);
}
BENCHMARK(BM_Relayout_Fake)->Args({320, 240})->Args({600, 450})->Args({1280, 800});

// The width the main window measures: the stored face at the trial height,
// through the metrics that draw it.
int FontWidth(int fontHeight, std::string_view sample)
{
    static const QFont base = platform::MakeFont(QString::fromUtf8(core::kDefaultFontName), -12);
    QFont font = base;
    platform::SetFontHeight(font, fontHeight);
    return QFontMetrics(font).horizontalAdvance(
        QString::fromUtf8(sample.data(), qsizetype(sample.size())));
}

void BM_Relayout_QFontMetrics(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    int calls = 0;
    const core::TextWidthFn counted = [&calls](int fontHeight, std::string_view sample) {
        ++calls;
        return FontWidth(fontHeight, sample);
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(core::Relayout(w, h, counted).dayFontHeight);
    state.counters["tries"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Relayout_QFontMetrics)
    ->Args({320, 240})
    ->Args({600, 450})
    ->Args({1280, 800})
    ->Unit(benchmark::kMicrosecond);

// A label too narrow for any height: all 51 tries.
void BM_FitFontHeight_AllTries(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(core::FitFontHeight(60, 1, core::kDateSample, FontWidth));
}
BENCHMARK(BM_FitFontHeight_AllTries)->Unit(benchmark::kMicrosecond);

// What the start-up composes before the main window exists, on the
// full-year file: today with a comment, and a day without one.
void BM_ComposeDayMessage(benchmark::State &state)
{
    const bool withEntry = state.range(0) != 0;
    static TempProfile noToday(FullYearProfile(kToday.month * 100 + kToday.day));
    platform::FileProfileStore store(withEntry ? FullYearFile().path() : noToday.path());
    const core::FixedClock clock(kToday);
    bool shown = false;
    for (auto _ : state)
        shown = !ComposeDayMessage(clock, store).panel.empty();
    if (shown != withEntry)
        state.SkipWithError("the message is not what the file says");
}
BENCHMARK(BM_ComposeDayMessage)->ArgName("entry")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole start-up call when there is nothing to show: the window object
// is built and dropped, never shown.
void BM_ShowDayMessage_Nothing(benchmark::State &state)
{
    static TempProfile noToday(FullYearProfile(kToday.month * 100 + kToday.day));
    const core::FixedClock clock(kToday);
    for (auto _ : state)
        ShowDayMessage(clock, noToday.path());
    if (QApplication::topLevelWidgets().size() != 0)
        state.SkipWithError("a window was left behind");
}
BENCHMARK(BM_ShowDayMessage_Nothing)->Unit(benchmark::kMicrosecond);

// What the user's calendars add to a page change: the main window paging
// month by month, with no calendars (0) and with an index of 10,000 events
// of three calendars over two years (1), 500 of them recurring weekly, so
// most days carry several. The expansion itself is the service's, off the
// window's thread; this is what the window does with its result.
std::shared_ptr<const calendars::DayIndex> TenThousandEvents()
{
    auto table = std::make_shared<calendars::EventTable>();
    const int first = calendars::dayNumber(2024, 1, 1), last = calendars::dayNumber(2025, 12, 31);
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, int(seed >> 8); };
    for (int i = 0; i < 10000; ++i) {
        calendars::DayEvent e;
        e.summary = "予定 " + std::to_string(i);
        e.calendarKey = 100 * (1 + i % 3);
        e.order = e.calendarKey;
        e.calendar = e.calendarKey == 100 ? "仕事" : e.calendarKey == 200 ? "家族" : "部活";
        e.rgb = 0x2060E0u + unsigned(e.calendarKey);
        e.allDay = i % 7 == 0;
        e.startMinute = e.allDay ? 0 : next() % 1380;
        e.endMinute = e.allDay ? 1440 : e.startMinute + 60;
        const int day = first + next() % (last - first + 1);
        const int repeats = i < 500 ? 100 : 1; // a weekly one, its instances over the two years
        for (int r = 0; r < repeats && day + 7 * r <= last; ++r)
            table->add(day + 7 * r, e);
    }
    table->sort();
    table->setCovered(first, last);
    return table;
}

void BM_PageChange(benchmark::State &state)
{
    core::MemoryProfileStore store(std::string("[Position & Size Seting]\r\nIniCheckFlag=1\r\n"
                                               "[Option Seting]\r\nIniCheckFlag=1\r\n"));
    const core::FixedClock clock(kToday);
    TCalendarForm form(store, clock, std::string());
    form.findChild<QTimer *>(QStringLiteral("Timer1"))->stop();
    if (state.range(0) != 0) {
        form.dayFace()->setMarkerRoom(true);
        form.showEvents(TenThousandEvents());
    }
    int month = 0;
    for (auto _ : state) {
        // Forward through 2024 and 2025, then back to January 2024.
        if (++month % 24 == 0) {
            form.datebtn0Click();
            form.datebtn0Click();
        }
        form.datebtn3Click();
    }
    form.hide();
}
BENCHMARK(BM_PageChange)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Fonts need a QGuiApplication; no window is ever shown.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::InstallFontSubstitutions();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
