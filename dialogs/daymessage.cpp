// SPDX-License-Identifier: MIT
#include "dialogs/daymessage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "calendars/dayindex.h"
#include "core/calendar.h"
#include "calendars/dayevents.h"
#include "core/decoration.h"
#include "core/holidays.h"
#include "core/koyomi.h"
#include "core/schedule.h"
#include "core/settings.h"
#include "dialogs/centre.h"
#include "platform/beep.h"
#include "platform/color.h"
#include "platform/cursor.h"
#include "platform/fonts.h"
#include "platform/profilefile.h"
#include "platform/windowhints.h"

namespace ondrel {

namespace {

constexpr int kClientWidth = 472; // pixels
constexpr int kClientHeight = 63;
constexpr core::Color kPanelColor = 0x40FF00; // 0x00BBGGRR: red 0, green 255, blue 64
constexpr int kPanelFontHeight = -21;
constexpr int kUnframedWaitMs = 400; // a window manager frames a window well within this
const char kPanelFace[] = "ＭＳ Ｐ明朝";
constexpr std::size_t kMaxEventLines = 8; // with the comment, still well inside a small screen
constexpr int kPanelMarginX = 12;         // the panel's place in the designed window
constexpr int kPanelTop = 2;
constexpr int kPanelWidth = 447;
constexpr int kPanelHeight = 60;
constexpr int kTextPadding = 16;          // pixels around the text inside the sunken panel

} // namespace

std::string ToWideDigits(const std::string &text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            // U+FF10 + n in UTF-8: EF BC 90+n. ASCII bytes never occur inside
            // a multi-byte UTF-8 sequence, so other characters pass whole.
            out += "\xEF\xBC";
            out += static_cast<char>(0x90 + (c - '0'));
        } else {
            out += c;
        }
    }
    return out;
}

DayMessage ComposeDayMessage(const core::Clock &clock, core::ProfileStore &store,
                             const calendars::DayIndex *events)
{
    // One reading gives the date and its weekday, so the two always agree
    // even when the clock passes midnight meanwhile.
    const core::LocalDateTime now = clock.now();
    const int y = now.year, m = now.month, d = now.day;

    DayMessage msg;
    msg.panel = core::ReadDayComment(store, uint16_t(m), uint16_t(d));
    // A day without a comment tells its national holiday first: the law's
    // name says more than the note the user's own Sunday flag gives.
    if (msg.panel.empty() && core::ReadNationalHoliday(store))
        msg.panel = core::HolidayName(y, m, d);
    if (msg.panel.empty() && core::IsSubstituteHoliday(y, m, d, store))
        msg.panel = core::kSubstituteHolidayText;
    if (events) {
        const std::string lines = calendars::EventLines(events->eventsOn(y, m, d), kMaxEventLines);
        if (!lines.empty())
            msg.panel += (msg.panel.empty() ? "" : "\n") + lines;
    }
    msg.hasScheduleText = !msg.panel.empty();
    const bool wareki = store.getInt(core::key::kOptSection, core::key::kWareki, 0) != 0;
    const std::string date = wareki ? core::EraDateCaption(y, m, d) : core::DateCaption(y, m, d);
    if (!msg.hasScheduleText && store.getInt(core::key::kOptSection, core::key::kShowToday, 0) != 0) {
        msg.panel = ToWideDigits(date + " ") + " ☆" + core::kWeekdayNames[core::DayOfWeek(y, m, d) - 1]
            + "曜日☆";
    }
    // Today's solar term (or 節分, 彼岸入り) after what the panel says; it
    // opens no message of its own.
    if (!msg.panel.empty() && store.getInt(core::key::kOptSection, core::key::kKyureki, 0) != 0) {
        if (const auto k = core::KoyomiOf(y, m, d); k && !k->note.empty())
            msg.panel += "　" + std::string(k->note);
    }
    msg.caption = ToWideDigits("[" + date + "] スケジュール メッセージ");
    return msg;
}

std::optional<QPoint> PointerOutOfTheWay(const QRect &window, const QPoint &pointer)
{
    const int left = window.x(), top = window.y();
    const int width = window.width(), height = window.height();
    if (left < pointer.x() && pointer.x() < left + width && top < pointer.y()
        && pointer.y() < top + height)
        return QPoint(left + width, top);
    return std::nullopt;
}

