// SPDX-License-Identifier: MIT
// Text drawn glyph by glyph gives drawText's very pixels: over noise, so
// that every blend of an edge shows, at the sizes, faces, alignments and
// scales the window uses, clipped or not, and where glyphs meet.

#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include "mainwin/labeltext.h"
#include "mainwin/textpicture.h"
#include "platform/fonts.h"

using namespace ondrel;

namespace {

QImage Noise(const QSize &size, int ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(26);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = 0xFF000000u | random.generate();
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

QFont Face(const char *face, int pixels, bool bold)
{
    return platform::MakeFont(platform::ResolveFamily(QString::fromUtf8(face)), -pixels, bold);
}

// A widget that paints text over noise, one way or the other.
class TextWidget : public QWidget {
public:
    TextWidget(const QFont &font, const QString &text, bool labelText)
        : m_text(text), m_labelText(labelText), m_noise(Noise(QSize(900, 300), 1))
    {
        setFont(font);
        resize(900, 300);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_noise);
        painter.setPen(QColor(20, 200, 90));
        const QRect r(7, 3, width() - 20, height() - 9);
        const int flags = Qt::AlignCenter | Qt::TextForceLeftToRight;
        m_labelText ? DrawLabelText(painter, r, flags, m_text) : painter.drawText(r, flags, m_text);
    }

private:
    QString m_text;
    bool m_labelText;
    QImage m_noise;
};

} // namespace

class TestLabelText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { platform::InstallFontSubstitutions(); }
    void sameAsDrawText_data();
    void sameAsDrawText();
    void partialRepaintIsTheWholeOnesPixels();
    void plainLabelIsQLabel_data();
    void plainLabelIsQLabel();
};

void TestLabelText::sameAsDrawText_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("ratio");
    QTest::addColumn<int>("spare"); // the rectangle's width beyond the text's: below 0 cuts it
    QTest::addColumn<int>("spacing"); // letter spacing in pixels: below 0 makes glyphs overlap

    const int centred = Qt::AlignCenter | Qt::TextForceLeftToRight;
    const QString date = QString::fromUtf8("2027年01月03日");
    // What the window shows around 1920 x 1080: the date and the time at
    // 119 pixels, the numbers at 128; with the old calendar's notes on.
    QTest::newRow("date, 1080p") << "ＭＳ Ｐゴシック" << false << 119 << date << centred << 1 << 9 << 0;
    QTest::newRow("time, 1080p") << "ＭＳ Ｐゴシック" << false << 119 << QString::fromUtf8("13時40分12秒") << centred << 1 << 0 << 0;
    QTest::newRow("number, 1080p") << "ＭＳ Ｐゴシック" << false << 128 << "28" << centred << 1 << 141 << 0;
    QTest::newRow("one digit, odd size") << "ＭＳ Ｐゴシック" << false << 97 << "7" << centred << 1 << 50 << 0;
    QTest::newRow("era date, bold") << "ＭＳ Ｐゴシック" << true << 88 << QString::fromUtf8("令和9年12月31日") << centred << 1 << 3 << 0;
    QTest::newRow("note, kana and kanji") << "ＭＳ Ｐゴシック" << false << 70 << QString::fromUtf8("彼岸入り") << centred << 1 << 1 << 0;
    QTest::newRow("mincho") << "ＭＳ Ｐ明朝" << false << 150 << date << centred << 1 << 2 << 0;
    QTest::newRow("fixed pitch, bold") << "ＭＳ ゴシック" << true << 101 << date << centred << 1 << 5 << 0;
    QTest::newRow("scale 2") << "ＭＳ Ｐゴシック" << false << 60 << date << centred << 2 << 5 << 0;
    QTest::newRow("scale 2, bold number") << "ＭＳ Ｐゴシック" << true << 45 << "31" << centred << 2 << 8 << 0;
    QTest::newRow("wider than its place: cut") << "ＭＳ Ｐゴシック" << false << 119 << date << centred << 1 << -75 << 0;
    QTest::newRow("left and bottom") << "ＭＳ Ｐゴシック" << false << 90 << date << int(Qt::AlignLeft | Qt::AlignBottom) << 1 << 40 << 0;
    QTest::newRow("right, no clip") << "ＭＳ Ｐゴシック" << false << 90 << date << int(Qt::AlignRight | Qt::TextDontClip) << 1 << -30 << 0;
    QTest::newRow("glyphs that overlap") << "ＭＳ Ｐゴシック" << false << 110 << date << centred << 1 << 0 << -40;
    QTest::newRow("glyphs that just touch") << "ＭＳ Ｐゴシック" << true << 110 << "8888" << centred << 1 << 0 << -8;
}

