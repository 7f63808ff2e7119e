// SPDX-License-Identifier: MIT
#include <QtTest>

#include "core/inifile.h"
#include "core/schedule.h"
#include "core/sjis.h"

using namespace ondrel::core;

namespace {

std::string bytes(const QByteArray &a) { return std::string(a.constData(), std::size_t(a.size())); }
QByteArray qbytes(std::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }
QByteArray cp932(const QString &s) { return qbytes(sjis::fromUtf8(s.toStdString())); }
// The schedule functions take and return comments as UTF-8, while the values in the file are code
// page 932.
QString utf8(const std::string &s) { return QString::fromStdString(s); }

// Counts the calls a load makes, to hold it to one read of the file.
class CountingStore : public MemoryProfileStore {
public:
    using MemoryProfileStore::MemoryProfileStore;
    // The call is counted and then passed to the base by its qualified name; an unqualified call
    // would come straight back here and never end.
    std::string getString(std::string_view section, std::string_view key, std::string_view def,
                          std::size_t size) override
    {
        ++getStringCalls;
        return MemoryProfileStore::getString(section, key, def, size);
    }
    std::vector<std::string> getStrings(std::string_view section, const std::vector<std::string> &keys,
                                        std::string_view def, std::size_t size) override
    {
        ++getStringsCalls;
        // Only the latest call is remembered, so the keys and size describe the whole load only
        // when getStringsCalls is 1.
        lastKeys = keys;
        lastSize = size;
        return MemoryProfileStore::getStrings(section, keys, def, size);
    }
    int getStringCalls = 0;
    int getStringsCalls = 0;
    std::vector<std::string> lastKeys;
    std::size_t lastSize = 0;
};

// Reads work as usual, but a write of one key reports failure and leaves the text as it was.
class RefusingStore : public MemoryProfileStore {
public:
    bool write(std::string_view, std::string_view, std::optional<std::string_view>) override { return false; }
};

// Fills slots 1 to 31, indexed by day number, with one known entry. A load into such a schedule
// shows which slots it overwrote and which it left alone.
MonthSchedule filledWith(uint8_t flags, const std::string &comment)
{
    MonthSchedule s;
    for (int d = 1; d <= 31; ++d) {
        s.DayFlags[d] = flags;
        s.DayComments[d] = comment;
    }
    return s;
}

// Writes 31 entries whatever the month, so a load that goes past the month's last day finds a
// value there and is noticed.
std::string allDays(uint16_t month)
{
    std::string text = "[" + MonthSection(month) + "]\r\n";
    for (int d = 1; d <= 31; ++d)
        text += std::to_string(d) + "=11 day" + std::to_string(d) + "\r\n";
    return text;
}

} // namespace

// The tests follow an entry through its stored form, two hexadecimal digits, a separator and a
// comment under [MonthN], keyed by day. Entries are saved, looked up raw in the text with
// ini::lookup, then read back both for one day and for a whole month. The stores live in memory,
// so each test starts from exact text and can compare the result byte for byte.
class TestSchedule : public QObject {
    Q_OBJECT

private slots:
    void storedValues_data();
    void storedValues();
    void recordingFifthOfMay();
    void flagsWritten_data();
    void flagsWritten();
    void daysRead_data();
    void daysRead();
    void aprilAfterMarchKeepsSlot31();
    void entryHasNoYear();
    void emptyCommentWritesNothing_data();
    void emptyCommentWritesNothing();
    void deleteEntry();
    void japaneseRoundTrip_data();
    void japaneseRoundTrip();
    void commentLimit_data();
    void commentLimit();
    void longStoredComment_data();
    void longStoredComment();
    void badHexLoadsTheRest();
    void refusedComments_data();
    void refusedComments();
    void monthSection();
};

