// SPDX-License-Identifier: MIT
// The blinking day's number drawn from kept pictures: the same pixels as the
// number drawn at once, over a background of noise, wherever the cell lies.

#include <QPaintEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include "core/layout.h"
#include "mainwin/dayface.h"
#include "platform/fonts.h"

using namespace ondrel;

namespace {

// A window painted with noise, so that every blend of a glyph's edge shows.
class NoiseWindow : public QWidget {
public:
    NoiseWindow()
    {
        m_noise = QImage(2000, 1200, QImage::Format_RGB32);
        QRandomGenerator random(26);
        for (int y = 0; y < m_noise.height(); ++y) {
            auto *row = reinterpret_cast<quint32 *>(m_noise.scanLine(y));
            for (int x = 0; x < m_noise.width(); ++x)
                row[x] = 0xFF000000u | random.generate();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, m_noise); }

private:
    QImage m_noise;
};

QFont Face(int pixels)
{
    return platform::MakeFont(platform::ResolveFamily(QString::fromUtf8("ＭＳ Ｐゴシック")), -pixels);
}

QImage Shot(QWidget &w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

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
    QTest::addColumn<int>("cell");
    // Rows matter: the rasterizer's edges differ by a level from row to row.
    QTest::newRow("1080p, top row") << QSize(1920, 1080) << 3;
    QTest::newRow("1080p, third row") << QSize(1920, 1080) << 17;
    QTest::newRow("odd size, bottom row") << QSize(1333, 777) << 40;
}

// The blinking number over a hatched cell, in both faces of the blink, is
// what the face draws without pictures; a new caption is never the old picture.
void TestTextPicture::blinkingNumberIsTheFacesOwnPixels()
{
    QFETCH(QSize, window);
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
    QVERIFY(TextDrawnAsOutlines(faces[0]->dayFont(), 1.0));
    faces[0]->setBlinkCell(cell);
    const core::Color colours[] = {0x0000FF, 0xFFFF00, 0x0000FF, 0xFFFF00, 0x808080, 0xFFFFFF};
    for (core::Color c : colours) {
        for (TDayFace *f : faces)
            f->setColor(cell, c);
        QVERIFY(Shot(mine) == Shot(plain));
        QVERIFY(faces[0]->blinkPictureCount() <= 2);
    }
    QVERIFY(faces[0]->blinkPictureCount() > 0);
    for (TDayFace *f : faces)
        f->setCaption(cell, QStringLiteral("28"));
    QVERIFY(Shot(mine) == Shot(plain));
}

QTEST_MAIN(TestTextPicture)
#include "tst_textpicture.moc"
