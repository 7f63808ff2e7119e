// SPDX-License-Identifier: MIT
// The schedule editor: what it shows for a day, what each button writes, and
// how the comment field holds a comment to what the file takes back whole.

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include "../platform/lockholder.h"
#include "core/schedule.h"
#include "core/sjis.h"
#include "dialogs/commentvalidator.h"
#include "dialogs/schedule.h"
#include "modal.h"
#include "platform/fonts.h"
#include "platform/profilefile.h"

using namespace ondrel;
using testing::cp932;

namespace {

// Snapshot of the editor's controls, taken inside the whileShown callback while the dialog is open
// and compared after edit() has returned. Tests that don't look at the caption, focus or
// accessible name leave those at their defaults.
struct Shown {
    QString text;
    bool holiday = false;
    bool mark = false;
    QString caption;
    bool editHasFocus = false;
    QString editName; // what a screen reader calls the comment field
};

// Joins n copies of s, so rows can state lengths near the comment limit by count; zero or a
// negative n gives an empty string.
QString repeated(const QString &s, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Length of s in Shift_JIS bytes, the unit of the comment limit, not in QString's UTF-16 units:
// "漢" is one unit but two bytes.
std::size_t bytes(const QString &s)
{
    // Named so that the UTF-8 buffer outlives the string_view made from it on the next line.
    const QByteArray u = s.toUtf8();
    return core::sjis::byteLength(std::string_view(u.constData(), u.size()));
}

std::string stored(core::ProfileStore &store, int month, int day)
{
    return core::sjis::toUtf8(store.getString("Month" + std::to_string(month),
                                              std::to_string(day), "<none>"));
}

// A file that can't be written (read-only directory, full disk).
class UnwritableStore : public core::MemoryProfileStore {
public:
    using MemoryProfileStore::MemoryProfileStore;
    // Reports failure without calling the base class, so the in-memory text stays as it was.
    bool write(std::string_view, std::string_view, std::optional<std::string_view>) override
    {
        return false;
    }
};

} // namespace

// Most tests here follow one pattern: build a store and a month, hand whileShown a callback that
// works the controls, then call edit(), which returns once the dialog is closed. The callback
// therefore has to close the dialog on its way out, and it saves what it saw in locals declared
// outside it, because the checks come after edit(). Store contents are compared as text or through
// stored().
class TestSchedule : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this once before the first test function, so the substitutions are in place
    // before a dialog is built.
    void initTestCase() { platform::InstallFontSubstitutions(); }
    void showsDay_data();
    void showsDay();
    void record_data();
    void record();
    void emptyCommentAsksAndWritesNothing();
    void unencodableRefused();
    void oneWayCharacters_data();
    void oneWayCharacters();
    void failedWriteKeepsTheComment();
    void refusedFileKeepsTheEditorOpen_data();
    void refusedFileKeepsTheEditorOpen();
    void leavingWritesNothing_data();
    void leavingWritesNothing();
    void enterAndEscapeDoNothing();
    void deleteEntry_data();
    void deleteEntry();
    void limitComment_data();
    void limitComment();
    void typingAndPastingStopAtLimit_data();
    void typingAndPastingStopAtLimit();
    void longestCommentReadsBackWhole();
    void inputMethodCommitReachesComment();
    void staysWhereMovedBetweenShowings();
    void layout();
};

