// SPDX-License-Identifier: MIT
#include <QtTest>

#include <iconv.h>
#include <random>

#include "core/sjis.h"

using namespace ondrel::core;

namespace {

// Checks the conversion between UTF-8 and CP932 in the sjis namespace, in both directions, along
// with the byte counting and cutting built on it. The table tests keep their expected bytes in
// QByteArray columns, while the sjis functions are handed std::string, so the two helpers here
// carry data across with an explicit length and an embedded NUL survives. The sweeps further down
// use no table: they compare the code with a simple forward scan, with the system's iconv, and
// with its own output converted back.
std::string bytes(const QByteArray &a) { return std::string(a.constData(), std::size_t(a.size())); }
QByteArray qbytes(const std::string &s) { return QByteArray(s.data(), qsizetype(s.size())); }

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data, and runs a slot
// without such a partner once. Renaming one half of a pair breaks the link, and QFETCH then finds
// no columns.
class TestSjis : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void unencodable_data();
    void unencodable();
    void invalidBytes_data();
    void invalidBytes();
    void leadBytes_data();
    void leadBytes();
    void boundary_data();
    void boundary();
    void truncateUtf8_data();
    void truncateUtf8();
    void boundaryMatchesForwardScan();
    void everyCodeDecodesAsIconv();
    void oneWayForms_data();
    void oneWayForms();
    void everyStoredCharacterReadsBack();
};

// The rows here must survive both directions unchanged. Characters that come back as a different
// one belong in oneWayForms_data instead, because roundTrip compares the decoded text with the
// original.
void TestSjis::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("cp932");

    QTest::newRow("ASCII with backslash and tilde") << QStringLiteral("a\\b~c") << QByteArray("a\\b~c");
    QTest::newRow("fullwidth tilde is the Windows one") << QStringLiteral("～") << QByteArray("\x81\x60");
    QTest::newRow("circled one, NEC row 13") << QStringLiteral("①") << QByteArray("\x87\x40");
    // Seven double-byte characters and one ASCII blank make 7 * 2 + 1 = 15 bytes, so the row also
    // checks byteLength on mixed widths.
    QTest::newRow("default face") << QStringLiteral("ＭＳ Ｐゴシック")
                                  << QByteArray("\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e");
    QTest::newRow("half-width katakana are one byte") << QStringLiteral("ｱｶﾞ") << QByteArray("\xb1\xb6\xde");
    // 0x5C is the ASCII backslash, so code that looks at single bytes would see a path separator
    // or an escape inside each of these characters.
    QTest::newRow("trail byte 0x5C") << QStringLiteral("ソ表能予申十構")
                                    << QByteArray("\x83\x5c\x95\x5c\x94\x5c\x97\x5c\x90\x5c\x8f\x5c\x8d\x5c");
    // 0x5B and 0x5D are the ASCII square brackets, which a bytewise search for an INI section
    // header would trip over.
    QTest::newRow("trail bytes 0x5B and 0x5D") << QStringLiteral("ーゼ‐ゾ")
                                              << QByteArray("\x81\x5b\x83\x5b\x81\x5d\x83\x5d");
    // The trails 0x41 and 0x61 are ASCII 'A' and 'a'. Folding case byte by byte would turn 83 41
    // into 83 61, which is the other character of this row.
    QTest::newRow("ア and ヂ differ in a letter-range trail") << QStringLiteral("アヂ")
                                                          << QByteArray("\x83\x41\x83\x61");
    // CP932 holds these kanji under two codes each, so the row pins down which of them the encoder
    // must write.
    QTest::newRow("IBM extension kanji") << QStringLiteral("髙﨑") << QByteArray("\xfb\xfc\xfa\xb1");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestSjis::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, cp932);
    const std::string utf8 = text.toStdString();

    // Starts as the opposite of the expected result, so the check below also proves that fromUtf8
    // wrote to the flag. unencodable() starts from true for the same reason.
    bool ok = false;
    QCOMPARE(qbytes(sjis::fromUtf8(utf8, &ok)), cp932);
    QVERIFY(ok);
    QVERIFY(sjis::encodable(utf8));
    QCOMPARE(QString::fromStdString(sjis::toUtf8(bytes(cp932))), text);
    QCOMPARE(sjis::byteLength(utf8), std::size_t(cp932.size()));
}

