// SPDX-License-Identifier: MIT
#include <QStringEncoder>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/inifile.h"
#include "core/schedule.h"
#include "core/settings.h"
#include "lockholder.h"
#include "platform/profilefile.h"

using namespace ondrel;
using platform::FileProfileStore;

namespace {

// Serves as user id and group id alike when inChild gives up root, so the child is left with
// neither root's identity nor its group.
constexpr uid_t kNobody = 65534;
constexpr unsigned kChildSeconds = 60; // a child still running then is stuck: it is killed

// A file that can't be opened reads as an empty array, just like an empty file. Callers therefore
// compare with text that isn't empty, or check the file's existence by other means.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates and rewrites in place, so an existing file keeps its inode and its mode. QVERIFY and
// QCOMPARE return only from this helper: after a failure the calling test is marked as failed but
// runs on.
void writeRaw(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The data may still sit in QFile's buffer here; the destructor closes the file, so the bytes
    // are on disk once the helper has returned.
    QCOMPARE(f.write(data), data.size());
}

// Names in dir other than the profile and its lock file: temporary files left over.
QStringList strays(const QString &dir)
{
    // Without Hidden, names that begin with a dot, as the temporary files do, would be left out.
    // System adds FIFOs and dangling links.
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("ONDREL.INI"));
    names.removeAll(QStringLiteral("ONDREL.INI.lock"));
    return names;
}

// Runs body in a child process and returns its exit code (-1: killed by a
// signal, for instance the alarm of a child that blocked). asNobody drops
// root's privileges first, so permission checks apply to a root test run too.
int inChild(const std::function<int()> &body, bool asNobody = false)
{
    // The child works on a copy of the memory, so whatever body changes in captured variables is
    // lost to the parent. Only the exit code comes back, cut to eight bits, which is why bodies
    // return small numbers or bit masks. Leaving through _exit skips destructors, so the child
    // doesn't delete the temporary directory the parent still uses.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(kChildSeconds);
        if (asNobody && ::geteuid() == 0) {
            // The order matters: changing the groups takes root's rights, so setuid comes last.
            // Should a step fail, the child leaves with 100 before body can run with too many
            // rights.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(100);
        }
        ::_exit(body());
    }
    int status = 0;
    // Both negative results lie outside the range 0 to 255 of real exit codes, so a failed fork or
    // wait can't pass for an answer from body.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives the permission bits with set-id and sticky bits but without the file type. It follows
// symbolic links, and a file that can't be examined yields 0.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets the file's modification time to now + offset seconds (negative: the past).
void stampAt(const QString &path, int offset)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The first element is the access time, which UTIME_OMIT leaves alone, the second the
    // modification time. With an offset of -3600 the file looks as if last written an hour ago.
    const timespec times[2] = {{0, UTIME_OMIT}, {now.tv_sec + offset, now.tv_nsec}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

// Keeps the nanoseconds, so changeSeenAtOnce can put back exactly the stamp it took.
timespec mtimeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

// A directory the unprivileged child may enter and write in.
void openToEveryone(const QTemporaryDir &dir)
{
    // QTemporaryDir creates its directory for the owner alone. A child that became kNobody would
    // fail at the directory already, and the mode of the file inside would never be put to the
    // test.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
}

} // namespace

class TestProfileFile : public QObject {
    Q_OBJECT

private slots:
    void readsAndWritesTheFile();
    void newFileMode_data();
    void newFileMode();
    void permissionsKept_data();
    void permissionsKept();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void staleTempFiles_data();
    void staleTempFiles();
    void lockPathRefused_data();
    void lockPathRefused();
    void lockHeldTooLong();
    void lockWaitLetsTimersRun();
    void twoProcessesLoseNothing();
    void hostilePath_data();
    void hostilePath();
    void symlinkStaysALink_data();
    void symlinkStaysALink();
    void unchangedWriteLeavesFileAlone();
    void unicodeFileStaysUnicode();
    void removeSection();
    void readOncePerBurst();
    void freshFileReadAgain_data();
    void freshFileReadAgain();
    void changeSeenAtOnce_data();
    void changeSeenAtOnce();
};