// Values are two flag digits, a space and the comment. The first digit is the holiday box and the
// second the mark box, so "10 憲法記念日" ticks only the holiday.
void TestSchedule::showsDay_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("holiday");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QString>("caption");

    QTest::newRow("11: both boxes") << "[Month5]\n5=11 子供の日\n" << 5 << 5 << "子供の日" << true
                                    << true << "05月05日";
    QTest::newRow("10: holiday only") << "[Month5]\n3=10 憲法記念日\n" << 5 << 3 << "憲法記念日"
                                      << true << false << "05月03日";
    QTest::newRow("01: mark only") << "[Month7]\n20=01 会議 10時\n" << 7 << 20 << "会議 10時"
                                   << false << true << "07月20日";
    QTest::newRow("00: neither") << "[Month7]\n21=00 memo\n" << 7 << 21 << "memo" << false
                                 << false << "07月21日";
    // Only day 5 has an entry and day 6 is opened: the mark starts ticked for a new entry, the
    // holiday box doesn't.
    QTest::newRow("no entry: empty, mark ticked") << "[Month5]\n5=11 x\n" << 5 << 6 << ""
                                                  << false << true << "05月06日";
    // "10" alone would leave the mark unticked, but with no comment after the flags the day is
    // shown as a new entry would be: mark ticked, and the holiday flag still honoured.
    QTest::newRow("flags without comment tick the mark") << "[Month3]\n9=10\n" << 3 << 9 << ""
                                                         << true << true << "03月09日";
    QTest::newRow("1 December") << "" << 12 << 1 << "" << false << true << "12月01日";
    // The flags are read as hexadecimal bits: 1f contains both 10 and 01, so both boxes are ticked
    // even though the second digit isn't 1.
    QTest::newRow("lower-case hex flags") << "[Month2]\n29=1f leap\n" << 2 << 29 << "leap"
                                          << true << true << "02月29日";
}

void TestSchedule::showsDay()
{
    QFETCH(QString, ini);
    QFETCH(int, month);
    QFETCH(int, day);

    // The store holds the bytes of the file, so the UTF-8 row text is turned into code page 932
    // first.
    core::MemoryProfileStore store(cp932(ini.toStdString()));
    core::MonthSchedule schedule;
    core::LoadMonthSchedule(store, uint16_t(month), schedule);
    // Taken after loading and compared at the end: opening the editor and leaving it must not
    // change the profile.
    const std::string before = store.text();

    Tscdlopt dlg;
    // The controls keep whatever a previous showing left; FormShow must reset them.
    QFETCH(bool, holiday);
    QFETCH(bool, mark);
    dlg.Edit1->setText("left over");
    // Each box is set to the opposite of what the row expects, so a box that FormShow didn't touch
    // fails the comparison whichever way the row goes.
    dlg.check1->setChecked(!holiday);
    dlg.check2->setChecked(!mark);
    Shown shown;
    // Everything is read before the dialog closes, since focus in particular only means something
    // while it is shown.
    testing::whileShown([&] {
        shown = {dlg.Edit1->text(), dlg.check1->isChecked(), dlg.check2->isChecked(),
                 dlg.comment->title(), dlg.focusWidget() == dlg.Edit1,
                 QAccessible::queryAccessibleInterface(dlg.Edit1)->text(QAccessible::Name)};
        // 中止 closes the dialog; without it edit() below wouldn't return.
        dlg.Button2->click();
    });
    dlg.edit(store, uint16_t(month), uint16_t(day), schedule);

    QTEST(shown.text, "text");
    QCOMPARE(shown.holiday, holiday);
    QCOMPARE(shown.mark, mark);
    QTEST(shown.caption, "caption");
    QVERIFY(shown.editHasFocus);
    // By what it holds, not by the date in the group's title.
    QCOMPARE(shown.editName, QStringLiteral("スケジュールコメント"));
    QCOMPARE(store.text(), before);
}

// The value column is the whole text expected in the store: two flag digits, one space, then the
// comment unchanged.
void TestSchedule::record_data()
{
    QTest::addColumn<bool>("holiday");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("value");

    QTest::newRow("both unticked") << false << false << "comment" << "00 comment";
    QTest::newRow("holiday and mark") << true << true << "祝日" << "11 祝日";
    QTest::newRow("holiday only") << true << false << "振替" << "10 振替";
    // The second Shift_JIS byte of characters such as ソ, 表 and 能 is 5C, the backslash code, so
    // code that treats the value as single bytes would damage this comment.
    QTest::newRow("mark only") << false << true << "ソ表能予申" << "01 ソ表能予申";
    // Three blanks follow the separating space, which makes four in the stored value; trimming on
    // either the write or the read would lose them.
    QTest::newRow("blanks only are a comment") << false << true << "   " << "01    ";
    QTest::newRow("digits stay half-width") << false << false << "10時 会議" << "00 10時 会議";
}