// The first two bytes are the flags, the next whole character is skipped unseen, and the rest is
// the comment. "11 a" thus gives 0x11 and "a". When the flags are not hexadecimal they become 0
// and the value is reported as invalid, but the comment is still taken.
void TestSchedule::storedValues_data()
{
    QTest::addColumn<QByteArray>("value"); // null: no key
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("valid");

    QTest::newRow("both flags and a comment") << QByteArray("11 a") << 0x11 << QStringLiteral("a") << true;
    QTest::newRow("10 without space or comment") << QByteArray("10") << 0x10 << QString() << true;
    // One digit is accepted only when it is the entire value; compare "1 xy" below, which is
    // invalid.
    QTest::newRow("1 alone is one digit") << QByteArray("1") << 0x01 << QString() << true;
    QTest::newRow("11 and a space: three characters") << QByteArray("11 ") << 0x11 << QString() << true;
    // One blank is the separator; the second belongs to the comment and is not trimmed.
    QTest::newRow("only the third character is skipped") << QByteArray("10  word") << 0x10 << QStringLiteral(" word") << true;
    QTest::newRow("lower-case 1a: holiday and mark") << QByteArray("1a") << 0x1A << QString() << true;
    QTest::newRow("upper-case FF") << QByteArray("FF x") << 0xFF << QStringLiteral("x") << true;
    QTest::newRow("third character not looked at") << QByteArray("01xabc") << 0x01 << QStringLiteral("abc") << true;
    QTest::newRow("blank-only comment") << QByteArray("00    ") << 0x00 << QStringLiteral("   ") << true;
    QTest::newRow("Japanese comment") << cp932(QStringLiteral("11 子供の日")) << 0x11 << QStringLiteral("子供の日") << true;
    // The skip goes by characters: dropping a single byte here would leave half of あ at the front
    // of the comment.
    QTest::newRow("double-byte third character is skipped whole") << cp932(QStringLiteral("11あい")) << 0x11 << QStringLiteral("い") << true;
    QTest::newRow("empty value") << QByteArray("") << 0 << QString() << true;
    // A missing key is not an error: it reads as no flags and no comment, the same as an empty
    // value.
    QTest::newRow("no key") << QByteArray() << 0 << QString() << true;
    QTest::newRow("zz: not hexadecimal") << QByteArray("zz bad") << 0 << QStringLiteral("bad") << false;
    QTest::newRow("x alone: not hexadecimal") << QByteArray("x") << 0 << QString() << false;
    QTest::newRow("1g: second not hexadecimal") << QByteArray("1g y") << 0 << QStringLiteral("y") << false;
    // The blank is the second flag byte, x is the skipped character, and y is what remains.
    QTest::newRow("1 and a blank: not two digits") << QByteArray("1 xy") << 0 << QStringLiteral("y") << false;
    // The flags are counted in bytes, and あ fills both of them. い is then skipped as the
    // separator, which leaves う.
    QTest::newRow("kana where the flags go") << cp932(QStringLiteral("あいう")) << 0 << QStringLiteral("う") << false;
}

void TestSchedule::storedValues()
{
    QFETCH(QByteArray, value);
    QFETCH(int, flags);
    QFETCH(QString, comment);
    QFETCH(bool, valid);

    // For the missing-key row the section exists with another day in it, so the lookup finds
    // [Month5] but no key 5.
    const std::string text = value.isNull() ? "[Month5]\r\n4=11 x\r\n" : "[Month5]\r\n5=" + bytes(value) + "\r\n";
    MemoryProfileStore store(text);

    // The old contents must disappear even when the key is missing or bad, otherwise an entry from
    // the month shown before would stay on the page.
    MonthSchedule schedule = filledWith(0x11, "old");
    std::vector<BadScheduleValue> bad;
    LoadMonthSchedule(store, 5, schedule, &bad);
    QCOMPARE(int(schedule.DayFlags[5]), flags);
    QCOMPARE(utf8(schedule.DayComments[5]), comment);
    // The single-day readers must agree with the month load on the same text.
    QCOMPARE(int(ReadDayFlags(store, 5, 5)), flags);
    QCOMPARE(utf8(ReadDayComment(store, 5, 5)), comment);

    const ScheduleValue parsed = ParseScheduleValue(value.isNull() ? "" : bytes(value));
    QCOMPARE(int(parsed.flags), flags);
    QCOMPARE(utf8(parsed.comment), comment);
    QCOMPARE(parsed.valid, valid);

    // A mismatch leaves the test function here, so bad[0] exists by the time it is read below.
    QCOMPARE(bad.size(), std::size_t(valid ? 0 : 1));
    if (!valid) {
        QCOMPARE(int(bad[0].month), 5);
        QCOMPARE(int(bad[0].day), 5);
        // The report carries the complete stored value, flags included, converted to UTF-8.
        QCOMPARE(utf8(bad[0].value), utf8(sjis::toUtf8(bytes(value))));
    }
}