void TestProfileFile::readsAndWritesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    FileProfileStore store(QFile::encodeName(path).toStdString());

    // With no file there, each read hands back the caller's default instead of an error.
    QCOMPARE(store.getString("S", "k", "def"), std::string("def"));
    QCOMPARE(store.getInt("S", "k", 77), 77);
    // A value of nullopt removes the key. Removing what doesn't exist counts as success.
    QVERIFY(store.write("S", "k", std::nullopt));
    QVERIFY(!QFile::exists(path)); // removing from no file creates none

    QVERIFY(store.write("S", "k", "v"));
    QVERIFY(store.write("S", "n", "-5"));
    QCOMPARE(readAll(path), QByteArray("[S]\r\nk=v\r\nn=-5\r\n"));
    QCOMPARE(store.getString("S", "k", ""), std::string("v"));
    QCOMPARE(store.getInt("S", "n", 0), -5);
    // The results come in the order of the keys asked for, not in file order, and a missing key
    // gets the default in its place: n, x, k gives -5, d, v.
    const auto many = store.getStrings("S", {"n", "x", "k"}, "d");
    QCOMPARE(many, (std::vector<std::string>{"-5", "d", "v"}));

    // Nothing is cached: a change made by someone else is seen at once.
    writeRaw(path, "[S]\nk=edited\n");
    QCOMPARE(store.getString("S", "k", ""), std::string("edited"));
    QVERIFY(store.write("S", "k", std::nullopt));
    // Removing the last key leaves the section's header, and the file's bare LF line ending isn't
    // turned into CRLF.
    QCOMPARE(readAll(path), QByteArray("[S]\n"));
    QVERIFY(strays(dir.path()).isEmpty());

    // Refused writes touch nothing, not even the lock file.
    QTemporaryDir other;
    FileProfileStore refused(QFile::encodeName(other.filePath("ONDREL.INI")).toStdString());
    // A line break inside a value would split it into a second line of the file, so the store has
    // to turn it down before it creates anything.
    QVERIFY(!refused.write("S", "k", "a\r\nb"));
    QVERIFY(QDir(other.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void TestProfileFile::newFileMode_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    QTest::newRow("umask 022") << 022 << 0644;
    QTest::newRow("umask 077") << 077 << 0600;
    // This row tells the base mode apart: 0644 without the bits of 002 stays 0644, whereas a file
    // created from 0666 would end up as 0664.
    QTest::newRow("umask 002") << 002 << 0644;
}

void TestProfileFile::newFileMode()
{
    QFETCH(int, mask);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    // The umask belongs to the whole process. It is put back before the result is checked, because
    // a failing QVERIFY returns at once and would leave the changed mask to the tests that follow.
    const mode_t saved = ::umask(mode_t(mask));
    const bool ok = FileProfileStore(QFile::encodeName(path).toStdString()).write("S", "k", "v");
    ::umask(saved);
    QVERIFY(ok);
    QCOMPARE(int(modeOf(path)), mode);
}

void TestProfileFile::permissionsKept_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("private") << 0600;
    QTest::newRow("group readable") << 0640;
    // More than a new file would get (0644 at most in newFileMode), so the mode can only come out
    // right if it is carried over from the old file.
    QTest::newRow("world writable") << 0666;
}

void TestProfileFile::permissionsKept()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    writeRaw(path, "[S]\r\nk=1\r\n");
    // Set explicitly, since the mode writeRaw creates the file with depends on the umask of the
    // test run.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    FileProfileStore store(QFile::encodeName(path).toStdString());
    QVERIFY(store.write("S", "k", "2"));
    QCOMPARE(readAll(path), QByteArray("[S]\r\nk=2\r\n"));
    QCOMPARE(int(modeOf(path)), mode);
}

void TestProfileFile::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("read-only directory") << QStringLiteral("rodir");
    QTest::newRow("read-only file") << QStringLiteral("rofile");
    QTest::newRow("file size limit hit while writing") << QStringLiteral("fsize");
}