void TestSchedule::record()
{
    QFETCH(bool, holiday);
    QFETCH(bool, mark);
    QFETCH(QString, comment);
    QFETCH(QString, value);

    // An entry for another day of the same month, there to show that recording day 15 leaves its
    // neighbours alone.
    core::MemoryProfileStore store(cp932("[Month6]\n1=11 other day\n"));
    core::MonthSchedule schedule;
    core::LoadMonthSchedule(store, 6, schedule);
    Tscdlopt dlg;
    bool closedByRecord = false;
    testing::whileShown([&] {
        dlg.Edit1->setText(comment);
        dlg.check1->setChecked(holiday);
        dlg.check2->setChecked(mark);
        dlg.Button1->click();
        // Read straight after the click and before edit() returns, so it shows that recording
        // itself closed the dialog.
        closedByRecord = !dlg.isVisible();
    });
    dlg.edit(store, 6, 15, schedule);

    QVERIFY(closedByRecord);
    QCOMPARE(QString::fromStdString(stored(store, 6, 15)), value);
    // Checks the way back as well: the reader must strip the flags and the one separating space
    // and nothing more.
    QCOMPARE(QString::fromStdString(core::ReadDayComment(store, 6, 15)), comment);
    QCOMPARE(stored(store, 6, 1), std::string("11 other day"));
}

void TestSchedule::emptyCommentAsksAndWritesNothing()
{
    // Day 15 starts with an entry, so clearing the field and pressing 記録 must not be taken as a
    // request to delete it.
    core::MemoryProfileStore store(cp932("[Month6]\n15=11 old\n"));
    core::MonthSchedule schedule;
    core::LoadMonthSchedule(store, 6, schedule);
    const std::string before = store.text();
    Tscdlopt dlg;
    testing::MessageBoxCatcher box;
    bool openAfterBox = false;
    testing::whileShown([&] {
        dlg.Edit1->clear();
        // Armed before the click because the click doesn't return while the message box is open;
        // nothing after it could close the box.
        box.arm(&dlg);
        dlg.Button1->click(); // returns when the box is closed
        // The user is sent back to the editor to fill in the comment, so it has to be still open
        // here.
        openAfterBox = dlg.isVisible();
        dlg.Button2->click();
    });
    dlg.edit(store, 6, 15, schedule);

    QVERIFY(box.seen);
    QCOMPARE(box.text, QString::fromUtf8("スケジュールコメントを記入してください。"));
    QCOMPARE(box.title, QStringLiteral("Ondrel"));
    QCOMPARE(box.icon, QMessageBox::Information);
    QVERIFY(box.ownerStillOpen);
    QVERIFY(openAfterBox);
    QCOMPARE(store.text(), before);
}

// A character Shift_JIS can't hold stops the whole comment from being recorded; it isn't dropped
// or replaced without a word.
void TestSchedule::unencodableRefused()
{
    core::MemoryProfileStore store;
    core::MonthSchedule schedule;
    Tscdlopt dlg;
    testing::MessageBoxCatcher box;
    bool openAfterBox = false;
    const QString withEmoji = QString::fromUtf8("誕生日🎂です");
    testing::whileShown([&] {
        dlg.Edit1->setText(withEmoji);
        box.arm(&dlg);
        dlg.Button1->click();
        openAfterBox = dlg.isVisible();
        dlg.Button2->click();
    });
    dlg.edit(store, 4, 1, schedule);

    QVERIFY(box.seen);
    QCOMPARE(box.title, QStringLiteral("Ondrel"));
    QVERIFY2(box.text.contains(QString::fromUtf8("🎂")), qPrintable(box.text));
    // 🎂 is two UTF-16 units in a QString, so the message has to name the joined code point, not
    // its surrogate halves.
    QVERIFY2(box.text.contains("U+1F382"), qPrintable(box.text));
    QVERIFY(box.text.contains("Shift_JIS"));
    QVERIFY(openAfterBox);
    QCOMPARE(store.text(), std::string());
    // An empty text alone wouldn't rule out a write that left nothing behind, so the write count
    // is checked too.
    QCOMPARE(store.writes(), 0);
}

