// Profile texts a user, an editor or a broken disk can leave: none may crash
// a read, and a write keeps every line it doesn't change. The line-by-line
// reading of tests/fuzz/inioracle.h says which lines a write may touch.
#include <QtTest>

#include "../fuzz/inioracle.h"
#include "core/inifile.h"
#include "core/profilestore.h"
#include "core/schedule.h"
#include "core/settings.h"

using namespace ondrel::core;

namespace {

std::string bytes(const QByteArray &a) { return std::string(a.constData(), std::size_t(a.size())); }

template <std::size_t N>
QByteArray raw(const char (&s)[N]) { return QByteArray(s, qsizetype(N - 1)); }

// Deterministic junk: every byte value, line breaks and brackets included.
QByteArray junk(std::size_t n)
{
    QByteArray out(qsizetype(n), '\0');
    uint32_t x = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        out[qsizetype(i)] = char(x >> 23);
    }
    return out;
}

QByteArray bigFile(std::size_t target)
{
    QByteArray out;
    out.reserve(qsizetype(target + 4096));
    for (int s = 0; std::size_t(out.size()) < target; ++s) {
        out += "[Filler" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 40; ++k)
            out += "key" + QByteArray::number(k) + "=" + QByteArray(60, char('a' + k % 26)) + "\r\n";
    }
    return out;
}

QByteArray manySections(int n)
{
    QByteArray out;
    out.reserve(n * 24);
    for (int i = 0; i < n; ++i)
        out += "[Sec" + QByteArray::number(i) + "]\r\nk=" + QByteArray::number(i) + "\r\n";
    return out;
}

// The write must keep every line but the key's own and, for a section it
// made, the new header; a key set reads back as written.
void checkWrite(MemoryProfileStore &store, const std::string &section, const std::string &key,
                std::optional<std::string> value)
{
    const std::string before = store.text();
    const auto beforeLines = oracle::parse(before);
    const bool hadSection = oracle::firstSection(beforeLines, section) >= 0;
    QVERIFY2(store.write(section, key, value ? std::optional<std::string_view>(*value) : std::nullopt),
             key.c_str());
    const auto afterLines = oracle::parse(store.text());
    QVERIFY2(oracle::keptLines(beforeLines, section, key, false)
                 == oracle::keptLines(afterLines, section, key, !hadSection && value),
             ("a line other than " + key + "'s changed").c_str());
    if (value)
        QCOMPARE(store.getString(section, key, "<none>"), value->substr(0, 254));
    else
        QCOMPARE(store.getString(section, key, "<none>"), std::string("<none>"));
}

} // namespace

class TestHostile : public QObject {
    Q_OBJECT

private slots:
    void hostileText_data();
    void hostileText();
    void unstorableWriteKeepsFile_data();
    void unstorableWriteKeepsFile();
};

void TestHostile::hostileText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("section"); // a key that must read the same before and after the writes
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");   // null: missing

    const QByteArray tail = "\r\n[S]\r\nk=v\r\n";
    QTest::newRow("binary junk") << junk(64 * 1024) + tail << QByteArray("S") << QByteArray("k") << QByteArray("v");
    QTest::newRow("every byte value") << [] {
        QByteArray b;
        for (int i = 0; i < 256; ++i)
            b += char(i);
        return b;
    }() + tail << QByteArray("S") << QByteArray("k") << QByteArray("v");
    QTest::newRow("NUL bytes") << raw("[S]\r\n\0\0\0\r\nk=a\0b\r\n\0[T]\r\n")
                               << QByteArray("S") << QByteArray("k") << QByteArray("a");
    QTest::newRow("lone lead byte ends a value line") << QByteArray("[S]\r\nj=x\x81\r\nk=v\r\n")
                                                      << QByteArray("S") << QByteArray("j") << QByteArray("x\x81");
    QTest::newRow("lone lead byte ends the file") << QByteArray("[S]\r\nk=v\r\nj=\x9f")
                                                  << QByteArray("S") << QByteArray("k") << QByteArray("v");
    QTest::newRow("lead byte swallows a section's ']'") << QByteArray("[S\x81]\r\nk=1\r\n[S]\r\nk=2\r\n")
                                                        << QByteArray("S") << QByteArray("k") << QByteArray("2");
    QTest::newRow("20 MB file") << bigFile(20u << 20) + tail << QByteArray("Filler3") << QByteArray("key7")
                                << QByteArray(60, 'h');
    QTest::newRow("100 000 sections") << manySections(100000) << QByteArray("Sec99999") << QByteArray("k")
                                      << QByteArray("99999");
    QTest::newRow("1 MB line") << "[S]\r\nlong=" + QByteArray(1 << 20, 'x') + "\r\nk=v\r\n"
                               << QByteArray("S") << QByteArray("long") << QByteArray(254, 'x');
    QTest::newRow("1 MB line without '='") << "[S]\r\n" + QByteArray(1 << 20, '[') + "\r\nk=v\r\n"
                                           << QByteArray("S") << QByteArray("k") << QByteArray("v");
    QTest::newRow("duplicate sections and keys") << QByteArray("[S]\r\nk=1\r\nk=2\r\n[S]\r\nk=3\r\nj=4\r\n")
                                                 << QByteArray("S") << QByteArray("k") << QByteArray("1");
    QTest::newRow("duplicate section hides its keys") << QByteArray("[S]\r\nk=1\r\n[S]\r\nj=4\r\n")
                                                      << QByteArray("S") << QByteArray("j") << QByteArray();
    QTest::newRow("keys differing only in case") << QByteArray("[S]\r\nK=1\r\nk=2\r\n[s]\r\nk=3\r\n")
                                                 << QByteArray("s") << QByteArray("k") << QByteArray("1");
    QTest::newRow("'[' lines without ']'") << QByteArray("[S\r\nk=1\r\n[S]\r\n[k=2\r\nk=3\r\n[T\r\n")
                                           << QByteArray("S") << QByteArray("k") << QByteArray("3");
    QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF[S]\r\nk=v\r\n") << QByteArray("S") << QByteArray("k")
                               << QByteArray("v");
    QTest::newRow("LF endings") << QByteArray("[S]\nk=v\nj=1\n") << QByteArray("S") << QByteArray("k")
                                << QByteArray("v");
    QTest::newRow("CR-only endings") << QByteArray("[S]\rk=v\rj=1\r") << QByteArray("S") << QByteArray("k")
                                     << QByteArray("v");
    QTest::newRow("mixed endings, none at the end") << QByteArray("[T]\rx=0\n\n[S]\r\nk=v")
                                                    << QByteArray("S") << QByteArray("k") << QByteArray("v");
}

