// SPDX-License-Identifier: MIT
#include <QtTest>

#include <climits>

#include "core/inifile.h"
#include "core/profilestore.h"
#include "core/sjis.h"

using namespace ondrel::core;

namespace {

std::string bytes(const QByteArray &a) { return std::string(a.constData(), std::size_t(a.size())); }
QByteArray qbytes(std::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }

// A literal with NUL bytes inside, all of it but the terminator.
template <std::size_t N>
QByteArray raw(const char (&s)[N]) { return QByteArray(s, qsizetype(N - 1)); }

// A null QByteArray stands for "no value" (a removal, or a missing key).
std::optional<std::string_view> optionalView(const QByteArray &a, std::string &holder)
{
    if (a.isNull())
        return std::nullopt;
    holder = bytes(a);
    return std::string_view(holder);
}

QByteArray readGolden(const char *name)
{
    QFile f(QStringLiteral(ONDREL_TEST_DATA "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", name);
    return f.readAll();
}

const QByteArray kA = "\x83\x41";  // ア
const QByteArray kDi = "\x83\x61"; // ヂ: ア with the trail byte 'A' -> 'a'

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void lookupMany();
    void applyWrite_data();
    void applyWrite();
    void removeSection_data();
    void removeSection();
    void writeReadsBack_data();
    void writeReadsBack();
    void injectionRefused_data();
    void injectionRefused();
    void handWrittenFileKeptOnWrite();
    void parseInt_data();
    void parseInt();
    void storeGetString_data();
    void storeGetString();
    void storeGetInt_data();
    void storeGetInt();
    void storeWriteAndDelete();
    void bigFile_data();
    void bigFile();
};

void TestIniFile::lookup_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value"); // null: missing

