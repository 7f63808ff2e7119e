// SPDX-License-Identifier: MIT
// The blinking day's number drawn from kept pictures: the same pixels as the
// number drawn at once, over a background of noise, wherever the cell lies.

#include <QPaintEvent>
#include <QPainter>
#include <QtTest>

#include "core/layout.h"
#include "mainwin/dayface.h"
#include "noisewindow.h"
#include "platform/fonts.h"

using namespace ondrel;
using test::NoiseWindow;

namespace {

QFont Face(int pixels)
{
    return platform::MakeFont(platform::ResolveFamily(QString::fromUtf8("ＭＳ Ｐゴシック")), -pixels);
}

// The window as painted at a screen scale of ratio, then cell's number
// painted again alone, as a tick repaints it.
QImage Shot(QWidget &w, const TDayFace &face, int cell, int ratio)
{
    QImage image(w.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    w.render(&image);
    const QRect number = face.numberRect(cell).translated(face.pos());
    w.render(&image, number.topLeft(), QRegion(number));
    return image;
}

} // namespace

class TestTextPicture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { platform::InstallFontSubstitutions(); }
    void blinkingNumberIsTheFacesOwnPixels_data();
    void blinkingNumberIsTheFacesOwnPixels();
};

void TestTextPicture::blinkingNumberIsTheFacesOwnPixels_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("ratio");
    QTest::addColumn<int>("cell");
    // Rows matter: the rasterizer's edges differ by a level from row to row.
    QTest::newRow("1080p, top row") << QSize(1920, 1080) << 1 << 3;
    QTest::newRow("1080p, third row") << QSize(1920, 1080) << 1 << 17;
    QTest::newRow("odd size, bottom row") << QSize(1333, 777) << 1 << 40;
    QTest::newRow("scale 2, 640 x 480") << QSize(640, 480) << 2 << 9;
    QTest::newRow("scale 2, odd size, bottom row") << QSize(1001, 701) << 2 << 38;
}

// The blinking number over a hatched cell, in both faces of the blink, is
// what the face draws without pictures; a new caption is never the old picture.
void TestTextPicture::blinkingNumberIsTheFacesOwnPixels()
{
    QFETCH(QSize, window);
    QFETCH(int, ratio);
    QFETCH(int, cell);
    NoiseWindow mine, plain;
    const auto layout = core::Relayout(window.width(), window.height(), [](int h, std::string_view s) {
        return QFontMetrics(Face(std::abs(h))).horizontalAdvance(QString::fromUtf8(s.data(), qsizetype(s.size())));
    });
    TDayFace *faces[2] = {new TDayFace(&mine), new TDayFace(&plain)};
    for (TDayFace *f : faces) {
        f->window()->resize(window);
        f->setCellLayout(layout);
        f->setDayFont(Face(std::abs(layout.dayFontHeight)));
        for (int n = 0; n < TDayFace::kCells; ++n)
            f->setCaption(n, QString::number(n + 1));
        f->setMark(cell, bsDiagCross, 0x008000);
        f->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f->window()));
    }
    QVERIFY(TextDrawnAsOutlines(faces[0]->dayFont(), ratio));
    faces[0]->setBlinkCell(cell);
    const core::Color colours[] = {0x0000FF, 0xFFFF00, 0x0000FF, 0xFFFF00, 0x808080, 0xFFFFFF};
    for (core::Color c : colours) {
        for (TDayFace *f : faces)
            f->setColor(cell, c);
        QVERIFY(Shot(mine, *faces[0], cell, ratio) == Shot(plain, *faces[1], cell, ratio));
        QVERIFY(faces[0]->blinkPictureCount() <= 2);
    }
    QVERIFY(faces[0]->blinkPictureCount() > 0);
    for (TDayFace *f : faces)
        f->setCaption(cell, QStringLiteral("28"));
    QVERIFY(Shot(mine, *faces[0], cell, ratio) == Shot(plain, *faces[1], cell, ratio));
}

QTEST_MAIN(TestTextPicture)
#include "tst_textpicture.moc"
