// SPDX-License-Identifier: MIT
// The yardstick the whole-process benchmark measures Ondrel against: the
// least a Qt Widgets window with the calendar's texts costs. 44 labels with
// the same Japanese texts in the same face, a clock label that a 1-second
// timer updates, a layout that follows resizes.
//
//   ondrel_reference [--scale-fonts]
//
// --scale-fonts: the label fonts follow the window's height, as the
// calendar's texts do, so that a resize renders the glyphs at new sizes on
// both sides (one size from the row height, no fitting).

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QTime>
#include <QTimer>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/settings.h"
#include "platform/fonts.h"

namespace {

constexpr int kWidth = 320; // Ondrel's default client size
constexpr int kHeight = 240;
constexpr int kTickMs = 1000;

const char *const kButtons[5] = {"前年", "前月", "現在", "次月", "次年"};
const char *const kWeekdays[7] = {"日", "月", "火", "水", "木", "金", "土"};
constexpr int kDays = 30; // with the 14 labels above: 44

QLabel *AddLabel(QGridLayout *grid, const QString &text, const QFont &font, int row, int column,
                 int columnSpan)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    grid->addWidget(label, row, column, 1, columnSpan);
    return label;
}

QString TimeText()
{
    return QTime::currentTime().toString(QString::fromUtf8("hh時mm分ss秒"));
}

// The window; with scaling on, its labels take font sizes from its height.
class ReferenceWindow : public QWidget {
public:
    explicit ReferenceWindow(bool scaleFonts) : m_scaleFonts(scaleFonts) {}
    std::vector<QLabel *> smallLabels, largeLabels;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (!m_scaleFonts)
            return;
        // Eight row units, as the calendar has: 12 and 20 pixels at 240.
        const int row = std::max(1, height() / 8);
        setPixelSize(smallLabels, std::max(1, row / 2 - 3));
        setPixelSize(largeLabels, std::max(1, row * 2 / 3));
    }

private:
    static void setPixelSize(const std::vector<QLabel *> &labels, int size)
    {
        for (QLabel *label : labels) {
            if (label->font().pixelSize() == size)
                continue;
            QFont font = label->font();
            font.setPixelSize(size);
            label->setFont(font);
        }
    }

    bool m_scaleFonts;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool scaleFonts = argc > 1 && std::strcmp(argv[1], "--scale-fonts") == 0;
    ondrel::platform::InstallFontSubstitutions();
    const QString face = QString::fromUtf8(ondrel::core::kDefaultFontName);
    QFont smallFont(face);
    smallFont.setPixelSize(12);
    QFont largeFont(face);
    largeFont.setPixelSize(20);

    ReferenceWindow window(scaleFonts);
    window.setWindowTitle(QStringLiteral("Ondrel reference"));
    auto *grid = new QGridLayout(&window);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);

    auto &large = window.largeLabels;
    auto &small = window.smallLabels;
    large.push_back(AddLabel(grid, QString::fromUtf8("2024年05月01日"), largeFont, 0, 0, 35));
    QLabel *time = AddLabel(grid, TimeText(), largeFont, 0, 35, 35);
    large.push_back(time);
    for (int i = 0; i < 5; ++i)
        small.push_back(AddLabel(grid, QString::fromUtf8(kButtons[i]), smallFont, 1, i * 14, 14));
    for (int i = 0; i < 7; ++i)
        small.push_back(AddLabel(grid, QString::fromUtf8(kWeekdays[i]), smallFont, 2, i * 10, 10));
    for (int d = 0; d < kDays; ++d)
        large.push_back(AddLabel(grid, QString::number(d + 1), largeFont, 3 + d / 7, (d % 7) * 10, 10));

    QTimer timer;
    timer.setInterval(kTickMs);
    QObject::connect(&timer, &QTimer::timeout, time, [time] { time->setText(TimeText()); });
    timer.start();

    window.resize(kWidth, kHeight);
    window.show();
    return app.exec();
}
