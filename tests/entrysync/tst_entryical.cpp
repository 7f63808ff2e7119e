// SPDX-License-Identifier: MIT
// Entries as iCalendar events: the export's form, the reading of files from
// elsewhere, and the import into the profile in one write.
#include <QtTest>

#include "core/profilestore.h"
#include "core/schedule.h"
#include "core/sjis.h"
#include "entrysync/entryical.h"
#include "entrysync/import.h"

using namespace ondrel;
using namespace ondrel::entrysync;

namespace {

// Stores hold CP932 bytes while the literals in these tests are UTF-8, so profile text with
// Japanese in it has to pass through here before a store is built from it.
std::string cp932(const std::string &utf8) { return core::sjis::fromUtf8(utf8); }

// A profile whose entries cover what the file may hold: every flag byte
// the program writes and one a hand edit made, commas and semicolons,
// 29 February, a comment without text, one of 251 bytes and look-alikes.
std::string fixtureProfile()
{
    // あ is three bytes in UTF-8 but two in CP932, so this string is 252 bytes long here and 251
    // once converted. That is the longest comment an import keeps whole.
    const std::string long251 = std::string(249, 'x') + "あ"; // 249 + 2 bytes
    std::string t;
    t += "[Option Seting]\r\nMessageBeep=1\r\n";
    // A value is two hex digits of flags, one space, then the comment. The value of day 16
    // therefore has a comment that begins with a blank and ends in a blank and a tab, and all of
    // them must survive the round trip.
    t += "[Month1]\r\n1=10 元日, 初詣; \\ と ～\r\n15=00 plain\r\n16=01  lead and trail \t\r\n";
    t += "[Month2]\r\n29=01 うるう日\r\n30=01 never read\r\n";
    t += "[Month5]\r\n5=11 こどもの日\r\n6=1A hand-edited flags\r\n7=10\r\n";
    // Day 31 stands before day 25 on purpose: the order in this file is not the day order an
    // import writes, so the two texts can't be compared directly.
    t += "[Month12]\r\n31=01 " + long251 + "\r\n25=01 ｶﾀｶﾅ ＭＳ Ｐゴシック\r\n";
    return cp932(t);
}

// Copies each Month header and the lines below it until another header comes, joined by plain
// newlines. Other sections such as the options drop out, since an export doesn't carry them.
std::string entryLines(const std::string &profile)
{
    // The lines of the Month sections, as the file holds them.
    std::string out;
    bool inMonth = false;
    std::size_t pos = 0;
    while (pos < profile.size()) {
        std::size_t end = profile.find("\r\n", pos);
        // A last line without CRLF runs to the end of the text; pos then lands past the size and
        // the loop stops.
        if (end == std::string::npos)
            end = profile.size();
        const std::string line = profile.substr(pos, end - pos);
        pos = end + 2;
        // The switch is set before the line is copied, so a Month header is itself part of the
        // output, and any other header ends the copying.
        if (!line.empty() && line[0] == '[')
            inMonth = line.rfind("[Month", 0) == 0;
        if (inMonth)
            out += line + "\n";
    }
    return out;
}

// Undoes iCalendar line folding by dropping each CRLF that a space follows, so "ab\r\n cd" becomes
// "abcd". A CRLF that really ends a line stays.
std::string unfolded(std::string text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "\r\n ") == 0) {
            // Two here and one from the loop's own step pass over the three characters CR, LF and
            // space.
            i += 2;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// The events are pasted in as they are, so each must already end in CRLF or END:VCALENDAR would
// run into its last line.
std::string vcalendar(const std::string &events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// Supplies the DTSTAMP so that a row's body holds just the properties it tests. The body must end
// in CRLF, for the same reason as in vcalendar.
std::string vevent(const std::string &body)
{
    return "BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\n" + body + "END:VEVENT\r\n";
}

// Stands in for a profile that can't be written: writeMany reports failure without touching the
// text it was built with, and counts its calls so a test can see how many writes an import tried.
class FailingStore : public core::MemoryProfileStore {
public:
    using MemoryProfileStore::MemoryProfileStore;
    bool writeMany(const std::vector<core::ProfileWrite> &) override
    {
        ++attempts;
        return false;
    }
    int attempts = 0;
};

// Passed for both time arguments of the export, so the output is the same on each run and the rows
// can expect 20270101T000000Z literally.
constexpr std::time_t kStamp = 1798761600; // 2027-01-01T00:00:00Z

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and picks up its columns with QFETCH.
class TestEntryIcal : public QObject {
    Q_OBJECT

private slots:
    void eventForm_data();
    void eventForm();
    void linesAreFoldedBetweenCharacters();
    void exportThenImportKeepsEntryLinesByteForByte();
    void exportReadByIndependentParser();
    void reading_data();
    void reading();
    void hostileTextIsRefusedInWords_data();
    void hostileTextIsRefusedInWords();
    void existingEntriesKeptUnlessReplace();
    void sameDayEventsJoin();
    void failedWriteImportsNothing();
};

void TestEntryIcal::eventForm_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QStringList>("lines"); // each must be in the event, unfolded

    // In flags 0x11 the high digit gives the category 祝日 and the low digit マーク, so both are
    // expected. The start lies in 2000, a leap year, which lets the same year serve 29 February in
    // the next row.
    QTest::newRow("holiday and mark") << 5 << 6 << 0x11 << u"振替休日"_qs
        << QStringList{"UID:ondrel-0506", "DTSTART;VALUE=DATE:20000506", "RRULE:FREQ=YEARLY",
                       "SUMMARY:振替休日", "CATEGORIES:祝日,マーク", "X-ONDREL-FLAGS:11",
                       "TRANSP:TRANSPARENT", "DTSTAMP:20270101T000000Z", "LAST-MODIFIED:20270101T000000Z"};
    QTest::newRow("29 February, plain") << 2 << 29 << 0x00 << u"a"_qs
        << QStringList{"UID:ondrel-0229", "DTSTART;VALUE=DATE:20000229", "X-ONDREL-FLAGS:00"};
    // After C++ unescaping the comment is a,b;c\d and the summary a\,b\;c\\d: comma, semicolon and
    // backslash each gain a backslash.
    QTest::newRow("escaped text") << 1 << 1 << 0x01 << u"a,b;c\\d"_qs
        << QStringList{"SUMMARY:a\\,b\\;c\\\\d", "CATEGORIES:マーク"};
    // An entry without a comment still gets a summary to show, the category's name. The bare x
    // with no hex after it records that the real comment is empty, so a later import doesn't take
    // the placeholder for text.
    QTest::newRow("no comment, holiday") << 7 << 7 << 0x10 << QString()
        << QStringList{"SUMMARY:祝日", "X-ONDREL-COMMENT:x", "CATEGORIES:祝日"};
    // Blanks at the ends may be lost in other programs, so the exact comment travels as hex as
    // well: 20 61 20 is blank, a, blank.
    QTest::newRow("blanks at the ends") << 7 << 8 << 0x01 << u" a "_qs
        << QStringList{"SUMMARY: a ", "X-ONDREL-COMMENT:x206120"};
    // The categories can only say holiday and mark, which would read back as 11; the separate
    // property keeps the byte 1A itself.
    QTest::newRow("hand-edited byte") << 12 << 31 << 0x1A << u"z"_qs
        << QStringList{"X-ONDREL-FLAGS:1A", "CATEGORIES:祝日,マーク"};
}

void TestEntryIcal::eventForm()
{
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, flags);
    QFETCH(QString, comment);
    QFETCH(QStringList, lines);
    const Entry e{uint16_t(month), uint16_t(day), uint8_t(flags), comment.toStdString()};
    // Unfolding comes first, because a long property is split over several lines and would not be
    // found as one.
    const QString text = QString::fromStdString(unfolded(EventText(e, kStamp, kStamp)));
    const QStringList got = text.split("\r\n", Qt::SkipEmptyParts);
    // QStringList::contains compares whole lines, so an expected X-ONDREL-COMMENT:x is not
    // satisfied by a line with more behind the x.
    for (const QString &line : lines)
        QVERIFY2(got.contains(line), qPrintable(line + " missing from\n" + text));
    QVERIFY(!text.contains("VALARM"));
}

