// SPDX-License-Identifier: MIT
#include "dialogs/reminder.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "core/settings.h"
#include "dialogs/centre.h"
#include "platform/beep.h"
#include "platform/color.h"
#include "platform/fonts.h"
#include "platform/windowhints.h"

namespace ondrel {

namespace {

// The day message's look, so an alarm reads as the program's own message.
constexpr core::Color kPanelColor = 0x40FF00; // 0x00BBGGRR
constexpr int kPanelFontHeight = -21;
const char kPanelFace[] = "ＭＳ Ｐ明朝";
const char kTitle[] = "予定の通知";
const char kCloseText[] = "閉じる";
constexpr int kMinPanelWidth = 447; // pixels, as the day message's panel
constexpr int kMinPanelHeight = 60;
constexpr int kMaxLines = 20;       // older ones go: the window stays inside a small screen
constexpr int kMargin = 12;

} // namespace

TReminderForm::TReminderForm(core::ProfileStore &store, ReminderOptions options)
    : m_store(store), m_options(std::move(options))
{
    setObjectName(QStringLiteral("ReminderForm"));
    setWindowTitle(QString::fromUtf8(kTitle));
    setWindowFlags(FixedDialogFlags() | Qt::WindowStaysOnTopHint);
    setFont(FormFont(-12));

    Panel = new QLabel(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel->setLineWidth(2);
    Panel->setAutoFillBackground(true);
    QPalette p = Panel->palette();
    p.setColor(QPalette::Window, platform::ToQColor(kPanelColor));
    p.setColor(QPalette::WindowText, Qt::red);
    Panel->setPalette(p);
    Panel->setFont(platform::MakeFont(platform::ResolveFamily(QString::fromUtf8(kPanelFace)), kPanelFontHeight, true));
    Panel->setAlignment(Qt::AlignCenter);
    Panel->setTextFormat(Qt::PlainText); // a summary is shown as the feed has it
    Panel->setMargin(6);

    CloseButton = new QPushButton(QString::fromUtf8(kCloseText), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setAutoDefault(false);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin / 2, kMargin, kMargin / 2);
    layout->addWidget(Panel, 1);
    layout->addWidget(CloseButton, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TReminderForm::remind(const QString &line)
{
    m_lines.append(line);
    while (m_lines.size() > kMaxLines)
        m_lines.removeFirst();
    Panel->setText(m_lines.join(QLatin1Char('\n')));
    fit();
    const bool wasUp = isVisible();
    if (!wasUp) {
        platform::SetKeepAbove(this, true);
        show();
        CentreOnScreen(this);
    }
    raise();
    if (m_store.getInt(core::key::kOptSection, core::key::kMessageBeep, 0) != 0) {
        if (m_options.beep)
            m_options.beep();
        else
            platform::MessageBeepInformation();
    }
}

void TReminderForm::fit()
{
    QSize panel = Panel->sizeHint().expandedTo(QSize(kMinPanelWidth, kMinPanelHeight));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        panel = panel.boundedTo(screen->availableGeometry().size() - QSize(4 * kMargin, 8 * kMargin));
    Panel->setMinimumSize(panel);
    Panel->setMaximumSize(panel);
}

// What was told is done with; the next alarm starts a new list.
void TReminderForm::closeEvent(QCloseEvent *event)
{
    m_lines.clear();
    QDialog::closeEvent(event);
}

// Escape closes it as its button does; Enter does nothing, so a key meant
// for another window cannot dismiss an alarm unseen.
void TReminderForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    if (!SwallowDialogKey(event))
        QDialog::keyPressEvent(event);
}

} // namespace ondrel
