// SPDX-License-Identifier: MIT
// The program's own start, record and close over hostile profile files on
// disk: whatever is there, start-up reads either the file's values or the
// defaults, nothing crashes or blocks, and a write either keeps every line it
// doesn't change or, where the file can't be read, leaves it as it is.
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../fuzz/inioracle.h"
#include "../hostile/hostiletexts.h"
#include "core/schedule.h"
#include "core/settings.h"
#include "platform/profilefile.h"

using namespace ondrel;
using platform::FileProfileStore;

namespace {

constexpr uid_t kNobody = 65534;
constexpr unsigned kChildSeconds = 120; // a child still running then is stuck: the alarm ends it
constexpr off_t kSparseBytes = off_t(300) << 20; // beyond what the store reads into memory

std::string bytes(const QByteArray &a) { return std::string(a.constData(), std::size_t(a.size())); }

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeRaw(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QStringList temps(const QString &dir)
{
    return QDir(dir).entryList({".ONDREL.INI.*"}, QDir::Files | QDir::Hidden | QDir::System)
        .filter(QRegularExpression("^\\.ONDREL\\.INI\\.(?!lock$)"));
}

struct Written {
    std::string section, key;
};

// What the program writes in one run: the first-run marker, an entry and,
// at close, "Minimized" and the settings. Returns 0 or a bit per failure.
int programRun(core::ProfileStore &store, bool expectWritable)
{
    int bad = 0;
    core::EnsureIniCheckFlag(store);
    core::Settings s = core::LoadSettings(store);
    core::MonthSchedule month;
    std::vector<core::BadScheduleValue> badValues;
    core::LoadMonthSchedule(store, 5, month, &badValues);
    (void)core::ReadMinimized(store);
    (void)core::ReadDayComment(store, 5, 5);

    const core::SaveResult r = core::SaveEntry(store, 5, 5, core::kHolidayFlag, "entry \xE3\x81\x82");
    bad |= (r == core::SaveResult::Written) == expectWritable ? 0 : 1;
    core::WriteToggle(store, core::key::kMessageBeep, 1);
    core::WriteMinimized(store, 0);
    s.Left = -40;
    s.font.fontName = "Face ]=[ name";
    core::SaveSettings(store, s);

    if (expectWritable) {
        const core::Settings back = core::LoadSettings(store);
        bad |= back.Left == -40 && back.font.fontName == "Face ]=[ name" && back.MessageBeep == 1 ? 0 : 2;
        bad |= core::ReadDayFlags(store, 5, 5) == core::kHolidayFlag ? 0 : 4;
    } else {
        const core::Settings back = core::LoadSettings(store);
        const core::Settings defaults;
        bad |= back.Left == defaults.Left && back.font.fontName == defaults.font.fontName ? 0 : 8;
    }
    return bad;
}

// Every (section, key) programRun writes. The entry's day and the face name
// are chosen so that no hostile text's probe is among them.
std::vector<Written> programKeys()
{
    using namespace core::key;
    std::vector<Written> out = {{kPosSection, kIniCheckFlag}, {kOptSection, kIniCheckFlag}, {"Month5", "5"},
                                {kOptSection, kMessageBeep},  {kPosSection, kMinimized}};
    for (const char *k : {kWinPosX, kWinPosY, kWinPosW, kWinPosH})
        out.push_back({kPosSection, k});
    for (const char *k : {kFontColor1, kFontColor2, kFontColor3, kFontColor4, kFontName, kFontBold})
        out.push_back({kOptSection, k});
    return out;
}

// Lines of text that the writes of keys may not touch: all but blank lines,
// the keys' own lines in the first section of their name and, in a text
// after the writes, the headers of sections that didn't exist before.
std::vector<std::string_view> untouched(const std::vector<oracle::Line> &lines,
                                        const std::vector<oracle::Line> *before, const std::vector<Written> &keys)
{
    std::vector<int> firsts;
    std::vector<bool> newHeader(lines.size(), false);
    for (const Written &w : keys) {
        const int first = oracle::firstSection(lines, w.section);
        firsts.push_back(first);
        if (before && first >= 0 && oracle::firstSection(*before, w.section) < 0)
            newHeader[std::size_t(first)] = true;
    }
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bool skip = lines[i].kind == oracle::Kind::Blank || newHeader[i];
        for (std::size_t w = 0; w < keys.size() && !skip; ++w)
            skip = oracle::isTarget(lines, firsts[w], i, keys[w].key);
        if (!skip)
            out.push_back(lines[i].bytes);
    }
    return out;
}

} // namespace