void TestEntryIcal::linesAreFoldedBetweenCharacters()
{
    // The cut leaves 251 letters a, a long line of single-byte characters; the tripled Japanese
    // text below covers folds between characters of several bytes.
    const std::string comment = core::sjis::truncateUtf8(std::string(300, 'a') + "日本語の長いコメント", 251);
    const std::string longJa = "あいうえお、かきくけこ。さしすせそ；たちつてと" + std::string("なにぬねの") + "はひふへほまみむめもやゆよらりるれろわをん";
    for (const std::string &c : {comment, longJa + longJa + longJa}) {
        const std::string text = EventText({3, 3, 1, c}, kStamp, kStamp);
        QVERIFY(text.find('\n') != std::string::npos);
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t end = text.find("\r\n", pos);
            QVERIFY(end != std::string::npos); // every line ends in CRLF
            // The limit of 75 counts bytes, not characters, and leaves out the CRLF, but includes
            // the space that opens a continuation line.
            QVERIFY2(end - pos <= 75, text.substr(pos, end - pos).c_str());
            // A continuation line never starts inside a UTF-8 character.
            if (text[pos] == ' ')
                QVERIFY((static_cast<unsigned char>(text[pos + 1]) & 0xC0) != 0x80);
            pos = end + 2;
        }
        // Neither comment holds an ASCII comma, semicolon or backslash, so the summary needs no
        // escaping and can be compared with the comment directly once it is unfolded.
        QVERIFY(unfolded(text).find("SUMMARY:" + c) != std::string::npos);
    }
}

