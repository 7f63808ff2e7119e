// SPDX-License-Identifier: MIT
// The sync's decisions for one entry from the three versions (here, the
// server, the record of the last sync), and the record kept on disk.
#include <QtTest>

#include <sys/stat.h>

#include "core/schedule.h"
#include "core/sjis.h"
#include "entrysync/syncengine.h"
#include "entrysync/syncstate.h"

using namespace ondrel;
using namespace ondrel::entrysync;

namespace {

// The digits are month and day, 6 May, and must agree with the 5 and 6 used for the entries below:
// the uid is what ties the local, server and recorded versions together.
constexpr char kUid[] = "ondrel-0506";
constexpr char kHref[] = "/cal/ondrel-0506.ics";
// Only the order matters, kOld before kEarlier before kLater. The local profile is dated kEarlier,
// so a server change at kOld loses to it and one at kLater wins.
constexpr std::time_t kOld = 1700000000, kEarlier = 1790000000, kLater = 1790000600;

// Builds what the server would return through the program's own export, with flags 01 as in
// stored(), so versions in a row differ by comment alone.
std::string serverBody(const std::string &comment, std::time_t modified)
{
    return CalendarText(EventText({5, 6, 0x01, comment}, modified, modified));
}

std::string stored(const std::string &comment) { return "01 " + core::sjis::fromUtf8(comment); }

} // namespace

// PlanSync is tested as a pure decision: it gets the three versions in a SyncInput and returns a
// plan, and no server or network is involved.
class TestSyncEngine : public QObject {
    Q_OBJECT

private slots:
    void decisions_data();
    void decisions();
    void notEntriesAreLeftAlone();
    void recordSurvivesAnyBytesAndRefusesATornFile();
    void recordFileIsPrivate();
};

// A "-" is a missing version; the server's is "comment@etag@time".
void TestSyncEngine::decisions_data()
{
    QTest::addColumn<QString>("base");   // "comment@etag"
    QTest::addColumn<QString>("local");  // comment
    QTest::addColumn<QString>("remote"); // "comment@etag@when" (when: old, earlier, later)
    QTest::addColumn<QString>("expect"); // "put:IFMATCH", "delete:IFMATCH", "write:COMMENT", "remove", "record", "none"
    QTest::addColumn<QString>("loser");  // the losing comment in the conflicts, or empty

    // The profile's file is dated kEarlier in every row.
    QTest::newRow("in step") << "a@e1" << "a" << "a@e1@old" << "none" << "";
    // Nothing after the colon means an empty If-Match, as there is no server version to name.
    QTest::newRow("new here") << "-" << "a" << "-" << "put:" << "";
    QTest::newRow("changed here") << "a@e1" << "b" << "a@e1@old" << "put:e1" << "";
    QTest::newRow("removed here") << "a@e1" << "-" << "a@e1@old" << "delete:e1" << "";
    QTest::newRow("new on the server") << "-" << "-" << "s@e2@old" << "write:s" << "";
    // The server's change is older than the local file, but it still wins: times count only when
    // both sides have changed since the record.
    QTest::newRow("changed on the server") << "a@e1" << "a" << "s@e2@old" << "write:s" << "";
    QTest::newRow("removed on the server") << "a@e1" << "a" << "-" << "remove" << "";
    QTest::newRow("removed on both") << "a@e1" << "-" << "-" << "record" << "";
    QTest::newRow("both, server later") << "a@e1" << "b" << "s@e2@later" << "write:s" << "b";
    // The upload names e2, the version the server holds now, and not the recorded e1, which would
    // no longer match. The server's comment s is overwritten and so goes to the conflicts.
    QTest::newRow("both, here later") << "a@e1" << "b" << "s@e2@old" << "put:e2" << "s";
    QTest::newRow("new on both, different") << "-" << "b" << "s@e2@later" << "write:s" << "b";
    // A change outweighs a removal, in this row and the next, so no text is lost and no conflict
    // is noted.
    QTest::newRow("removed here, changed there") << "a@e1" << "-" << "s@e2@old" << "write:s" << "";
    QTest::newRow("changed here, removed there") << "a@e1" << "b" << "-" << "put:" << "";
    QTest::newRow("the same change on both") << "a@e1" << "b" << "b@e2@later" << "record" << "";
    // A kill between a PUT the server took and the record: the next sync
    // finds the server holding what we have, and only records it.
    QTest::newRow("our PUT unrecorded, new") << "-" << "b" << "b@e2@earlier" << "record" << "";
    QTest::newRow("our PUT unrecorded, edit") << "a@e1" << "b" << "b@e2@earlier" << "record" << "";
    // The record has no ETag because the server gave none after the upload. The contents agree, so
    // the sync just fills in e3.
    QTest::newRow("a PUT without an ETag answered") << "a@" << "a" << "a@e3@old" << "record" << "";
}

