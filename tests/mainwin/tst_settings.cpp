// SPDX-License-Identifier: MIT
// The settings as the main window reads and writes them, on a real file.

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "core/clock.h"
#include "framelessmain.h"
#include "profilefixture.h"
#include "mainwin/calendarform.h"
#include "mainwin/windowmenus.h"
#include "platform/profilefile.h"

using namespace ondrel;
using ondrel::test::FirstCloseFile;
using ondrel::test::Profile;

// Each test seeds a profile with put(), or leaves it absent, opens a form on it, and compares the
// file's raw bytes or the form's state with what is expected. Nothing is shared between tests:
// every one makes its own Profile, and a second open() on the same Profile stands for the next
// start of the program. Bytes are compared rather than parsed values, so line endings, key order
// and untouched lines count too. The _data functions supply the rows that the test of the same
// name fetches.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void firstStartInAnEmptyDirectory();
    void firstCloseWritesTheListedKeys();
    void unchangedStartAndCloseKeepTheFile_data();
    void unchangedStartAndCloseKeepTheFile();
    void negativePositionRoundTrips();
    void windowWhollyOffScreenIsMovedOn();
    void windowPartlyOffScreenStays();
    void iniCheckFlag_data();
    void iniCheckFlag();
    void junkProfileStartsFine_data();
    void junkProfileStartsFine();
};

void TestSettings::firstStartInAnEmptyDirectory()
{
    Profile p;
    auto form = p.open();
    // Starting writes only the two check flags; the window's numbers and the font options wait for
    // the close.
    QCOMPARE(p.bytes(), QByteArray("[Position & Size Seting]\r\nIniCheckFlag=1\r\n"
                                   "[Option Seting]\r\nIniCheckFlag=1\r\n"));
    QCOMPARE(form->geometry(), QRect(0, 0, 320, 240));
    const core::FontOptions &font = form->fontOptions();
    QCOMPARE(font.fontColor1, core::Color(65280));
    QCOMPARE(font.fontColor2, core::Color(255));
    QCOMPARE(font.fontColor3, core::Color(8388736));
    QCOMPARE(font.fontColor4, core::Color(32768));
    QCOMPARE(QString::fromStdString(font.fontName), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(font.fontBold, 0);
    QCOMPARE(form->MessageBeepOn, 0);
    QCOMPARE(form->ShowTodayOn, 0);
    QVERIFY(!form->menus()->isChecked(CmdMessageBeep));
    QVERIFY(!form->menus()->isChecked(CmdShowToday));
    QCOMPARE(form->applicationTitle(), QStringLiteral("Ondrel"));
    // This holds all year round only if the form's clock stands in May, whatever the machine's
    // date.
    QCOMPARE(int(form->Date.ViewMonth), 5);
}

void TestSettings::firstCloseWritesTheListedKeys()
{
    Profile p;
    auto form = p.open();
    form->close();
    QCOMPARE(p.bytes(), FirstCloseFile());
}

void TestSettings::unchangedStartAndCloseKeepTheFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("after a first close") << FirstCloseFile();
    QTest::newRow("moved and sized") << FirstCloseFile(140, 95, 612, 433);
    QByteArray options = FirstCloseFile(30, 40, 500, 380);
    // replace() does nothing when the text is not found, so this row tests changed options only
    // while FirstCloseFile spells these two lines exactly so.
    options.replace("fontColor1=65280", "fontColor1=8421504").replace("fontBold=0", "fontBold=1");
    // The four escaped bytes are not valid UTF-8; a rewrite that passed the file through UTF-8
    // text would alter them and fail the byte comparison.
    options += "MessageBeep=1\r\nShowToday=0\r\n[Month5]\r\n5=11 \x8f\x6a\x93\xfa\r\n";
    QTest::newRow("options, toggles and a schedule") << options;
    // A writer that rebuilt the file from its parsed keys would drop the leading comment and the
    // blank line.
    QByteArray comments = "; kept by hand\r\n" + FirstCloseFile(8, 9, 400, 300) + "\r\n[Month12]\r\n31=10\r\n";
    QTest::newRow("comment line and blank line") << comments;
}

void TestSettings::unchangedStartAndCloseKeepTheFile()
{
    QFETCH(QByteArray, file);
    Profile p;
    p.put(file);
    // The second run starts from what the first one left, so a change that shows only on a file
    // the program has itself closed is caught as well.
    for (int run = 0; run < 2; ++run) {
        auto form = p.open();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->close();
        QCOMPARE(p.bytes(), file);
    }
}

void TestSettings::negativePositionRoundTrips()
{
    Profile p;
    // At -100, -50 a 320 by 240 window still shows 220 by 190 pixels on a screen that starts at 0,
    // 0, so it must not be moved on.
    p.put(FirstCloseFile(-100, -50, 320, 240));
    auto form = p.open();
    QCOMPARE(form->geometry().topLeft(), QPoint(-100, -50));
    form->move(-7, -3);
    QTRY_COMPARE(form->geometry().topLeft(), QPoint(-7, -3));
    form->close();
    QVERIFY(p.bytes().contains("WinPosX=-7\r\nWinPosY=-3\r\n"));
}