void TestSchedule::recordingFifthOfMay()
{
    MemoryProfileStore store;
    // The flags are combined bitwise, 0x10 | 0x01 = 0x11, and the digits in the file are that byte
    // in hexadecimal.
    QCOMPARE(SaveEntry(store, 5, 5, kHolidayFlag | kMarkFlag, "a"), SaveResult::Written);
    QCOMPARE(qbytes(store.text()), QByteArray("[Month5]\r\n5=11 a\r\n"));
    MonthSchedule s;
    LoadMonthSchedule(store, 5, s);
    QCOMPARE(int(s.DayFlags[5]), 0x11);
    QCOMPARE(utf8(s.DayComments[5]), QStringLiteral("a"));
    QVERIFY(isHoliday(s.DayFlags[5]) && isMarked(s.DayFlags[5]));

    // Recording again replaces the entry in place.
    QCOMPARE(SaveEntry(store, 5, 5, kMarkFlag, "b"), SaveResult::Written);
    QCOMPARE(qbytes(store.text()), QByteArray("[Month5]\r\n5=01 b\r\n"));
}

// Flags are written as two digits with a leading zero, so 0x01 becomes "01". A lone "1" followed
// by a blank would not read back.
void TestSchedule::flagsWritten_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("none") << 0x00 << QByteArray("00 c");
    QTest::newRow("mark") << 0x01 << QByteArray("01 c");
    QTest::newRow("holiday") << 0x10 << QByteArray("10 c");
    QTest::newRow("both") << 0x11 << QByteArray("11 c");
    // Bits outside the two named flags are written too, not masked off.
    QTest::newRow("upper-case hex") << 0xAB << QByteArray("AB c");
}

void TestSchedule::flagsWritten()
{
    QFETCH(int, flags);
    QFETCH(QByteArray, value);
    MemoryProfileStore store;
    QCOMPARE(SaveEntry(store, 7, 14, uint8_t(flags), "c"), SaveResult::Written);
    // The raw value is looked up in the text, so the written form is checked apart from the reader
    // that follows.
    QCOMPARE(qbytes(*ini::lookup(store.text(), "Month7", "14")), value);
    QCOMPARE(int(ReadDayFlags(store, 7, 14)), flags);
}

// Entries carry no year, so the number of days depends on the month alone and February has to
// include the 29th.
void TestSchedule::daysRead_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("count");
    QTest::newRow("January") << 1 << 31;
    QTest::newRow("February always to 29") << 2 << 29;
    QTest::newRow("April") << 4 << 30;
    QTest::newRow("September") << 9 << 30;
    QTest::newRow("December") << 12 << 31;
}

void TestSchedule::daysRead()
{
    QFETCH(int, month);
    QFETCH(int, count);
    CountingStore store(allDays(uint16_t(month)));
    MonthSchedule s = filledWith(0x00, "kept");
    LoadMonthSchedule(store, uint16_t(month), s);

    // The month is fetched in one batch, with no reads of single keys besides.
    QCOMPARE(store.getStringsCalls, 1);
    QCOMPARE(store.getStringCalls, 0);
    QCOMPARE(store.lastSize, kProfileBufferSize);
    QCOMPARE(int(store.lastKeys.size()), count);
    for (int d = 1; d <= 31; ++d) {
        if (d <= count) {
            // Keys are asked for in day order without padding, so the result at index d - 1
            // belongs to day d.
            QCOMPARE(store.lastKeys[d - 1], std::to_string(d));
            QCOMPARE(int(s.DayFlags[d]), 0x11);
            QCOMPARE(s.DayComments[d], "day" + std::to_string(d));
        } else {
            // Never read: the slot keeps what it held.
            QCOMPARE(int(s.DayFlags[d]), 0x00);
            QCOMPARE(s.DayComments[d], std::string("kept"));
        }
    }
}

// One schedule object is reused from month to month. April's load covers slots 1 to 30, so slot 30
// changes to April's entry while slot 31 still holds March's; a caller has to go by the month's
// length, not by what the slots contain.
void TestSchedule::aprilAfterMarchKeepsSlot31()
{
    MemoryProfileStore store("[Month3]\r\n31=11 March end\r\n[Month4]\r\n30=10 April end\r\n");
    MonthSchedule s;
    LoadMonthSchedule(store, 3, s);
    LoadMonthSchedule(store, 4, s);
    QCOMPARE(int(s.DayFlags[30]), 0x10);
    QCOMPARE(s.DayComments[30], std::string("April end"));
    QCOMPARE(int(s.DayFlags[31]), 0x11);
    QCOMPARE(s.DayComments[31], std::string("March end"));
    // Day 1 has no key in either month, and a day that is read but missing is cleared.
    QCOMPARE(int(s.DayFlags[1]), 0);
}