void TestSjis::unencodable_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("cp932");

    // One '?' stands for the whole four-byte character, not for each of its bytes. The literal is
    // split because a hex escape takes in all hex digits that follow, and 'b' is one.
    QTest::newRow("emoji between letters") << QByteArray("a\xF0\x9F\x98\x80" "b") << QByteArray("a?b");
    QTest::newRow("hangul") << QByteArray("\xEB\x82\x98") << QByteArray("?");
    QTest::newRow("malformed UTF-8 byte") << QByteArray("x\xFFy") << QByteArray("x?y");
    // The two bytes left of a three-byte sequence must give a single '?', and the input must not
    // be read beyond its end.
    QTest::newRow("truncated UTF-8 sequence at the end") << QByteArray("\xE3\x81") << QByteArray("?");
    QTest::newRow("emoji after kana") << QByteArray("\xE3\x81\x82\xF0\x9F\x98\x80")
                                      << QByteArray("\x82\xA0?");
}

void TestSjis::unencodable()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, cp932);
    bool ok = true;
    QCOMPARE(qbytes(sjis::fromUtf8(bytes(utf8), &ok)), cp932);
    QVERIFY(!ok);
    QVERIFY(!sjis::encodable(bytes(utf8)));
    // byteLength has to count the replacement marks too: "a?b" is 3 bytes although the UTF-8 input
    // has 6.
    QCOMPARE(sjis::byteLength(bytes(utf8)), std::size_t(cp932.size()));
}

void TestSjis::invalidBytes_data()
{
    QTest::addColumn<QByteArray>("cp932");
    QTest::addColumn<QString>("text");

    QTest::newRow("lone lead byte at the end") << QByteArray("a\x83") << QStringLiteral("a\uFFFD");
    // A blank cannot be a trail byte, so only the lead is replaced and the blank is kept.
    // Swallowing both would lose a valid character.
    QTest::newRow("lead byte before a blank") << QByteArray("\x83 x") << QStringLiteral("\uFFFD x");
    // Here 0x40 is a possible trail, so both bytes go into one U+FFFD and decoding resumes at 'z'.
    // Replacing just the lead would leave a stray '@'.
    QTest::newRow("unassigned double-byte code is one character") << QByteArray("\x85\x40z")
                                                                  << QStringLiteral("\uFFFDz");
    // The length is given because a constructor that takes only the pointer would stop at the NUL
    // and leave "a".
    QTest::newRow("NUL passes through") << QByteArray("a\0b", 3) << QString::fromLatin1("a\0b", 3);
}

void TestSjis::invalidBytes()
{
    QFETCH(QByteArray, cp932);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(sjis::toUtf8(bytes(cp932))), text);
}

// The rows sit at the edges of the two lead ranges, 0x81 to 0x9F and 0xE0 to 0xFC. The half-width
// katakana lie between them and stand alone as single bytes.
void TestSjis::leadBytes_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<bool>("lead");
    QTest::newRow("0x41 'A'") << 0x41 << false;
    QTest::newRow("0x80") << 0x80 << false;
    QTest::newRow("0x81 first lead") << 0x81 << true;
    QTest::newRow("0x9F") << 0x9F << true;
    QTest::newRow("0xA0") << 0xA0 << false;
    QTest::newRow("0xB1 half-width ｱ") << 0xB1 << false;
    QTest::newRow("0xDF") << 0xDF << false;
    QTest::newRow("0xE0") << 0xE0 << true;
    QTest::newRow("0xFC last lead") << 0xFC << true;
    QTest::newRow("0xFD") << 0xFD << false;
}

void TestSjis::leadBytes()
{
    QFETCH(int, byte);
    QFETCH(bool, lead);
    QCOMPARE(sjis::isLeadByte(static_cast<unsigned char>(byte)), lead);
}