void TestEntryIcal::exportThenImportKeepsEntryLinesByteForByte()
{
    core::MemoryProfileStore from(fixtureProfile());
    const std::vector<Entry> entries = ReadEntries(from);
    QCOMPARE(entries.size(), std::size_t(9)); // 30 February is never read
    const ReadResult read = ReadCalendar(ExportText(entries, kStamp, kStamp));
    QVERIFY2(read.ok, read.error.c_str());
    QVERIFY(read.skipped.empty());

    // The target starts empty, so no day can be kept or replaced and all nine entries must count
    // as imported.
    core::MemoryProfileStore to;
    const ImportSummary s = ImportEntries(to, read, false);
    QVERIFY(s.ok);
    QCOMPARE(s.imported, 9);
    QCOMPARE(s.cut, 0); // 251 bytes fit
    // Sections come in month order and keys in day order in the new file.
    core::MemoryProfileStore sorted;
    // Builds the expected text by writing the entries one at a time in the order ReadEntries gave
    // them, with the same StoredValue form the profile uses.
    for (const Entry &e : entries)
        sorted.write(core::MonthSection(e.month), std::to_string(e.day), StoredValue(e));
    QCOMPARE(entryLines(to.text()), entryLines(sorted.text()));
    // The raw CP932 values are compared with the original profile too, which catches a loss that
    // StoredValue would make on both sides of the comparison above.
    for (const Entry &e : entries) {
        QCOMPARE(to.getString(core::MonthSection(e.month), std::to_string(e.day), "?"),
                 from.getString(core::MonthSection(e.month), std::to_string(e.day), "?"));
    }
    // And a second import of the same file changes nothing.
    const ImportSummary again = ImportEntries(to, read, true);
    // Replacing is allowed in this second run, yet a value equal to the stored one counts as
    // unchanged rather than as imported.
    QCOMPARE(again.unchanged, 9);
    QCOMPARE(again.imported, 0);
}

void TestEntryIcal::exportReadByIndependentParser()
{
    core::MemoryProfileStore from(fixtureProfile());
    QTemporaryDir dir;
    const QString path = dir.filePath("entries.ics");
    {
        // The inner block closes the file, and so flushes it, before Python opens it by name.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const std::string text = ExportText(ReadEntries(from), kStamp, kStamp);
        f.write(text.data(), qsizetype(text.size()));
    }
    // Debian's python3-icalendar reads every event back with the same fields.
    const char *script = R"(
import sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
for ev in cal.walk('VEVENT'):
    start = ev.decoded('DTSTART')
    assert not hasattr(start, 'hour'), 'not all-day'
    assert ev['RRULE']['FREQ'] == ['YEARLY']
    assert str(ev['UID']) == 'ondrel-%02d%02d' % (start.month, start.day)
    assert ev.decoded('TRANSP') in (b'TRANSPARENT', 'TRANSPARENT')
    assert ev.get('LAST-MODIFIED') is not None and ev.get('DTSTAMP') is not None
    print('%s\t%s\t%s' % (ev['UID'], ev['X-ONDREL-FLAGS'], ev['SUMMARY']))
)";
    QProcess py;
    py.start("/usr/bin/python3", {"-c", script, path});
    QVERIFY(py.waitForFinished(60000));
    // A failed assert in the script ends Python with a nonzero code, and its traceback on stderr
    // becomes the message of this check.
    QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 9);
    QVERIFY(lines.contains(u"ondrel-0101\t10\t元日, 初詣; \\ と ～"_qs));
    QVERIFY(lines.contains(u"ondrel-0229\t01\tうるう日"_qs));
    // 7 May has no comment in the profile, so another program sees the placeholder 祝日 as its
    // summary.
    QVERIFY(lines.contains(u"ondrel-0507\t10\t祝日"_qs));
    QVERIFY(lines.contains(u"ondrel-0506\t1A\thand-edited flags"_qs));
}