// Characters without an exact Shift_JIS form but with a close counterpart are stored as that
// counterpart: "¥500" reads back as "￥500". What has no counterpart is refused.
void TestSchedule::oneWayCharacters_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("stored"); // as it reads back; null: refused, naming what can't be kept

    QTest::newRow("yen sign") << "こどもの日 ¥500" << "00 こどもの日 ￥500";
    QTest::newRow("overline") << "a‾b" << "00 a￣b";
    QTest::newRow("wave dash typed through an input method") << "10時〜12時" << "00 10時～12時";
    QTest::newRow("minus, double bar, em dash") << "−1 ‖ —" << "00 －1 ∥ ―";
    QTest::newRow("cent, pound, not") << "¢£¬" << "00 ￠￡￢";
    // Guards the opposite case to the yen sign: a backslash must not come back as ￥, although
    // Shift_JIS fonts often draw its byte as a yen sign.
    QTest::newRow("backslash stays a backslash") << "C:\\memo" << "00 C:\\memo";
    // QString() is null, not merely empty, and the test takes isNull() as the sign that a refusal
    // is expected.
    QTest::newRow("é has no form") << "café" << QString();
}

void TestSchedule::oneWayCharacters()
{
    QFETCH(QString, comment);
    QFETCH(QString, stored);
    core::MemoryProfileStore store;
    core::MonthSchedule schedule;
    Tscdlopt dlg;
    testing::MessageBoxCatcher box;
    testing::whileShown([&] {
        dlg.Edit1->setText(comment);
        // A day without an entry opens with the mark ticked; both boxes are cleared so that each
        // expected value begins with "00".
        dlg.check1->setChecked(false);
        dlg.check2->setChecked(false);
        if (stored.isNull())
            box.arm(&dlg); // only then: a catcher left armed would outlive the test
        dlg.Button1->click();
        // A successful record has already closed the dialog; only after a refusal does it need
        // closing here.
        if (dlg.isVisible())
            dlg.Button2->click();
    });
    dlg.edit(store, 5, 5, schedule);
    if (stored.isNull()) {
        QVERIFY(box.seen);
        QVERIFY2(box.text.contains(QStringLiteral("「é」(U+00E9)")), qPrintable(box.text));
        QCOMPARE(store.writes(), 0);
        return;
    }
    // The leading :: reaches the helper function, which the local QString of the same name hides.
    QCOMPARE(QString::fromStdString(::stored(store, 5, 5)), stored);
}

// When the store reports a failed write, the editor names the file, stays open and keeps the typed
// text, so the user can copy it or try again.
void TestSchedule::failedWriteKeepsTheComment()
{
    UnwritableStore store;
    core::MonthSchedule schedule;
    Tscdlopt dlg;
    testing::MessageBoxCatcher box;
    bool openAfterBox = false;
    QString kept;
    testing::whileShown([&] {
        dlg.Edit1->setText(QString::fromUtf8("大事な予定"));
        box.arm(&dlg);
        dlg.Button1->click();
        openAfterBox = dlg.isVisible();
        // Read after the message box has closed, so it covers both the failed write and the return
        // to the editor.
        kept = dlg.Edit1->text();
        dlg.Button2->click();
    });
    dlg.edit(store, 8, 8, schedule);
    QVERIFY(box.seen);
    QVERIFY(box.text.contains(QStringLiteral("ONDREL.INI")));
    QVERIFY(openAfterBox);
    QCOMPARE(kept, QString::fromUtf8("大事な予定"));
}

// Crosses both writing buttons with two reasons for the file to refuse. The message column holds
// only the opening sentence, which depends on the button and not on the cause.
void TestSchedule::refusedFileKeepsTheEditorOpen_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("message");
    const QString record = QString::fromUtf8("スケジュールを記録できませんでした。");
    const QString remove = QString::fromUtf8("スケジュールを削除できませんでした。");
    QTest::newRow("記録, read-only file") << "record" << "read-only" << record;
    QTest::newRow("削除, read-only file") << "delete" << "read-only" << remove;
    QTest::newRow("記録, another copy holds the file") << "record" << "locked" << record;
    QTest::newRow("削除, another copy holds the file") << "delete" << "locked" << remove;
}

