// SPDX-License-Identifier: MIT
// The Calendars dialog against a real Radicale account and a real Secret
// Service (gnome-keyring on a private session bus): an account added with
// sign-in, its calendars listed and switched one by one, a refused sign-in
// told in words, and where the windows say a password is kept.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "../calendars/servers.h"
#include "calendars/calendarservice.h"
#include "dialogs/calendars.h"
#include "platform/profilefile.h"

using namespace ondrel;
using testservers::KeyringSession;
using testservers::Radicale;

namespace {

constexpr int kWait = 20000; // ms: a sign-in, a discovery and two calendars' reports

int Raw(const QByteArray &method, const QString &url, const QByteArray &body)
{
    QNetworkAccessManager nam;
    QNetworkRequest rq{QUrl(url)};
    rq.setRawHeader("Authorization",
                    "Basic " + QByteArray(Radicale::kUser).append(':').append(Radicale::kPassword).toBase64());
    rq.setHeader(QNetworkRequest::ContentTypeHeader, method == "PUT" ? "text/calendar" : "application/xml");
    QNetworkReply *reply = nam.sendCustomRequest(rq, method, body);
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, kWait))
        reply->abort();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

QByteArray MakeCalendar(const char *name, const char *colour)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><c:mkcalendar xmlns:d=\"DAV:\" "
                      "xmlns:c=\"urn:ietf:params:xml:ns:caldav\" xmlns:ic=\"http://apple.com/ns/ical/\"><d:set><d:prop>"
                      "<d:displayname>")
           + name + "</d:displayname><ic:calendar-color>" + colour
           + "</ic:calendar-color><c:supported-calendar-component-set><c:comp name=\"VEVENT\"/>"
             "</c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>";
}

// A profile of its own and the service and dialog over it.
struct Setup {
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("ONDREL.INI"));
    std::unique_ptr<calendars::CalendarService> service;
    std::unique_ptr<TCalendarsForm> dialog;
    Setup()
    {
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
        QFile f(ini);
        if (f.open(QIODevice::WriteOnly))
            f.write("[Option Seting]\r\nIniCheckFlag=1\r\n");
        f.close();
        service = std::make_unique<calendars::CalendarService>(ini.toStdString());
        dialog = std::make_unique<TCalendarsForm>(*service);
        dialog->show();
    }
    // Fills the Add window for the account and presses OK.
    TCalendarSourceForm *add(const QString &url, const QString &password)
    {
        dialog->addSource();
        TCalendarSourceForm *form = dialog->sourceForm();
        form->AddressEdit->setText(url);
        form->CalDavBox->setChecked(true);
        form->UserEdit->setText(QString::fromLatin1(Radicale::kUser));
        form->PasswordEdit->setText(password);
        form->OkButton->click();
        return form;
    }
};

} // namespace

class TestCalendarsDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void accountAddedAndSwitchedCalendarByCalendar();
    void withoutSecretServiceThePasswordIsForTheSession();

private:
    Radicale m_dav;
};

void TestCalendarsDialog::initTestCase()
{
    QVERIFY(m_dav.start());
    const QString home = m_dav.base() + QStringLiteral("/") + QString::fromLatin1(Radicale::kUser) + QStringLiteral("/");
    QCOMPARE(Raw("MKCALENDAR", home + QStringLiteral("work/"), MakeCalendar("仕事", "#2060E0FF")), 201);
    QCOMPARE(Raw("MKCALENDAR", home + QStringLiteral("family/"), MakeCalendar("家族", "#E04020FF")), 201);
    QVERIFY(Raw("PUT", home + QStringLiteral("work/m1.ics"),
                "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VEVENT\r\nUID:m1\r\n"
                "DTSTAMP:20260101T000000Z\r\nDTSTART:20260512T100000\r\nDTEND:20260512T110000\r\n"
                "SUMMARY:会議\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n") / 100 == 2);
}