void TestLabelText::sameAsDrawText()
{
    QFETCH(QString, face);
    QFETCH(bool, bold);
    QFETCH(int, pixels);
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(int, ratio);
    QFETCH(int, spare);
    QFETCH(int, spacing);
    QFont font = Face(face.toUtf8().constData(), pixels, bold);
    if (spacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    const QFontMetrics metrics(font);
    const QRect rect(3, 2, metrics.horizontalAdvance(text) + spare, metrics.height() * (text.count(u'\n') + 1) + 5);
    QImage expected = Noise(rect.size() + QSize(60, 30), ratio);
    QImage drawn = expected;
    // Translated by an odd amount, as a control inside the window is.
    for (QImage *image : {&expected, &drawn}) {
        QPainter painter(image);
        painter.translate(13, 9);
        painter.setFont(font);
        painter.setPen(QColor(255, 240, 20, 200));
        image == &expected ? painter.drawText(rect, flags, text) : DrawLabelText(painter, rect, flags, text);
    }
    QVERIFY(drawn == expected);
}

// A repaint of part of a widget (the clock's changed digits) fills only the
// glyphs that reach into it, with the pixels of the whole repaint there.
void TestLabelText::partialRepaintIsTheWholeOnesPixels()
{
    const QFont font = Face("ＭＳ Ｐゴシック", 119, false);
    const QString text = QString::fromUtf8("13時40分12秒");
    TextWidget mine(font, text, true), plain(font, text, false);
    QImage a(mine.size(), QImage::Format_ARGB32_Premultiplied), b = a.copy();
    a.fill(Qt::black);
    b.fill(Qt::black);
    mine.render(&a);
    plain.render(&b);
    QVERIFY(a == b);
    // Only the seconds again, over a canvas of another colour: what lies
    // outside the region stays, what is in it is the whole paint's.
    a.fill(Qt::red);
    b.fill(Qt::red);
    const QRegion seconds(QRect(640, 0, 150, 300));
    mine.render(&a, seconds.boundingRect().topLeft(), seconds);
    plain.render(&b, seconds.boundingRect().topLeft(), seconds);
    QVERIFY(a == b);
    QCOMPARE(a.pixel(100, 150), QColor(Qt::red).rgba());
}

void TestLabelText::plainLabelIsQLabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("alignment");
    QTest::newRow("date, centred") << QString::fromUtf8("2027年01月03日") << 119 << int(Qt::AlignCenter);
    QTest::newRow("top left") << QString::fromUtf8("22時59分59秒") << 90 << int(Qt::AlignLeft | Qt::AlignTop);
    QTest::newRow("rich text") << QString::fromUtf8("<b>2027</b>年") << 90 << int(Qt::AlignCenter);
    QTest::newRow("small") << QString::fromUtf8("2027年01月03日") << 27 << int(Qt::AlignCenter);
}

// The label as QLabel paints it, with its palette's text colour.
void TestLabelText::plainLabelIsQLabel()
{
    QFETCH(QString, text);
    QFETCH(int, pixels);
    QFETCH(int, alignment);
    QLabel plain(text);
    TPlainLabel mine(text);
    QImage shots[2];
    int i = 0;
    for (QLabel *label : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&mine)}) {
        label->setFont(Face("ＭＳ Ｐゴシック", pixels, false));
        label->setAlignment(Qt::Alignment(alignment));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 255, 0));
        label->setPalette(palette);
        label->setAutoFillBackground(false);
        label->resize(950, pixels * 2);
        shots[i] = Noise(label->size(), 1);
        label->render(&shots[i++]);
    }
    QVERIFY(shots[0] == shots[1]);
}

QTEST_MAIN(TestLabelText)
#include "tst_labeltext.moc"