// The editor says so and stays open with what it shows, the file as it was.
void TestSchedule::refusedFileKeepsTheEditorOpen()
{
    QFETCH(QString, button);
    QFETCH(QString, cause);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("ONDREL.INI");
    const std::string old = testing::cp932("[Month6]\r\n15=11 古い予定\r\n");
    {
        // The braces end f's life, which flushes and closes the file before its mode is changed
        // and the store opens it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old.data(), qint64(old.size()));
    }
    const std::string file = QFile::encodeName(path).toStdString();
    if (cause == "read-only")
        QVERIFY(::chmod(file.c_str(), 0444) == 0); // refused even for root
    // Declared outside the if so that the lock is held until the test ends, through the click and
    // the final check of the file.
    std::unique_ptr<testing::LockHolder> holder;
    if (cause == "locked") {
        holder = std::make_unique<testing::LockHolder>(file + ".lock");
        QVERIFY(holder->held());
    }
    platform::FileProfileStore store(file, std::chrono::milliseconds(200));
    core::MonthSchedule schedule;
    // Reading must work in both refusal cases: the deletion rows later expect the old comment in
    // the field.
    core::LoadMonthSchedule(store, 6, schedule);

    Tscdlopt dlg;
    testing::MessageBoxCatcher box;
    bool openAfterBox = false;
    Shown kept;
    testing::whileShown([&] {
        // Only the recording rows change the text, so a refused deletion must leave the loaded
        // comment showing and a refused recording the new one.
        if (button == "record")
            dlg.Edit1->setText(QString::fromUtf8("新しい予定"));
        box.arm(&dlg);
        (button == "record" ? dlg.Button1 : dlg.Button3)->click();
        openAfterBox = dlg.isVisible();
        // The last three members are placeholders; caption, focus and accessible name aren't
        // compared here.
        kept = {dlg.Edit1->text(), dlg.check1->isChecked(), dlg.check2->isChecked(), {}, false, {}};
        dlg.Button2->click();
    });
    dlg.edit(store, 6, 15, schedule);

    QVERIFY(box.seen);
    QVERIFY2(box.text.startsWith(message), qPrintable(box.text));
    QVERIFY(box.ownerStillOpen);
    QVERIFY(openAfterBox);
    QCOMPARE(kept.text, button == "record" ? QString::fromUtf8("新しい予定") : QString::fromUtf8("古い予定"));
    // The loaded flags were 11; a deletion that reset the controls before knowing whether the
    // write had worked would have cleared this box.
    QVERIFY(kept.holiday);
    // The file is read directly, not through the store, and compared byte for byte, line endings
    // included.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll().toStdString(), old);
}

void TestSchedule::leavingWritesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("中止") << "cancel";
    QTest::newRow("close button") << "close";
}

// 中止 and the window's close button must both throw away edits without writing them.
void TestSchedule::leavingWritesNothing()
{
    QFETCH(QString, how);
    core::MemoryProfileStore store(cp932("[Month6]\n15=11 old\n"));
    core::MonthSchedule schedule;
    core::LoadMonthSchedule(store, 6, schedule);
    const std::string before = store.text();
    Tscdlopt dlg;
    bool closed = false;
    testing::whileShown([&] {
        // The text and a flag both differ from the stored entry, so a write on the way out would
        // show in the final comparison.
        dlg.Edit1->setText("changed");
        dlg.check1->setChecked(false);
        if (how == "cancel")
            dlg.Button2->click();
        else
            dlg.close();
        closed = !dlg.isVisible();
        // Closes the dialog by another way if the tested one didn't, so the test fails at the
        // check below instead of waiting in edit().
        if (!closed)
            dlg.Button2->click();
    });
    dlg.edit(store, 6, 15, schedule);
    QVERIFY(closed);
    QCOMPARE(store.text(), before);
}

void TestSchedule::enterAndEscapeDoNothing()
{
    // No button is the default or the cancel button: neither key records or closes.
    core::MemoryProfileStore store;
    core::MonthSchedule schedule;
    Tscdlopt dlg;
    bool openAfterKeys = false;
    testing::whileShown([&] {
        // The field must not be empty: a key that wrongly recorded would then write, and not just
        // stop at the request for a comment.
        dlg.Edit1->setText("typed");
        // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both are sent.
        QTest::keyClick(dlg.Edit1, Qt::Key_Return);
        QTest::keyClick(dlg.Edit1, Qt::Key_Enter);
        QTest::keyClick(dlg.Edit1, Qt::Key_Escape);
        // Repeats the keys with the focus on 記録 itself, where Return would press a button that had
        // autoDefault set.
        dlg.Button1->setFocus();
        QTest::keyClick(dlg.Button1, Qt::Key_Return);
        QTest::keyClick(dlg.Button1, Qt::Key_Escape);
        openAfterKeys = dlg.isVisible();
        dlg.Button2->click();
    });
    dlg.edit(store, 1, 1, schedule);
    QVERIFY(openAfterKeys);
    QCOMPARE(store.writes(), 0);
}