void TestProfileFile::failedWriteKeepsOldFile()
{
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    const QByteArray old = "; mine\r\n[S]\r\nk=old\r\n";
    writeRaw(path, old);
    const std::string file = QFile::encodeName(path).toStdString();
    const QByteArray dirName = QFile::encodeName(dir.path());

    // No path through inChild returns -3, so the check at the end can't pass on a result that was
    // never set.
    int rc = -3;
    if (cause == "rodir") {
        QVERIFY(::chmod(dirName.constData(), 0555) == 0);
        // Root may write into a 0555 directory, hence the child without privileges. The lambda
        // returns 1 if the write claims success. The directory gets its owner's write permission
        // back right afterwards, so that it can be cleaned up.
        rc = inChild([&] { return FileProfileStore(file).write("S", "k", "new") ? 1 : 0; }, true);
        ::chmod(dirName.constData(), 0700);
    } else if (cause == "rofile") {
        // The directory stays writable, so replacing the file by a rename would be permitted. The
        // write is expected to fail for the file's own mode, even in a run as root, as this child
        // keeps its privileges.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        rc = inChild([&] { return FileProfileStore(file).write("S", "k", "new") ? 1 : 0; });
        QCOMPARE(int(modeOf(path)), 0444);
    } else {
        rc = inChild([&] {
            // By default this signal kills a process that exceeds the limit. Ignored, it lets the
            // write call fail with an error that the store can report. Signal setting and limit
            // end with the child.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64, 64}; // bytes: the lock file fits, the new text does not
            // Differs from the 1 of a write that wrongly succeeded, so a failed setup can be told
            // apart.
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 101;
            return FileProfileStore(file).write("S", "k", std::string(4000, 'n')) ? 1 : 0;
        });
    }
    QCOMPARE(rc, 0); // the write reported its failure
    QCOMPARE(readAll(path), old);
    QCOMPARE(strays(dir.path()), QStringList());
}

void TestProfileFile::staleTempFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    QTest::newRow("a dead writer's file") << ".ONDREL.INI.a1B2c3" << "old" << true;
    // This name and the two after it each miss the pattern of six letters or digits after the
    // prefix: one has a hyphen, one has three characters, one has seven. Age alone must not get
    // them deleted.
    QTest::newRow("not what mkstemp makes") << ".ONDREL.INI.a1B2-3" << "old" << false;
    QTest::newRow("a user's backup") << ".ONDREL.INI.bak" << "old" << false;
    QTest::newRow("one name longer") << ".ONDREL.INI.a1B2c3d" << "old" << false;
    QTest::newRow("a running writer's file") << ".ONDREL.INI.Q9z8Y7" << "locked" << false;
    QTest::newRow("younger than the lock") << ".ONDREL.INI.Zx0Yw1" << "young" << false;
    QTest::newRow("a symbolic link") << ".ONDREL.INI.L1nk00" << "link" << false;
}

// Only files this store's own naming makes, left by a writer that died.
void TestProfileFile::staleTempFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    const QString temp = dir.filePath(name);
    std::unique_ptr<testing::LockHolder> writer;
    if (kind == "locked") {
        // The pointer lives until the test ends, so the lock on the temporary file is still held
        // while the store writes and looks for leftovers.
        writer = std::make_unique<testing::LockHolder>(QFile::encodeName(temp).toStdString());
        QVERIFY(writer->held());
    } else if (kind == "link") {
        writeRaw(dir.filePath("notes.txt"), "kept");
        QVERIFY(QFile::link(dir.filePath("notes.txt"), temp));
    } else {
        writeRaw(temp, "[S]\r\nhalf");
        // The write below makes the lock file at about the present time. A stamp one minute back
        // is older than that lock, one an hour ahead is younger.
        stampAt(temp, kind == "young" ? 3600 : -60);
    }

    // An ordinary write to a profile that doesn't exist yet is what sets off the clearing of old
    // temporary files.
    QVERIFY(FileProfileStore(QFile::encodeName(path).toStdString()).write("S", "k", "v"));
    QCOMPARE(readAll(path), QByteArray("[S]\r\nk=v\r\n"));
    // exists() follows links and would report a dangling link as absent, so isSymLink() looks at
    // the name itself. Only if both say no is the entry gone.
    QCOMPARE(!QFileInfo(temp).exists() && !QFileInfo(temp).isSymLink(), removed);
    if (kind == "link")
        QCOMPARE(readAll(dir.filePath("notes.txt")), QByteArray("kept"));
}