// The key is month and day only, so the entry of a leap day recorded in any
// year is the one every February page reads.
void TestSchedule::entryHasNoYear()
{
    MemoryProfileStore store;
    QCOMPARE(SaveEntry(store, 2, 29, kHolidayFlag, "leap"), SaveResult::Written);
    QCOMPARE(qbytes(store.text()), QByteArray("[Month2]\r\n29=10 leap\r\n"));
    MonthSchedule s;
    LoadMonthSchedule(store, 2, s);
    QCOMPARE(int(s.DayFlags[29]), 0x10);
    QCOMPARE(s.DayComments[29], std::string("leap"));
}

// An empty comment means there is nothing to save. It is not a way to delete: an entry already
// there keeps both its flags and its comment.
void TestSchedule::emptyCommentWritesNothing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("comment");
    QTest::newRow("empty on an empty file") << QByteArray() << QByteArray("");
    QTest::newRow("empty over an entry keeps it") << QByteArray("[Month6]\r\n1=11 x\r\n") << QByteArray("");
    // Line breaks are taken out before the test for emptiness, so this comment counts as empty.
    QTest::newRow("line breaks only") << QByteArray("[Month6]\r\n1=11 x\r\n") << QByteArray("\r\n\n");
}

void TestSchedule::emptyCommentWritesNothing()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, comment);
    MemoryProfileStore store(bytes(text));
    QCOMPARE(SaveEntry(store, 6, 1, 0x11, bytes(comment)), SaveResult::EmptyComment);
    // The write counter shows that the store was not even asked, which an unchanged text alone
    // would not prove.
    QCOMPARE(store.writes(), 0);
    QCOMPARE(qbytes(store.text()), text);
}

void TestSchedule::deleteEntry()
{
    const std::string text = "[Month6]\r\n1=11 x\r\n2=01 y\r\n";
    MemoryProfileStore store(text);
    // Neither the missing day nor the missing month is an error, and deleting must not create a
    // section on the way.
    DeleteEntry(store, 6, 3);
    DeleteEntry(store, 7, 1);
    QCOMPARE(qbytes(store.text()), qbytes(text));
    DeleteEntry(store, 6, 1);
    // The whole line goes, its line end included; an emptied value would still be a key.
    QCOMPARE(qbytes(store.text()), QByteArray("[Month6]\r\n2=01 y\r\n"));
    // A deleted day reads like one that was never recorded.
    QCOMPARE(int(ReadDayFlags(store, 6, 1)), 0);
    QCOMPARE(ReadDayComment(store, 6, 1), std::string());

    MemoryProfileStore empty;
    DeleteEntry(empty, 1, 1);
    QCOMPARE(empty.text(), std::string());
}

// In code page 932 the second byte of a double-byte character can equal an ASCII backslash or
// bracket: ソ is 83 5C, ゼ is 83 5B and ゾ is 83 5D. Code that scans byte by byte would take such a
// byte for syntax.
void TestSchedule::japaneseRoundTrip_data()
{
    QTest::addColumn<QString>("comment");
    QTest::newRow("trail 0x5C") << QStringLiteral("ソ表能予申十構");
    QTest::newRow("trail 0x5B") << QStringLiteral("ーゼ啓充深");
    QTest::newRow("trail 0x5D") << QStringLiteral("‐ゾ評転脳");
    QTest::newRow("mixed with ASCII brackets") << QStringLiteral("[表] = 能; 予\\申 ]");
    QTest::newRow("half-width kana and symbols") << QStringLiteral("ｶﾞｯｺｳ ～①㈱");
    // The stored value ends in blanks, so trimming at either the write or the read would lose the
    // comment.
    QTest::newRow("comment of blanks") << QStringLiteral("   ");
    QTest::newRow("ends in a trail-0x5C character") << QStringLiteral("予定表");
}