void TestSyncEngine::decisions()
{
    QFETCH(QString, base);
    QFETCH(QString, local);
    QFETCH(QString, remote);
    QFETCH(QString, expect);
    QFETCH(QString, loser);

    SyncInput in;
    in.collection = "/cal/";
    in.now = kLater + 60;
    in.localTime = kEarlier;
    if (base != "-") {
        const QStringList b = base.split('@');
        // For a base of "a@" the split leaves an empty second part, which becomes the empty ETag
        // of that row.
        in.state.entries[kUid] = {stored(b[0].toStdString()), kHref, b[1].toStdString()};
    }
    if (local != "-")
        in.local.push_back({5, 6, 0x01, local.toStdString()});
    if (remote != "-") {
        const QStringList r = remote.split('@');
        const std::time_t when = r[2] == "old" ? kOld : r[2] == "earlier" ? kEarlier : kLater;
        in.remote[kUid] = ReadRemoteEvent(kUid, kHref, r[1].toStdString(), serverBody(r[0].toStdString(), when));
        // Without a readable entry here the row would test how refused events are treated instead
        // of the decision it names.
        QVERIFY(in.remote[kUid].entry);
    }

    const SyncPlan plan = PlanSync(in);
    // "put:e2" splits into the kind put and the argument e2; a kind without a colon, such as
    // remove, leaves the argument empty.
    const QString kind = expect.section(':', 0, 0);
    const std::string arg = expect.section(':', 1).toStdString();
    // The comparison turns into 1 or 0, so these three checks also prove that a row causes no
    // action besides the one it expects.
    QCOMPARE(plan.puts.size(), std::size_t(kind == "put"));
    QCOMPARE(plan.deletes.size(), std::size_t(kind == "delete"));
    QCOMPARE(plan.profileWrites.size(), std::size_t(kind == "write" || kind == "remove"));
    if (kind == "put") {
        QCOMPARE(plan.puts[0].ifMatch, arg);
        QCOMPARE(plan.puts[0].href, std::string(kHref));
        QCOMPARE(plan.puts[0].value, stored(local.toStdString()));
        const RemoteEvent sent = ReadRemoteEvent(kUid, "", "", plan.puts[0].body);
        QVERIFY(sent.entry);
        QCOMPARE(sent.entry->entry.comment, local.toStdString());
        // Recorded only once the server says yes.
        QCOMPARE(plan.state.entries.count(kUid), in.state.entries.count(kUid));
        // The caller applies RecordPut after the server's answer. Had the plan recorded the upload
        // in advance, a failed one would look like a finished sync next time.
        SyncState after = plan.state;
        RecordPut(after, plan.puts[0], "e9");
        QCOMPARE(after.entries[kUid], (SyncedEntry{stored(local.toStdString()), kHref, "e9"}));
    } else if (kind == "delete") {
        QCOMPARE(plan.deletes[0].ifMatch, arg);
        SyncState after = plan.state;
        RecordDelete(after, plan.deletes[0]);
        QCOMPARE(after.entries.count(kUid), std::size_t(0));
    } else if (kind == "write") {
        const core::ProfileWrite &w = plan.profileWrites[0];
        QCOMPARE(w.section, std::string("Month5"));
        QCOMPARE(w.key, std::string("6"));
        QCOMPARE(w.value.value_or("-"), stored(arg));
        // Unlike uploads and deletions, a write to the profile is already in the plan's state,
        // with the server's ETag beside it.
        QCOMPARE(plan.state.entries.at(kUid).value, stored(arg));
        QCOMPARE(plan.state.entries.at(kUid).etag, in.remote[kUid].etag);
    } else if (kind == "remove") {
        // A write without a value removes the key, which is how a removal on the server reaches
        // the profile.
        QVERIFY(!plan.profileWrites[0].value);
        QCOMPARE(plan.state.entries.count(kUid), std::size_t(0));
    } else if (kind == "record") {
        if (remote == "-")
            QCOMPARE(plan.state.entries.count(kUid), std::size_t(0));
        else
            QCOMPARE(plan.state.entries.at(kUid),
                     (SyncedEntry{stored(remote.section('@', 0, 0).toStdString()), kHref,
                                  remote.section('@', 1, 1).toStdString()}));
    } else {
        QCOMPARE(plan.state, in.state);
    }

    QCOMPARE(plan.conflicts.size(), std::size_t(!loser.isEmpty()));
    if (!loser.isEmpty()) {
        const Conflict &c = plan.conflicts[0];
        QCOMPARE(c.serverWon, kind == "write");
        // The losing version is kept as a whole calendar text, so it can be read back like any
        // event from the server.
        const RemoteEvent lost = ReadRemoteEvent(kUid, "", "", c.loser);
        QVERIFY(lost.entry);
        QCOMPARE(QString::fromStdString(lost.entry->entry.comment), loser);
        QCOMPARE(plan.notes.size(), std::size_t(1));
        QVERIFY(plan.notes[0].rfind("05月06日: ", 0) == 0); // the message names the day
    }
}