// Each body goes into one event. A row fills either the expected entry or the reason for skipping,
// never both, and reading() chooses its checks by which one is empty.
void TestEntryIcal::reading_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("entry");   // "M/D FF comment", empty when skipped
    QTest::addColumn<QString>("skipped"); // the reason, empty when read

    // DTEND names the first day after the event, so 12 to 13 May is a single day. The year of
    // birth is dropped, and with neither flags nor category the entry gets the mark, 01.
    const QString birthday = "UID:b1@google.com\r\nDTSTART;VALUE=DATE:19850512\r\nDTEND;VALUE=DATE:19850513\r\n"
                             "RRULE:FREQ=YEARLY\r\nSUMMARY:花子の誕生日\r\n";
    QTest::newRow("birthday feed: yearly all-day") << birthday << "5/12 01 花子の誕生日" << "";
    // BYMONTH=3 and BYMONTHDAY=1 only repeat what the start date says, so the rule is still plain
    // yearly.
    QTest::newRow("yearly with BYMONTH of its own month")
        << "DTSTART;VALUE=DATE:20100301\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=1\r\nSUMMARY:x\r\n" << "3/1 01 x" << "";
    QTest::newRow("single all-day day, holiday category")
        << "DTSTART;VALUE=DATE:20260811\r\nSUMMARY:山の日\r\nCATEGORIES:Holiday,祝日\r\n" << "8/11 10 山の日" << "";
    QTest::newRow("one day by DURATION") << "DTSTART;VALUE=DATE:20260102\r\nDURATION:P1D\r\nSUMMARY:d\r\n"
                                         << "1/2 01 d" << "";
    // The category alone would give 10; the exact flag byte 00 overrules it.
    QTest::newRow("exact flags win over categories")
        << "DTSTART;VALUE=DATE:20000102\r\nSUMMARY:f\r\nCATEGORIES:祝日\r\nX-ONDREL-FLAGS:00\r\n" << "1/2 00 f" << "";
    QTest::newRow("29 February of a leap year") << "DTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:l\r\n"
                                                << "2/29 01 l" << "";
    // The body holds a backslash and an n, iCalendar's escaped line break. A profile value is one
    // line, so the break can't be kept.
    QTest::newRow("line breaks become spaces") << "DTSTART;VALUE=DATE:20260103\r\nSUMMARY:a\\nb\r\n" << "1/3 01 a b" << "";
    QTest::newRow("look-alike stored") << "DTSTART;VALUE=DATE:20260104\r\nSUMMARY:9〜5 ¥100\r\n" << "1/4 01 9〜5 ¥100" << "";
    QTest::newRow("a placeholder summary is a comment without the mark")
        << "DTSTART;VALUE=DATE:20260105\r\nSUMMARY:祝日\r\nCATEGORIES:祝日\r\n" << "1/5 10 祝日" << "";
    // The hex reads blank, a, blank, tab. The summary differs from it only in the blanks at the
    // ends, so the exact comment is restored, tab included.
    QTest::newRow("the exact comment, with its blanks")
        << "DTSTART;VALUE=DATE:20260106\r\nSUMMARY: a \r\nX-ONDREL-COMMENT:x20612009\r\n" << "1/6 01  a \t" << "";
    // Here the summary differs in its text, which means it was changed after the export, and the
    // old exact comment must not undo that.
    QTest::newRow("a summary edited elsewhere wins over the exact comment")
        << "DTSTART;VALUE=DATE:20260106\r\nSUMMARY:new\r\nX-ONDREL-COMMENT:x20612009\r\n" << "1/6 01 new" << "";
    QTest::newRow("timed") << "DTSTART:20260105T100000Z\r\nDTEND:20260105T110000Z\r\nSUMMARY:会議\r\n" << "" << "timed";
    QTest::newRow("timed yearly") << "DTSTART;TZID=Asia/Tokyo:20260105T100000\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:t\r\n"
                                  << "" << "timed";
    // With the end day left out, 5 to 8 January covers three days, and an entry holds just one.
    QTest::newRow("several days") << "DTSTART;VALUE=DATE:20260105\r\nDTEND;VALUE=DATE:20260108\r\nSUMMARY:旅行\r\n"
                                  << "" << "several days";
    QTest::newRow("weekly") << "DTSTART;VALUE=DATE:20260105\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:w\r\n" << "" << "not yearly";
    QTest::newRow("every other year") << "DTSTART;VALUE=DATE:20260105\r\nRRULE:FREQ=YEARLY;INTERVAL=2\r\nSUMMARY:w\r\n"
                                      << "" << "not yearly";
    // The fourth Thursday of November falls on another date each year, so no fixed month and day
    // can stand for it.
    QTest::newRow("yearly on a weekday") << "DTSTART;VALUE=DATE:20261126\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=4TH\r\nSUMMARY:w\r\n"
                                         << "" << "not yearly";
    QTest::newRow("cancelled") << "DTSTART;VALUE=DATE:20260105\r\nSTATUS:CANCELLED\r\nSUMMARY:c\r\n" << "" << "cancelled";
    QTest::newRow("moved instance") << "UID:r\r\nRECURRENCE-ID;VALUE=DATE:20260105\r\nDTSTART;VALUE=DATE:20260106\r\nSUMMARY:m\r\n"
                                    << "" << "a moved instance of a repeating event";
    QTest::newRow("no start") << "SUMMARY:n\r\n" << "" << "no start date";
    QTest::newRow("characters the profile lacks") << "DTSTART;VALUE=DATE:20260105\r\nSUMMARY:誕生日🎂\r\n"
                                                  << "" << "characters the profile can't hold: 「🎂」(U+1F382)";
}