void TestProfileFile::lockPathRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to a file that isn't there") << "dangling";
    QTest::newRow("a link to someone's file") << "link";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a directory") << "dir";
}

// A planted lock path makes the write fail: it creates, changes and waits for nothing.
void TestProfileFile::lockPathRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    const QString lock = path + ".lock";
    const QString victim = dir.filePath("victim");
    writeRaw(path, "[S]\r\nk=1\r\n");
    // Opening the lock path with permission to create, and following the link, would bring victim
    // into being; its absence is checked at the end.
    if (kind == "dangling") {
        QVERIFY(QFile::link(victim, lock));
    } else if (kind == "link") {
        writeRaw(victim, "mine");
        QVERIFY(QFile::link(victim, lock));
    } else if (kind == "fifo") {
        // Opening a FIFO can block until the other end is opened. In the child, such a wait ends
        // with the alarm and shows up as -1 instead of stalling the run.
        QVERIFY(::mkfifo(QFile::encodeName(lock).constData(), 0666) == 0);
    } else {
        QVERIFY(QDir().mkdir(lock));
    }
    const std::string file = QFile::encodeName(path).toStdString();
    // Zero means that write returned false; 1 would be a write that went ahead without a proper
    // lock.
    QCOMPARE(inChild([&] { return FileProfileStore(file).write("S", "k", "2") ? 1 : 0; }), 0);
    QCOMPARE(readAll(path), QByteArray("[S]\r\nk=1\r\n"));
    if (kind == "dangling")
        QVERIFY(!QFileInfo::exists(victim));
    if (kind == "link")
        QCOMPARE(readAll(victim), QByteArray("mine"));
}

// Another copy holds the lock far longer than a write waits: the write
// fails, the settings it carried are written with the next settings write.
void TestProfileFile::lockHeldTooLong()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    const QByteArray old = "[Option Seting]\r\nMessageBeep=0\r\n";
    writeRaw(path, old);
    const std::string file = QFile::encodeName(path).toStdString();
    FileProfileStore store(file);
    {
        testing::LockHolder other(file + ".lock"); // lets go only when told, or after a minute
        QVERIFY(other.held());
        // The README's promise: a write gives up after 2 seconds, no sooner
        // and not much later.
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!store.write("Month1", "1", "01 x"));
        const qint64 ms = waited.elapsed();
        QVERIFY2(ms >= 1950 && ms < 3000, qPrintable(QString::number(ms)));
        QVERIFY(!core::WriteToggle(store, core::key::kMessageBeep, 1));
        QCOMPARE(readAll(path), old);
        QVERIFY(store.hasDeferredWrites());
    }
    core::Settings s;
    s.Left = 12;
    QVERIFY(core::WriteAtClose(store, 0, s));
    QVERIFY(!store.hasDeferredWrites());
    FileProfileStore reader(file);
    QCOMPARE(reader.getInt(core::key::kOptSection, core::key::kMessageBeep, -1), 1);
    QCOMPARE(reader.getInt(core::key::kPosSection, core::key::kWinPosX, -1), 12);
    QCOMPARE(reader.getString("Month1", "1", "none"), std::string("none")); // an editor write is not kept
}