void TestSyncEngine::notEntriesAreLeftAlone()
{
    SyncInput in;
    in.collection = "/cal/";
    in.localTime = kEarlier;
    in.state.entries[kUid] = {stored("a"), kHref, "e1"};
    in.local.push_back({5, 6, 0x01, "b"});
    // Moved to another day by a third client: not brought in, not overwritten.
    std::string body = CalendarText(EventText({5, 7, 0x01, "s"}, kOld, kOld));
    // The uid now says 6 May while the start date still says 7 May. Both uids are 11 characters
    // long, so the replacement fits exactly.
    body.replace(body.find("ondrel-0507"), 11, kUid);
    in.remote[kUid] = ReadRemoteEvent(kUid, kHref, "e2", body);
    QVERIFY(!in.remote[kUid].entry);
    QCOMPARE(in.remote[kUid].refused, std::string("moved to another day on the server"));
    // A day whose stored flags are no hex digits is not taken for a removal.
    in.unreadable.insert("ondrel-0101");
    // This day has a record but neither a local nor a server version, which would pass for removed
    // on both sides. Listing it as unreadable keeps the record from being dropped.
    in.state.entries["ondrel-0101"] = {stored("x"), "/cal/ondrel-0101.ics", "e7"};
    const SyncPlan plan = PlanSync(in);
    QVERIFY(plan.puts.empty());
    QVERIFY(plan.deletes.empty());
    QVERIFY(plan.profileWrites.empty());
    // The record stays as it was, so the next sync meets the same differences and can decide once
    // the entries are readable again.
    QCOMPARE(plan.state.entries, in.state.entries);
    QCOMPARE(plan.notes.size(), std::size_t(2));
}

void TestSyncEngine::recordSurvivesAnyBytesAndRefusesATornFile()
{
    SyncState s;
    s.url = "https://example.org/dav/cal/";
    s.user = "ユーザー name";
    // Holds a line break, a zero byte and a two-byte CP932 character, which a line-based record
    // must encode to keep. The size is taken from the array, less its terminator, because a C
    // string would end at the zero.
    static constexpr char kValue[] = "10 \x81\x40 a\nb\0c";
    s.entries["ondrel-0101"] = {std::string(kValue, sizeof kValue - 1), "/cal/x y.ics", "\"abc def\""};
    s.entries["ondrel-0229"] = {"01", "/cal/ondrel-0229.ics", ""};
    s.localChanges["ondrel-0101"] = kLater;
    const std::string text = SerializeState(s);
    QCOMPARE(ParseState(text), std::optional<SyncState>(s));
    // Each prefix has to be refused, even the one short of a single byte; a shortened record taken
    // as whole would make the missing entries look new.
    for (std::size_t cut : {std::size_t(0), std::size_t(5), text.size() / 2, text.size() - 1})
        QVERIFY2(!ParseState(text.substr(0, cut)), std::to_string(cut).c_str());
    // The first line and the end are in order here, but zz is no hex, so one bad entry refuses the
    // whole record.
    QVERIFY(!ParseState("ondrel-sync 1\nentry xzz\nend\n"));
    QVERIFY(!ParseState("something else\nend\n"));
}

void TestSyncEngine::recordFileIsPrivate()
{
    QTemporaryDir dir;
    // The state folder moves into the temporary directory before any path is asked for, so the
    // user's own records stay untouched.
    qputenv("XDG_STATE_HOME", dir.path().toUtf8());
    const std::string path = StatePath("/home/u/ONDREL.INI");
    QVERIFY(path.rfind(dir.path().toStdString() + "/ondrel/sync-", 0) == 0);
    // Two profiles with the same file name in different folders need separate records, or syncing
    // one would be judged by the other's history.
    QVERIFY(path != StatePath("/home/u/other/ONDREL.INI"));
    QCOMPARE(LoadState(path), SyncState{}); // none yet: a first sync
    SyncState s;
    s.url = "u";
    s.entries["ondrel-0101"] = {"01 a", "/h", "e"};
    std::string error;
    QVERIFY2(SaveState(path, s, error), error.c_str());
    QCOMPARE(LoadState(path), s);
    struct stat st {};
    QCOMPARE(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: owner only for the file, and
    // likewise 0700 for the folder that SaveState had to create.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QCOMPARE(stat(dir.filePath("ondrel").toUtf8().constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
    QVERIFY(AppendConflicts("one\r\n", error));
    QVERIFY(AppendConflicts("two\r\n", error));
    QFile c(QString::fromStdString(ConflictsPath()));
    QVERIFY(c.open(QIODevice::ReadOnly));
    // The second call adds to the file and doesn't replace it, so earlier losing versions remain.
    QCOMPARE(c.readAll(), QByteArray("one\r\ntwo\r\n"));
    qunsetenv("XDG_STATE_HOME");
}

QTEST_GUILESS_MAIN(TestSyncEngine)
#include "tst_syncengine.moc"
