// SPDX-License-Identifier: MIT
// "Sync…" against a real Radicale and gnome-keyring's Secret Service on a
// private bus: a refused sign-in is told and keeps nothing; a good one
// keeps [Sync] in the profile and the password in the Secret Service only,
// and the first sync runs; removing it takes both away.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>

#include "../calendars/servers.h"
#include "core/profilestore.h"
#include "dialogs/syncdialog.h"
#include "entrysync/syncservice.h"

using namespace ondrel;
using testservers::KeyringSession;
using testservers::Radicale;

namespace {

// Creates the calendar collection the dialog will point at and returns the HTTP status. A request
// that got no answer has no status and gives 0, so the caller's comparison fails.
int mkcalendar(const QString &url)
{
    QNetworkAccessManager nam;
    QNetworkRequest rq{QUrl(url)};
    // Sent with the first request, so Qt isn't asked for credentials through a signal nobody here
    // handles.
    rq.setRawHeader("Authorization",
                    "Basic " + QByteArray(Radicale::kUser).append(':').append(Radicale::kPassword).toBase64());
    QNetworkReply *reply = nam.sendCustomRequest(rq, "MKCALENDAR");
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 20000))
        reply->abort();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

// Asks the Secret Service from a separate process in the private session's environment, so what
// the test sees doesn't depend on the program's own lookup code. The three attributes must match
// those the password was saved under; an empty result means none was found.
QString lookup(const KeyringSession &keyring, const QString &url)
{
    QProcess p;
    p.setProcessEnvironment(keyring.environment());
    p.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("application"), QStringLiteral("ondrel"),
                                             QStringLiteral("url"), url, QStringLiteral("user"), QString::fromLatin1(Radicale::kUser)});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestSyncDialog : public QObject {
    Q_OBJECT
private slots:
    void setUpAndRemove();
};

void TestSyncDialog::setUpAndRemove()
{
    Radicale radicale;
    KeyringSession keyring;
    QVERIFY(radicale.start());
    QVERIFY(keyring.start());
    QTemporaryDir state;
    // Set before the service is created, so state it places under XDG_STATE_HOME goes to the
    // temporary directory and not to the user's own.
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    const QString url = radicale.base() + QStringLiteral("/alice/entries/");
    // 201 is Created: the collection must exist first, or the later sign-in could fail for a
    // reason other than the password.
    QCOMPARE(mkcalendar(url), 201);

    // An ordinary calendar entry, there to show at the end that removing the sync settings touches
    // only those.
    core::MemoryProfileStore store("[Month5]\r\n6=11 x\r\n");
    entrysync::SyncService service(store, state.filePath(QStringLiteral("ONDREL.INI")).toStdString(), nullptr);
    TSyncDialog dialog(service);
    dialog.showFor();
    QVERIFY(!dialog.removeButton->isEnabled());

    dialog.urlEdit->setText(url);
    dialog.userEdit->setText(QString::fromLatin1(Radicale::kUser));
    dialog.passwordEdit->setText(QStringLiteral("wrong"));
    dialog.setButton->click();
    // The sign-in runs in the background; the button becoming enabled again marks the end of the
    // attempt.
    QVERIFY(QTest::qWaitFor([&] { return dialog.setButton->isEnabled(); }, 30000));
    QVERIFY2(dialog.statusLabel->text().startsWith(QStringLiteral("設定できませんでした")),
             qPrintable(dialog.statusLabel->text()));
    QVERIFY(!service.configured());
    QCOMPARE(lookup(keyring, url), QString());

    // Connected before the second click, so the end of the first sync can't be missed.
    QSignalSpy synced(&service, &entrysync::SyncService::finished);
    dialog.passwordEdit->setText(QString::fromLatin1(Radicale::kPassword));
    dialog.setButton->click();
    // Waits for the sync and not for the button, because a good sign-in goes straight on to a
    // first sync.
    QVERIFY(QTest::qWaitFor([&] { return synced.count() > 0; }, 30000));
    // The signal carries success first and a message second; the message is printed if the sync
    // failed.
    QVERIFY2(synced.at(0).at(0).toBool(), qPrintable(synced.at(0).at(1).toString()));
    QCOMPARE(service.config().url, url);
    QCOMPARE(store.getString("Sync", "User", ""), std::string(Radicale::kUser));
    QVERIFY(store.text().find(Radicale::kPassword) == std::string::npos);
    QCOMPARE(lookup(keyring, url), QString::fromLatin1(Radicale::kPassword));
    QVERIFY(dialog.passwordEdit->text().isEmpty());
    QVERIFY(dialog.statusLabel->text().contains(QStringLiteral("同期しました")));
    QVERIFY(dialog.removeButton->isEnabled());

    dialog.removeButton->click();
    // Settings and password may disappear at different moments, so the wait goes on until both are
    // gone.
    QVERIFY(QTest::qWaitFor([&] { return !service.configured() && lookup(keyring, url).isEmpty(); }, 30000));
    // Either outcome counts as removed: no section at all, or one without an address.
    QVERIFY(store.text().find("[Sync]") == std::string::npos || store.getString("Sync", "Url", "").empty());
    QCOMPARE(store.getString("Month5", "6", ""), std::string("11 x")); // the entries stay
    qunsetenv("XDG_STATE_HOME");
}

QTEST_MAIN(TestSyncDialog)
#include "tst_syncdialog.moc"