// Waiting for the lock in the event loop's pauses: timers run meanwhile (a
// window's clock ticks), the write still gives up after its limit, and a
// write asked for from such a timer fails at once instead of waiting inside
// the first one's wait.
void TestProfileFile::lockWaitLetsTimersRun()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    const QByteArray old = "[S]\r\nk=old\r\n";
    writeRaw(path, old);
    const std::string file = QFile::encodeName(path).toStdString();
    FileProfileStore store(file, std::chrono::milliseconds(400));
    store.setLockPause(platform::EventLoopPause());
    testing::LockHolder other(file + ".lock");
    QVERIFY(other.held());

    int ticks = 0;
    std::optional<bool> nested;
    qint64 nestedMs = -1;
    QTimer tick;
    tick.setInterval(50);
    connect(&tick, &QTimer::timeout, this, [&] {
        if (++ticks == 2) {
            QElapsedTimer t;
            t.start();
            nested = store.write("S", "k", "nested");
            nestedMs = t.elapsed();
        }
    });
    tick.start();
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!store.write("S", "k", "new"));
    const qint64 ms = waited.elapsed();
    tick.stop();
    QVERIFY2(ms >= 390 && ms < 1400, qPrintable(QString::number(ms)));
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    QCOMPARE(nested, std::optional<bool>(false));
    QVERIFY2(nestedMs < 100, qPrintable(QString::number(nestedMs)));
    QCOMPARE(readAll(path), old);

    other.release();
    QVERIFY(store.write("S", "k", "new")); // and with the lock free, at once
    QCOMPARE(readAll(path), QByteArray("[S]\r\nk=new\r\n"));
}

void TestProfileFile::twoProcessesLoseNothing()
{
    constexpr int kWrites = 500;
    QTemporaryDir dir;
    const std::string file = QFile::encodeName(dir.filePath("ONDREL.INI")).toStdString();

    pid_t pids[2];
    for (int c = 0; c < 2; ++c) {
        pids[c] = ::fork();
        QVERIFY(pids[c] >= 0);
        // The alarm allows 4 * 60 = 240 seconds, since these 500 writes take turns with the other
        // child's 500 on the same file.
        if (pids[c] == 0) {
            ::alarm(kChildSeconds * 4);
            FileProfileStore store(file, std::chrono::seconds(kChildSeconds)); // losing nothing, however slow the disk
            // Different prefixes give each key a single writer. A key missing at the end thus
            // means that one process overwrote the file with a text that lacked the other's line.
            const std::string prefix = c == 0 ? "a" : "b";
            int failed = 0;
            for (int i = 0; i < kWrites; ++i)
                failed += store.write("Shared", prefix + std::to_string(i), std::to_string(i)) ? 0 : 1;
            ::_exit(failed == 0 ? 0 : 1);
        }
    }
    // Both children must have finished before the file is read; a child ended by its alarm fails
    // the WIFEXITED check.
    for (const pid_t pid : pids) {
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    FileProfileStore store(file);
    std::vector<std::string> keys;
    for (int i = 0; i < kWrites; ++i) {
        keys.push_back("a" + std::to_string(i));
        keys.push_back("b" + std::to_string(i));
    }
    const auto values = store.getStrings("Shared", keys, "lost");
    // The keys alternate as a0, b0, a1, b1, so index k belongs to number k / 2: keys[5] is b2 and
    // must hold 2.
    for (std::size_t k = 0; k < keys.size(); ++k)
        QCOMPARE(values[k], std::to_string(k / 2));
    QCOMPARE(strays(dir.path()), QStringList());
}

void TestProfileFile::hostilePath_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory") << QStringLiteral("dir");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("file without read permission") << QStringLiteral("unreadable");
    QTest::newRow("symbolic link to nowhere inside a missing directory") << QStringLiteral("notdir");
}