void TestSjis::boundary_data()
{
    QTest::addColumn<QByteArray>("cp932");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<int>("expected");

    const QByteArray a = "\x83\x41"; // ア
    QTest::newRow("ASCII cut anywhere") << QByteArray("abc") << 2 << 2;
    QTest::newRow("limit beyond the text") << QByteArray("abc") << 10 << 3;
    QTest::newRow("zero") << QByteArray("abc") << 0 << 0;
    QTest::newRow("cut would split ア") << QByteArray("x" + a) << 2 << 1;
    QTest::newRow("ア fits") << QByteArray("x" + a) << 3 << 3;
    QTest::newRow("odd limit in a row of kana") << QByteArray(a + a + a) << 5 << 4;
    // 0x9F is a trail here but is also in the lead range, so the byte before the cut does not
    // settle the matter alone. Pairing from the start gives 88 9F, then 88 with its trail beyond
    // the limit of 3, so the cut falls back to 2.
    QTest::newRow("trail byte that looks like a lead") << QByteArray("\x88\x9f\x88\x9f") << 3 << 2;
    QTest::newRow("half-width kana are single") << QByteArray("\xb1\xb2\xb3") << 2 << 2;
    QTest::newRow("lone lead at the end counts one") << QByteArray("a\x83") << 2 << 2;
    // The text is 253 + 2 = 255 bytes, and a limit of 254 lands between the two bytes of ア. In the
    // next row the pair fills bytes 253 and 254, so the same limit is already a clean cut.
    QTest::newRow("254 would split: 253") << QByteArray(QByteArray(253, 'a') + a) << 254 << 253;
    QTest::newRow("254 falls after ア: 254") << QByteArray(QByteArray(252, 'a') + a + "b") << 254 << 254;
}

void TestSjis::boundary()
{
    QFETCH(QByteArray, cp932);
    QFETCH(int, maxBytes);
    QFETCH(int, expected);
    QCOMPARE(sjis::boundary(bytes(cp932), std::size_t(maxBytes)), std::size_t(expected));
}

// The limit counts CP932 bytes although text goes in and comes out as UTF-8. 表示 fits in 4 because
// it takes 2 + 2 bytes there, while its UTF-8 form is 6 bytes long.
void TestSjis::truncateUtf8_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ASCII") << QStringLiteral("abcdef") << 4 << QStringLiteral("abcd");
    QTest::newRow("kana not split") << QStringLiteral("aアb") << 2 << QStringLiteral("a");
    QTest::newRow("kana fits") << QStringLiteral("aアb") << 3 << QStringLiteral("aア");
    QTest::newRow("half-width kana count one") << QStringLiteral("ｱｲｳ") << 2 << QStringLiteral("ｱｲ");
    QTest::newRow("fullwidth letters count two") << QStringLiteral("ＭＳ") << 3 << QStringLiteral("Ｍ");
    // The emoji counts as the one '?' it would be stored as, so 'a' and the emoji fill the limit
    // of 2. The cut text still holds the emoji itself, not the mark.
    QTest::newRow("unencodable counts one") << QStringLiteral("a😀b") << 2 << QStringLiteral("a😀");
    QTest::newRow("whole when it fits") << QStringLiteral("表示") << 4 << QStringLiteral("表示");
    QTest::newRow("zero") << QStringLiteral("表") << 0 << QString();
}

void TestSjis::truncateUtf8()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QString, expected);
    const std::string cut = sjis::truncateUtf8(text.toStdString(), std::size_t(maxBytes));
    QCOMPARE(QString::fromStdString(cut), expected);
    QVERIFY(sjis::byteLength(cut) <= std::size_t(maxBytes));
}