    const QByteArray missing;
    QTest::newRow("empty file") << QByteArray("") << QByteArray("S") << QByteArray("k") << missing;
    QTest::newRow("missing section") << QByteArray("[T]\r\nk=1\r\n") << QByteArray("S") << QByteArray("k") << missing;
    QTest::newRow("missing key") << QByteArray("[S]\r\nj=1\r\n") << QByteArray("S") << QByteArray("k") << missing;
    QTest::newRow("CRLF") << QByteArray("[S]\r\na=1\r\nk=2\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("2");
    QTest::newRow("LF") << QByteArray("[S]\na=1\nk=2\n") << QByteArray("S") << QByteArray("k") << QByteArray("2");
    QTest::newRow("CR only") << QByteArray("[S]\ra=1\rk=2\r") << QByteArray("S") << QByteArray("k") << QByteArray("2");
    QTest::newRow("mixed line ends, none at the end") << QByteArray("[T]\rx=0\n[S]\r\nk=2") << QByteArray("S") << QByteArray("k") << QByteArray("2");
    QTest::newRow("blank lines ignored") << QByteArray("\r\n\r\n[S]\r\n\r\n  \r\nk=2\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("2");
    QTest::newRow("value with '='") << QByteArray("[S]\r\nk=a=b==c\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("a=b==c");
    QTest::newRow("trailing blanks kept") << QByteArray("[S]\r\nk=11 \r\n") << QByteArray("S") << QByteArray("k") << QByteArray("11 ");
    QTest::newRow("blank-only comment after flags kept") << QByteArray("[S]\r\nk=01    \r\n") << QByteArray("S") << QByteArray("k") << QByteArray("01    ");
    QTest::newRow("leading blanks skipped") << QByteArray("[S]\r\nk= \t x y\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("x y");
    QTest::newRow("quotes kept") << QByteArray("[S]\r\nk=\"q\"\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("\"q\"");
    QTest::newRow("empty value") << QByteArray("[S]\r\nk=\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("");
    QTest::newRow("key and section trimmed") << QByteArray("  [ S \t]\r\n\t k  = 2\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("2");
    QTest::newRow("ASCII case folded") << QByteArray("[POSITION & size SETING]\r\nwinposx=7\r\n") << QByteArray("Position & Size Seting") << QByteArray("WinPosX") << QByteArray("7");
    QTest::newRow("ア key is not ヂ") << QByteArray("[S]\r\n" + kA + "=1\r\n") << QByteArray("S") << kDi << missing;
    QTest::newRow("ヂ key is not ア") << QByteArray("[S]\r\n" + kDi + "=1\r\n") << QByteArray("S") << kA << missing;
    QTest::newRow("ア key found as itself") << QByteArray("[S]\r\n" + kDi + "=1\r\n" + kA + "=2\r\n") << QByteArray("S") << kA << QByteArray("2");
    QTest::newRow("ア section is not ヂ") << QByteArray("[" + kA + "]\r\nk=1\r\n") << kDi << QByteArray("k") << missing;
    QTest::newRow("section runs to the last ']'") << QByteArray("[a]b] ; note\r\nk=1\r\n") << QByteArray("a]b") << QByteArray("k") << QByteArray("1");
    QTest::newRow("']' as a trail byte is not the end") << QByteArray("[\x81\x5d]\r\nk=1\r\n") << QByteArray("\x81\x5d") << QByteArray("k") << QByteArray("1");
    QTest::newRow("a trail-byte ']' last on the line ends nothing") << QByteArray("[x]y\x81\x5d\r\nk=1\r\n") << QByteArray("x") << QByteArray("k") << QByteArray("1");
    QTest::newRow("'[' line without ']' is no section") << QByteArray("[S]\r\n[T\r\nk=1\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("1");
    QTest::newRow("'[' line without ']' is a key") << QByteArray("[S]\r\n[T=1\r\n") << QByteArray("S") << QByteArray("[T") << QByteArray("1");
    QTest::newRow("'[]' never matches") << QByteArray("[]\r\nk=1\r\n") << QByteArray("") << QByteArray("k") << missing;
    QTest::newRow("'[ ]' never matches") << QByteArray("[ ]\r\nk=1\r\n") << QByteArray(" ") << QByteArray("k") << missing;
    QTest::newRow("'[]' ends the section before it") << QByteArray("[S]\r\n[]\r\nk=1\r\n") << QByteArray("S") << QByteArray("k") << missing;
    QTest::newRow("first section of a name wins") << QByteArray("[S]\r\na=1\r\n[s]\r\nk=2\r\n") << QByteArray("S") << QByteArray("k") << missing;
    QTest::newRow("first key of a name wins") << QByteArray("[S]\r\nk=1\r\nK=2\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("1");
    QTest::newRow("';' starts no comment") << QByteArray("[S]\r\n;c=hidden\r\n") << QByteArray("S") << QByteArray(";c") << QByteArray("hidden");
    QTest::newRow("a ';' line is a key of its own name") << QByteArray("[S]\r\n;k=1\r\n  ; k=2\r\n") << QByteArray("S") << QByteArray("k") << missing;
    QTest::newRow("a line without '=' is a key with an empty value") << QByteArray("[S]\r\n  k 1  \r\n") << QByteArray("S") << QByteArray("k 1") << QByteArray("");
    QTest::newRow("a key without '=' hides a later one") << QByteArray("[S]\r\nK\r\nk=3\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("");
    QTest::newRow("keys before any section belong to none") << QByteArray("k=1\r\n[S]\r\n") << QByteArray("S") << QByteArray("k") << missing;
    QTest::newRow("key of the next section is not ours") << QByteArray("[S]\r\n[T]\r\nk=1\r\n") << QByteArray("S") << QByteArray("k") << missing;
    QTest::newRow("day keys are exact text") << QByteArray("[Month5]\r\n05=11 x\r\n") << QByteArray("Month5") << QByteArray("5") << missing;
    QTest::newRow("value keeps NUL and high bytes") << raw("[S]\r\nk=a\0\xff" "b\r\n") << QByteArray("S") << QByteArray("k") << raw("a\0\xff" "b");
    QTest::newRow("CP932 value with 0x5C trail") << QByteArray("[S]\r\nk=\x95\x5c\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("\x95\x5c");
}

void TestIniFile::lookup()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);

    const std::string t = bytes(text);
    const auto got = ini::lookup(t, bytes(section), bytes(key));
    QCOMPARE(got.has_value(), !value.isNull());
    if (got)
        QCOMPARE(qbytes(*got), value);

    // The one-pass reader of many keys agrees with the single lookup.
    const auto many = ini::lookupMany(t, bytes(section), {"zz", bytes(key), bytes(key)});
    QCOMPARE(many.size(), std::size_t(3));
    QVERIFY(!many[0]);
    QCOMPARE(many[1].has_value(), got.has_value());
    QCOMPARE(many[2].has_value(), got.has_value());
    if (got) {
        QCOMPARE(qbytes(*many[1]), value);
        QCOMPARE(qbytes(*many[2]), value);
    }
}

void TestIniFile::lookupMany()
{
    const std::string text = "[Month3]\r\n31=11 end\r\n[Month4]\r\n1=10 a\r\n\r\n30=01 b\r\n31=11 no\r\n"
                             "[Month5]\r\n2=00 c\r\n";
    std::vector<std::string> keys;
    for (int d = 1; d <= 30; ++d)
        keys.push_back(std::to_string(d));
    const auto values = ini::lookupMany(text, "Month4", keys);
    QCOMPARE(values.size(), keys.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i == 0)
            QCOMPARE(qbytes(*values[i]), QByteArray("10 a"));
        else if (i == 29)
            QCOMPARE(qbytes(*values[i]), QByteArray("01 b"));
        else
            QVERIFY2(!values[i], keys[i].c_str());
    }
}

void TestIniFile::applyWrite_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value"); // null: remove
    QTest::addColumn<QByteArray>("expected");

    const QByteArray remove;
    QTest::newRow("empty file gets section and key")
        << QByteArray("") << QByteArray("S") << QByteArray("k") << QByteArray("v") << QByteArray("[S]\r\nk=v\r\n");
    QTest::newRow("new key after the section's last key, before blank and next section")
        << QByteArray("[S]\r\na=1\r\n\r\n[T]\r\nx=0\r\n") << QByteArray("S") << QByteArray("b") << QByteArray("2")
        << QByteArray("[S]\r\na=1\r\nb=2\r\n\r\n[T]\r\nx=0\r\n");
    QTest::newRow("new key after a ';' line, which is a key")
        << QByteArray("[S]\r\na=1\r\n; about T\r\n[T]\r\n") << QByteArray("S") << QByteArray("b") << QByteArray("2")
        << QByteArray("[S]\r\na=1\r\n; about T\r\nb=2\r\n[T]\r\n");
    QTest::newRow("new key into an empty section")
        << QByteArray("[S]\r\n[T]\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("v")
        << QByteArray("[S]\r\nk=v\r\n[T]\r\n");
    QTest::newRow("missing final line break added before the new key")
        << QByteArray("[S]\r\na=1") << QByteArray("S") << QByteArray("b") << QByteArray("2")
        << QByteArray("[S]\r\na=1\r\nb=2\r\n");
    QTest::newRow("new section at the end, no blank line")
        << QByteArray("[S]\na=1\n") << QByteArray("T") << QByteArray("k") << QByteArray("v")
        << QByteArray("[S]\na=1\n[T]\r\nk=v\r\n");
    QTest::newRow("new section after a last line without break")
        << QByteArray("[S]\r\na=1") << QByteArray("T") << QByteArray("k") << QByteArray("v")
        << QByteArray("[S]\r\na=1\r\n[T]\r\nk=v\r\n");
    QTest::newRow("replace keeps the LF line end and the other lines")
        << QByteArray("[S]\na=1\nb=2\n") << QByteArray("S") << QByteArray("a") << QByteArray("3")
        << QByteArray("[S]\na=3\nb=2\n");
    QTest::newRow("replace in a CR-only file")
        << QByteArray("[S]\ra=1\rb=2") << QByteArray("S") << QByteArray("a") << QByteArray("x")
        << QByteArray("[S]\ra=x\rb=2");
    QTest::newRow("replace keeps the user's spelling and spacing of the key")
        << QByteArray("[s]\r\n  WINPOSX =\t10  \r\n") << QByteArray("S") << QByteArray("WinPosX") << QByteArray("-20")
        << QByteArray("[s]\r\n  WINPOSX =\t-20\r\n");
    QTest::newRow("same value leaves the text as it was")
        << QByteArray("[S]\r\nk = v\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("v")
        << QByteArray("[S]\r\nk = v\r\n");
    QTest::newRow("write goes to the first of two sections of a name")
        << QByteArray("[S]\r\na=1\r\n[S]\r\nk=2\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("3")
        << QByteArray("[S]\r\na=1\r\nk=3\r\n[S]\r\nk=2\r\n");
    QTest::newRow("key ';k' is not key 'k'")
        << QByteArray("[S]\r\n;k=1\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("2")
        << QByteArray("[S]\r\n;k=1\r\nk=2\r\n");
    QTest::newRow("a key without '=' is replaced in its place")
        << QByteArray("[S]\r\n  K \r\nx=1\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("v")
        << QByteArray("[S]\r\n  K =v\r\nx=1\r\n");
    QTest::newRow("a key without '=' and an empty value: nothing changes")
        << QByteArray("[S]\r\nk\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("")
        << QByteArray("[S]\r\nk\r\n");
    QTest::newRow("removal takes a key without '=' and the one it hid")
        << QByteArray("[S]\r\nk\r\nk=2\r\nj=1\r\n") << QByteArray("S") << QByteArray("k") << remove
        << QByteArray("[S]\r\nj=1\r\n");
    QTest::newRow("a write never goes to '[]'")
        << QByteArray("[]\r\nk=1\r\n[S]\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("2")
        << QByteArray("[]\r\nk=1\r\n[S]\r\nk=2\r\n");
    QTest::newRow("ヂ is not replaced by a write of ア")
        << QByteArray("[S]\r\n" + kDi + "=1\r\n") << QByteArray("S") << kA << QByteArray("2")
        << QByteArray("[S]\r\n" + kDi + "=1\r\n" + kA + "=2\r\n");
    QTest::newRow("the bytes around are kept")
        << raw("[S]\r\nk=1\r\n\xff\x00junk\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("2")
        << raw("[S]\r\nk=2\r\n\xff\x00junk\r\n");
    QTest::newRow("remove a key and its line break")
        << QByteArray("[S]\r\na=1\r\nb=2\r\n") << QByteArray("S") << QByteArray("a") << remove
        << QByteArray("[S]\r\nb=2\r\n");
    QTest::newRow("remove the last line without a break")
        << QByteArray("[S]\r\na=1\r\nb=2") << QByteArray("S") << QByteArray("b") << remove
        << QByteArray("[S]\r\na=1\r\n");
    QTest::newRow("remove takes hidden duplicates of the section too")
        << QByteArray("[S]\r\nk=1\r\nx=0\r\nK=2\r\n[S]\r\nk=3\r\n") << QByteArray("S") << QByteArray("k") << remove
        << QByteArray("[S]\r\nx=0\r\n[S]\r\nk=3\r\n");
    QTest::newRow("remove a missing key changes nothing")
        << QByteArray("[S]\r\na=1\r\n") << QByteArray("S") << QByteArray("k") << remove
        << QByteArray("[S]\r\na=1\r\n");
    QTest::newRow("remove in a missing section changes nothing")
        << QByteArray("[S]\r\na=1") << QByteArray("T") << QByteArray("a") << remove << QByteArray("[S]\r\na=1");
    QTest::newRow("remove from an empty file") << QByteArray("") << QByteArray("S") << QByteArray("k") << remove << QByteArray("");
}

void TestIniFile::applyWrite()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, expected);

    std::string holder;
    const auto out = ini::applyWrite(bytes(text), bytes(section), bytes(key), optionalView(value, holder));
    QVERIFY(out.has_value());
    QCOMPARE(qbytes(*out), expected);

    const auto back = ini::lookup(*out, bytes(section), bytes(key));
    QCOMPARE(back.has_value(), !value.isNull());
    if (back)
        QCOMPARE(qbytes(*back), value);
}

void TestIniFile::removeSection_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("expected"); // null: refused

    const QByteArray refused;
    const QByteArray kSo = "\x83\x5d"; // ソ: its trail byte is ']'
    QTest::newRow("first section, the blank line after it too")
        << QByteArray("[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n") << QByteArray("A") << QByteArray("[B]\r\nb=2\r\n");
    QTest::newRow("last section without a final line break")
        << QByteArray("[A]\r\na=1\r\n[B]\r\nb=2") << QByteArray("B") << QByteArray("[A]\r\na=1\r\n");
    QTest::newRow("lines without '=', ';' lines and blank lines go with it")
        << QByteArray("[A]\r\na=1\r\n[B]\r\njunk\r\n\r\n;c=1\r\n  \r\n[C]\r\nc=3\r\n") << QByteArray("B")
        << QByteArray("[A]\r\na=1\r\n[C]\r\nc=3\r\n");
    QTest::newRow("the only section: nothing is left")
        << QByteArray("[A]\r\na=1\r\n") << QByteArray("A") << QByteArray("");
    QTest::newRow("lines before the first section stay")
        << QByteArray("top=1\r\n\r\n[A]\r\na=1\r\n") << QByteArray("A") << QByteArray("top=1\r\n\r\n");
    QTest::newRow("both sections of a name go, so the second does not come to light")
        << QByteArray("[S]\r\na=1\r\n[T]\r\nt=1\r\n  [ s ]\r\nb=2\r\n") << QByteArray("S") << QByteArray("[T]\r\nt=1\r\n");
    QTest::newRow("name matched without ASCII case and blanks, LF and CR line ends kept")
        << QByteArray("[Keep]\na=1\n [ calendar1 ] \rk=v\r[Next]\nn=1") << QByteArray(" Calendar1 ")
        << QByteArray("[Keep]\na=1\n[Next]\nn=1");
    QTest::newRow("a name whose trail byte is ']'")
        << QByteArray("[" + kSo + "]\r\nk=1\r\n[B]\r\n") << kSo << QByteArray("[B]\r\n");
    QTest::newRow("a '[' line whose only ']' is a trail byte is a key line, not the next section")
        << QByteArray("[A]\r\n[" + kSo + "\r\nk=1\r\n[B]\r\nb=2\r\n") << QByteArray("A") << QByteArray("[B]\r\nb=2\r\n");
    QTest::newRow("ヂ is not the section ア")
        << QByteArray("[" + kDi + "]\r\nk=1\r\n") << kA << QByteArray("[" + kDi + "]\r\nk=1\r\n");
    QTest::newRow("'[]' ends the section and stays")
        << QByteArray("[S]\r\na=1\r\n[]\r\nk=1\r\n") << QByteArray("S") << QByteArray("[]\r\nk=1\r\n");
    QTest::newRow("a missing section changes nothing")
        << QByteArray("[S]\r\na=1") << QByteArray("T") << QByteArray("[S]\r\na=1");
    QTest::newRow("an empty file changes nothing") << QByteArray("") << QByteArray("S") << QByteArray("");
    QTest::newRow("a blank section is refused") << QByteArray("[S]\r\n") << QByteArray(" ") << refused;
    QTest::newRow("a section with ']' is refused") << QByteArray("[a]b]\r\n") << QByteArray("a]b") << refused;
}

void TestIniFile::removeSection()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, expected);

    const auto out = ini::removeSection(bytes(text), bytes(section));
    QCOMPARE(out.has_value(), !expected.isNull());
    if (out)
        QCOMPARE(qbytes(*out), expected);
}

void TestIniFile::writeReadsBack_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("settings face name") << QByteArray("Option Seting") << QByteArray("fontName")
                                        << QByteArray::fromStdString(sjis::fromUtf8("ＭＳ Ｐゴシック"));
    QTest::newRow("trailing blanks") << QByteArray("Month5") << QByteArray("5") << QByteArray("11   ");
    QTest::newRow("value starting with '[' and ';'") << QByteArray("S") << QByteArray("k") << QByteArray("[x] ;y");
    QTest::newRow("'=' and ']' in the value") << QByteArray("S") << QByteArray("k") << QByteArray("a=]b");
    QTest::newRow("trail bytes 0x5C 0x5B 0x5D") << QByteArray("Month12") << QByteArray("31")
                                               << QByteArray("11 \x83\x5c\x8c\x5b\x95\x5d\x81\x5c");
    QTest::newRow("section name with a ']' trail byte") << QByteArray("\x83\x5d") << QByteArray("k") << QByteArray("v");
    QTest::newRow("section with '['") << QByteArray("a[b") << QByteArray("k") << QByteArray("v");
    QTest::newRow("key starting with ';'") << QByteArray("S") << QByteArray(";k") << QByteArray("v");
    QTest::newRow("key ending in a double-byte character") << QByteArray("S") << QByteArray("k\x81\x40") << QByteArray("v");
    QTest::newRow("empty value") << QByteArray("S") << QByteArray("k") << QByteArray("");
}

void TestIniFile::writeReadsBack()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);

    const std::string start = "; header\r\n[S]\r\nother=1\r\n[Month5]\r\n4=01 x\r\n";
    const auto out = ini::applyWrite(start, bytes(section), bytes(key), bytes(value));
    QVERIFY(out.has_value());
    const auto back = ini::lookup(*out, bytes(section), bytes(key));
    QVERIFY(back.has_value());
    QCOMPARE(qbytes(*back), value);
    QCOMPARE(qbytes(*ini::lookup(*out, "S", "other")), QByteArray("1"));
    QCOMPARE(qbytes(*ini::lookup(*out, "Month5", "4")), QByteArray("01 x"));

    // Writing it again changes nothing; removing it leaves the rest as before.
    QCOMPARE(qbytes(*ini::applyWrite(*out, bytes(section), bytes(key), bytes(value))), qbytes(*out));
    const auto removed = ini::applyWrite(*out, bytes(section), bytes(key), std::nullopt);
    QVERIFY(removed.has_value());
    QVERIFY(!ini::lookup(*removed, bytes(section), bytes(key)));
    QCOMPARE(qbytes(*ini::lookup(*removed, "S", "other")), QByteArray("1"));
}

void TestIniFile::injectionRefused_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value"); // null: a removal

    QTest::newRow("CR in value") << QByteArray("S") << QByteArray("k") << QByteArray("a\r[T]");
    QTest::newRow("LF in value") << QByteArray("S") << QByteArray("k") << QByteArray("a\nx=1");
    QTest::newRow("NUL in value") << QByteArray("S") << QByteArray("k") << raw("a\0b");
    QTest::newRow("CR in key") << QByteArray("S") << QByteArray("k\r") << QByteArray("v");
    QTest::newRow("LF in key") << QByteArray("S") << QByteArray("a\nb") << QByteArray("v");
    QTest::newRow("NUL in key") << QByteArray("S") << raw("k\0") << QByteArray("v");
    QTest::newRow("'=' in key") << QByteArray("S") << QByteArray("a=b") << QByteArray("v");
    QTest::newRow("key starting with '['") << QByteArray("S") << QByteArray("[T]") << QByteArray("v");
    QTest::newRow("empty key") << QByteArray("S") << QByteArray("  ") << QByteArray("v");
    QTest::newRow("key ending in a lone lead byte") << QByteArray("S") << QByteArray("k\x81") << QByteArray("v");
    QTest::newRow("key of one lead byte") << QByteArray("S") << QByteArray(" \xE0 ") << QByteArray("v");
    QTest::newRow("empty section") << QByteArray("") << QByteArray("k") << QByteArray("v");
    QTest::newRow("blank section") << QByteArray(" \t") << QByteArray("k") << QByteArray("v");
    QTest::newRow("CR in section") << QByteArray("S\r") << QByteArray("k") << QByteArray("v");
    QTest::newRow("LF in section") << QByteArray("S\nk=1") << QByteArray("k") << QByteArray("v");
    QTest::newRow("NUL in section") << raw("S\0") << QByteArray("k") << QByteArray("v");
    QTest::newRow("']' in section") << QByteArray("a]b") << QByteArray("k") << QByteArray("v");
    QTest::newRow("removal with LF in key") << QByteArray("S") << QByteArray("a\nb") << QByteArray();
    QTest::newRow("removal with ']' in section") << QByteArray("S]") << QByteArray("k") << QByteArray();
}

void TestIniFile::injectionRefused()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);

    std::string holder;
    QVERIFY(!ini::applyWrite("[S]\r\nk=1\r\n", bytes(section), bytes(key), optionalView(value, holder)));

    MemoryProfileStore store("[S]\r\nk=1\r\n");
    QVERIFY(!store.write(bytes(section), bytes(key), optionalView(value, holder)));
    QCOMPARE(qbytes(store.text()), QByteArray("[S]\r\nk=1\r\n"));
    QCOMPARE(store.writes(), 0);
}

void TestIniFile::handWrittenFileKeptOnWrite()
{
    MemoryProfileStore store(bytes(readGolden("handwritten.ini")));
    const std::string before = store.text();

    // Reads of the odd spellings first: what the edits below build on.
    QCOMPARE(store.getInt("Position & Size Seting", "WinPosX", 0), -12);
    QCOMPARE(store.getString("Option Seting", "fontName", ""), sjis::fromUtf8("ＭＳ Ｐ明朝"));
    QCOMPARE(store.getString("Month5", "5", ""), "11 " + sjis::fromUtf8("子供の日  "));

    QVERIFY(store.write("Position & Size Seting", "WinPosX", "300"));
    QVERIFY(store.write("Option Seting", "MessageBeep", "1"));
    QVERIFY(store.write("Month5", "3", std::nullopt));
    QVERIFY(store.write("Month12", "24", "01 " + sjis::fromUtf8("予定")));
    QVERIFY(store.write("Month5", "5", "11 " + sjis::fromUtf8("子供の日  "))); // unchanged
    QVERIFY(store.write("Month7", "1", std::nullopt));                        // nothing there

    QCOMPARE(qbytes(store.text()), readGolden("handwritten_after.ini"));
    QVERIFY(store.text() != before);
}

void TestIniFile::parseInt_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("expected");

    QTest::newRow("empty gives the default") << QByteArray("") << false << 0;
    QTest::newRow("zero") << QByteArray("0") << true << 0;
    QTest::newRow("positive") << QByteArray("320") << true << 320;
    QTest::newRow("negative") << QByteArray("-5") << true << -5;
    QTest::newRow("plus sign") << QByteArray("+7") << true << 7;
    QTest::newRow("blanks before") << QByteArray(" \t42") << true << 42;
    QTest::newRow("stops at the first non-digit") << QByteArray("12abc") << true << 12;
    QTest::newRow("trailing blank") << QByteArray("1 ") << true << 1;
    QTest::newRow("no digits") << QByteArray("abc") << true << 0;
    QTest::newRow("sign alone") << QByteArray("-") << true << 0;
    QTest::newRow("blank after the sign") << QByteArray("- 5") << true << 0;
    QTest::newRow("two signs") << QByteArray("--5") << true << 0;
    QTest::newRow("no hex") << QByteArray("0x10") << true << 0;
    QTest::newRow("no octal") << QByteArray("010") << true << 10;
    QTest::newRow("no exponent") << QByteArray("1e3") << true << 1;
    QTest::newRow("2^32 - 1 wraps to -1") << QByteArray("4294967295") << true << -1;
    QTest::newRow("2^32 wraps to 0") << QByteArray("4294967296") << true << 0;
    QTest::newRow("2^31 is INT_MIN") << QByteArray("2147483648") << true << INT_MIN;
    QTest::newRow("-(2^31 + 1) wraps to INT_MAX") << QByteArray("-2147483649") << true << INT_MAX;
    QTest::newRow("absurd length wraps") << QByteArray("99999999999999999999") << true << 1661992959;
    QTest::newRow("system colour as unsigned") << QByteArray("2147483653") << true << int(0x80000005u);
    QTest::newRow("65536") << QByteArray("65536") << true << 65536;
}

void TestIniFile::parseInt()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, present);
    QFETCH(int, expected);
    const auto got = ini::parseInt(bytes(value));
    QCOMPARE(got.has_value(), present);
    if (got)
        QCOMPARE(*got, expected);
}

