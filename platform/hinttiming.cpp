// SPDX-License-Identifier: MIT
#include "platform/hinttiming.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace ondrel::platform {

namespace {

// The application style with a shorter wake-up; everything else is the base.
class HintTimingStyle : public QProxyStyle {
public:
    explicit HintTimingStyle(QStyle *base) : QProxyStyle(base) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return kHintWakeUpMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QString AsHintText(const QString &text)
{
    // A tool tip renders anything that looks like markup as HTML, so a
    // comment such as "a<b>c" would lose its tags and "<img src=...>" would
    // load a file: such a text is escaped, to be shown as it is stored.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

// Shows a widget's own tool tip for the display time instead of the length
// the tool tip would pick from the text.
class HintDisplayFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const QString text = widget->toolTip();
        if (text.isEmpty())
            return false;
        const auto *help = static_cast<QHelpEvent *>(event);
        ShowHint(help->globalPos(), text, widget, QRect());
        return true;
    }
};

QPointer<HintDisplayFilter> g_filter; // one per application

} // namespace

void ShowHint(const QPoint &globalPos, const QString &text, QWidget *widget, const QRect &area)
{
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(globalPos, AsHintText(text), widget, area, kHintDisplayMs);
}

void InstallHintTiming()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    if (!dynamic_cast<HintTimingStyle *>(QApplication::style())) {
        QStyle *base = QStyleFactory::create(QApplication::style()->name());
        QApplication::setStyle(new HintTimingStyle(base));
    }
    if (!g_filter) {
        g_filter = new HintDisplayFilter(app);
        app->installEventFilter(g_filter);
    }
}

int HintWakeUpDelay()
{
    return QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
}

} // namespace ondrel::platform
