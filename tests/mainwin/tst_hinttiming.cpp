// SPDX-License-Identifier: MIT
// How long a day's hint waits and stays.

#include <QHelpEvent>
#include <QLabel>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

#include "formfixture.h"
#include "core/sjis.h"
#include "platform/hinttiming.h"

using namespace ondrel;

// Checks how long a day's hint waits and stays, and that a stored comment appears in it character
// for character. The hint tests write a comment into the fixture's store, create the form, send a
// QHelpEvent straight to the day face and then read QToolTip. Both the style that carries the
// timing and the tool tip belong to the application, so the slots share them: the first slot has
// to run before any install, and a hint left showing can disturb a later check.
class TestHintTiming : public QObject {
    Q_OBJECT
private slots:
    void wakeUpDelayIs200ms();
    void installingTwiceKeepsOneStyle();
    void dayHintShowsTheCommentForTenSeconds();
    void widgetsWithoutOwnHintKeepTheirHandling();
    void commentLookingLikeMarkupShowsAsStored_data();
    void commentLookingLikeMarkupShowsAsStored();
};

void TestHintTiming::wakeUpDelayIs200ms()
{
    // Holds only before the first install in this process. Qt Test runs slots in declaration
    // order, so this slot must stay first.
    QVERIFY(platform::HintWakeUpDelay() != 200); // the style's own before
    platform::InstallHintTiming();
    QCOMPARE(platform::HintWakeUpDelay(), 200);
    QLabel label;
    QCOMPARE(label.style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, &label), 200);
}

void TestHintTiming::installingTwiceKeepsOneStyle()
{
    platform::InstallHintTiming();
    QStyle *style = QApplication::style();
    platform::InstallHintTiming();
    // The same pointer means the second call neither replaced the style nor wrapped it in another
    // one.
    QCOMPARE(QApplication::style(), style);
}

// A long comment would get a longer display time from the tool tip itself
// (it grows with the text): the hint stays the same 10 s.
void TestHintTiming::dayHintShowsTheCommentForTenSeconds()
{
    test::FormFixture f({2024, 5, 20, 9, 0, 0});
    const std::string comment(240, 'x');
    f.store.write("Month5", "8", "00 " + comment);
    TCalendarForm &form = f.create();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const test::DayView day = f.day(f.cellOf(8));
    QCOMPARE(day.toolTip(), QString::fromStdString(comment));
    const QPoint at = day.centre();
    QHelpEvent help(QEvent::ToolTip, at, day.face->mapToGlobal(at));
    QApplication::sendEvent(day.face, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QElapsedTimer shown;
    shown.start();
    QCOMPARE(QToolTip::text(), QString::fromStdString(comment));
    // The tool tip's own time for 240 characters would be nearly 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), platform::kHintDisplayMs + 5000);
    QVERIFY2(shown.elapsed() >= platform::kHintDisplayMs - 700, qPrintable(QString::number(shown.elapsed())));
}

void TestHintTiming::widgetsWithoutOwnHintKeepTheirHandling()
{
    platform::InstallHintTiming();
    QToolTip::hideText();
    QLabel label;
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), label.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&label, &help);
    QVERIFY(!help.isAccepted()); // passed on, as a widget without a hint does
    QVERIFY(!QToolTip::isVisible());
}

void TestHintTiming::commentLookingLikeMarkupShowsAsStored_data()
{
    QTest::addColumn<QString>("comment");
    // Taken as markup, this would read back as acd.
    QTest::newRow("bold tags") << QStringLiteral("a<b>c</b>d");
    QTest::newRow("image") << QStringLiteral("<img src=\"/etc/hostname\">x");
    QTest::newRow("line break tag") << QStringLiteral("x <br> y & z");
    QTest::newRow("japanese brackets") << QString::fromUtf8("<重要>会議");
}

// What the hint shows, read back as a reader would: the comment's own
// characters, none taken as markup.
void TestHintTiming::commentLookingLikeMarkupShowsAsStored()
{
    QFETCH(QString, comment);
    QToolTip::hideText();
    test::FormFixture f({2024, 5, 20, 9, 0, 0});
    // The store is given Shift-JIS bytes, which matters for the row with Japanese text.
    f.store.write("Month5", "9", "00 " + core::sjis::fromUtf8(comment.toStdString()));
    TCalendarForm &form = f.create();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const test::DayView day = f.day(f.cellOf(9));
    QCOMPARE(day.toolTip(), comment);
    const QPoint at = day.centre();
    QHelpEvent help(QEvent::ToolTip, at, day.face->mapToGlobal(at));
    QApplication::sendEvent(day.face, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    const QString shown = QToolTip::text();
    QString read = shown;
    // QToolTip::text() returns the string as handed over, possibly escaped. If Qt would render it
    // as rich text, the document does the same here; otherwise the string is already what is seen.
    if (Qt::mightBeRichText(shown)) {
        QTextDocument document;
        document.setHtml(shown);
        read = document.toPlainText();
    }
    QCOMPARE(read, comment);
    QToolTip::hideText();
}

QTEST_MAIN(TestHintTiming)
#include "tst_hinttiming.moc"