void TestEntryIcal::reading()
{
    QFETCH(QString, body);
    QFETCH(QString, entry);
    QFETCH(QString, skipped);
    const ReadResult r = ReadCalendar(vcalendar(vevent(body.toStdString())));
    QVERIFY2(r.ok, r.error.c_str());
    // A skipped event must be reported with its reason as well as left out of the entries.
    if (entry.isEmpty()) {
        QCOMPARE(r.entries.size(), std::size_t(0));
        QCOMPARE(r.skipped.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(r.skipped[0].reason), skipped);
        return;
    }
    QCOMPARE(r.skipped.size(), std::size_t(0));
    QCOMPARE(r.entries.size(), std::size_t(1));
    const Entry &e = r.entries[0].entry;
    const QString got = QString::asprintf("%d/%d %02X ", e.month, e.day, e.flags) + QString::fromStdString(e.comment);
    QCOMPARE(got, entry);
}

void TestEntryIcal::hostileTextIsRefusedInWords_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QByteArray() << "not an iCalendar file";
    QTest::newRow("not a calendar") << QByteArray("hello\r\nworld\r\n") << "not an iCalendar file";
    // The length is given because the data has a zero byte in it: 15 letters and three control
    // bytes make 18. Without it the array would end at the zero and the row would test something
    // else.
    QTest::newRow("binary") << QByteArray("BEGIN:VCALENDAR\0\x01\x02", 18) << "not a text file";
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "BEGIN:VEVENT\r\n";
    // None of these components is closed, so the depth grows with each line; the reader has to
    // give up with a message instead of following it down.
    QTest::newRow("nested a hundred thousand deep") << deep << "components nested too deeply";
    QByteArray folded = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 20; ++i)
        folded += "BEG\r\n IN:VTODO\r\n";
    // Each BEGIN is broken across a fold, so the depth comes out right only if it is counted on
    // unfolded lines.
    QTest::newRow("folded nesting") << folded << "components nested too deeply";
}

void TestEntryIcal::hostileTextIsRefusedInWords()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const ReadResult r = ReadCalendar(std::string_view(text.constData(), std::size_t(text.size())));
    QVERIFY(!r.ok);
    QCOMPARE(QString::fromStdString(r.error), error);
    core::MemoryProfileStore store("[Month1]\r\n1=01 a\r\n");
    // Even with replacing allowed, a failed read must not reach the store: the import passes the
    // reader's error on and the text stays byte for byte the same.
    const ImportSummary s = ImportEntries(store, r, true);
    QVERIFY(!s.ok);
    QCOMPARE(store.text(), std::string("[Month1]\r\n1=01 a\r\n"));
    QVERIFY(QString::fromStdString(SummaryText(s)).startsWith("nothing imported: " + error));
}