void TestHostile::hostileText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    const std::string s = bytes(section), k = bytes(key);
    const std::string missing = "<missing>";
    const std::string expected = value.isNull() ? missing : bytes(value);

    MemoryProfileStore store(bytes(text));
    QCOMPARE(store.getString(s, k, missing), expected);

    // What the program itself reads and writes, over whatever the file holds.
    EnsureIniCheckFlag(store);
    Settings settings = LoadSettings(store);
    MonthSchedule month;
    LoadMonthSchedule(store, 5, month);
    settings.Left = -40;
    SaveSettings(store, settings);
    QCOMPARE(LoadSettings(store).Left, -40);
    QCOMPARE(SaveEntry(store, 5, 5, kHolidayFlag | kMarkFlag, "entry"), SaveResult::Written);
    QCOMPARE(ReadDayFlags(store, 5, 5), uint8_t(0x11));
    QCOMPARE(store.getString(s, k, missing), expected);

    // Each kind of write, each checked line by line.
    checkWrite(store, "Month7", "7", std::string("10 new section"));
    checkWrite(store, s, "added", std::string("1"));
    checkWrite(store, s, "j", std::string("replaced"));
    checkWrite(store, s, "added", std::nullopt);
    if (k != "j")
        QCOMPARE(store.getString(s, k, missing), expected);
    checkWrite(store, s, k, std::string("last"));
    checkWrite(store, s, k, std::nullopt);
}

void TestHostile::unstorableWriteKeepsFile_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("section with ']'") << QByteArray("a]b") << QByteArray("k") << QByteArray("v");
    // "[a\x81]" would read as no section: the key would land in the one before.
    QTest::newRow("section ending in a lead byte") << QByteArray("a\x81") << QByteArray("k") << QByteArray("v");
    QTest::newRow("section of one lead byte") << QByteArray(" \xE0 ") << QByteArray("k") << QByteArray("v");
    QTest::newRow("section with LF") << QByteArray("a\nk=x") << QByteArray("k") << QByteArray("v");
    QTest::newRow("section with NUL") << raw("a\0b") << QByteArray("k") << QByteArray("v");
    QTest::newRow("key with '='") << QByteArray("S") << QByteArray("k=x") << QByteArray("v");
    QTest::newRow("key starting with '['") << QByteArray("S") << QByteArray(" [T]") << QByteArray("v");
    QTest::newRow("key starting with ';'") << QByteArray("S") << QByteArray(";k") << QByteArray("v");
    QTest::newRow("blank key") << QByteArray("S") << QByteArray(" \t") << QByteArray("v");
    QTest::newRow("value with CR LF") << QByteArray("S") << QByteArray("k") << QByteArray("v\r\n[T]\r\nk=x");
    QTest::newRow("value with CR") << QByteArray("S") << QByteArray("k") << QByteArray("v\rj=x");
    QTest::newRow("value with NUL") << QByteArray("S") << QByteArray("k") << raw("v\0x");
}

void TestHostile::unstorableWriteKeepsFile()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    const std::string text = "[S]\r\nj=1\r\n[T]\r\nk=2\r\n";
    MemoryProfileStore store(text);
    QVERIFY(!store.write(bytes(section), bytes(key), std::string_view(bytes(value))));
    if (value == "v") // the names are what can't be stored: a removal is refused too
        QVERIFY(!store.write(bytes(section), bytes(key), std::nullopt));
    QCOMPARE(store.text(), text);
    QCOMPARE(store.getString("S", "k", "<none>"), std::string("<none>"));
    QCOMPARE(store.getString("T", "k", "<none>"), std::string("2"));
}

QTEST_GUILESS_MAIN(TestHostile)
#include "tst_hostile.moc"