// Reads behave as with no file and never block; writes fail and leave what is there.
void TestProfileFile::hostilePath()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    openToEveryone(dir);
    QString path = dir.filePath("ONDREL.INI");
    // Taken before the last kind changes path, so it names ONDREL.INI itself. Only the other three
    // kinds use it.
    const QByteArray name = QFile::encodeName(path);
    const QByteArray secret = "[Option Seting]\r\nfontBold=1\r\n";
    if (kind == "dir") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "fifo") {
        QVERIFY(::mkfifo(name.constData(), 0666) == 0);
    } else if (kind == "unreadable") {
        writeRaw(path, secret);
        QVERIFY(::chmod(name.constData(), 0200) == 0); // the owner may write, nobody may read
    } else {
        // With a regular file as the parent, the path can't be resolved at all, and no file could
        // be created there either.
        writeRaw(dir.filePath("plain"), "x");
        path = dir.filePath("plain/ONDREL.INI"); // a file where a directory should be
    }

    const std::string file = QFile::encodeName(path).toStdString();
    const bool asNobody = kind == "unreadable"; // root reads anything
    const int rc = inChild(
        [&] {
            FileProfileStore store(file);
            // Each check has its own bit, so the exit code tells which ones failed: 18 would be a
            // wrong getInt (2) together with a write that claimed success (16). The defaults d, 9
            // and 0 all differ from the 1 in the unreadable file, so a value read from it would
            // show.
            int bad = 0;
            bad |= store.getString("Option Seting", "fontBold", "d") == "d" ? 0 : 1;
            bad |= store.getInt("Option Seting", "fontBold", 9) == 9 ? 0 : 2;
            bad |= store.getStrings("Option Seting", {"fontBold"}, "d") == std::vector<std::string>{"d"} ? 0 : 4;
            bad |= core::LoadSettings(store).font.fontBold == 0 ? 0 : 8;
            bad |= store.write("Option Seting", "fontBold", "0") ? 16 : 0;
            return bad;
        },
        asNobody);
    QCOMPARE(rc, 0);

    struct stat st {};
    if (kind == "dir") {
        QVERIFY(QFileInfo(path).isDir());
    } else if (kind == "fifo") {
        // lstat looks at the entry itself, so a regular file put in the FIFO's place would be
        // noticed.
        QVERIFY(::lstat(name.constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    } else if (kind == "unreadable") {
        QCOMPARE(readAll(path), secret);
        QCOMPARE(int(modeOf(path)), 0200);
    }
    // The filter is needed because one kind leaves the file plain in the directory; only temporary
    // files of the profile count here.
    QCOMPARE(strays(dir.path()).filter(QStringLiteral(".ONDREL.INI.")), QStringList());
}

void TestProfileFile::symlinkStaysALink_data()
{
    QTest::addColumn<QString>("link");   // what ONDREL.INI points to
    QTest::addColumn<bool>("exists");    // whether the target is there before the write
    QTest::newRow("working link") << "real/ONDREL.INI" << true;
    QTest::newRow("dangling link") << "real/ONDREL.INI" << false;
    QTest::newRow("dangling link, absolute") << "/ABS/real/ONDREL.INI" << false;
    QTest::newRow("link to a dangling link") << "chain" << false;
}

// A write goes through the link to its target, which it makes if need be.
void TestProfileFile::symlinkStaysALink()
{
    QFETCH(QString, link);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("real"));
    const QString target = dir.filePath("real/ONDREL.INI");
    const QString profile = dir.filePath("ONDREL.INI");
    if (exists)
        writeRaw(target, "[S]\r\nk=1\r\n");
    // The temporary directory differs from run to run, so the row can only hold a placeholder for
    // it. Links without the placeholder stay relative.
    link.replace("/ABS", dir.path());
    if (link == "chain") {
        // Makes two hops, ONDREL.INI to chain to real/ONDREL.INI, with nothing at the end.
        // Relative targets resolve from the directory the link lies in.
        QVERIFY(::symlink("real/ONDREL.INI", QFile::encodeName(dir.filePath("chain")).constData()) == 0);
    }
    QVERIFY(::symlink(QFile::encodeName(link).constData(), QFile::encodeName(profile).constData()) == 0);

    QVERIFY(FileProfileStore(QFile::encodeName(profile).toStdString()).write("S", "k", "2"));
    // A rename onto the profile's own path would have replaced the link with a regular file.
    QVERIFY(QFileInfo(profile).isSymLink());
    QCOMPARE(readAll(target), QByteArray("[S]\r\nk=2\r\n"));
    // Looks beside the target, not beside the link.
    QCOMPARE(strays(dir.filePath("real")), QStringList());
}

