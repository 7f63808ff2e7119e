// SPDX-License-Identifier: MIT
// A CalDAV calendar that is also the one the profile's entries are synced
// with: its entry events are the entries themselves, so the face must not
// show them a second time; its other events, and every other calendar, are
// shown as they are.
#include <QtTest>

#include "calendars/cache.h"
#include "calendars/sources.h"
#include "core/profilestore.h"

using namespace ondrel;
using namespace ondrel::calendars;

namespace {

DavObject object(const char *uid)
{
    DavObject o;
    o.data = QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:") + uid
             + "\r\nDTSTART;VALUE=DATE:20000506\r\nSUMMARY:s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    return o;
}

} // namespace

class TestEntriesCalendar : public QObject {
    Q_OBJECT
private slots:
    void entryEventsLeftOutOfTheirOwnCalendarOnly_data();
    void entryEventsLeftOutOfTheirOwnCalendarOnly();
    void syncUrlReachesEverySource();
};

void TestEntriesCalendar::entryEventsLeftOutOfTheirOwnCalendarOnly_data()
{
    QTest::addColumn<QString>("entries"); // [Sync] Url
    QTest::addColumn<bool>("left");       // ondrel-0506 left out
    QTest::newRow("no sync") << "" << false;
    QTest::newRow("the same calendar") << "https://dav.example.org/alice/entries/" << true;
    QTest::newRow("the same, without the last slash") << "https://dav.example.org/alice/entries" << true;
    QTest::newRow("another calendar of the account") << "https://dav.example.org/alice/work/" << false;
    QTest::newRow("another server") << "https://other.example.org/alice/entries/" << false;
}

void TestEntriesCalendar::entryEventsLeftOutOfTheirOwnCalendarOnly()
{
    QFETCH(QString, entries);
    QFETCH(bool, left);
    CachedCalendar cal;
    cal.url = QUrl("https://dav.example.org/alice/entries/");
    cal.objects = {object("ondrel-0506"), object("meeting-1"), object("ondrel-05061")};
    const QByteArray text = FeedText(cal, entries.toStdString());
    QCOMPARE(text.contains("UID:ondrel-0506\r\n"), !left);
    QVERIFY(text.contains("UID:meeting-1\r\n"));
    QVERIFY(text.contains("UID:ondrel-05061\r\n")); // not an entry's UID
}

void TestEntriesCalendar::syncUrlReachesEverySource()
{
    core::MemoryProfileStore store("[Calendar1]\r\nUrl=https://dav.example.org/\r\nKind=caldav\r\n"
                                   "[Sync]\r\nUrl=https://dav.example.org/alice/entries/\r\n");
    const std::vector<SourceConfig> sources = ReadSources(store);
    QCOMPARE(sources.size(), std::size_t(1));
    QCOMPARE(sources[0].entriesCalendar, std::string("https://dav.example.org/alice/entries/"));
}

QTEST_GUILESS_MAIN(TestEntriesCalendar)
#include "tst_entriescalendar.moc"
