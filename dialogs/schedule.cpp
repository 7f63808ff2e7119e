// SPDX-License-Identifier: MIT
#include "dialogs/schedule.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <set>

#include "core/sjis.h"
#include "dialogs/centre.h"
#include "dialogs/commentvalidator.h"

namespace ondrel {

namespace {

// Builds the editor for one day's schedule entry and moves its values between the widgets and the
// profile store. edit() keeps pointers to the store and the month's schedule while exec() runs;
// FormShow fills the fields from them as the window appears, and the button handlers write back
// through SaveEntry or DeleteEntry. A handler whose write is refused returns without closing, so
// the typed text stays on screen.
constexpr int kClientWidth = 348; // pixels
constexpr int kClientHeight = 140;

void makeBlack(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    w->setPalette(p);
}

QPushButton *makeButton(QWidget *parent, const char *caption, const QRect &bounds)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setGeometry(bounds);
    // No default button: Enter must never record by accident.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QCheckBox *makeCheck(QWidget *parent, const char *caption, const QRect &bounds)
{
    auto *c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setGeometry(bounds);
    c->setFont(FormFont(-13));
    makeBlack(c);
    // Comes after the font is set, so that the caption is fitted in the font it is drawn with.
    GrowToText(c);
    return c;
}

// The characters of text that code page 932 has no form for, each once,
// as 「c」(U+XXXX).
QString unencodableChars(const QString &text)
{
    QStringList found;
    std::set<char32_t> seen;
    // Going by UCS-4 keeps a character outside the basic plane, such as an emoji, in one piece
    // instead of two surrogates.
    for (const char32_t cp : text.toUcs4()) {
        const QString one = QString::fromUcs4(&cp, 1);
        const QByteArray utf8 = one.toUtf8();
        // The insert runs just for characters that can't be encoded, so seen holds those alone and
        // a repeat is dropped here.
        if (core::sjis::encodable(std::string_view(utf8.constData(), utf8.size()))
            || !seen.insert(cp).second)
            continue;
        // Pads to at least four digits: e9 becomes 00E9, while 1f600 stays five digits long as
        // 1F600.
        const QString code = QString::number(cp, 16).toUpper().rightJustified(4, u'0');
        found << QStringLiteral("「%1」(U+%2)").arg(one, code);
    }
    return found.join(u' ');
}

} // namespace

Tscdlopt::Tscdlopt(QWidget *parent) : FormDialog(parent)
{
    SetUpDialog(this, QString::fromUtf8("Ondrel（スケジュール設定）"), {kClientWidth, kClientHeight});

    // Created in tab order: the buttons first, then the group and its fields.
    Button1 = makeButton(this, "記録", {199, 114, 63, 20});
    Button2 = makeButton(this, "中止", {272, 114, 63, 20});
    Button3 = makeButton(this, "削除", {15, 114, 63, 20});

    comment = new QGroupBox(this);
    comment->setGeometry(8, 4, 333, 101);
    comment->setFont(FormFont(-16));
    makeBlack(comment);
    FrameThroughCaption(comment);

    auto *label1 = new QLabel(QString::fromUtf8("スケジュールコメント"), comment);
    label1->setObjectName("Label1");
    // Relative to the group box, the label's parent, and not to the dialog; the same goes for
    // Edit1 and the two check boxes.
    label1->setGeometry(12, 20, 110, 13);
    label1->setFont(FormFont(-13));
    makeBlack(label1);
    GrowToText(label1);

    Edit1 = new QLineEdit(comment);
    Edit1->setGeometry(12, 36, 309, 24);
    Edit1->setFont(FormFont(-16));
    // Plain text with the input method on, so Japanese can be typed through
    // fcitx5 or ibus.
    Edit1->setAttribute(Qt::WA_InputMethodEnabled, true);
    Edit1->setInputMethodHints(Qt::ImhNone);
    // Parented to Edit1, which deletes it: setValidator takes no ownership.
    Edit1->setValidator(new CommentValidator(Edit1));
    // Named by what it holds: Qt would take the group box's title, the date.
    Edit1->setAccessibleName(label1->text());
    label1->setBuddy(Edit1);

    check1 = makeCheck(comment, "祝  日", {22, 72, 73, 17});
    check2 = makeCheck(comment, "（スケジュール有り）の表示をする", {108, 72, 207, 17});
    check2->setChecked(true);

    Button1->setObjectName("Button1");
    Button2->setObjectName("Button2");
    Button3->setObjectName("Button3");
    comment->setObjectName("comment");
    Edit1->setObjectName("Edit1");
    check1->setObjectName("check1");
    check2->setObjectName("check2");
    // Each call puts its second widget right after its first, so the chain has to be built from
    // front to back.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Edit1);
    setTabOrder(Edit1, check1);
    setTabOrder(check1, check2);

    connect(Button1, &QPushButton::clicked, this, &Tscdlopt::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tscdlopt::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &Tscdlopt::Button3Click);

    // Once, at creation: later showings keep wherever the user moved it.
    CentreOnScreen(this);
}

// The store and the schedule are borrowed while exec() runs its own event loop, so both must live
// until the dialog closes. The pointers are cleared afterwards, and FormShow and the handlers test
// for null before using them.
void Tscdlopt::edit(core::ProfileStore &store, uint16_t month, uint16_t day,
                    const core::MonthSchedule &schedule)
{
    m_store = &store;
    m_month = month;
    m_day = day;
    m_schedule = &schedule;
    exec();
    m_store = nullptr;
    m_schedule = nullptr;
}

void Tscdlopt::FormShow()
{
    // A day above 31 reads slot 0 and shows as a blank entry, instead of indexing past the day
    // slots.
    const std::size_t d = m_day <= 31 ? m_day : 0; // slot 0 is never filled
    const uint8_t flags = m_schedule ? m_schedule->DayFlags[d] : 0;
    Edit1->setText(m_schedule ? QString::fromStdString(m_schedule->DayComments[d]) : QString());
    check1->setChecked(core::isHoliday(flags));
    // Uses the text just put into Edit1: a day without a comment opens with the mark ticked,
    // whatever its flags, while a commented day shows its stored flag.
    check2->setChecked(core::isMarked(flags) || Edit1->text().isEmpty());
    // Two digits each: month 5 and day 6 give 05月06日.
    comment->setTitle(QString::asprintf("%.2d", m_month) + QString::fromUtf8("月")
                      + QString::asprintf("%.2d", m_day) + QString::fromUtf8("日"));
    Edit1->setFocus();
}

// Checks run from the text to the store: no comment, then characters the file can't hold, then the
// write itself. Each of these failures leaves the dialog open for a correction; a missing store
// just closes it.
void Tscdlopt::Button1Click()
{
    const QString text = Edit1->text();
    if (text.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Ondrel"),
                                 QString::fromUtf8("スケジュールコメントを記入してください。"));
        return;
    }
    const QString bad = unencodableChars(text);
    if (!bad.isEmpty()) {
        QMessageBox::warning(
            this, QStringLiteral("Ondrel"),
            QString::fromUtf8("コメントに、設定ファイルの文字コード（Shift_JIS）で"
                              "記録できない文字があります。\n%1\n"
                              "その文字を消してから、もう一度「記録」を押してください。")
                .arg(bad));
        return;
    }
    if (!m_store) {
        close();
        return;
    }
    // Built from zero, so the saved byte says what the two boxes say and nothing more.
    uint8_t flags = 0;
    if (check1->isChecked())
        flags |= core::kHolidayFlag;
    if (check2->isChecked())
        flags |= core::kMarkFlag;
    // Kept in a variable because the string_view passed below points into its buffer.
    const QByteArray utf8 = text.toUtf8();
    const core::SaveResult result = core::SaveEntry(
        *m_store, m_month, m_day, flags, std::string_view(utf8.constData(), utf8.size()));
    if (result == core::SaveResult::Refused) {
        // The comment would be lost without a word; let the user keep it.
        QMessageBox::warning(this, QStringLiteral("Ondrel"),
                             QString::fromUtf8("スケジュールを記録できませんでした。"
                                               "設定ファイル（ONDREL.INI）に書き込めません。"));
        return;
    }
    close();
}

void Tscdlopt::Button2Click()
{
    close();
}

void Tscdlopt::Button3Click()
{
    // Without a store there is nothing to delete, and the form is cleared and closed as after a
    // successful deletion.
    if (m_store && !core::DeleteEntry(*m_store, m_month, m_day)) {
        // The entry is still there: closing would look as if it had gone.
        QMessageBox::warning(this, QStringLiteral("Ondrel"),
                             QString::fromUtf8("スケジュールを削除できませんでした。"
                                               "設定ファイル（ONDREL.INI）に書き込めません。"));
        return;
    }
    Edit1->clear();
    check1->setChecked(false);
    check2->setChecked(false);
    close();
}

} // namespace ondrel