void TestIniFile::storeGetString_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("def");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray a = "\x83\x41";
    const QByteArray long300(300, 'x');
    QTest::newRow("missing file gives the default") << QByteArray() << QByteArray("dflt") << 255 << QByteArray("dflt");
    QTest::newRow("missing key gives the default") << QByteArray("[S]\r\nj=1\r\n") << QByteArray("dflt") << 255 << QByteArray("dflt");
    QTest::newRow("empty value is not the default") << QByteArray("[S]\r\nk=\r\n") << QByteArray("dflt") << 255 << QByteArray("");
    QTest::newRow("value as stored") << QByteArray("[S]\r\nk=11 \r\n") << QByteArray("") << 255 << QByteArray("11 ");
    QTest::newRow("cut to size - 1") << QByteArray("[S]\r\nk=" + long300 + "\r\n") << QByteArray("") << 255 << QByteArray(254, 'x');
    QTest::newRow("cut would split a character: 253") << QByteArray("[S]\r\nk=" + QByteArray(253, 'x') + a + "\r\n") << QByteArray("") << 255 << QByteArray(253, 'x');
    QTest::newRow("a character ending at 254 stays") << QByteArray("[S]\r\nk=" + QByteArray(252, 'x') + a + "y\r\n") << QByteArray("") << 255 << QByteArray(252, 'x') + a;
    QTest::newRow("default is cut as well") << QByteArray("") << QByteArray("abc" + a) << 5 << QByteArray("abc");
    QTest::newRow("size 1 gives nothing") << QByteArray("[S]\r\nk=v\r\n") << QByteArray("") << 1 << QByteArray("");
    QTest::newRow("size 0 gives nothing") << QByteArray("[S]\r\nk=v\r\n") << QByteArray("d") << 0 << QByteArray("");
    QTest::newRow("NUL ends the text") << raw("[S]\r\nk=ab\0cd\r\n") << QByteArray("") << 255 << QByteArray("ab");
}