void TestSchedule::deleteEntry_data()
{
    QTest::addColumn<int>("day");
    QTest::newRow("day with an entry") << 15;
    QTest::newRow("day without one") << 16;
}

void TestSchedule::deleteEntry()
{
    QFETCH(int, day);
    // Day 20 is there to show that deleting one day doesn't disturb another in the same section.
    const std::string ini = cp932("[Month6]\n15=11 old\n20=10 keep\n");
    core::MemoryProfileStore store(ini);
    core::MonthSchedule schedule;
    core::LoadMonthSchedule(store, 6, schedule);
    Tscdlopt dlg;
    Shown after;
    bool closed = false;
    testing::whileShown([&] {
        dlg.Button3->click();
        closed = !dlg.isVisible();
        // The controls belong to dlg, which outlives its window being closed, so they can still be
        // read here. A deletion empties them all, the mark included.
        after = {dlg.Edit1->text(), dlg.check1->isChecked(), dlg.check2->isChecked(), {}, false, {}};
    });
    dlg.edit(store, 6, uint16_t(day), schedule);

    QVERIFY(closed);
    QCOMPARE(after.text, QString());
    QVERIFY(!after.holiday);
    QVERIFY(!after.mark);
    // The key itself must be gone, not left behind with an empty value.
    QCOMPARE(stored(store, 6, day), std::string("<none>"));
    QCOMPARE(stored(store, 6, 20), std::string("10 keep"));
    // Deleting a day that has no entry must leave the profile text exactly as it was.
    if (day == 16)
        QCOMPARE(store.text(), ini);
}

// Rows call LimitComment directly, without a dialog. Positions count UTF-16 units while the limit
// counts Shift_JIS bytes, and 251 bytes is the most that fits.
void TestSchedule::limitComment_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedPos");

    const QString a251 = repeated("a", 251);
    const QString a250 = repeated("a", 250);
    const QString a249 = repeated("a", 249);
    QTest::newRow("251 bytes fit") << a251 << 251 << a251 << 251;
    QTest::newRow("252nd byte typed is dropped") << a251 + "b" << 252 << a251 << 251;
    // 250 bytes plus a two-byte character makes 252; the character goes as a whole and the result
    // stays at 250, one under the limit.
    QTest::newRow("double-byte over the boundary is dropped whole")
        << a250 + "あ" << 251 << a250 << 250;
    QTest::newRow("double-byte ending on the boundary stays")
        << a249 + "あ" << 250 << a249 + "あ" << 250;
    // 125 kanji take 250 bytes and a 126th would make 252, so an odd limit leaves one byte unused.
    QTest::newRow("pasted kanji cut at a character")
        << repeated("漢", 200) << 200 << repeated("漢", 125) << 125;
    // The excess is taken from just before the cursor, where the paste ended. "abc" and "xyz" take
    // 6 bytes, leaving 245: 122 kanji fill 244 of them, and the cursor ends at 3 + 122 = 125.
    QTest::newRow("paste in the middle keeps the text after it")
        << "abc" + repeated("字", 200) + "xyz" << 203 << "abc" + repeated("字", 122) + "xyz" << 125;
    QTest::newRow("half-width katakana count one byte")
        << repeated("ｱ", 251) + "ｲ" << 252 << repeated("ｱ", 251) << 251;
    // Nothing lies before the cursor to remove, so the excess comes off the end and the cursor
    // stays at 0.
    QTest::newRow("set from the end when the cursor is at 0")
        << repeated("b", 260) << 0 << repeated("b", 251) << 0;
    // \r\n becomes a single space, so 19 units shrink to 18 and the cursor moves back with the
    // text.
    QTest::newRow("line breaks become spaces")
        << "one\r\ntwo\nthree\rfour" << 19 << "one two three four" << 18;
    // The emoji can't be stored, but it may stand in the field until 記録 refuses it. It counts one
    // byte, 250 + 1 = 251, yet moves the cursor by two units to 252.
    QTest::newRow("an emoji counts as one byte, not split")
        << a250 + "😀" << 252 << a250 + "😀" << 252;
    QTest::newRow("an emoji over the limit goes whole") << a251 + "😀" << 253 << a251 << 251;
    // Counted as the character it will be stored as: 250 + 2 = 252 is over the limit, so it is
    // dropped.
    QTest::newRow("a yen sign takes the two bytes of ￥") << a250 + "¥" << 251 << a250 << 250;
}

