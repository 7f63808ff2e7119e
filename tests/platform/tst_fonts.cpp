// SPDX-License-Identifier: MIT
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "platform/fonts.h"

using namespace ondrel::platform;

namespace {

// Checks how stored Windows font names and heights turn into real Qt fonts, using the fonts
// installed on the machine. initTestCase() installs the substitutions before the other tests run,
// and they stay in Qt's process-wide table for the tests that follow. Names are checked through
// the family a font resolves to and through rendered pixels, heights through font metrics. Many
// rows are skipped when their face is not installed, so a pass may cover fewer faces than the
// tables list.
bool installed(const QString &family) { return QFontDatabase::families().contains(family); }

// The family a font resolves to, in the name QFontInfo reports.
QString resolved(const QFont &f) { return QFontInfo(f).family(); }

// Canvas, colours and alignment are fixed, so two images differ only if the fonts draw
// differently. RGB32 has no transparency, which lets hasInk() compare against plain white.
QImage renderText(const QFont &font, const QString &text)
{
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, text);
    return img;
}

// Stops at the first pixel that is not pure white, so faint antialiasing counts as ink.
bool hasInk(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

} // namespace

class TestFonts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void storedFacesResolveToJapaneseFaces_data();
    void storedFacesResolveToJapaneseFaces();
    void resolveFamily_data();
    void resolveFamily();
    void kanjiRendersWithTheSubstitute();
    void installingTwiceKeepsOneList();
    void characterHeight_data();
    void characterHeight();
    void cellHeight_data();
    void cellHeight();
    void zeroHeightIsTheDefaultSize();
    void makeFont();
    void fontFacesSorted();
    void widthsScaleLinearly_data();
    void widthsScaleLinearly();
};

void TestFonts::initTestCase()
{
    // A failure in initTestCase() keeps the remaining tests from running, so missing fonts give
    // one clear message instead of many misleading ones.
    QVERIFY2(installed("IPAPGothic") && installed("IPAPMincho"),
             "the IPA fonts are missing: run scripts/setup.sh");
    InstallFontSubstitutions();
}

// The full-width and ASCII spellings of a face are different strings, so each needs its own
// substitution. The third column-like mix, full-width "ＭＳ ＵＩ" with ASCII "Gothic", is matched as
// written.
void TestFonts::storedFacesResolveToJapaneseFaces_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("target");
    QTest::newRow("ＭＳ Ｐゴシック") << "ＭＳ Ｐゴシック" << "IPAPGothic";
    QTest::newRow("ＭＳ ゴシック") << "ＭＳ ゴシック" << "IPAGothic";
    QTest::newRow("ＭＳ Ｐ明朝") << "ＭＳ Ｐ明朝" << "IPAPMincho";
    QTest::newRow("ＭＳ 明朝") << "ＭＳ 明朝" << "IPAMincho";
    QTest::newRow("MS PGothic") << "MS PGothic" << "IPAPGothic";
    QTest::newRow("MS Mincho") << "MS Mincho" << "IPAMincho";
    QTest::newRow("ＭＳ ＵＩ Gothic") << "ＭＳ ＵＩ Gothic" << "IPAPGothic";
}

void TestFonts::storedFacesResolveToJapaneseFaces()
{
    QFETCH(QString, face);
    QFETCH(QString, target);
    if (!installed(target))
        QSKIP("target face not installed");
    const QFont stored = MakeFont(face, -16);
    QCOMPARE(stored.family(), face); // kept as stored
    // Both sides go through QFontInfo, so the check holds even if the system reports the target
    // under another name.
    QCOMPARE(resolved(stored), resolved(MakeFont(target, -16)));
}

// The family a stored face is drawn with, asked for by name: the same
// glyphs as the substitution gives, with no substitution search.
void TestFonts::resolveFamily_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("family");
    QTest::newRow("ＭＳ Ｐゴシック") << "ＭＳ Ｐゴシック" << "IPAPGothic";
    QTest::newRow("ＭＳ ゴシック") << "ＭＳ ゴシック" << "IPAGothic";
    QTest::newRow("MS PMincho") << "MS PMincho" << "IPAPMincho";
    QTest::newRow("an installed face stays") << "IPAMincho" << "IPAMincho";
    QTest::newRow("a face not installed stays") << "Some Face Not Installed" << "Some Face Not Installed";
}