// The cut is found from the bytes before it; a scan from the start, pairing
// each lead byte with the byte after it, must agree at every position.
void TestSjis::boundaryMatchesForwardScan()
{
    // The fixed seed repeats the same strings on each run, so a failure can be reproduced.
    std::mt19937 rng(932);
    // Mostly bytes of the lead range, where pairing is hard to follow.
    const unsigned char alphabet[] = {0x81, 0x83, 0x88, 0x9F, 0xE0, 0xFC, 0x41, 0x5B, 0x5D, 0xB1, 0x20};
    // Both bounds are inclusive, hence the - 1. sizeof equals the number of elements only because
    // they are single bytes.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
    for (int round = 0; round < 300; ++round) {
        std::string s(1 + round % 40, '\0');
        for (char &c : s)
            c = static_cast<char>(alphabet[pick(rng)]);
        // Runs one past the length so that a limit beyond the end is covered as well as zero and
        // the exact size.
        for (std::size_t max = 0; max <= s.size() + 1; ++max) {
            std::size_t i = 0;
            while (i < s.size()) {
                // A lead takes whatever byte follows, even a blank that toUtf8 would keep as a
                // separate character. A lead in last place has no partner and counts one. Cutting
                // follows this looser pairing, so the scan must not start checking trail values.
                const std::size_t step = sjis::isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
                // Stops before the first character that would cross the limit, which leaves i at
                // the end of the last one that fits. For 83 41 83 41 and a limit of 3, i reaches
                // 2, and 2 + 2 > 3 ends the scan.
                if (i + step > max)
                    break;
                i += step;
            }
            QCOMPARE(sjis::boundary(s, max), i);
        }
    }
}

// Decoding goes through a table the build takes from the system converter;
// it must give what that converter gives for every single-byte and every
// double-byte code (U+FFFD where it fails).
void TestSjis::everyCodeDecodesAsIconv()
{
    // iconv_open takes the target encoding first and the source second.
    iconv_t cd = iconv_open("UTF-8", "CP932");
    QVERIFY(cd != reinterpret_cast<iconv_t>(-1));
    const auto viaIconv = [cd](const char *in, std::size_t len) {
        char out[16];
        char *inPtr = const_cast<char *>(in);
        char *outPtr = out;
        std::size_t inLeft = len, outLeft = sizeof out;
        // The call with null pointers puts the descriptor back in its initial state, so a code
        // that failed cannot affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Only -1 means failure. Other results count the characters converted irreversibly and are
        // still successes.
        const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
        return ok ? std::string(out, static_cast<std::size_t>(outPtr - out)) : std::string("\xEF\xBF\xBD");
    };
    int checked = 0;
    for (int b = 0x80; b <= 0xFF; ++b) {
        if (sjis::isLeadByte(static_cast<unsigned char>(b)))
            continue;
        const char in = static_cast<char>(b);
        if (sjis::toUtf8(std::string_view(&in, 1)) != viaIconv(&in, 1))
            QFAIL(qPrintable(QStringLiteral("byte %1").arg(b, 2, 16)));
        ++checked;
    }
    // There are 31 + 29 = 60 lead bytes, which leaves 68 single-byte codes in the upper half. The
    // count catches a change in isLeadByte that would make the loop skip codes unnoticed.
    QCOMPARE(checked, 128 - 60);
    checked = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!sjis::isLeadByte(static_cast<unsigned char>(lead)))
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F)
                continue;
            const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            if (sjis::toUtf8(std::string_view(in, 2)) != viaIconv(in, 2))
                QFAIL(qPrintable(QStringLiteral("code %1%2").arg(lead, 2, 16).arg(trail, 2, 16)));
            ++checked;
        }
    }
    iconv_close(cd);
    // Trails run from 0x40 to 0xFC, 189 values less 0x7F, so 188 for each of the 60 leads and
    // 11280 codes in total.
    QCOMPARE(checked, 60 * 188);
}

