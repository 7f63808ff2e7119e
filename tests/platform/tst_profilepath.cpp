// SPDX-License-Identifier: MIT
#include <QtTest>

#include <sys/stat.h>

#include "platform/profilepath.h"

using namespace ondrel::platform;

namespace {

// Checks the rule that places ONDREL.INI: beside the program if its directory is writable,
// otherwise under the configuration directory, and beside the program again when no other place is
// known. ProfilePathFor takes its facts as arguments, so the table rows can describe machines that
// do not exist. Other tests cover which directories count as system ones, the creation of the
// fallback directory, and ProfilePath for the running test itself. The two helpers here convert
// between QString and file name bytes at each call.
std::string local(const QString &s) { return QFile::encodeName(s).toStdString(); }
QString fromLocal(const std::string &s) { return QFile::decodeName(QByteArray::fromStdString(s)); }

} // namespace

class TestProfilePath : public QObject {
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void systemDirectory_data();
    void systemDirectory();
    void fallbackCreatesTheDirectory();
    void besideTheRunningProgram();
};

void TestProfilePath::rule_data()
{
    QTest::addColumn<QString>("exeDir");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected"); // "@" stands for the temporary directory

    // A writable program directory wins although a configuration directory is also given.
    QTest::newRow("writable program directory") << "/opt/ondrel" << true << "@/cfg" << "@" << "/opt/ondrel/ONDREL.INI";
    QTest::newRow("directory already ending in '/'") << "/opt/ondrel/" << true << "" << "@" << "/opt/ondrel/ONDREL.INI";
    QTest::newRow("root directory") << "/" << true << "" << "@" << "/ONDREL.INI";
    QTest::newRow("read-only: XDG_CONFIG_HOME") << "/usr/bin" << false << "@/cfg" << "@/home" << "@/cfg/ondrel/ONDREL.INI";
    QTest::newRow("read-only, no XDG_CONFIG_HOME: ~/.config") << "/usr/bin" << false << "" << "@/home" << "@/home/.config/ondrel/ONDREL.INI";
    QTest::newRow("relative XDG_CONFIG_HOME is ignored") << "/usr/bin" << false << "cfg" << "@/home" << "@/home/.config/ondrel/ONDREL.INI";
    QTest::newRow("nowhere else: the program directory") << "/usr/bin" << false << "" << "" << "/usr/bin/ONDREL.INI";
    // The writable flag counts for nothing when the directory is empty, so the configuration
    // directory is used.
    QTest::newRow("unknown program directory") << "" << true << "@/cfg" << "@" << "@/cfg/ondrel/ONDREL.INI";
}

void TestProfilePath::rule()
{
    QFETCH(QString, exeDir);
    QFETCH(bool, writable);
    QFETCH(QString, configHome);
    QFETCH(QString, home);
    QFETCH(QString, expected);

    QTemporaryDir tmp;
    // Takes the string by value because replace() edits in place. With a temporary directory
    // /tmp/x, "@/cfg" becomes "/tmp/x/cfg", and an empty string stays empty.
    const auto fill = [&](QString s) { return s.replace(QLatin1Char('@'), tmp.path()); };
    const std::string got = ProfilePathFor(local(exeDir), writable, local(fill(configHome)), local(fill(home)));
    QCOMPARE(fromLocal(got), fill(expected));
}

void TestProfilePath::systemDirectory_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<bool>("system");
    QTest::newRow("/usr/bin") << "/usr/bin" << true;
    QTest::newRow("/usr/local/bin") << "/usr/local/bin" << true;
    QTest::newRow("/usr itself") << "/usr" << true;
    QTest::newRow("/bin") << "/bin" << true;
    QTest::newRow("/sbin") << "/sbin" << true;
    // The match must end at a path component: this begins with "/usr", but the next character is
    // 'd', not '/'.
    QTest::newRow("a name that only starts like /usr") << "/usrdata/bin" << false;
    QTest::newRow("/opt") << "/opt/ondrel" << false;
    QTest::newRow("a home") << "/home/me/ondrel" << false;
    QTest::newRow("a build tree under /tmp") << "/tmp/build/app" << false;
    QTest::newRow("unknown") << "" << false;
}

void TestProfilePath::systemDirectory()
{
    QFETCH(QString, dir);
    QFETCH(bool, system);
    QCOMPARE(IsSystemDirectory(dir.toStdString()), system);
}

void TestProfilePath::fallbackCreatesTheDirectory()
{
    QTemporaryDir tmp;
    const QString home = tmp.filePath("home");
    // Only the home exists, so the call has to create both .config and ondrel below it.
    QVERIFY(QDir().mkdir(home));
    const std::string got = ProfilePathFor("/usr/bin", false, "", local(home));
    const QString dir = home + "/.config/ondrel";
    QCOMPARE(fromLocal(got), dir + "/ONDREL.INI");
    QVERIFY(QFileInfo(dir).isDir());
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(dir).constData(), &st) == 0);
    // The mask drops the file type bits that st_mode also carries; what remains must give access
    // to the owner alone.
    QCOMPARE(int(st.st_mode & 0777), 0700);

    // A second call finds it there.
    QCOMPARE(ProfilePathFor("/usr/bin", false, "", local(home)), got);
}

void TestProfilePath::besideTheRunningProgram()
{
    // The test's own directory is the build tree, which is writable.
    const QString expected = QCoreApplication::applicationDirPath() + "/ONDREL.INI";
    QCOMPARE(fromLocal(ProfilePath()), expected);
}

QTEST_GUILESS_MAIN(TestProfilePath)
#include "tst_profilepath.moc"