void TestProfileFile::unchangedWriteLeavesFileAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    // Holds every key that the calls below set, with the values they set. The spaces around the
    // equals sign of WinPosX show that values are compared, not lines: a rewrite would turn the
    // line into WinPosX=-40.
    const QByteArray text = "[Position & Size Seting]\r\nIniCheckFlag=1\r\nMinimized=0\r\nWinPosX = -40\r\n"
                            "WinPosY=12\r\nWinPosW=320\r\nWinPosH=240\r\n[Option Seting]\r\nIniCheckFlag=1\r\n"
                            "fontColor1=65280\r\nfontColor2=255\r\nfontColor3=8388736\r\nfontColor4=32768\r\n"
                            "fontName=\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e\r\nfontBold=0\r\n"
                            "MessageBeep=1\r\n[Month5]\r\n5=11 \x83\x5c\r\n";
    writeRaw(path, text);
    struct stat before {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &before) == 0);

    FileProfileStore store(QFile::encodeName(path).toStdString());
    core::EnsureIniCheckFlag(store);
    // These settings go back to SaveSettings unaltered, so each field, the non-ASCII font name
    // included, must survive loading and saving to count as unchanged.
    const core::Settings s = core::LoadSettings(store);
    QCOMPARE(s.Left, -40);
    core::WriteMinimized(store, 0);
    core::SaveSettings(store, s);

    QCOMPARE(readAll(path), text);
    struct stat after {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino); // not even replaced by an equal copy
    QVERIFY(!QFileInfo::exists(path + ".lock")); // nor locked: a start and close that change nothing touch nothing
}

// The first start's writes used to append code-page-932 lines to a UTF-16 file.
void TestProfileFile::unicodeFileStaysUnicode()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    QStringEncoder utf16(QStringConverter::Utf16LE);
    // The byte order mark is part of the text because QStringEncoder doesn't write one by default.
    // The expected bytes below are built from the same string, so the mark must also survive the
    // write.
    const QString text = QStringLiteral("\uFEFF[Month5]\r\n5=11 こどもの日\r\n");
    writeRaw(path, utf16.encode(text));
    FileProfileStore store(QFile::encodeName(path).toStdString());
    QVERIFY(core::EnsureIniCheckFlag(store));
    // The store hands out UTF-8 although the file is UTF-16, and the 11 in front of the comment
    // isn't part of it.
    QCOMPARE(core::ReadDayComment(store, 5, 5), std::string("こどもの日"));
    QCOMPARE(readAll(path),
             QByteArray(utf16.encode(text + QStringLiteral("[Position & Size Seting]\r\nIniCheckFlag=1\r\n"
                                                           "[Option Seting]\r\nIniCheckFlag=1\r\n"))));
}

// A section removal is a write like any other: nothing for no file, the
// file's encoding kept, the lock taken, the kept copy up to date.
void TestProfileFile::removeSection()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    FileProfileStore store(QFile::encodeName(path).toStdString());
    QVERIFY(store.removeSection("Calendar1"));
    QVERIFY(!QFile::exists(path)); // removing from no file creates none
    QVERIFY(!QFile::exists(path + ".lock"));

    QStringEncoder utf16(QStringConverter::Utf16LE);
    writeRaw(path, utf16.encode(QStringLiteral("\uFEFF[Calendar1]\r\nName=仕事\r\n\r\n[Month5]\r\n5=こどもの日\r\n")));
    stampAt(path, -3600);
    QCOMPARE(store.getString("Calendar1", "Name", ""), std::string("\x8e\x64\x8e\x96"));
    const int reads = store.fileReads();
    QVERIFY(store.removeSection("calendar1"));
    QCOMPARE(readAll(path), QByteArray(utf16.encode(QStringLiteral("\uFEFF[Month5]\r\n5=こどもの日\r\n"))));
    QVERIFY(QFile::exists(path + ".lock"));
    QCOMPARE(store.getString("Calendar1", "Name", "gone"), std::string("gone"));
    QCOMPARE(store.fileReads(), reads); // what it wrote it knows without reading it back
    QVERIFY(strays(dir.path()).isEmpty());
    QVERIFY(!store.removeSection("a]b"));
}