void TestSettings::windowWhollyOffScreenIsMovedOn()
{
    Profile p;
    p.put(FirstCloseFile(20000, 15000, 320, 240));
    auto form = p.open();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(form->geometry(), QRect(available.topLeft(), QSize(320, 240)));
    form->close();
    // The corrected position is what gets stored, not the unreachable one read at the start.
    QVERIFY(p.bytes().contains("WinPosX=" + QByteArray::number(available.x()) + "\r\n"));
}

void TestSettings::windowPartlyOffScreenStays()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    Profile p;
    // QRect::right() is the last column inside the screen, so starting 50 before it leaves 51
    // columns visible, and likewise 41 rows.
    p.put(FirstCloseFile(screen.right() - 50, screen.bottom() - 40, 320, 240));
    auto form = p.open();
    QCOMPARE(form->geometry(), QRect(screen.right() - 50, screen.bottom() - 40, 320, 240));
}

void TestSettings::iniCheckFlag_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("rewritten");
    // 65536 is 0x10000: not zero as a whole number, yet zero once cut to 16 bits, so it must act
    // like the "0" row.
    QTest::newRow("65536: low 16 bits are zero") << QByteArray("65536") << true;
    QTest::newRow("2 is left alone") << QByteArray("2") << false;
    QTest::newRow("0") << QByteArray("0") << true;
}

void TestSettings::iniCheckFlag()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, rewritten);
    Profile p;
    const QByteArray file = "[Position & Size Seting]\r\nIniCheckFlag=" + stored + "\r\n";
    p.put(file);
    auto form = p.open();
    // A rewrite also adds the option section, which the seeded file lacks; a flag that counts as
    // set leaves even that section absent.
    if (rewritten)
        QCOMPARE(p.bytes(), QByteArray("[Position & Size Seting]\r\nIniCheckFlag=1\r\n"
                                       "[Option Seting]\r\nIniCheckFlag=1\r\n"));
    else
        QCOMPARE(p.bytes(), file);
}

void TestSettings::junkProfileStartsFine_data()
{
    QTest::addColumn<QByteArray>("file");
    QByteArray binary(64 * 1024, '\0');
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator rng(20240515);
    for (char &c : binary)
        c = char(rng.bounded(256));
    QTest::newRow("binary bytes") << binary;
    QTest::newRow("binary with the sections inside")
        << binary + "\r\n[Position & Size Seting]\r\nWinPosW=\xff\xfe\r\n" + binary;
    QByteArray big;
    big.reserve(5 * 1024 * 1024 + 100);
    while (big.size() < 5 * 1024 * 1024)
        big += "no equals sign here \x82\xa0\x82\xa2 [not a section\r\n=value without key\n\r";
    big += "[Position & Size Seting]\r\nWinPosW=500\r\n";
    QTest::newRow("5 MB of junk lines") << big;
    // These values sit at or past the limits of their types: 2147483647 plus any width overflows
    // an int, 4294967296 is one more than 32 bits hold, and days 32 and -1 lie outside any month.
    QTest::newRow("absurd numbers")
        << QByteArray("[Position & Size Seting]\r\nWinPosX=2147483647\r\nWinPosY=-2147483648\r\n"
                      "WinPosW=100000\r\nWinPosH=-5\r\nMinimized=99999999999\r\nIniCheckFlag=-1\r\n"
                      "[Option Seting]\r\nfontColor1=-1\r\nfontColor2=4294967296\r\nfontColor3=abc\r\n"
                      "fontColor4=0x80000005\r\nfontBold=-7\r\nMessageBeep=-2147483648\r\n"
                      "ShowToday=12abc\r\nfontName=" + QByteArray(300, 'W') + "\r\n"
                      "[Month5]\r\n15=zz not hex\r\n16=\r\n32=11 day 32\r\n-1=11\r\n");
    QTest::newRow("zero sizes") << QByteArray("[Position & Size Seting]\r\nWinPosW=0\r\nWinPosH=0\r\n");
    QTest::newRow("sections without names") << QByteArray("[]\r\n[\r\n]\r\n==\r\n[Option Seting\r\n");
}

void TestSettings::junkProfileStartsFine()
{
    QFETCH(QByteArray, file);
    Profile p;
    p.put(file);
    auto form = p.open();
    QCoreApplication::processEvents();
    const QRect g = form->geometry();
    QVERIFY(g.width() >= 1 && g.height() >= 1);
    QVERIFY(g.width() <= 32767 && g.height() <= 32767);
    bool onSomeScreen = false;
    for (const QScreen *s : QGuiApplication::screens())
        onSomeScreen = onSomeScreen || s->geometry().intersects(g);
    QVERIFY(onSomeScreen);
    // The tick, then a page forward and back, makes the form load the month's schedule again from
    // the junk, beyond what the start alone read.
    form->Timer1Timer();
    form->datebtn3Click();
    form->datebtn1Click();
    form->close();
    // The close wrote the window's numbers, and the next start reads them.
    const QByteArray after = p.bytes();
    QVERIFY(after.contains("WinPosW=" + QByteArray::number(g.width()) + "\r\n"));
    auto again = p.open();
    // Numbers forced into range at the first start must be stable: stored by the close, they are
    // read back without a further correction.
    QCOMPARE(again->geometry(), g);
}

// geometry() leaves out the frame while the file stores outer bounds, so the direct comparisons
// above need a window without one.
ONDREL_FRAMELESS_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