void TestCalendarsDialog::accountAddedAndSwitchedCalendarByCalendar()
{
    KeyringSession keyring;
    QVERIFY(keyring.start());
    Setup s;
    TCalendarSourceForm *form = s.dialog->sourceForm();
    // Once the dialog knows a Secret Service runs, it says the password goes there.
    QTRY_COMPARE_WITH_TIMEOUT(form->KeepingLabel->text(), PasswordKeepingNote(true), kWait);

    // A wrong password: told in the server's refusal's words, nothing kept.
    s.add(m_dav.base(), QStringLiteral("not-the-password"));
    QTRY_VERIFY_WITH_TIMEOUT(!form->checking(), kWait);
    QVERIFY(form->isVisible());
    QCOMPARE(form->StatusLabel->text(), QStringLiteral("サインインが拒否されました"));
    QCOMPARE(s.dialog->List->topLevelItemCount(), 0);

    // The right one: the account and both its calendars, in their names and colours.
    form->PasswordEdit->setText(QString::fromLatin1(Radicale::kPassword));
    form->OkButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), kWait);
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QCOMPARE(form->PasswordEdit->text(), QString()); // no copy left in the window
    QTRY_COMPARE(s.dialog->List->topLevelItemCount(), 1);
    QTreeWidgetItem *account = s.dialog->List->topLevelItem(0);
    QCOMPARE(account->text(1), QStringLiteral("CalDAV"));
    QVERIFY(account->text(2).contains(QStringLiteral("alice")));
    QCOMPARE(account->childCount(), 2);
    QStringList names, colours;
    for (int i = 0; i < account->childCount(); ++i) {
        names << account->child(i)->text(0);
        colours << account->child(i)->text(3);
        QCOMPARE(account->child(i)->checkState(0), Qt::Checked);
    }
    names.sort();
    colours.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("仕事"), QStringLiteral("家族")}));
    QCOMPARE(colours, (QStringList{QStringLiteral("#2060E0"), QStringLiteral("#E04020")}));
    // The profile has the account and no password; the keyring has it.
    QFile ini(s.ini);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    QVERIFY(text.contains("Kind=caldav"));
    QVERIFY(!text.contains(Radicale::kPassword));

    // One calendar off: only it, and the profile keeps that.
    QTreeWidgetItem *family = nullptr;
    for (int i = 0; i < account->childCount(); ++i)
        if (account->child(i)->text(0) == QStringLiteral("家族"))
            family = account->child(i);
    QVERIFY(family);
    family->setCheckState(0, Qt::Unchecked);
    const auto enabled = [&](const QString &name) {
        for (const calendars::SourceInfo &src : s.service->sources())
            for (const calendars::CalendarInfo &c : src.calendars)
                if (c.name == name)
                    return c.enabled;
        return true;
    };
    QTRY_VERIFY(!enabled(QStringLiteral("家族")));
    QVERIFY(enabled(QStringLiteral("仕事")));
    bool familyOff = false, workOn = false;
    QTreeWidgetItem *listed = s.dialog->List->topLevelItem(0);
    for (int i = 0; i < listed->childCount(); ++i) {
        familyOff |= listed->child(i)->text(0) == QStringLiteral("家族") && listed->child(i)->checkState(0) == Qt::Unchecked;
        workOn |= listed->child(i)->text(0) == QStringLiteral("仕事") && listed->child(i)->checkState(0) == Qt::Checked;
    }
    QVERIFY(familyOff && workOn);
    // The keyring has it; removed, the keyring forgets it too.
    const auto stored = [&] {
        QProcess lookup;
        lookup.setProcessEnvironment(keyring.environment());
        lookup.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("application"),
                                                     QStringLiteral("ondrel"), QStringLiteral("user"),
                                                     QString::fromLatin1(Radicale::kUser)});
        lookup.waitForFinished(5000);
        return QString::fromUtf8(lookup.readAllStandardOutput());
    };
    QTRY_COMPARE_WITH_TIMEOUT(stored(), QString::fromLatin1(Radicale::kPassword), kWait);
    s.service->removeSource(1);
    QTRY_COMPARE(s.dialog->List->topLevelItemCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(stored(), QString(), kWait);
}

// No Secret Service on the bus: the Add window says the password is kept
// for this session only, and an account still signs in with it.
void TestCalendarsDialog::withoutSecretServiceThePasswordIsForTheSession()
{
    KeyringSession bus;
    QVERIFY(bus.start(false));
    Setup s;
    TCalendarSourceForm *form = s.dialog->sourceForm();
    QCOMPARE(form->KeepingLabel->text(), PasswordKeepingNote(false));
    QVERIFY(PasswordKeepingNote(false).contains(QStringLiteral("このセッションの間だけ")));
    QTest::qWait(500); // the answer that no Secret Service runs changes nothing
    QCOMPARE(form->KeepingLabel->text(), PasswordKeepingNote(false));
    s.add(m_dav.base(), QString::fromLatin1(Radicale::kPassword));
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), kWait);
    QTRY_COMPARE(s.dialog->List->topLevelItemCount(), 1);
    QCOMPARE(s.dialog->List->topLevelItem(0)->childCount(), 2);
}

QTEST_MAIN(TestCalendarsDialog)
#include "tst_calendarsdialog.moc"