void TestFonts::resolveFamily()
{
    QFETCH(QString, face);
    QFETCH(QString, family);
    // The made-up face is meant to be missing, so it must not trigger the skip.
    if (!installed(family) && family != QLatin1String("Some Face Not Installed"))
        QSKIP("target face not installed");
    QCOMPARE(ResolveFamily(face), family);
    QCOMPARE(ResolveFamily(face), family); // the second time from what was found
    // Asking for the resolved name directly and going through the substitution must end at the
    // same font.
    QCOMPARE(resolved(MakeFont(ResolveFamily(face), -16)), resolved(MakeFont(face, -16)));
}

void TestFonts::kanjiRendersWithTheSubstitute()
{
    // Latin letters too: a face without kanji would still draw them itself.
    const QString kanji = QString::fromUtf8("A字");
    const QFont stored = MakeFont(QString::fromUtf8("ＭＳ Ｐゴシック"), -32);
    const QFont ipa = MakeFont("IPAPGothic", -32);
    // Index 1 is the kanji after the "A". It fits in one UTF-16 unit, so unicode() gives its whole
    // code point.
    QVERIFY(QFontMetrics(stored).inFontUcs4(kanji.at(1).unicode()));
    const QImage a = renderText(stored, kanji);
    // Without this check two blank images would compare equal and the test would pass with nothing
    // drawn.
    QVERIFY(hasInk(a));
    QCOMPARE(a, renderText(ipa, kanji));
}

// The substitutions were installed in initTestCase(), so this is a second call. The list must keep
// the same entries in the same order.
void TestFonts::installingTwiceKeepsOneList()
{
    const QStringList once = QFont::substitutes(QString::fromUtf8("ＭＳ Ｐゴシック"));
    InstallFontSubstitutions();
    QCOMPARE(QFont::substitutes(QString::fromUtf8("ＭＳ Ｐゴシック")), once);
}

// -n: the em (character height without internal leading) is n pixels, so the
// cell is at least n and ascent + descent - n is the internal leading.
void TestFonts::characterHeight_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("n");
    for (const char *face : {"IPAPGothic", "IPAPMincho", "DejaVu Sans"})
        for (int n : {1, 9, 12, 16, 24, 57, 200})
            QTest::addRow("%s %d", face, n) << QString(face) << n;
}

void TestFonts::characterHeight()
{
    QFETCH(QString, face);
    QFETCH(int, n);
    if (!installed(face))
        QSKIP("face not installed");
    const QFont f = MakeFont(face, -n);
    // The sign is dropped: a height of -16 must give an em of exactly 16 pixels.
    QCOMPARE(QFontInfo(f).pixelSize(), n);
    const QFontMetrics fm(f);
    // With n = 16 and ascent plus descent of 19, the leading is 3. The accepted range is then -1
    // to 9, and for n = 1 it is -1 to 1.
    const int internalLeading = fm.ascent() + fm.descent() - n;
    QVERIFY2(internalLeading >= -1 && internalLeading <= n / 2 + 1,
             qPrintable(QStringLiteral("internal leading %1").arg(internalLeading)));
}

// +n: the cell (ascent + descent) is as close to n as it gets without exceeding it.
void TestFonts::cellHeight_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("n");
    for (const char *face : {"IPAPGothic", "IPAMincho", "DejaVu Sans"})
        for (int n : {5, 8, 12, 13, 20, 33, 100, 480})
            QTest::addRow("%s %d", face, n) << QString(face) << n;
}

// Proves the size is the largest that fits by testing both sides: the chosen size stays within n,
// and one pixel more exceeds it.
void TestFonts::cellHeight()
{
    QFETCH(QString, face);
    QFETCH(int, n);
    if (!installed(face))
        QSKIP("face not installed");
    // Not const, because the same font is enlarged below; building a new one could change more
    // than the size.
    QFont f = MakeFont(face, n);
    const int size = QFontInfo(f).pixelSize();
    QVERIFY(size >= 1);
    QVERIFY2(QFontMetrics(f).height() <= n, qPrintable(QString::number(QFontMetrics(f).height())));
    f.setPixelSize(size + 1);
    QVERIFY2(QFontMetrics(f).height() > n, "one pixel more would still fit");
}