void TestSchedule::limitComment()
{
    QFETCH(QString, text);
    QFETCH(int, pos);
    // Both arguments are changed in place; the checks below read the shortened text and the moved
    // cursor.
    LimitComment(text, pos);
    QTEST(text, "expected");
    QTEST(pos, "expectedPos");
    // Holds for each row whatever its expected text says, and so ties the rows to the constant the
    // program uses.
    QVERIFY(bytes(text) <= core::kMaxCommentBytes);
}

// The same limit, reached through the real line edit by key presses and by the clipboard.
void TestSchedule::typingAndPastingStopAtLimit_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("how"); // type or paste
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    const QString a250 = repeated("a", 250);
    QTest::newRow("typing at the limit") << repeated("a", 251) << 251 << "type" << "xyz"
                                         << repeated("a", 251);
    QTest::newRow("pasting a long kanji text") << "" << 0 << "paste" << repeated("予", 300)
                                               << repeated("予", 125);
    QTest::newRow("pasting a double-byte character at the boundary")
        << a250 << 250 << "paste" << "ソ" << a250;
    // 前 and 後 take 4 bytes, leaving 247: 123 copies of 表 use 246, and the 後 after the cursor
    // survives.
    QTest::newRow("pasting between words") << "前後" << 1 << "paste" << repeated("表", 200)
                                           << "前" + repeated("表", 123) + "後";
    QTest::newRow("pasting lines") << "" << 0 << "paste" << "line 1\nline 2\r\nline 3"
                                   << "line 1 line 2 line 3";
}

void TestSchedule::typingAndPastingStopAtLimit()
{
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(QString, how);
    QFETCH(QString, input);

    Tscdlopt dlg;
    dlg.show();
    // Shown without edit(), so the test itself waits until the window is on screen before it sets
    // the focus and sends input.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.Edit1->setText(start);
    dlg.Edit1->setCursorPosition(cursor);
    dlg.Edit1->setFocus();
    if (how == "type") {
        // Sends one key at a time, so at the limit each of x, y and z is turned away separately.
        QTest::keyClicks(dlg.Edit1, input);
    } else {
        QGuiApplication::clipboard()->setText(input);
        dlg.Edit1->paste();
    }
    QTEST(dlg.Edit1->text(), "expected");
    QVERIFY(!dlg.Edit1->text().contains('\n'));
    QVERIFY(!dlg.Edit1->text().contains('\r'));
    dlg.close();
}

void TestSchedule::longestCommentReadsBackWhole()
{
    // 249 bytes then a double-byte character: exactly the limit; one more
    // double-byte character would have crossed it and been held back.
    const QString comment = repeated("x", 249) + QString::fromUtf8("能");
    core::MemoryProfileStore store;
    core::MonthSchedule schedule;
    Tscdlopt dlg;
    testing::whileShown([&] {
        // 251 bytes plus 2 would be 253. setText passes through the same limit as typing, so only
        // the last character is lost.
        dlg.Edit1->setText(comment + QString::fromUtf8("申"));
        dlg.Button1->click();
    });
    dlg.edit(store, 9, 30, schedule);
    QCOMPARE(QString::fromStdString(core::ReadDayComment(store, 9, 30)), comment);
}

