// SPDX-License-Identifier: MIT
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
#include "core/settings.h"
#include "platform/profilefile.h"

using namespace ondrel;
using platform::FileProfileStore;

namespace {

constexpr uid_t kNobody = 65534;
constexpr unsigned kChildSeconds = 60; // a child still running then is stuck: it is killed

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeRaw(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

// Names in dir other than the profile and its lock file: temporary files left over.
QStringList strays(const QString &dir)
{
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
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(kChildSeconds);
        if (asNobody && ::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(100);
        }
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A directory the unprivileged child may enter and write in.
void openToEveryone(const QTemporaryDir &dir)
{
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
    void staleTempFilesRemoved_data();
    void staleTempFilesRemoved();
    void twoProcessesLoseNothing();
    void hostilePath_data();
    void hostilePath();
    void symlinkStaysALink();
    void unchangedWriteLeavesFileAlone();
};

void TestProfileFile::readsAndWritesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    FileProfileStore store(QFile::encodeName(path).toStdString());

    QCOMPARE(store.getString("S", "k", "def"), std::string("def"));
    QCOMPARE(store.getInt("S", "k", 77), 77);
    QVERIFY(store.write("S", "k", std::nullopt));
    QVERIFY(!QFile::exists(path)); // removing from no file creates none

    QVERIFY(store.write("S", "k", "v"));
    QVERIFY(store.write("S", "n", "-5"));
    QCOMPARE(readAll(path), QByteArray("[S]\r\nk=v\r\nn=-5\r\n"));
    QCOMPARE(store.getString("S", "k", ""), std::string("v"));
    QCOMPARE(store.getInt("S", "n", 0), -5);
    const auto many = store.getStrings("S", {"n", "x", "k"}, "d");
    QCOMPARE(many, (std::vector<std::string>{"-5", "d", "v"}));

    // Nothing is cached: a change made by someone else is seen at once.
    writeRaw(path, "[S]\nk=edited\n");
    QCOMPARE(store.getString("S", "k", ""), std::string("edited"));
    QVERIFY(store.write("S", "k", std::nullopt));
    QCOMPARE(readAll(path), QByteArray("[S]\n"));
    QVERIFY(strays(dir.path()).isEmpty());

    // Refused writes touch nothing, not even the lock file.
    QTemporaryDir other;
    FileProfileStore refused(QFile::encodeName(other.filePath("ONDREL.INI")).toStdString());
    QVERIFY(!refused.write("S", "k", "a\r\nb"));
    QVERIFY(QDir(other.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void TestProfileFile::newFileMode_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    QTest::newRow("umask 022") << 022 << 0644;
    QTest::newRow("umask 077") << 077 << 0600;
    QTest::newRow("umask 002") << 002 << 0644;
}

void TestProfileFile::newFileMode()
{
    QFETCH(int, mask);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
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
    QTest::newRow("world writable") << 0666;
}

void TestProfileFile::permissionsKept()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    writeRaw(path, "[S]\r\nk=1\r\n");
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

    int rc = -3;
    if (cause == "rodir") {
        QVERIFY(::chmod(dirName.constData(), 0555) == 0);
        rc = inChild([&] { return FileProfileStore(file).write("S", "k", "new") ? 1 : 0; }, true);
        ::chmod(dirName.constData(), 0700);
    } else if (cause == "rofile") {
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        rc = inChild([&] { return FileProfileStore(file).write("S", "k", "new") ? 1 : 0; });
        QCOMPARE(int(modeOf(path)), 0444);
    } else {
        rc = inChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64, 64}; // bytes: the lock file fits, the new text does not
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 101;
            return FileProfileStore(file).write("S", "k", std::string(4000, 'n')) ? 1 : 0;
        });
    }
    QCOMPARE(rc, 0); // the write reported its failure
    QCOMPARE(readAll(path), old);
    QCOMPARE(strays(dir.path()), QStringList());
}

void TestProfileFile::staleTempFilesRemoved_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::newRow("write that changes the file") << QByteArray();
    // Nothing to replace, but the lock is held all the same: a toggle written
    // with the value it has must not leave a dead writer's file behind.
    QTest::newRow("write of the value already there") << QByteArray("[S]\r\nk=v\r\n");
}

void TestProfileFile::staleTempFilesRemoved()
{
    QFETCH(QByteArray, profile);
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    if (!profile.isEmpty())
        writeRaw(path, profile);
    writeRaw(dir.filePath(".ONDREL.INI.a1B2c3"), "[S]\r\nhalf"); // a writer that died
    writeRaw(dir.filePath(".ONDREL.INI.bak"), "kept");
    writeRaw(dir.filePath("notes.txt"), "kept");
    QVERIFY(FileProfileStore(QFile::encodeName(path).toStdString()).write("S", "k", "v"));
    QCOMPARE(readAll(path), QByteArray("[S]\r\nk=v\r\n"));
    QCOMPARE(strays(dir.path()), (QStringList{".ONDREL.INI.bak", "notes.txt"}));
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
        if (pids[c] == 0) {
            ::alarm(kChildSeconds * 4);
            FileProfileStore store(file);
            const std::string prefix = c == 0 ? "a" : "b";
            int failed = 0;
            for (int i = 0; i < kWrites; ++i)
                failed += store.write("Shared", prefix + std::to_string(i), std::to_string(i)) ? 0 : 1;
            ::_exit(failed == 0 ? 0 : 1);
        }
    }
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
        writeRaw(dir.filePath("plain"), "x");
        path = dir.filePath("plain/ONDREL.INI"); // a file where a directory should be
    }

    const std::string file = QFile::encodeName(path).toStdString();
    const bool asNobody = kind == "unreadable"; // root reads anything
    const int rc = inChild(
        [&] {
            FileProfileStore store(file);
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
        QVERIFY(::lstat(name.constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    } else if (kind == "unreadable") {
        QCOMPARE(readAll(path), secret);
        QCOMPARE(int(modeOf(path)), 0200);
    }
    QCOMPARE(strays(dir.path()).filter(QStringLiteral(".ONDREL.INI.")), QStringList());
}

void TestProfileFile::symlinkStaysALink()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("real"));
    const QString target = dir.filePath("real/ONDREL.INI");
    const QString link = dir.filePath("ONDREL.INI");
    writeRaw(target, "[S]\r\nk=1\r\n");
    QVERIFY(QFile::link(target, link));
    QVERIFY(FileProfileStore(QFile::encodeName(link).toStdString()).write("S", "k", "2"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(target), QByteArray("[S]\r\nk=2\r\n"));
}

void TestProfileFile::unchangedWriteLeavesFileAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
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
    const core::Settings s = core::LoadSettings(store);
    QCOMPARE(s.Left, -40);
    core::WriteMinimized(store, 0);
    core::SaveSettings(store, s);

    QCOMPARE(readAll(path), text);
    struct stat after {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino); // not even replaced by an equal copy
}

QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