void TestFonts::zeroHeightIsTheDefaultSize()
{
    QFont f("IPAPGothic");
    // An unusual starting size, so that a SetFontHeight() that ignored zero would leave 77 behind
    // and be noticed.
    f.setPixelSize(77);
    SetFontHeight(f, 0);
    QFont def; // the application's default font
    // The same family on both sides, so that the comparison concerns the size alone.
    def.setFamilies({"IPAPGothic"});
    QCOMPARE(QFontInfo(f).pixelSize(), QFontInfo(def).pixelSize());
    QVERIFY(QFontInfo(f).pixelSize() != 77);
}

void TestFonts::makeFont()
{
    const QFont bold = MakeFont("IPAPGothic", -20, true);
    QVERIFY(bold.bold());
    QCOMPARE(bold.family(), QString("IPAPGothic"));
    QCOMPARE(bold.pixelSize(), 20);
    // Leaving out the third argument must give a font that is not bold.
    QVERIFY(!MakeFont("IPAPGothic", -20).bold());
    // A face with a comma is one face, not a list.
    QCOMPARE(MakeFont("A, B", 12).families(), QStringList{"A, B"});
}

void TestFonts::fontFacesSorted()
{
    const QStringList faces = FontFaces();
    QVERIFY(faces.contains("IPAPGothic"));
    QVERIFY(faces.contains("DejaVu Sans"));
    // Compares neighbours. Names that differ only in case may stand side by side, since their
    // comparison gives 0, but two identical names fail.
    for (int i = 1; i < faces.size(); ++i)
        QVERIFY2(faces[i - 1].compare(faces[i], Qt::CaseInsensitive) <= 0
                     && faces[i - 1] != faces[i],
                 qPrintable(faces[i - 1] + " / " + faces[i]));
    for (const QString &f : faces)
        QVERIFY(!QFontDatabase::isPrivateFamily(f));
}

QTEST_MAIN(TestFonts)
void TestFonts::widthsScaleLinearly_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<bool>("bold");
    for (const char *face : {"ＭＳ Ｐゴシック", "ＭＳ ゴシック", "ＭＳ Ｐ明朝", "ＭＳ 明朝"})
        for (const bool bold : {false, true})
            QTest::newRow(qPrintable(QString::fromUtf8(face) + (bold ? " bold" : ""))) << QString::fromUtf8(face) << bold;
}

// What the layout fits: the date samples, the day sample and the notes of
// the cells. At every character height up to a large window's, the width a
// font of that size measures lies within the bounds the linear estimate
// from one size gives, so a fitting that trusts them decides as measuring would.
void TestFonts::widthsScaleLinearly()
{
    QFETCH(QString, face);
    QFETCH(bool, bold);
    const QFont font = MakeFont(ResolveFamily(face), -12, bold);
    for (const char *sample : {"8888年88月88日", "令和88年88月88日", "88", "先負", "先負 彼岸入り"}) {
        const QString text = QString::fromUtf8(sample);
        const LinearTextWidth linear(font, text);
        QCOMPARE(linear.bounds(3), std::make_pair(1, 0)); // too small to trust
        int widest = 0;
        for (int px = 4; px <= 1000; px += px < 320 ? 1 : 7) {
            QFont f = font;
            f.setPixelSize(px);
            const int measured = QFontMetrics(f).horizontalAdvance(text);
            const auto [least, most] = linear.bounds(px);
            QVERIFY2(least <= measured && measured <= most,
                     qPrintable(QStringLiteral("%1 at %2 px: %3 not in %4..%5").arg(text).arg(px).arg(measured).arg(least).arg(most)));
            widest = std::max(widest, most - least);
        }
        // Narrow enough to spare the fitting most of its measurements.
        QVERIFY(widest <= text.size() + 3);
    }
}

#include "tst_fonts.moc"