void TestIniFile::storeGetString()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, def);
    QFETCH(int, size);
    QFETCH(QByteArray, expected);

    MemoryProfileStore store(bytes(text));
    const std::string got = store.getString("S", "k", bytes(def), std::size_t(size));
    QCOMPARE(qbytes(got), expected);
    const auto many = store.getStrings("S", {"k", "zz"}, bytes(def), std::size_t(size));
    QCOMPARE(qbytes(many.at(0)), expected);
    QCOMPARE(qbytes(many.at(1)), qbytes(CutToBuffer(bytes(def), std::size_t(size))));
}

void TestIniFile::storeGetInt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("def");
    QTest::addColumn<int>("expected");

    QTest::newRow("missing file") << QByteArray() << 320 << 320;
    QTest::newRow("missing section") << QByteArray("[T]\r\nk=1\r\n") << 240 << 240;
    QTest::newRow("missing key") << QByteArray("[S]\r\nj=1\r\n") << -7 << -7;
    QTest::newRow("empty value gives the default") << QByteArray("[S]\r\nk=\r\n") << 65280 << 65280;
    QTest::newRow("blank value gives the default") << QByteArray("[S]\r\nk=   \r\n") << 9 << 9;
    QTest::newRow("junk reads as 0") << QByteArray("[S]\r\nk=junk\r\n") << 9 << 0;
    QTest::newRow("negative") << QByteArray("[S]\r\nk=-1200\r\n") << 0 << -1200;
}