TDayMessageForm::TDayMessageForm(const core::Clock &clock, core::ProfileStore &store,
                                 DayMessageOptions options)
    : m_store(store), m_options(std::move(options))
{
    SetUpDialog(this, QString(), {kClientWidth, kClientHeight}); // the caption comes with the message
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    platform::SetKeepAbove(this, true);

    Panel2 = new QLabel(this);
    Panel2->setObjectName("Panel2");
    Panel2->setGeometry(kPanelMarginX, kPanelTop, kPanelWidth, kPanelHeight);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setLineWidth(2);
    Panel2->setAutoFillBackground(true);
    QPalette p = Panel2->palette();
    p.setColor(QPalette::Window, platform::ToQColor(kPanelColor));
    p.setColor(QPalette::WindowText, Qt::red);
    Panel2->setPalette(p);
    Panel2->setFont(platform::MakeFont(platform::ResolveFamily(QString::fromUtf8(kPanelFace)),
                                       kPanelFontHeight, true));
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setWordWrap(false);
    Panel2->setTextFormat(Qt::PlainText); // a comment is shown as stored

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    // A coarse timer may fire 5 % early: a quarter of a second on five.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TDayMessageForm::Timer1Timer);

    CentreOnScreen(this);

    m_message = ComposeDayMessage(clock, store, m_options.events.get());
    Panel2->setText(QString::fromStdString(m_message.panel));
    fitPanel();
    HasScheduleText = m_message.hasScheduleText ? 1 : 0;
    setWindowTitle(QString::fromStdString(m_message.caption));

    // The pointer is put aside once the window stands framed where it opens:
    // before that only the client area is known, and a corner computed from
    // it lies on the window's own title bar. A desktop that frames nothing
    // gets the rule by the client area after a short wait.
    m_pointerWait = new QTimer(this);
    m_pointerWait->setSingleShot(true);
    m_pointerWait->setInterval(kUnframedWaitMs);
    connect(m_pointerWait, &QTimer::timeout, this, &TDayMessageForm::pointerAside);
}

bool TDayMessageForm::event(QEvent *event)
{
    // The type first: a deferred delete ends this object inside QDialog::event.
    const auto type = event->type();
    const bool handled = FormDialog::event(event);
    if ((type == QEvent::Move || type == QEvent::WindowActivate || type == QEvent::Resize)
        && !m_pointerDone && isVisible() && frameGeometry().size() != size()) {
        // Framed: the re-centring by the real frame runs in this same event;
        // the rule looks at the window after it.
        QTimer::singleShot(0, this, &TDayMessageForm::pointerAside);
    }
    return handled;
}

void TDayMessageForm::pointerAside()
{
    if (m_pointerDone || !isVisible())
        return;
    m_pointerDone = true;
    m_pointerWait->stop();
    if (const auto to = PointerOutOfTheWay(frameGeometry(), platform::CursorPos()))
        platform::SetCursorPos(*to);
}

// One line fits the designed window; the lines of today's events make it
// taller, and wider for a long one, up to what the screen holds.
void TDayMessageForm::fitPanel()
{
    if (!Panel2->text().contains(QLatin1Char('\n')))
        return;
    const QSize text = Panel2->fontMetrics().size(0, Panel2->text());
    QSize panel(std::max(kPanelWidth, text.width() + kTextPadding),
                std::max(kPanelHeight, text.height() + kTextPadding));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableGeometry().size() - QSize(4 * kPanelMarginX, 4 * kPanelMarginX);
        panel = panel.boundedTo(room).expandedTo(QSize(kPanelWidth, kPanelHeight));
    }
    Panel2->resize(panel);
    SetFixedClient(this, QSize(panel.width() + kClientWidth - kPanelWidth,
                               panel.height() + kClientHeight - kPanelHeight));
}

void TDayMessageForm::FormShow()
{
    if (m_store.getInt(core::key::kOptSection, core::key::kMessageBeep, 0) != 0
        && HasScheduleText == 1) {
        if (m_options.beep)
            m_options.beep();
        else
            platform::MessageBeepInformation();
    }
    CentreOnScreen(this);
    Timer1->setInterval(m_options.closeAfterMs);
    Timer1->start();
    if (!m_pointerDone) {
        if (frameGeometry().size() != size())
            QTimer::singleShot(0, this, &TDayMessageForm::pointerAside);
        else
            m_pointerWait->start();
    }
}

void TDayMessageForm::Timer1Timer()
{
    Timer1->stop();
    close();
}

void ShowDayMessage(const core::Clock &clock, const std::string &profilePath)
{
    ShowDayMessage(clock, profilePath, DayMessageOptions{});
}

void ShowDayMessage(const core::Clock &clock, const std::string &profilePath,
                    const DayMessageOptions &options)
{
    platform::FileProfileStore store(profilePath);
    ShowDayMessage(clock, store, options);
}

void ShowDayMessage(const core::Clock &clock, core::ProfileStore &store, const DayMessageOptions &options)
{
    // Nothing to tell: no window is made at all.
    if (ComposeDayMessage(clock, store, options.events.get()).panel.empty())
        return;
    TDayMessageForm form(clock, store, options);
    if (form.hasText())
        form.exec();
}

namespace {

// The profile file a window opened by OpenDayMessage reads, owned by that
// window (as its child, it goes after the window's own members).
class StoreHolder : public QObject {
public:
    explicit StoreHolder(const std::string &path) : store(path) {}
    platform::FileProfileStore store;
};

} // namespace

void OpenDayMessage(const core::Clock &clock, const std::string &profilePath,
                    const DayMessageOptions &options, std::function<void()> closed)
{
    auto *holder = new StoreHolder(profilePath);
    auto *form = new TDayMessageForm(clock, holder->store, options);
    holder->setParent(form);
    if (!form->hasText()) {
        delete form;
        if (closed)
            closed();
        return;
    }
    // As modal as a showing by exec(), without its loop: the caller returns
    // to the event loop it runs in.
    form->setWindowModality(Qt::ApplicationModal);
    QObject::connect(form, &QDialog::finished, form, [form, closed = std::move(closed)] {
        form->deleteLater(); // once its own event handling is over
        if (closed)
            closed();
    });
    form->show();
}

} // namespace ondrel