void TestSchedule::japaneseRoundTrip()
{
    QFETCH(QString, comment);
    // The target section is followed by another one, so the new key has to be inserted in the
    // middle of the text, ahead of [Month1].
    MemoryProfileStore store("[Month12]\r\n30=00 before\r\n[Month1]\r\n1=10 after\r\n");
    QCOMPARE(SaveEntry(store, 12, 31, kMarkFlag, comment.toStdString()), SaveResult::Written);

    // The raw value is compared as bytes: no quoting or escaping is added around the comment.
    QCOMPARE(qbytes(*ini::lookup(store.text(), "Month12", "31")), QByteArray("01 ") + cp932(comment));
    QCOMPARE(utf8(ReadDayComment(store, 12, 31)), comment);
    MonthSchedule s;
    LoadMonthSchedule(store, 12, s);
    QCOMPARE(utf8(s.DayComments[31]), comment);
    QCOMPARE(int(s.DayFlags[31]), 0x01);
    // The neighbours on both sides of the inserted line must be unharmed.
    QCOMPARE(s.DayComments[30], std::string("before"));
    QCOMPARE(ReadDayComment(store, 1, 1), std::string("after"));
}

// A value is read up to 254 bytes, and the flags with their separator take 3, which leaves 251 for
// the comment. The limit counts code page 932 bytes, not characters, and a character that would
// cross it is dropped whole.
void TestSchedule::commentLimit_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("readBack");
    const QString a = QStringLiteral("ア");
    QTest::newRow("251 bytes whole") << QString(251, 'c') << QString(251, 'c');
    QTest::newRow("252 bytes cut to 251") << QString(252, 'c') << QString(251, 'c');
    QTest::newRow("double-byte ending at 251 stays") << QString(249, 'c') + a << QString(249, 'c') + a;
    // 250 + 2 = 252 is one byte too many, so the kana goes and only 250 bytes remain.
    QTest::newRow("double-byte across 251 goes") << QString(250, 'c') + a << QString(250, 'c');
    // 251 / 2 gives 125 whole characters, or 250 bytes; the odd byte stays unused.
    QTest::newRow("all double-byte") << a.repeated(300) << a.repeated(125);
    QTest::newRow("half-width kana count one byte") << QString(251, QChar(0xFF71)) << QString(251, QChar(0xFF71));
}

void TestSchedule::commentLimit()
{
    QFETCH(QString, comment);
    QFETCH(QString, readBack);
    MemoryProfileStore store;
    QCOMPARE(SaveEntry(store, 3, 3, kMarkFlag, comment.toStdString()), SaveResult::Written);
    const auto stored = ini::lookup(store.text(), "Month3", "3");
    // The cut is made when saving, so the file never holds a comment from SaveEntry that a later
    // read would shorten.
    QVERIFY(stored->size() <= 3 + kMaxCommentBytes);
    QCOMPARE(utf8(ReadDayComment(store, 3, 3)), readBack);
}

// Values written by hand or by older copies can be longer than ours: they
// come back cut to 254 bytes, never through a character.
void TestSchedule::longStoredComment_data()
{
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<QByteArray>("readBack");
    const QByteArray a = "\x83\x41";
    // With "11 " in front the value has 255 bytes, one over the limit, so one c is lost.
    QTest::newRow("252 bytes come back as 251") << QByteArray(252, 'c') << QByteArray(251, 'c');
    // 3 + 250 = 253, so the next character would need bytes 254 and 255 and only its first half
    // would fit.
    QTest::newRow("a double-byte character across the cut: 250") << QByteArray(250, 'c') + a << QByteArray(250, 'c');
    // 3 + 249 + 2 = 254 fills the limit exactly, and only the z is left outside.
    QTest::newRow("one ending at the cut stays") << QByteArray(249, 'c') + a + "z" << QByteArray(249, 'c') + a;
}

void TestSchedule::longStoredComment()
{
    QFETCH(QByteArray, comment);
    QFETCH(QByteArray, readBack);
    MemoryProfileStore store("[Month3]\r\n3=11 " + bytes(comment) + "\r\n");
    // The comment comes back as UTF-8 and is turned into code page 932 again, so the comparison is
    // in the bytes that the limit counts.
    QCOMPARE(cp932(utf8(ReadDayComment(store, 3, 3))), readBack);
    MonthSchedule s;
    LoadMonthSchedule(store, 3, s);
    QCOMPARE(cp932(utf8(s.DayComments[3])), readBack);
}