// Text being composed must stay out of the comment until the input method commits it.
void TestSchedule::inputMethodCommitReachesComment()
{
    core::MemoryProfileStore store;
    core::MonthSchedule schedule;
    Tscdlopt dlg;
    QString whileComposing;
    QString afterCommit;
    testing::whileShown([&] {
        QVERIFY(dlg.Edit1->testAttribute(Qt::WA_InputMethodEnabled));
        dlg.Edit1->setText(QString::fromUtf8("明日:"));
        // Puts the cursor after the existing text without selecting it, so that the commit adds to
        // the text and doesn't replace it.
        dlg.Edit1->end(false);
        QInputMethodEvent preedit(QString::fromUtf8("かいぎ"), {});
        QApplication::sendEvent(dlg.Edit1, &preedit);
        // QLineEdit draws composing text but leaves it out of text(), so only 明日: is expected
        // here.
        whileComposing = dlg.Edit1->text();
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8("会議"));
        QApplication::sendEvent(dlg.Edit1, &commit);
        afterCommit = dlg.Edit1->text();
        dlg.Button1->click();
    });
    dlg.edit(store, 3, 3, schedule);
    QCOMPARE(whileComposing, QString::fromUtf8("明日:"));
    QCOMPARE(afterCommit, QString::fromUtf8("明日:会議"));
    // The flags are 01 because a day without an entry opens with the mark ticked and the test
    // leaves the boxes alone.
    QCOMPARE(stored(store, 3, 3), std::string("01 明日:会議"));
}

// The dialog is centred once, when it is built; a later showing must not centre it again and undo
// the user's move.
void TestSchedule::staysWhereMovedBetweenShowings()
{
    core::MemoryProfileStore store;
    core::MonthSchedule schedule;
    Tscdlopt dlg;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Uses the frame's size, not the client area's, so that the window as a whole sits in the
    // middle.
    const QPoint centred((screen.width() - dlg.frameGeometry().width()) / 2,
                         (screen.height() - dlg.frameGeometry().height()) / 2);
    QCOMPARE(dlg.frameGeometry().topLeft(), centred);
    testing::whileShown([&] {
        dlg.move(40, 30);
        dlg.Button2->click();
    });
    dlg.edit(store, 1, 1, schedule);
    QPoint second;
    testing::whileShown([&] {
        // Read during the second showing of the same object, before anything has moved it again.
        second = dlg.pos();
        dlg.Button2->click();
    });
    dlg.edit(store, 1, 1, schedule);
    QCOMPARE(second, QPoint(40, 30));
}

void TestSchedule::layout()
{
    Tscdlopt dlg;
    QCOMPARE(dlg.windowTitle(), QString::fromUtf8("Ondrel（スケジュール設定）"));
    QCOMPARE(dlg.size(), QSize(348, 140));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QVERIFY(!dlg.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!dlg.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(dlg.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(dlg.Button1->text(), QString::fromUtf8("記録"));
    QCOMPARE(dlg.Button2->text(), QString::fromUtf8("中止"));
    QCOMPARE(dlg.Button3->text(), QString::fromUtf8("削除"));
    QCOMPARE(dlg.Button1->geometry(), QRect(199, 114, 63, 20));
    QCOMPARE(dlg.Button2->geometry(), QRect(272, 114, 63, 20));
    QCOMPARE(dlg.Button3->geometry(), QRect(15, 114, 63, 20));
    QCOMPARE(dlg.comment->geometry(), QRect(8, 4, 333, 101));
    // Child geometry is relative to the parent, so this fixes what the next rectangle means: (12,
    // 36) inside the group at (8, 4) is (20, 40) in the dialog.
    QCOMPARE(dlg.Edit1->parentWidget(), dlg.comment);
    QCOMPARE(dlg.Edit1->geometry(), QRect(12, 36, 309, 24));
    QVERIFY(testing::placedAt(dlg.check1, QRect(22, 72, 73, 17)));
    QVERIFY(testing::placedAt(dlg.check2, QRect(108, 72, 207, 17)));
    QCOMPARE(dlg.check1->text(), QString::fromUtf8("祝  日"));
    QCOMPARE(dlg.check2->text(), QString::fromUtf8("（スケジュール有り）の表示をする"));
    // A QPushButton inside a QDialog has autoDefault on unless it is turned off, and Return would
    // then press it. enterAndEscapeDoNothing relies on both settings being off.
    for (QPushButton *b : {dlg.Button1, dlg.Button2, dlg.Button3}) {
        QVERIFY(!b->isDefault());
        QVERIFY(!b->autoDefault());
    }
    QVERIFY(!dlg.windowIcon().isNull());
}

QTEST_MAIN(TestSchedule)
#include "tst_schedule.moc"
