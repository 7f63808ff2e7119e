// SPDX-License-Identifier: MIT
#include "dialogs/calendars.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <iterator>

#include "calendars/secrets.h"
#include "controls/colorcbox.h"
#include "dialogs/centre.h"
#include "dialogs/icons.h"
#include "platform/color.h"

namespace ondrel {

namespace {

// Lets the user see, switch, add, edit and remove calendar sources, and asks for a password when
// one is needed. The list is rebuilt from m_service.sources(); ticks and edits go out as calls to
// the service, and its signals bring the result back through refreshLater. Rows carry their source
// number and calendar address as item data, which is how a selection finds its source again after
// a rebuild. The windows are opened without blocking, so their outcomes arrive in signals and
// callbacks.
constexpr int kNumberRole = Qt::UserRole + 1; // the source's N
// Together with kNumberRole it identifies a row. Both are stored on ColName, so they have to be
// read from that column.
constexpr int kHrefRole = Qt::UserRole + 2;   // an account calendar's address; empty for a source
constexpr int kSwatch = 12;                    // pixels
constexpr int kFormFontHeight = -12;
constexpr int kSecretCheckMs = 3000; // a Secret Service answers in milliseconds or not at all

// The order has to match the header labels set in TCalendarsForm. ColState stays last, because
// refresh() sizes the columns before it to their contents and the header stretches the last one.
enum Column { ColName, ColKind, ColAddress, ColColour, ColUpdated, ColState, ColCount };

QString U(const char *text) { return QString::fromUtf8(text); }

QIcon Swatch(const QColor &colour)
{
    QPixmap pm(kSwatch, kSwatch);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(colour.isValid() ? colour : QColor(Qt::gray));
    // A one-pixel pen draws a rectangle one pixel larger than the size given, so 11 fills the 12
    // pixels exactly. An invalid colour has been replaced by gray above.
    p.drawRect(0, 0, kSwatch - 1, kSwatch - 1);
    return QIcon(pm);
}

QString ColourText(const QColor &colour)
{
    return colour.isValid() ? colour.name(QColor::HexRgb).toUpper() : QString();
}

// In the state column: what went wrong, or that it is fine, and how many
// events a malformed feed lost.
QString StateText(const calendars::SourceInfo &s)
{
    QString text;
    // The order decides what is shown: a source switched off hides its old error, and an error
    // hides an earlier success, whose time can still be read in the update column.
    if (!s.enabled)
        text = U("オフ");
    else if (!s.lastError.isEmpty())
        text = s.lastError;
    else if (s.lastUpdate.isValid())
        text = U("正常");
    else
        text = U("未取得");
    // Added to whichever state was chosen: an enabled source that updated well but lost 3 events
    // reads 正常（読めない予定 3 件を省略）.
    if (s.skippedEvents > 0)
        text += U("（読めない予定 %1 件を省略）").arg(s.skippedEvents);
    return text;
}

// Red goes in the lowest byte and alpha is dropped: red 255, green 128, blue 0 becomes 0x000080FF.
core::Color ToColorValue(const QColor &c) // 0x00BBGGRR, as the colour box keeps it
{
    return core::Color(c.red()) | core::Color(c.green()) << 8 | core::Color(c.blue()) << 16;
}

// The inverse of ToColorValue: 0x000080FF gives 255, 128, 0. Bits above the lower 24 are ignored.
QColor FromColorValue(core::Color v) { return QColor(int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF)); }

QLabel *NoteLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    // Error texts and calendar names end up in these labels; as plain text, angle brackets in them
    // are shown and not read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QString PasswordKeepingNote(bool secretService)
{
    return secretService ? U("パスワードはデスクトップの Secret Service（キーリング）に保存されます。")
                         : U("Secret Service が動いていないため、パスワードはこのセッションの間だけ"
                             "記憶され、どのファイルにも保存されません。");
}

// The service is kept by reference and has to outlive the window. The widgets are made once;
// openAdd and openEdit refill them at each use.
TCalendarSourceForm::TCalendarSourceForm(calendars::CalendarService &service, QWidget *parent)
    : QDialog(parent), m_service(service)
{
    setObjectName(QStringLiteral("CalendarSourceForm"));
    setWindowFlags(FixedDialogFlags());
    setWindowIcon(WindowIcon());
    setFont(FormFont(kFormFontHeight));

    AddressEdit = new QLineEdit(this);
    AddressEdit->setObjectName(QStringLiteral("AddressEdit"));
    AddressEdit->setPlaceholderText(U("https://…、webcal://… または .ics ファイル"));
    AddressEdit->setMinimumWidth(360);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setPlaceholderText(U("空のときはアドレスから"));
    UserEdit = new QLineEdit(this);
    UserEdit->setObjectName(QStringLiteral("UserEdit"));
    UserEdit->setPlaceholderText(U("サインインしないときは空のまま"));
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    CalDavBox = new QCheckBox(U("CalDAV アカウント（サーバーのカレンダーをすべて表示）"), this);
    CalDavBox->setObjectName(QStringLiteral("CalDavBox"));
    ColorBox = new TColorCBox(this);
    ColorBox->setObjectName(QStringLiteral("ColorBox"));
    ColorBox->Loaded();
    // Follows the font set above, so setFont has to come before this.
    ColorBox->setItemHeight(fontMetrics().height() + 4);
    KeepingLabel = NoteLabel(this);
    KeepingLabel->setObjectName(QStringLiteral("KeepingLabel"));
    StatusLabel = NoteLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    QPalette p = StatusLabel->palette();
    p.setColor(QPalette::WindowText, Qt::darkRed);
    StatusLabel->setPalette(p);

    OkButton = new QPushButton(U("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton = new QPushButton(U("キャンセル"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &TCalendarSourceForm::submit);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    // The letter after & becomes an Alt shortcut to the field, as addRow makes the field the
    // label's buddy. The letters in this form have to differ from one another.
    form->addRow(U("アドレス(&A):"), AddressEdit);
    form->addRow(QString(), CalDavBox);
    form->addRow(U("名前(&N):"), NameEdit);
    form->addRow(U("ユーザー名(&U):"), UserEdit);
    form->addRow(U("パスワード(&P):"), PasswordEdit);
    form->addRow(QString(), KeepingLabel);
    form->addRow(U("色(&C):"), ColorBox);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(StatusLabel);
    all->addLayout(buttons);
    // Tab goes down the window as it reads.
    QWidget *order[] = {AddressEdit, CalDavBox, NameEdit, UserEdit, PasswordEdit, ColorBox, OkButton, CancelButton};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // Until the check has answered, the note promises no more than keeping the password for this
    // session.
    setSecretService(false);
}

void TCalendarSourceForm::setSecretService(bool available)
{
    KeepingLabel->setText(PasswordKeepingNote(available));
}

// The same window serves again and again, so whatever an earlier add or edit left in it has to be
// reset here. A new field needs its reset here and its filling in openEdit.
void TCalendarSourceForm::openAdd()
{
    // 0 stands for a new source and makes submit() call addSource. The invalid kept colour, with
    // no entry chosen in the box, is then passed on as "no colour given".
    m_number = 0;
    m_keptColor = QColor();
    setWindowTitle(U("カレンダーの追加"));
    for (QLineEdit *e : {AddressEdit, NameEdit, UserEdit, PasswordEdit})
        e->clear();
    PasswordEdit->setPlaceholderText(QString());
    CalDavBox->setChecked(false);
    ColorBox->setCurrentIndex(-1); // the service picks one
    StatusLabel->clear();
    m_checking = false;
    OkButton->setEnabled(true);
    AddressEdit->setFocus();
    setWindowModality(Qt::WindowModal);
    // Returns at once; the outcome is told by the accepted or rejected signal.
    open();
}

// Copies what it needs out of source before returning, so the caller's object need not live on
// while the window is open.
void TCalendarSourceForm::openEdit(const calendars::SourceInfo &source)
{
    m_number = source.number;
    setWindowTitle(U("カレンダーの編集"));
    AddressEdit->setText(source.url);
    NameEdit->setText(source.name);
    UserEdit->setText(source.user);
    // The stored password is not filled in; the placeholder tells the user what an empty field
    // means here.
    PasswordEdit->clear();
    PasswordEdit->setPlaceholderText(U("変えないときは空のまま"));
    CalDavBox->setChecked(source.kind == QLatin1String("caldav"));
    // A colour the list lacks (a server's own) stays unless another is chosen.
    ColorBox->SelectColor(ToColorValue(source.color));
    // Set just when the box has no matching entry, and otherwise cleared, so that submit() cannot
    // fall back on a colour from an earlier edit. Choosing an entry later overrides it, since
    // submit() looks at the box first.
    m_keptColor = ColorBox->currentIndex() < 0 ? source.color : QColor();
    StatusLabel->clear();
    m_checking = false;
    OkButton->setEnabled(true);
    setWindowModality(Qt::WindowModal);
    open();
}

void TCalendarSourceForm::submit()
{
    // submit() is public and can be called without the button, so disabling OK is not enough to
    // keep one check from starting during another.
    if (m_checking)
        return;
    calendars::SourceFields fields;
    fields.url = AddressEdit->text().trimmed();
    fields.name = NameEdit->text().trimmed();
    fields.user = UserEdit->text().trimmed();
    fields.caldav = CalDavBox->isChecked();
    if (ColorBox->currentIndex() >= 0)
        fields.color = FromColorValue(ColorBox->SelectedColor());
    else
        fields.color = m_keptColor;
    // Tested after trimming, so an address of blanks counts as empty. Leaving before m_checking is
    // set keeps OK usable for the next try.
    if (fields.url.isEmpty()) {
        StatusLabel->setText(U("アドレスを入れてください"));
        AddressEdit->setFocus();
        return;
    }
    // Set before the service is called: if the answer came during the call, finished() would clear
    // the flag and these lines must not set it again afterwards.
    m_checking = true;
    OkButton->setEnabled(false);
    StatusLabel->setText(U("確認しています…"));
    const auto alive = m_alive;
    auto done = [this, alive](const QString &error) {
        if (*alive)
            finished(error);
    };
    // Not trimmed like the other fields, as blanks may belong to a password.
    const QString password = PasswordEdit->text();
    if (m_number == 0)
        m_service.addSource(fields, password, done);
    else
        m_service.editSource(m_number, fields, password, done);
}

// Takes the service's answer, where an empty error means success. On failure the fields keep their
// contents and OK works again, so the user can correct one and retry. On success accept() emits
// accepted, which makes the calendar list refresh.
void TCalendarSourceForm::finished(const QString &error)
{
    m_checking = false;
    OkButton->setEnabled(true);
    if (!error.isEmpty()) {
        StatusLabel->setText(error);
        return;
    }
    StatusLabel->clear();
    PasswordEdit->clear(); // no copy of it stays in the window
    accept();
}

// OK and cancel just accept or reject. Whoever opened the window listens for those signals and
// then reads password().
TPasswordForm::TPasswordForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordForm"));
    setWindowTitle(U("パスワード"));
    setWindowFlags(FixedDialogFlags());
    setWindowIcon(WindowIcon());
    setFont(FormFont(kFormFontHeight));
    WhatLabel = NoteLabel(this);
    KeepingLabel = NoteLabel(this);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setMinimumWidth(320);
    auto *ok = new QPushButton(U("OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(U("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *all = new QVBoxLayout(this);
    all->addWidget(WhatLabel);
    all->addWidget(PasswordEdit);
    all->addWidget(KeepingLabel);
    all->addLayout(buttons);
}

void TPasswordForm::ask(const QString &name, const QString &url, const QString &user, bool secretService)
{
    // One arg() call with three values fills the places in a single pass, so a name containing %2
    // is not itself filled in.
    WhatLabel->setText(U("カレンダー「%1」（%2）にユーザー %3 でサインインするパスワード:").arg(name, url, user));
    KeepingLabel->setText(PasswordKeepingNote(secretService));
    // The window can be used for several accounts; one account's password must not appear in the
    // question for the next.
    PasswordEdit->clear();
    PasswordEdit->setFocus();
    open();
}

// As typed, blanks included; empty if OK was pressed with nothing entered.
QString TPasswordForm::password() const { return PasswordEdit->text(); }

// Builds the list and its buttons but loads no sources; showEvent does that. The service is held
// by reference and has to outlive the dialog.
TCalendarsForm::TCalendarsForm(calendars::CalendarService &service, QWidget *parent)
    : QDialog(parent), m_service(service)
{
    setObjectName(QStringLiteral("CalendarsForm"));
    setWindowTitle(U("カレンダー"));
    setWindowIcon(WindowIcon());
    setFont(FormFont(kFormFontHeight));

    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("List"));
    List->setColumnCount(ColCount);
    List->setHeaderLabels({U("名前"), U("種類"), U("アドレス"), U("色"), U("最終更新"), U("状態")});
    List->setRootIsDecorated(true);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setMinimumSize(640, 200);
    List->header()->setStretchLastSection(true);
    // Qt emits itemChanged for changes made by code as well as by the user, hence the m_filling
    // test in the slot.
    connect(List, &QTreeWidget::itemChanged, this, &TCalendarsForm::itemChanged);
    connect(List, &QTreeWidget::itemSelectionChanged, this, &TCalendarsForm::selectionChanged);
    // The lambda drops the item and column. The double-clicked row is already the current one, and
    // a row below an account opens that account.
    connect(List, &QTreeWidget::itemDoubleClicked, this, [this] { editSelected(); });

    AddButton = new QPushButton(U("追加(&A)…"), this);
    AddButton->setObjectName(QStringLiteral("AddButton"));
    EditButton = new QPushButton(U("編集(&E)…"), this);
    EditButton->setObjectName(QStringLiteral("EditButton"));
    RemoveButton = new QPushButton(U("削除(&D)"), this);
    RemoveButton->setObjectName(QStringLiteral("RemoveButton"));
    UpdateButton = new QPushButton(U("今すぐ更新(&U)"), this);
    UpdateButton->setObjectName(QStringLiteral("UpdateButton"));
    CloseButton = new QPushButton(U("閉じる"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    // Otherwise Enter in the list could press one of the buttons.
    for (QPushButton *b : {AddButton, EditButton, RemoveButton, UpdateButton, CloseButton})
        b->setAutoDefault(false);
    connect(AddButton, &QPushButton::clicked, this, &TCalendarsForm::addSource);
    connect(EditButton, &QPushButton::clicked, this, &TCalendarsForm::editSelected);
    connect(RemoveButton, &QPushButton::clicked, this, &TCalendarsForm::removeSelected);
    connect(UpdateButton, &QPushButton::clicked, this, [this] { m_service.updateNow(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);

    // The qualified name is needed: inside the class, NoteLabel is the member pointer and hides
    // the function.
    NoteLabel = ondrel::NoteLabel(this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->setText(U("予定は読むだけで、サーバーのカレンダーは変わりません。"));

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {AddButton, EditButton, RemoveButton, UpdateButton})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    auto *top = new QHBoxLayout;
    top->addWidget(List, 1);
    top->addLayout(buttons);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addWidget(NoteLabel);

    // A fetch's outcome changes the last update and the state. The list is
    // made anew after the signal, never inside it: a tick that switches a
    // calendar is itself such a change, and its item must outlive its signal.
    connect(&m_service, &calendars::CalendarService::sourcesChanged, this, &TCalendarsForm::refreshLater);
    connect(&m_service, &calendars::CalendarService::indexChanged, this, &TCalendarsForm::refreshLater);
    // The service's own check and the one started in showEvent lead to the same slot, so whichever
    // answers last sets the note.
    connect(&m_service, &calendars::CalendarService::secretServiceChecked, this,
            &TCalendarsForm::secretServiceKnown);
    // Sets the buttons for the still empty list: edit, remove and update start disabled.
    selectionChanged();
}

TCalendarsForm::~TCalendarsForm() = default;

void TCalendarsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred at the first showing alone; later ones leave the window where the user put it.
    if (!m_placed) {
        m_placed = true;
        CentreOnScreen(this);
    }
    // Changes signalled while the dialog was hidden were dropped by refreshLater(), so each
    // showing has to catch up.
    refresh();
    // Where a password would be kept, asked off the window's thread.
    if (!m_secrets) {
        m_secrets = new calendars::SecretStore(kSecretCheckMs, this);
        // The answer may come after the dialog is deleted; the QPointer is null by then and the
        // answer is ignored.
        m_secrets->check([self = QPointer<TCalendarsForm>(this)](bool available) {
            if (self)
                self->secretServiceKnown(available);
        });
    }
}

// Remembers the answer for a source window made later and passes it on to one that exists already.
void TCalendarsForm::secretServiceKnown(bool available)
{
    m_secretService = available;
    if (m_sourceForm)
        m_sourceForm->setSecretService(available);
}

void TCalendarsForm::refreshLater()
{
    // Several signals in a row lead to one refresh: the first queues it and the rest return here.
    // A hidden dialog skips the work.
    if (m_refreshQueued || !isVisible())
        return;
    m_refreshQueued = true;
    // With this as context, Qt drops the queued call if the dialog is deleted first.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before refreshing, so that a change signalled during the refresh queues another
        // one.
        m_refreshQueued = false;
        // The dialog may have been closed while the call was waiting.
        if (isVisible())
            refresh();
    }, Qt::QueuedConnection);
}

// Gives 0 for no item, which the callers take as "nothing selected"; source numbers therefore have
// to be other than 0.
int TCalendarsForm::numberOf(const QTreeWidgetItem *item)
{
    return item ? item->data(ColName, kNumberRole).toInt() : 0;
}

// Throws all items away and makes them anew, so no item pointer may be kept across a call. Must
// not run inside an item's own signal; slots go through refreshLater().
void TCalendarsForm::refresh()
{
    // Number and address are noted before clear() deletes the items, and the selection is found
    // again by them.
    const int selected = numberOf(List->currentItem());
    const QString selectedHref = List->currentItem() ? List->currentItem()->data(ColName, kHrefRole).toString() : QString();
    // Setting ticks below emits itemChanged; without this flag each rebuilt row would be sent to
    // the service as if the user had clicked it.
    m_filling = true;
    List->clear();
    QTreeWidgetItem *current = nullptr;
    for (const calendars::SourceInfo &s : m_service.sources()) {
        auto *item = new QTreeWidgetItem(List);
        item->setText(ColName, s.name);
        item->setData(ColName, kNumberRole, s.number);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ColName, s.enabled ? Qt::Checked : Qt::Unchecked);
        item->setText(ColKind, s.kind == QLatin1String("caldav") ? U("CalDAV") : U("iCalendar"));
        // Both values go into one arg() call: an address may hold escapes such as %20, which a
        // second arg() would take for a place to fill.
        item->setText(ColAddress, s.user.isEmpty() ? s.url : U("%1（%2）").arg(s.url, s.user));
        item->setIcon(ColColour, Swatch(s.color));
        item->setText(ColColour, ColourText(s.color));
        item->setText(ColUpdated, s.lastUpdate.isValid() ? s.lastUpdate.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"))
                                                         : U("なし"));
        item->setText(ColState, StateText(s));
        item->setToolTip(ColState, item->text(ColState));
        // An empty address means the account row itself was selected. Otherwise the match is left
        // to the rows below it.
        if (s.number == selected && selectedHref.isEmpty())
            current = item;
        for (const calendars::CalendarInfo &c : s.calendars) {
            auto *child = new QTreeWidgetItem(item);
            child->setText(ColName, c.name);
            // A calendar carries its account's number, so editing or removing from this row acts
            // on the whole account.
            child->setData(ColName, kNumberRole, s.number);
            child->setData(ColName, kHrefRole, c.href);
            child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
            child->setCheckState(ColName, c.enabled ? Qt::Checked : Qt::Unchecked);
            child->setText(ColKind, U("カレンダー"));
            child->setText(ColAddress, c.href);
            child->setIcon(ColColour, Swatch(c.color));
            child->setText(ColColour, ColourText(c.color));
            if (s.number == selected && c.href == selectedHref)
                current = child;
        }
        item->setExpanded(true);
    }
    // The first calendar is at hand for 編集 and 削除 until another is chosen.
    if (!current && List->topLevelItemCount() > 0)
        current = List->topLevelItem(0);
    if (current)
        List->setCurrentItem(current);
    for (int c = 0; c < ColState; ++c)
        List->resizeColumnToContents(c);
    m_filling = false;
    // An empty list gets no current item, so the buttons are brought up to date here without
    // relying on a signal.
    selectionChanged();
}

void TCalendarsForm::itemChanged(QTreeWidgetItem *item, int column)
{
    // Ticks live in the name column; changes in other columns, or made by refresh(), are not the
    // user's.
    if (m_filling || column != ColName)
        return;
    const bool on = item->checkState(ColName) == Qt::Checked;
    // An empty address switches the whole source, a filled one a single calendar of it.
    m_service.setCalendarEnabled(numberOf(item), item->data(ColName, kHrefRole).toString(), on);
}

void TCalendarsForm::selectionChanged()
{
    // A calendar below an account counts too, since it carries a source number.
    const bool any = numberOf(List->currentItem()) != 0;
    EditButton->setEnabled(any);
    RemoveButton->setEnabled(any);
    UpdateButton->setEnabled(List->topLevelItemCount() > 0);
}

// One window is made and used for every add and edit. It is given the answer known so far, because
// secretServiceKnown() can reach it only once it exists.
TCalendarSourceForm *TCalendarsForm::sourceForm()
{
    if (!m_sourceForm) {
        m_sourceForm = new TCalendarSourceForm(m_service, this);
        m_sourceForm->setSecretService(m_secretService);
        connect(m_sourceForm, &QDialog::accepted, this, &TCalendarsForm::refreshLater);
    }
    return m_sourceForm;
}

void TCalendarsForm::addSource()
{
    sourceForm()->openAdd();
}

// Looks the source up in the service by number and so fills the window with its present data, not
// with the list's texts. With no selection, or a source gone meanwhile, nothing opens.
void TCalendarsForm::editSelected()
{
    const int number = numberOf(List->currentItem());
    for (const calendars::SourceInfo &s : m_service.sources())
        if (s.number == number) {
            sourceForm()->openEdit(s);
            return;
        }
}

void TCalendarsForm::removeSelected()
{
    const int number = numberOf(List->currentItem());
    QString name;
    for (const calendars::SourceInfo &s : m_service.sources())
        if (s.number == number)
            name = s.name;
    // Still null when no source has that number; then there is nothing to ask about.
    if (name.isNull())
        return;
    auto *box = new QMessageBox(QMessageBox::Question, U("カレンダーの削除"),
                                U("カレンダー「%1」を削除しますか？ 保存したパスワードも消えます。").arg(name),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("RemoveQuestion"));
    // Enter alone must not delete a source.
    box->setDefaultButton(QMessageBox::No);
    // open() does not wait, so the box has to delete itself after the answer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The number is captured by value: the list may be rebuilt or the selection moved before the
    // user answers, and the source named in the question is the one to remove.
    connect(box, &QMessageBox::finished, this, [this, number](int result) {
        if (result == QMessageBox::Yes)
            m_service.removeSource(number);
    });
    box->open();
}

} // namespace ondrel
