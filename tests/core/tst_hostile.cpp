// SPDX-License-Identifier: MIT
// Profile texts a user, an editor or a broken disk can leave: no read of them
// fails, and each kind of write keeps every line it doesn't change. The
// line-by-line reading of tests/fuzz/inioracle.h says which lines a write
// may touch. (tests/platform/tst_hostilefile.cpp runs the program's own
// reads and writes over the same texts on disk.)
#include <QtTest>

#include "../fuzz/inioracle.h"
#include "../hostile/hostiletexts.h"
#include "core/inifile.h"
#include "core/profilestore.h"

using namespace ondrel::core;

namespace {

std::string bytes(const QByteArray &a) { return std::string(a.constData(), std::size_t(a.size())); }

using hostile::raw;

// The write must keep every line but the key's own and, for a section it
// made, the new header; a key set reads back as written.
void checkWrite(MemoryProfileStore &store, const std::string &section, const std::string &key,
                std::optional<std::string> value)
{
    // The probes' names are ASCII: the same bytes in every encoding.
    const oracle::Decoded before = oracle::decode(store.text());
    const auto beforeLines = oracle::parse(before);
    const bool hadSection = oracle::firstSection(beforeLines, section) >= 0;
    QVERIFY2(store.write(section, key, value ? std::optional<std::string_view>(*value) : std::nullopt),
             key.c_str());
    const oracle::Decoded after = oracle::decode(store.text());
    QCOMPARE(after.unicode, before.unicode);
    const auto afterLines = oracle::parse(after);
    QVERIFY2(oracle::keptLines(beforeLines, section, key, false, before.charset())
                 == oracle::keptLines(afterLines, section, key, !hadSection && value, after.charset()),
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

    for (const hostile::Text &t : hostile::texts())
        QTest::newRow(t.name) << t.text << t.section << t.key << t.value;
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
    QTest::newRow("blank key") << QByteArray("S") << QByteArray(" \t") << QByteArray("v");
    // "k\x81=v" would read as a key line without '=': the lead byte takes it.
    QTest::newRow("key ending in a lead byte") << QByteArray("S") << QByteArray("k\x81") << QByteArray("v");
    // "[]" never matches, so such a key could never be read back.
    QTest::newRow("blank section") << QByteArray(" ") << QByteArray("k") << QByteArray("v");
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
