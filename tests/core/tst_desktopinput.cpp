// SPDX-License-Identifier: MIT
// Text that comes from the desktop — a font face name, a typed or pasted
// comment — of any length or content can't break the profile file: it is
// stored whole, cut to what a line can hold, or refused; the file keeps every
// other key, and no text can make a section or key of its own.
#include <QtTest>

#include "../fuzz/inioracle.h"
#include "core/profilestore.h"
#include "core/schedule.h"
#include "core/settings.h"
#include "core/sjis.h"

using namespace ondrel::core;

namespace {

// A marker compared by its text, so no row may use it as a real face name or comment.
const QString kKept = QStringLiteral("<kept>"); // expected: the stored value stays as it was

std::string utf8(const QString &s) { return s.toStdString(); }

QString repeat(const QString &s, int n) { return s.repeated(n); }

// Every key of the file as the plain reader finds it, but those named.
std::vector<std::pair<std::string, std::string>> keysBut(const std::string &text,
                                                         const std::vector<std::string> &skip)
{
    // Collects "section/key" with its value in file order, so comparing two results finds changed,
    // lost, added and moved keys. The skip list holds bare key names and applies in every section.
    std::vector<std::pair<std::string, std::string>> out;
    const auto lines = oracle::parse(text);
    for (const auto &l : lines) {
        // A negative section means that the key stands before the first section line, so there is
        // no section name to look up.
        if (l.kind != oracle::Kind::Key || l.section < 0)
            continue;
        const std::string name(l.name);
        if (std::find(skip.begin(), skip.end(), name) == skip.end())
            out.emplace_back(std::string(lines[std::size_t(l.section)].name) + "/" + name, std::string(l.value));
    }
    return out;
}

int sectionCount(const std::string &text)
{
    int n = 0;
    for (const auto &l : oracle::parse(text))
        n += l.kind == oracle::Kind::Section ? 1 : 0;
    return n;
}

// A file as a first close and a few entries leave it.
MemoryProfileStore usedFile()
{
    // Builds the starting point with the program's own writers, so later checks compare against a
    // file of the real layout: settings, one toggle and entries in two months.
    MemoryProfileStore store;
    EnsureIniCheckFlag(store);
    Settings s;
    s.font.fontName = "IPAGothic";
    SaveSettings(store, s);
    WriteToggle(store, key::kMessageBeep, 1);
    SaveEntry(store, 5, 5, kHolidayFlag, "\xE3\x81\x93\xE3\x81\xA9\xE3\x82\x82\xE3\x81\xAE\xE6\x97\xA5"); // こどもの日
    SaveEntry(store, 6, 1, kMarkFlag, "before");
    return store;
}

} // namespace

class TestDesktopInput : public QObject {
    Q_OBJECT

private slots:
    void faceName_data();
    void faceName();
    void comment_data();
    void comment();
};

void TestDesktopInput::faceName_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("stored"); // what LoadSettings gives back

    const QString jp = QStringLiteral("\u3042"); // あ: two bytes in code page 932
    QTest::newRow("']' in the name") << "Face]Name" << "Face]Name";
    // Only the first '=' of a line separates key from value; the rest belongs to the name.
    QTest::newRow("'=' in the name") << "a=b=c" << "a=b=c";
    // The brackets are harmless because the name is written after its key, so the line doesn't
    // begin with '['.
    QTest::newRow("a section line as the name") << "[Month5]" << "[Month5]";
    QTest::newRow("a comment line as the name") << "; not a comment" << "; not a comment";
    QTest::newRow("quotes and backslashes") << "\"Q\" \\ 'x'" << "\"Q\" \\ 'x'";
    QTest::newRow("tab inside, blanks after") << "Fa\tce  " << "Fa\tce  ";
    // Blanks in front are lost but those behind are kept, as the row above shows. Comments do keep
    // leading blanks, because the flag digits stand before them.
    QTest::newRow("leading blanks are not kept") << "  Face" << "Face";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("the default Japanese face") << QString::fromUtf8(kDefaultFontName) << QString::fromUtf8(kDefaultFontName);
    // The limit is 254 bytes and not characters, so the next row keeps 127 characters of two bytes
    // each.
    QTest::newRow("10 000 ASCII characters") << repeat("x", 10000) << repeat("x", 254);
    QTest::newRow("10 000 double-byte characters") << repeat(jp, 10000) << repeat(jp, 127);
    // One byte plus 126 pairs makes 253. A further pair would need 255, so the cut falls one byte
    // short of the limit and leaves no half character.
    QTest::newRow("a cut that would split a character") << "a" + repeat(jp, 5000) << "a" + repeat(jp, 126);
    // A line break is refused and not removed, so the earlier name stays. Comments are treated
    // differently: their breaks are dropped.
    QTest::newRow("CR LF and a section after it") << "Face\r\n[Month5]\r\n5=11 injected" << kKept;
    QTest::newRow("a lone LF") << "Face\nWinPosX=9" << kKept;
    QTest::newRow("a lone CR") << "Face\rWinPosX=9" << kKept;
    // The length is given because fromUtf8() would otherwise stop at the NUL and the row would
    // test plain "Fa".
    QTest::newRow("a NUL") << QString::fromUtf8("Fa\0ce", 5) << kKept;
    QTest::newRow("a character code page 932 lacks") << QStringLiteral("Emoji \U0001F600") << kKept;
}