void TestEntryIcal::existingEntriesKeptUnlessReplace()
{
    const std::string profile = cp932("[Month5]\r\n12=11 mine\r\n");
    // Three cases in one file: a day the profile already has, a free day, and a timed event that
    // is skipped whatever the replace setting.
    const std::string text = vcalendar(vevent("DTSTART;VALUE=DATE:19850512\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:theirs\r\n")
                                        + vevent("DTSTART;VALUE=DATE:19850513\r\nSUMMARY:new\r\n")
                                        + vevent("DTSTART:20260105T100000Z\r\nSUMMARY:会議\r\n"));
    const ReadResult r = ReadCalendar(text);
    core::MemoryProfileStore keep(profile);
    ImportSummary s = ImportEntries(keep, r, false);
    QCOMPARE(s.imported, 1);
    QCOMPARE(s.kept, 1);
    QCOMPARE(s.skipped.size(), std::size_t(1));
    QCOMPARE(keep.getString("Month5", "12", ""), std::string("11 mine"));
    QCOMPARE(keep.getString("Month5", "13", ""), std::string("01 new"));
    QCOMPARE(SummaryText(s), std::string("1 imported, 1 kept, 0 already there, 0 cut to 251 bytes, 1 skipped\n"
                                         "skipped:\n  会議 (timed)\n"));

    core::MemoryProfileStore replace(profile);
    s = ImportEntries(replace, r, true);
    QCOMPARE(s.imported, 2);
    // A replaced entry counts among the imported ones too, so the two imported here are one
    // replaced and one new.
    QCOMPARE(s.replaced, 1);
    QCOMPARE(replace.getString("Month5", "12", ""), std::string("01 theirs"));
    // This counts the values written, 12 and 13 May. They still go to the store in one writeMany
    // call, as failedWriteImportsNothing checks.
    QCOMPARE(replace.writes(), 2);

    // A summary longer than the profile holds is cut at a character and counted.
    std::string longer;
    for (int i = 0; i < 200; ++i)
        longer += "あ";
    core::MemoryProfileStore cut;
    s = ImportEntries(cut, ReadCalendar(vcalendar(vevent("DTSTART;VALUE=DATE:20260601\r\nSUMMARY:" + longer + "\r\n"))), false);
    QCOMPARE(s.cut, 1);
    const std::string stored = cut.getString("Month6", "1", "");
    // The first 3 bytes are "01 ". The limit of 251 is odd and each あ takes two bytes, so 125
    // characters fit and the last byte stays unused rather than hold half of one.
    QCOMPARE(stored.size(), std::size_t(3 + 250)); // 125 characters of two bytes
    QCOMPARE(core::sjis::toUtf8(stored.substr(3)), core::sjis::truncateUtf8(longer, 251));
}

void TestEntryIcal::sameDayEventsJoin()
{
    const ReadResult r = ReadCalendar(vcalendar(vevent("DTSTART;VALUE=DATE:19900301\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:太郎\r\n")
                                                 + vevent("DTSTART;VALUE=DATE:19920301\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:次郎\r\nCATEGORIES:祝日\r\n")));
    core::MemoryProfileStore store;
    const ImportSummary s = ImportEntries(store, r, false);
    QCOMPARE(s.imported, 1);
    QCOMPARE(s.joined, 1);
    // A day has room for one entry, so two events on it are merged: flags 01 and 10 combine to 11,
    // and the comments are joined with 、 in file order.
    QCOMPARE(core::sjis::toUtf8(store.getString("Month3", "1", "")), std::string("11 太郎、次郎"));
}

void TestEntryIcal::failedWriteImportsNothing()
{
    FailingStore store("[Month1]\r\n1=01 a\r\n");
    const ReadResult r = ReadCalendar(vcalendar(vevent("DTSTART;VALUE=DATE:20260102\r\nSUMMARY:b\r\n")
                                                 + vevent("DTSTART;VALUE=DATE:20260103\r\nSUMMARY:c\r\n")));
    const ImportSummary s = ImportEntries(store, r, false);
    QCOMPARE(store.attempts, 1); // one write for the whole import
    QVERIFY(!s.ok);
    // The counts must describe what reached the profile, so a refused write leaves imported at
    // zero although two entries were ready.
    QCOMPARE(s.imported, 0);
    QCOMPARE(store.text(), std::string("[Month1]\r\n1=01 a\r\n"));
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file included below
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEntryIcal)
#include "tst_entryical.moc"
