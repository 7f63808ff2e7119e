// SPDX-License-Identifier: MIT
#pragma once
// A window painted with noise, so that every blend of a glyph's edge shows
// in a pixel comparison.

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QWidget>

namespace ondrel::test {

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

} // namespace ondrel::test