class TestHostileFile : public QObject {
    Q_OBJECT

private slots:
    void hostileFile_data();
    void hostileFile();
};

void TestHostileFile::hostileFile_data()
{
    QTest::addColumn<QString>("kind"); // "text": a regular file holding text
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");

    const QString text = QStringLiteral("text");
    for (const hostile::Text &t : hostile::texts())
        QTest::newRow(t.name) << text << t.text << t.section << t.key << t.value;
    const QByteArray none;
    QTest::newRow("a directory where the file should be") << QStringLiteral("dir") << none << none << none << none;
    QTest::newRow("a FIFO where the file should be") << QStringLiteral("fifo") << none << none << none << none;
    QTest::newRow("a link to a FIFO in another folder") << QStringLiteral("link to fifo") << none << none << none
                                                        << none;
    QTest::newRow("a file without read permission") << QStringLiteral("unreadable")
                                                    << QByteArray("[Option Seting]\r\nfontBold=1\r\n") << none
                                                    << none << none;
    QTest::newRow("a 300 MB sparse file") << QStringLiteral("sparse") << QByteArray("[S]\r\nk=v\r\n") << none << none
                                          << none;
}

void TestHostileFile::hostileFile()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);

    QTemporaryDir dir;
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0); // for the unprivileged child
    const QString path = dir.filePath("ONDREL.INI");
    const QByteArray name = QFile::encodeName(path);
    const bool regular = kind == "text";
    QTemporaryDir elsewhere; // where a link points
    if (kind == "dir") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "fifo") {
        QVERIFY(::mkfifo(name.constData(), 0666) == 0);
    } else if (kind == "link to fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(elsewhere.filePath("fifo")).constData(), 0666) == 0);
        QVERIFY(::symlink(QFile::encodeName(elsewhere.filePath("fifo")).constData(), name.constData()) == 0);
    } else {
        QVERIFY(writeRaw(path, text));
        if (kind == "unreadable")
            QVERIFY(::chmod(name.constData(), 0200) == 0); // its owner may write, nobody may read
        if (kind == "sparse")
            QVERIFY(::truncate(name.constData(), kSparseBytes) == 0);
    }
    struct stat before {};
    QVERIFY(::lstat(name.constData(), &before) == 0);

    // Root reads any file, so the unreadable one is opened by a child that
    // gave up root. The other kinds run in a child as well: a read that
    // blocked on the FIFO would end with the alarm instead of hanging the test.
    const std::string file = name.toStdString();
    const std::vector<Written> keys = programKeys();
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        ::alarm(kChildSeconds);
        if (kind == "unreadable" && ::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(100);
        FileProfileStore store(file);
        int bad = 0;
        if (regular) {
            const std::string missing = "<missing>";
            const std::string want = value.isNull() ? missing : bytes(value);
            bad |= store.getString(bytes(section), bytes(key), missing) == want ? 0 : 16;
            bad |= programRun(store, true);
            bad |= store.getString(bytes(section), bytes(key), missing) == want ? 0 : 32;
        } else {
            bad |= programRun(store, false);
        }
        ::_exit(bad);
    }
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY2(WIFEXITED(status), "the child crashed or blocked");
    QCOMPARE(WEXITSTATUS(status), 0);

    struct stat after {};
    QVERIFY(::lstat(name.constData(), &after) == 0);
    QCOMPARE(after.st_mode, before.st_mode); // the same kind of thing, the same permissions
    if (regular) {
        const std::string was = bytes(text), now = bytes(readAll(path));
        const auto beforeLines = oracle::parse(was), afterLines = oracle::parse(now);
        QVERIFY2(untouched(beforeLines, nullptr, keys) == untouched(afterLines, &beforeLines, keys),
                 "a line the program doesn't write changed");
    } else if (kind == "dir" || kind.contains("fifo")) {
        // Nothing a write could replace: no lock file beside it either.
        QVERIFY(!QFileInfo::exists(path + ".lock"));
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
                 QStringList(kind == "link to fifo" ? QStringList{"fifo"} : QStringList{}));
    } else {
        QCOMPARE(after.st_size, before.st_size);
        QVERIFY(::chmod(name.constData(), 0600) == 0);
        QCOMPARE(readAll(path).left(text.size()), text);
    }
    QCOMPARE(temps(dir.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestHostileFile)
#include "tst_hostilefile.moc"
