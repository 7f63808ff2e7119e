// SPDX-License-Identifier: MIT
#include "dialogs/syncdialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "entrysync/syncservice.h"

namespace ondrel {

// Sets up, changes or removes the calendar sync through a SyncService held by reference, which
// must live as long as the dialog uses it. showFor() loads the configuration into the fields and
// opens the window without blocking. apply() and removeSync() both go through the service's setUp,
// with the inputs locked by setBusy until its callback runs. The status label is written by these
// methods, by their callbacks and by the service's finished signal.
TSyncDialog::TSyncDialog(entrysync::SyncService &service, QWidget *parent)
    : QDialog(parent), m_service(service)
{
    setWindowTitle(QStringLiteral("Ondrel（同期の設定）"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("予定を CalDAV のカレンダー（Nextcloud、Radicale など）と同期します。\n"
                                            "パスワードはデスクトップの Secret Service に保存され、ファイルには書かれません。"),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *form = new QFormLayout;
    urlEdit = new QLineEdit(this);
    urlEdit->setObjectName("urlEdit");
    urlEdit->setPlaceholderText(QStringLiteral("https://example.org/remote.php/dav/calendars/user/personal/"));
    userEdit = new QLineEdit(this);
    userEdit->setObjectName("userEdit");
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName("passwordEdit");
    passwordEdit->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("カレンダーのアドレス"), urlEdit);
    form->addRow(QStringLiteral("ユーザー名"), userEdit);
    form->addRow(QStringLiteral("パスワード"), passwordEdit);
    layout->addLayout(form);
    statusLabel = new QLabel(this);
    statusLabel->setObjectName("statusLabel");
    statusLabel->setWordWrap(true);
    layout->addWidget(statusLabel);
    auto *buttons = new QDialogButtonBox(this);
    setButton = buttons->addButton(QStringLiteral("設定"), QDialogButtonBox::AcceptRole);
    removeButton = buttons->addButton(QStringLiteral("同期をやめる"), QDialogButtonBox::DestructiveRole);
    closeButton = buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole);
    for (QPushButton *b : {setButton, removeButton, closeButton})
        b->setAutoDefault(false);
    layout->addWidget(buttons);
    connect(setButton, &QPushButton::clicked, this, &TSyncDialog::apply);
    connect(removeButton, &QPushButton::clicked, this, &TSyncDialog::removeSync);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // With this as the context object, Qt drops the connection when the dialog is destroyed, so
    // the lambda can't reach a deleted label.
    connect(&m_service, &entrysync::SyncService::finished, this,
            [this](bool, const QString &status, const QStringList &notes) {
        statusLabel->setText(notes.isEmpty() ? status : status + u'\n' + notes.join(u'\n'));
    });
    resize(520, sizeHint().height());
}

void TSyncDialog::showFor()
{
    const entrysync::SyncConfig c = m_service.config();
    urlEdit->setText(c.url);
    userEdit->setText(c.user);
    // The password is not filled in again: apply() sends what is typed here, even if that is
    // nothing.
    passwordEdit->clear();
    // An empty address is what stands for "no sync configured", here and in removeSync().
    removeButton->setEnabled(!c.url.isEmpty());
    // Three cases: no address, an address with no status yet, and otherwise the service's last
    // status.
    statusLabel->setText(c.url.isEmpty() ? QStringLiteral("同期は設定されていません。")
                         : m_service.status().isEmpty() ? QStringLiteral("まだ同期していません。")
                                                        : m_service.status());
    setBusy(false);
    open();
}

// Leaves removeButton alone, since its state follows whether a sync is configured and is set by
// the callers. closeButton stays usable during the wait.
void TSyncDialog::setBusy(bool busy)
{
    setButton->setEnabled(!busy);
    urlEdit->setEnabled(!busy);
    userEdit->setEnabled(!busy);
    passwordEdit->setEnabled(!busy);
}

void TSyncDialog::apply()
{
    const QUrl url(urlEdit->text().trimmed());
    // Text typed without http or https in front fails the scheme test. QUrl lower-cases the
    // scheme, so HTTPS in capitals passes.
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()) {
        statusLabel->setText(QStringLiteral("http または https のアドレスを入力してください。"));
        return;
    }
    // Comes before setUp, so that a callback run at once would still leave the fields enabled.
    setBusy(true);
    statusLabel->setText(QStringLiteral("カレンダーを確かめています…"));
    m_service.setUp({url.toString(), userEdit->text().trimmed()}, passwordEdit->text(), [this](const QString &error) {
        setBusy(false);
        // An empty error means success. On failure the fields keep their text, password included,
        // for another try.
        if (!error.isEmpty()) {
            statusLabel->setText(QStringLiteral("設定できませんでした: ") + error);
            return;
        }
        passwordEdit->clear();
        removeButton->setEnabled(true);
        statusLabel->setText(m_service.passwordInMemoryOnly()
                                 ? QStringLiteral("設定しました。Secret Service がないため、パスワードはこのセッションの間だけ"
                                                  "記憶します（次の起動でもう一度入力してください）。同期しています…")
                                 : QStringLiteral("設定しました。同期しています…"));
    });
}

void TSyncDialog::removeSync()
{
    setBusy(true);
    // An empty configuration handed to the same setUp is the request to stop syncing.
    m_service.setUp({}, {}, [this](const QString &) {
        setBusy(false);
        urlEdit->clear();
        userEdit->clear();
        removeButton->setEnabled(false);
        statusLabel->setText(QStringLiteral("同期をやめました。予定はこの端末にもサーバーにも残っています。"));
    });
}

} // namespace ondrel
