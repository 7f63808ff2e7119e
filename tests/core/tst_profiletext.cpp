// SPDX-License-Identifier: MIT
// A profile file in the encoding its byte-order mark names: read, written and
// kept in that encoding, never mixed with another.
#include <QStringEncoder>
#include <QtTest>

#include "core/profilestore.h"
#include "core/sjis.h"

using namespace ondrel::core;

namespace {

// The explicit size carries zero bytes across: UTF-16 text is full of them, and a length found by
// searching for a terminator would stop at the first.
std::string bytes(const QByteArray &a) { return std::string(a.constData(), std::size_t(a.size())); }
QByteArray qbytes(std::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }
QByteArray cp932(const QString &s) { return qbytes(sjis::fromUtf8(s.toStdString())); }

// The text in an encoding, through Qt's own encoder; mark: "\uFEFF" first.
QByteArray encoded(const QString &text, QStringConverter::Encoding e)
{
    // The encoder adds no byte-order mark by default, so a file has one only where the text itself
    // starts with kBom.
    QStringEncoder enc(e);
    return enc.encode(text);
}
QByteArray le(const QString &t) { return encoded(t, QStringConverter::Utf16LE); }
QByteArray be(const QString &t) { return encoded(t, QStringConverter::Utf16BE); }
QByteArray u8(const QString &t) { return t.toUtf8(); }

const QString kBom = QStringLiteral("\uFEFF");
// The length is given because the first byte is zero; measured as a C string this would be empty.
const QByteArray kLoneSurrogateLE("\x00\xD8", 2); // U+D800 alone

} // namespace

// QtTest pairs encodings with encodings_data by name and runs it once per row, with a new store
// each time. Files are built as raw bytes and compared as raw bytes, so a changed mark, line
// ending or untouched character fails a row. Values and names pass through the store's calls in
// code page 932, whatever the file's encoding.
class TestProfileText : public QObject {
    Q_OBJECT

private slots:
    void encodings_data();
    void encodings();
    void integersAndManyKeys();
};

void TestProfileText::encodings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("read");  // getString("Month5", "5"), code page 932; null: missing
    QTest::addColumn<QByteArray>("after"); // the file after writing Month5/6 = "01 予定"

    const QString before = QStringLiteral("[Month5]\r\n5=11 こどもの日\r\n");
    const QString written = before + QStringLiteral("6=01 予定\r\n");
    const QByteArray day5 = cp932(QStringLiteral("11 こどもの日"));
    QTest::newRow("UTF-16 LE with its mark") << le(kBom + before) << day5 << le(kBom + written);
    QTest::newRow("UTF-16 BE with its mark") << be(kBom + before) << day5 << be(kBom + written);
    QTest::newRow("UTF-8 with its mark") << u8(kBom + before) << day5 << u8(kBom + written);
    QTest::newRow("code page 932") << cp932(before) << day5 << cp932(written);

    const QString only = QStringLiteral("[Month5]\r\n6=01 予定\r\n");
    // QByteArray() is null and stands for a missing key; an empty but non-null array would mean a
    // key with an empty value.
    QTest::newRow("UTF-16 LE mark alone") << le(kBom) << QByteArray() << le(kBom + only);
    QTest::newRow("UTF-16 BE mark alone") << be(kBom) << QByteArray() << be(kBom + only);
    QTest::newRow("UTF-8 mark alone") << u8(kBom) << QByteArray() << u8(kBom + only);
    // With no mark to name an encoding, new text is expected in code page 932.
    QTest::newRow("empty file") << QByteArray("") << QByteArray() << cp932(only);

    // What code page 932 lacks reads as '?' and stays in the file as it was.
    const QString emoji = QStringLiteral("[Month5]\r\n5=11 誕生日😀\r\n");
    QTest::newRow("UTF-16: a character code page 932 lacks")
        << le(kBom + emoji) << cp932(QStringLiteral("11 誕生日?")) << le(kBom + emoji + QStringLiteral("6=01 予定\r\n"));
    // The read gives the full-width sign U+FFE5, while the file must keep its own U+00A5 after the
    // write.
    QTest::newRow("UTF-16: ¥ reads as ￥") << le(kBom + QStringLiteral("[Month5]\r\n5=11 ¥500\r\n"))
                                        << cp932(QStringLiteral("11 ￥500"))
                                        << le(kBom + QStringLiteral("[Month5]\r\n5=11 ¥500\r\n6=01 予定\r\n"));
    // Joined from three byte pieces so that the surrogate goes in raw; only the first piece
    // carries the mark.
    const QByteArray lone = le(kBom + QStringLiteral("[S]\r\nx=")) + kLoneSurrogateLE + le(QStringLiteral("\r\n"));
    QTest::newRow("UTF-16: a lone surrogate elsewhere comes through")
        << lone << QByteArray() << lone + le(QStringLiteral("[Month5]\r\n6=01 予定\r\n"));
    // The stray byte 0x41 is half a UTF-16 unit. Here the file does change: the write turns that
    // byte into a whole U+FFFD and ends the line before adding the new key.
    QTest::newRow("UTF-16: half a unit at the end reads as U+FFFD")
        << le(kBom + QStringLiteral("[Month5]\r\n5=a")) + QByteArray("\x41", 1) << cp932(QStringLiteral("a?"))
        << le(kBom + QStringLiteral("[Month5]\r\n5=a\uFFFD\r\n6=01 予定\r\n"));

    // The byte limit counts the code-page-932 bytes of the converted value.
    const QString kana(200, QChar(u'あ'));
    // Each kana takes two bytes, so 254 bytes hold 127 of the 200. Only the read is cut; the file
    // keeps all 200 after the write.
    QTest::newRow("UTF-16: a read is cut at 254 code-page-932 bytes")
        << le(kBom + QStringLiteral("[Month5]\r\n5=") + kana + QStringLiteral("\r\n")) << cp932(kana.left(127))
        << le(kBom + QStringLiteral("[Month5]\r\n5=") + kana + QStringLiteral("\r\n6=01 予定\r\n"));
    // The leading x makes the count odd: 1 + 126 * 2 = 253, and one more kana would need 255. It
    // is dropped whole, so no half character is returned.
    QTest::newRow("UTF-8: a read is cut at 254 code-page-932 bytes")
        << u8(kBom + QStringLiteral("[Month5]\r\n5=x") + kana + QStringLiteral("\r\n")) << cp932(QStringLiteral("x") + kana.left(126))
        << u8(kBom + QStringLiteral("[Month5]\r\n5=x") + kana + QStringLiteral("\r\n6=01 予定\r\n"));
    // A broken sequence is one '?', also when the cut falls near it.
    const QByteArray broken = QByteArray(250, 'a') + "\xf0\x9f\x98" + QByteArray(10, 'b');
    const QByteArray brokenFile = u8(kBom) + "[Month5]\r\n5=" + broken + "\r\n";
    // The three broken bytes count as one: 250 + 1 + 3 = 254, so three of the ten b's fit. The
    // write leaves the broken bytes in the file as they were.
    QTest::newRow("UTF-8: a truncated sequence at byte 250 of a long value")
        << brokenFile << QByteArray(250, 'a') + "?bbb" << brokenFile + u8(QStringLiteral("6=01 予定\r\n"));
}