// One unreadable value must not stop the load: the days after it are still read, and each bad one
// is reported.
void TestSchedule::badHexLoadsTheRest()
{
    MemoryProfileStore store("[Month5]\r\n1=11 a\r\n2=zz bad\r\n3=10 c\r\n4=x\r\n");
    // Every slot starts with foreign contents, so a day skipped because of an error would show
    // them.
    MonthSchedule s = filledWith(0x01, "from another month");
    std::vector<BadScheduleValue> bad;
    LoadMonthSchedule(store, 5, s, &bad);

    QCOMPARE(int(s.DayFlags[1]), 0x11);
    QCOMPARE(s.DayComments[1], std::string("a"));
    QCOMPARE(int(s.DayFlags[2]), 0);
    QCOMPARE(s.DayComments[2], std::string("bad"));
    QCOMPARE(int(s.DayFlags[3]), 0x10);
    QCOMPARE(s.DayComments[3], std::string("c"));
    QCOMPARE(int(s.DayFlags[4]), 0);
    QCOMPARE(s.DayComments[4], std::string());
    // The days without a key are cleared as well, up to the end of this 31-day month.
    for (int d = 5; d <= 31; ++d) {
        QCOMPARE(int(s.DayFlags[d]), 0);
        QCOMPARE(s.DayComments[d], std::string());
    }
    // Reports come in day order, one for each bad value; the missing days are not among them.
    QCOMPARE(bad.size(), std::size_t(2));
    QCOMPARE(int(bad[0].day), 2);
    QCOMPARE(bad[0].value, std::string("zz bad"));
    QCOMPARE(int(bad[1].day), 4);
    QCOMPARE(bad[1].value, std::string("x"));

    // Without a list to report to, the load is the same.
    MonthSchedule quiet;
    LoadMonthSchedule(store, 5, quiet);
    QCOMPARE(quiet.DayComments[2], std::string("bad"));
    QCOMPARE(int(quiet.DayFlags[3]), 0x10);
}

// A comment that code page 932 cannot hold is rejected as a whole, with nothing written. Saving it
// with '?' in place of the character would lose what the user typed without a word.
void TestSchedule::refusedComments_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("stored"); // null: nothing written

    const QByteArray none;
    QTest::newRow("emoji") << QStringLiteral("😀") << 5 << 5 << int(SaveResult::Unencodable) << none;
    QTest::newRow("emoji after text") << QStringLiteral("誕生日😀") << 5 << 5 << int(SaveResult::Unencodable) << none;
    QTest::newRow("hangul") << QStringLiteral("안녕") << 5 << 5 << int(SaveResult::Unencodable) << none;
    // With its line breaks gone, the bracketed text is an ordinary part of one value and cannot
    // open a section of its own.
    QTest::newRow("line breaks stripped") << QStringLiteral("a\r\n[Month1]\nb\r") << 5 << 5 << int(SaveResult::Written)
                                          << QByteArray("11 a[Month1]b");
    // Month and day are checked before anything is stored, since they become the section and key
    // names.
    QTest::newRow("month 13") << QStringLiteral("x") << 13 << 1 << int(SaveResult::Refused) << none;
    QTest::newRow("day 0") << QStringLiteral("x") << 1 << 0 << int(SaveResult::Refused) << none;
    QTest::newRow("day 32") << QStringLiteral("x") << 1 << 32 << int(SaveResult::Refused) << none;
}

void TestSchedule::refusedComments()
{
    QFETCH(QString, comment);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, result);
    QFETCH(QByteArray, stored);

    MemoryProfileStore store;
    QCOMPARE(int(SaveEntry(store, uint16_t(month), uint16_t(day), 0x11, comment.toStdString())), result);
    if (stored.isNull()) {
        QCOMPARE(store.writes(), 0);
        QCOMPARE(store.text(), std::string());
    } else {
        QCOMPARE(qbytes(*ini::lookup(store.text(), MonthSection(uint16_t(month)), std::to_string(day))), stored);
        // [Month1] must not have come into being as a section through the comment's text.
        QVERIFY(!ini::lookup(store.text(), "Month1", "b"));
    }

    RefusingStore refusing;
    // Limited to the rows that save normally, so that the refusal can only come from the store.
    // SaveEntry must pass the failed write on instead of reporting Written.
    if (result == int(SaveResult::Written))
        QCOMPARE(SaveEntry(refusing, uint16_t(month), uint16_t(day), 0x11, comment.toStdString()), SaveResult::Refused);
}

// The number is not padded: a "Month05" would be a different section, and the entries under
// [Month5] would not be found.
void TestSchedule::monthSection()
{
    QCOMPARE(MonthSection(1), std::string("Month1"));
    QCOMPARE(MonthSection(5), std::string("Month5"));
    QCOMPARE(MonthSection(12), std::string("Month12"));
}

QTEST_GUILESS_MAIN(TestSchedule)
#include "tst_schedule.moc"