void TestDesktopInput::faceName()
{
    QFETCH(QString, face);
    QFETCH(QString, stored);
    MemoryProfileStore store = usedFile();
    const std::string before = store.text();

    Settings s = LoadSettings(store);
    s.font.fontName = utf8(face);
    // Changed along with the name to show that a refused name doesn't hold back the other settings
    // of the same save.
    s.Left = -7;
    s.font.fontColor3 = 0x123456;
    SaveSettings(store, s);

    const Settings back = LoadSettings(store);
    QCOMPARE(QString::fromStdString(back.font.fontName), stored == kKept ? QStringLiteral("IPAGothic") : stored);
    QCOMPARE(back.Left, -7);
    QCOMPARE(back.font.fontColor3, Color(0x123456));
    QCOMPARE(back.MessageBeep, 1);
    QCOMPARE(ReadDayFlags(store, 5, 5), kHolidayFlag);
    QCOMPARE(ReadDayComment(store, 6, 1), std::string("before"));
    QCOMPARE(sectionCount(store.text()), sectionCount(before));
    // The three keys set above are left out, and everything else has to match in name, value and
    // order.
    QCOMPARE(keysBut(store.text(), {"WinPosX", "fontColor3", "fontName"}),
             keysBut(before, {"WinPosX", "fontColor3", "fontName"}));
}

void TestDesktopInput::comment_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("result"); // SaveResult
    QTest::addColumn<QString>("read"); // what ReadDayComment gives back

    const int written = int(SaveResult::Written);
    const QString jp = QStringLiteral("\u4E88"); // 予
    // Dropping CR and LF joins the two lines into one value, so the bracketed text can't start a
    // line and become a section.
    QTest::newRow("brackets and '='") << "[Month6]\r\n1=00 x" << written << "[Month6]1=00 x";
    QTest::newRow("a key line") << "k=v" << written << "k=v";
    QTest::newRow("leading blanks") << "   indented" << written << "   indented";
    QTest::newRow("tabs") << "a\tb\t" << written << "a\tb\t";
    QTest::newRow("line breaks are dropped") << "line1\r\nline2\rline3\n" << written << "line1line2line3";
    QTest::newRow("a NUL is dropped") << QString::fromUtf8("a\0b", 3) << written << "ab";
    QTest::newRow("a 10 000 character paste") << repeat("p", 10000) << written << repeat("p", int(kMaxCommentBytes));
    // The limit counts bytes in code page 932, where this character takes two, so half as many
    // characters fit.
    QTest::newRow("a 10 000 double-byte paste") << repeat(jp, 10000) << written << repeat(jp, int(kMaxCommentBytes / 2));
    // Nothing is left once the breaks are dropped. That is reported as an empty comment, and the
    // entry already stored stays.
    QTest::newRow("only line breaks") << "\r\n\r\n" << int(SaveResult::EmptyComment) << kKept;
    QTest::newRow("a character code page 932 lacks") << QStringLiteral("\U0001F600") << int(SaveResult::Unencodable)
                                                     << kKept;
}

void TestDesktopInput::comment()
{
    QFETCH(QString, comment);
    QFETCH(int, result);
    QFETCH(QString, read);
    MemoryProfileStore store = usedFile();
    const std::string before = store.text();

    // 1 June already holds "before" with the mark flag, so a refused save can be told from a
    // written one by what is read back.
    QCOMPARE(int(SaveEntry(store, 6, 1, kMarkFlag | kHolidayFlag, utf8(comment))), result);
    QCOMPARE(QString::fromStdString(ReadDayComment(store, 6, 1)), read == kKept ? QStringLiteral("before") : read);
    // Flags and comment change together or not at all: 0x01 | 0x10 = 0x11 after a write, the old
    // mark alone after a refusal.
    QCOMPARE(ReadDayFlags(store, 6, 1), result == int(SaveResult::Written) ? uint8_t(0x11) : kMarkFlag);
    MonthSchedule june;
    LoadMonthSchedule(store, 6, june);
    QCOMPARE(june.DayComments[1], ReadDayComment(store, 6, 1));
    // The day after must stay empty, or part of the text has ended up as an entry of its own.
    QCOMPARE(june.DayComments[2], std::string());
    QCOMPARE(sectionCount(store.text()), sectionCount(before));
    QCOMPARE(keysBut(store.text(), {"1"}), keysBut(before, {"1"}));
    QCOMPARE(LoadSettings(store).font.fontName, std::string("IPAGothic"));
}

QTEST_GUILESS_MAIN(TestDesktopInput)
#include "tst_desktopinput.moc"