void TestIniFile::storeGetInt()
{
    QFETCH(QByteArray, text);
    QFETCH(int, def);
    QFETCH(int, expected);
    MemoryProfileStore store(bytes(text));
    QCOMPARE(store.getInt("S", "k", def), expected);
}

void TestIniFile::storeWriteAndDelete()
{
    MemoryProfileStore store;
    QVERIFY(store.write("S", "a", "1"));
    QVERIFY(store.write("S", "b", "2"));
    QVERIFY(store.write("S", "a", "3"));
    QCOMPARE(qbytes(store.text()), QByteArray("[S]\r\na=3\r\nb=2\r\n"));
    QVERIFY(store.write("S", "a", std::nullopt));
    QCOMPARE(store.getString("S", "a", "gone"), std::string("gone"));
    QCOMPARE(store.getInt("S", "b", 0), 2);
    QCOMPARE(qbytes(store.text()), QByteArray("[S]\r\nb=2\r\n"));
    QCOMPARE(store.writes(), 4);
}

void TestIniFile::bigFile_data()
{
    QTest::addColumn<QByteArray>("eol");
    QTest::newRow("CRLF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR") << QByteArray("\r");
}

// 100 000 sections, a 1 MB line and a line of nothing but '[': the last
// section is found, and a write keeps every other byte.
void TestIniFile::bigFile()
{
    QFETCH(QByteArray, eol);
    const std::string e = bytes(eol);
    std::string text;
    text.reserve(4'000'000);
    text += std::string(100000, '[') + e;
    for (int i = 0; i < 100000; ++i)
        text += "[S" + std::to_string(i) + "]" + e + "k=" + std::to_string(i) + e;
    text += "[Long]" + e + "k=" + std::string(1 << 20, 'x') + e + "end=1" + e;
    QCOMPARE(qbytes(*ini::lookup(text, "S99999", "k")), QByteArray("99999"));
    QCOMPARE(qbytes(*ini::lookup(text, "Long", "end")), QByteArray("1"));
    QCOMPARE(ini::lookup(text, "Long", "k")->size(), std::size_t(1) << 20);
    QVERIFY(!ini::lookup(text, "S100000", "k"));
    const auto out = ini::applyWrite(text, "S5", "k", "new");
    QVERIFY(out);
    QCOMPARE(out->size(), text.size() - 1 + 3);
    QCOMPARE(qbytes(*ini::lookup(*out, "S5", "k")), QByteArray("new"));
    const std::size_t at = text.find("[S5]" + e);
    QCOMPARE(out->substr(0, at), text.substr(0, at));
    QCOMPARE(out->substr(at + 9 + e.size() * 2), text.substr(at + 7 + e.size() * 2)); // after "k=..."
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