// Characters iconv's table maps one way: each is stored in a form that
// reads back as itself or one that looks the same.
void TestSjis::oneWayForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("cp932");
    QTest::addColumn<QString>("readsBack");

    // The literal is split so that the digits of 500 are not read as part of the hex escape before
    // them.
    QTest::newRow("yen sign as the full-width one") << QStringLiteral("¥500") << QByteArray("\x81\x8F" "500") << QStringLiteral("￥500");
    QTest::newRow("overline as the full-width macron") << QStringLiteral("‾") << QByteArray("\x81\x50") << QStringLiteral("￣");
    QTest::newRow("wave dash of Linux input methods") << QStringLiteral("〜") << QByteArray("\x81\x60") << QStringLiteral("～");
    QTest::newRow("minus sign") << QStringLiteral("−") << QByteArray("\x81\x7C") << QStringLiteral("－");
    QTest::newRow("double vertical line") << QStringLiteral("‖") << QByteArray("\x81\x61") << QStringLiteral("∥");
    QTest::newRow("cent sign") << QStringLiteral("¢") << QByteArray("\x81\x91") << QStringLiteral("￠");
    QTest::newRow("pound sign") << QStringLiteral("£") << QByteArray("\x81\x92") << QStringLiteral("￡");
    QTest::newRow("not sign") << QStringLiteral("¬") << QByteArray("\x81\xCA") << QStringLiteral("￢");
    QTest::newRow("em dash") << QStringLiteral("—") << QByteArray("\x81\x5C") << QStringLiteral("―");
    // The counterpart to the yen and overline rows: those go to double-byte codes, while real
    // ASCII must stay at one byte each.
    QTest::newRow("backslash and tilde stay ASCII") << QStringLiteral("\\~") << QByteArray("\\~") << QStringLiteral("\\~");
}

void TestSjis::oneWayForms()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, cp932);
    QFETCH(QString, readsBack);
    const std::string utf8 = text.toStdString();
    bool ok = false;
    QCOMPARE(qbytes(sjis::fromUtf8(utf8, &ok)), cp932);
    QVERIFY(ok);
    // encodable promises that no '?' is needed, not that the same character comes back, so it
    // holds for look-alikes too.
    QVERIFY(sjis::encodable(utf8));
    QCOMPARE(sjis::byteLength(utf8), std::size_t(cp932.size()));
    QCOMPARE(QString::fromStdString(sjis::toUtf8(bytes(cp932))), readsBack);
}

// Over the whole BMP: whatever is stored reads back as the same character,
// but for the few that read as a look-alike (the table above).
void TestSjis::everyStoredCharacterReadsBack()
{
    // The two strings are matched by position, so they need the same length and order, with one
    // UTF-16 unit per character. A new one-way mapping needs an entry in both.
    const QString from = QStringLiteral("¥‾〜−‖¢£¬—");
    const QString to = QStringLiteral("￥￣～－∥￠￡￢―");
    int stored = 0;
    // A char16_t counter would wrap to 0 before reaching 0x10000, and the loop would never end.
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
        // Surrogate halves are not characters and have no valid UTF-8 form.
        if (cp >= 0xD800 && cp < 0xE000)
            continue;
        const QString c{QChar(char16_t(cp))}; // fromUcs4 would take U+FEFF for a byte-order mark
        const std::string utf8 = c.toStdString();
        bool ok = false;
        const std::string cp932 = sjis::fromUtf8(utf8, &ok);
        if (!ok) {
            QCOMPARE(cp932, std::string("?"));
            continue;
        }
        ++stored;
        const QString back = QString::fromStdString(sjis::toUtf8(cp932));
        const qsizetype special = from.indexOf(c);
        // indexOf gives -1 for a character without a look-alike, which must then come back as
        // itself. The em dash is at index 8 and must read back as the character at index 8 of the
        // other string.
        if (back != (special >= 0 ? to.mid(special, 1) : c))
            QFAIL(qPrintable(QStringLiteral("U+%1 reads back as %2").arg(uint(cp), 4, 16, QChar(u'0')).arg(back)));
    }
    QVERIFY2(stored > 7000, qPrintable(QString::number(stored))); // the code page's characters, not a few
    // An overlong form of ¥ is malformed UTF-8, not a yen sign.
    QCOMPARE(sjis::fromUtf8("\xE0\x82\xA5"), std::string("?"));
}

// Starts a QCoreApplication only, so the test runs without a display.
QTEST_GUILESS_MAIN(TestSjis)
#include "tst_sjis.moc"