void TestProfileText::encodings()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, after);

    MemoryProfileStore store(bytes(file));
    const std::string got = store.getString("Month5", "5", "<missing>");
    // isNull, not isEmpty, decides here, so that a key present with an empty value would not pass
    // for a missing one.
    QCOMPARE(qbytes(got), read.isNull() ? QByteArray("<missing>") : read);
    // The many-key read must follow the same conversion, cut and default as the single read.
    QCOMPARE(qbytes(store.getStrings("Month5", {"5"}, "<missing>").at(0)), qbytes(got));

    QVERIFY(store.write("Month5", "6", bytes(cp932(QStringLiteral("01 予定")))));
    QCOMPARE(qbytes(store.text()), after);
    QCOMPARE(qbytes(store.getString("Month5", "6", "")), cp932(QStringLiteral("01 予定")));

    // Adding a key must not change how the file is recognised, even when it held nothing but a
    // mark or no bytes at all.
    QCOMPARE(DetectEncoding(store.text()), DetectEncoding(bytes(file)));
}

void TestProfileText::integersAndManyKeys()
{
    const QString text = kBom + QStringLiteral("[Option Seting]\r\nfontColor1 = -12\r\nfontName=ＭＳ 明朝\r\n"
                                               "[Month1]\r\n1=11 元日\r\n3=01 ；\r\n");
    // One text goes through the three encodings that carry a mark; each pass starts from a new
    // store, so the write below does not reach the next.
    for (QByteArray (*enc)(const QString &) : {le, be, u8}) {
        MemoryProfileStore store(bytes(enc(text)));
        QCOMPARE(store.getInt("Option Seting", "fontColor1", 0), -12);
        // Section and key names match without regard to case.
        QCOMPARE(store.getInt("option seting", "FONTCOLOR1", 0), -12);
        QCOMPARE(qbytes(store.getString("Option Seting", "fontName", "")), cp932(QStringLiteral("ＭＳ 明朝")));
        // Answers come in the order of the keys asked for, and the absent key 2 takes the default
        // in its own place.
        const auto days = store.getStrings("Month1", {"1", "2", "3"}, "-");
        QCOMPARE(qbytes(days.at(0)), cp932(QStringLiteral("11 元日")));
        QCOMPARE(qbytes(days.at(1)), QByteArray("-"));
        QCOMPARE(qbytes(days.at(2)), cp932(QStringLiteral("01 ；")));
        // Names in code page 932 are written in the file's own encoding.
        QVERIFY(store.write(bytes(cp932(QStringLiteral("予定"))), bytes(cp932(QStringLiteral("キー"))), "v"));
        // The section did not exist, so it is added after the last line, with everything before it
        // unchanged.
        QCOMPARE(qbytes(store.text()), enc(text + QStringLiteral("[予定]\r\nキー=v\r\n")));
    }
}

QTEST_GUILESS_MAIN(TestProfileText)
#include "tst_profiletext.moc"