// A burst of reads of a file that doesn't change reads it once; what this
// store writes it knows without reading it back.
void TestProfileFile::readOncePerBurst()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    writeRaw(path, "[Option Seting]\r\nMessageBeep=1\r\n[Month5]\r\n5=11 x\r\n");
    // An old stamp makes the file count as settled. The opposite case, a file written a moment
    // ago, is in changeSeenAtOnce, where equal size and stamp must not hide a change.
    stampAt(path, -3600);
    FileProfileStore store(QFile::encodeName(path).toStdString());
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(store.getInt(core::key::kOptSection, core::key::kMessageBeep, 0), 1);
        QCOMPARE(core::ReadDayComment(store, 5, 5), std::string("x"));
        core::MonthSchedule page;
        core::LoadMonthSchedule(store, 5, page);
    }
    // Twenty rounds of three reading calls each have to be served from a single read of the file.
    QCOMPARE(store.fileReads(), 1);
    QVERIFY(core::WriteToggle(store, core::key::kMessageBeep, 0));
    QCOMPARE(store.getInt(core::key::kOptSection, core::key::kMessageBeep, 1), 0);
    QCOMPARE(store.fileReads(), 1);
}

void TestProfileFile::freshFileReadAgain_data()
{
    QTest::addColumn<int>("age");       // seconds since the file's stamp
    QTest::addColumn<bool>("fraction"); // the stamp has fractions of a second
    QTest::addColumn<int>("reads");     // of three reads in a row
    QTest::newRow("a second old, fine stamp: past the clock's tick") << 1 << true << 1;
    QTest::newRow("a second old, whole seconds: could still change unseen") << 1 << false << 3;
    QTest::newRow("an hour old, whole seconds") << 3600 << false << 1;
}

// A file whose stamp could still stay the same through a rewrite is read
// again at each read; how long that lasts is the file system's stamp step.
void TestProfileFile::freshFileReadAgain()
{
    QFETCH(int, age);
    QFETCH(bool, fraction);
    QFETCH(int, reads);
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    writeRaw(path, "[S]\r\nk=v\r\n");
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {{0, UTIME_OMIT}, {now.tv_sec - age, fraction ? 123456789 : 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
    FileProfileStore store(QFile::encodeName(path).toStdString());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(store.getString("S", "k", ""), std::string("v"));
    QCOMPARE(store.fileReads(), reads);
}

void TestProfileFile::changeSeenAtOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("fresh"); // the file was written just before the first read
    QTest::newRow("another copy's write (a rename)") << "rename" << false;
    QTest::newRow("rewritten in place, another size") << "resize" << false;
    QTest::newRow("rewritten in place, same size, new time stamp") << "same size" << false;
    QTest::newRow("rewritten in place, same size and time stamp, just after a write") << "same stamp" << true;
    QTest::newRow("the same on a file system of whole seconds") << "whole seconds" << true;
}

// However another process changes the file, the next read sees it.
void TestProfileFile::changeSeenAtOnce()
{
    QFETCH(QString, how);
    QFETCH(bool, fresh);
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    writeRaw(path, "[S]\r\nk=old\r\n");
    if (!fresh)
        stampAt(path, -3600);
    if (how == "whole seconds") {
        const timespec times[2] = {{0, UTIME_OMIT}, {mtimeOf(path).tv_sec, 0}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
    }
    const timespec stamp = mtimeOf(path);
    const std::string file = QFile::encodeName(path).toStdString();
    FileProfileStore store(file);
    QCOMPARE(store.getString("S", "k", ""), std::string("old"));

    if (how == "rename") {
        QCOMPARE(inChild([&] { return FileProfileStore(file).write("S", "k", "new") ? 0 : 1; }), 0);
    } else if (how == "resize") {
        writeRaw(path, "[S]\r\nk=newer\r\n");
    } else {
        writeRaw(path, "[S]\r\nk=new\r\n");
        if (how == "same stamp" || how == "whole seconds") {
            const timespec times[2] = {{0, UTIME_OMIT}, stamp};
            QVERIFY(::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0);
        }
    }
    QCOMPARE(store.getString("S", "k", "").substr(0, 3), std::string("new"));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
