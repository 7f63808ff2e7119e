// SPDX-License-Identifier: MIT
// The About box: its face, the usage notes, where it opens and what closes it.

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "dialogs/about.h"
#include "modal.h"
#include "platform/fonts.h"

using namespace ondrel;

namespace {

QPoint centredFor(const QWidget &w)
{
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    return {(s.width() - w.frameGeometry().width()) / 2,
            (s.height() - w.frameGeometry().height()) / 2};
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { platform::InstallFontSubstitutions(); }
    void face();
    void notesCoverTheTopicsInOrder();
    void centredAtEveryShowing();
    void keysDoNotClose_data();
    void keysDoNotClose();
    void buttonAndCloseButtonClose_data();
    void buttonAndCloseButtonClose();
};

void TestAbout::face()
{
    TAboutForm about;
    QCOMPARE(about.windowTitle(), QStringLiteral("Ondrel"));
    QCOMPARE(about.size(), QSize(362, 196));
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QVERIFY(!about.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!about.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    QCOMPARE(about.Label2->text(), QString::fromUtf8("Ondrel？"));
    QCOMPARE(about.Label2->palette().color(QPalette::WindowText), QColor(255, 0, 255));
    QCOMPARE(about.Label3->text(), QString::fromUtf8("カレンダー＆Ｍｉｎｉスケジューラー"));
    QCOMPARE(about.Label3->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(about.Label4->text(), QStringLiteral("Version 1.0.1"));
    QVERIFY(testing::placedAt(about.Label2, QRect(140, 6, 72, 24)));
    QVERIFY(testing::placedAt(about.Label3, QRect(56, 32, 260, 19)));
    QVERIFY(testing::placedAt(about.Label4, QRect(266, 52, 74, 13)));
    for (const QLabel *l : {about.Label2, about.Label3, about.Label4}) {
        // The installed faces may be wider than the designed boxes: never clip.
        QVERIFY2(l->width() >= l->fontMetrics().horizontalAdvance(l->text()), qPrintable(l->text()));
        QVERIFY(l->geometry().right() < about.width());
    }
    // The larger the Windows height, the larger the face: -24 > -19 > -13.
    QVERIFY(about.Label2->font().pixelSize() > about.Label3->font().pixelSize()
            || about.Label2->font().pointSizeF() > about.Label3->font().pointSizeF());

    // Two different 32 x 32 pictures: the application icon, then the window icon.
    const QPixmap app = about.Image2->pixmap();
    const QPixmap window = about.Image1->pixmap();
    QCOMPARE(app.size(), QSize(32, 32));
    QCOMPARE(window.size(), QSize(32, 32));
    QVERIFY(app.toImage() != window.toImage());
    QCOMPARE(about.Image2->geometry(), QRect(22, 60, 32, 32));
    QCOMPARE(about.Image1->geometry(), QRect(58, 60, 32, 32));
    QCOMPARE(about.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
             window.toImage().convertToFormat(QImage::Format_ARGB32));
    // At most 16 colours plus transparency in each picture.
    for (const QPixmap &p : {app, window}) {
        QSet<QRgb> colours;
        const QImage img = p.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) != 0)
                    colours.insert(img.pixel(x, y));
        QVERIFY(colours.size() <= 16);
        QVERIFY(colours.size() >= 4); // a drawing, not a blank square
    }

    QVERIFY(about.Memo1->isReadOnly());
    QCOMPARE(about.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(about.Memo1->geometry(), QRect(8, 93, 347, 60));
    QCOMPARE(about.Button1->text(), QString::fromUtf8("おっけ～"));
    QCOMPARE(about.Button1->geometry(), QRect(287, 166, 69, 25));
    QVERIFY(!about.Button1->isDefault());
    QVERIFY(!about.Button1->autoDefault());
}

void TestAbout::notesCoverTheTopicsInOrder()
{
    TAboutForm about;
    const QString notes = about.Memo1->toPlainText();
    // One or two key words per topic, in the order the topics must come.
    const char *const topics[] = {
        "透けて",            // a see-through calendar
        "おまけ",            // the scheduler is an extra
        "大きさ",            // any size
        "画面の端",          // put it at an edge
        "ボタン",            // the buttons work as they look
        "Font Color/Style",  // the font settings
        "右クリック",        // reached from the calendar's menu
        "トレイアイコン",    // or the tray icon's
        "ダブルクリック",    // double-click a day to set it
        "祝日",              // the holiday box
        "振替休日",          // substitute holidays computed
        "チェック模様",      // the mark box
        "外して",            // leave it unticked for holidays
        "マウス",            // hover shows the schedule
        "起動",              // the message at start-up
        "Message Beep",      // and its beep
        "1年分",             // one year only
        "午前0時",           // midnight returns to today
        "今日の日付",
    };
    int from = 0;
    for (const char *word : topics) {
        const int at = notes.indexOf(QString::fromUtf8(word), from);
        QVERIFY2(at >= 0, word);
        from = at + 1;
    }
    // Short lines with blank lines between the topics.
    QVERIFY(notes.count("\n\n") >= 10);
    QVERIFY(!notes.contains(QStringLiteral("システムメニュー")));
}

void TestAbout::centredAtEveryShowing()
{
    TAboutForm about;
    for (int showing = 0; showing < 3; ++showing) {
        QPoint shownAt;
        QPoint expected;
        testing::whileShown([&] {
            shownAt = about.frameGeometry().topLeft();
            expected = centredFor(about);
            about.move(10 + showing * 30, 20); // dragged away before closing
            about.Button1->click();
        });
        about.exec();
        QCOMPARE(shownAt, expected);
    }
}

void TestAbout::keysDoNotClose_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");
    for (const QString &focus : {QStringLiteral("memo"), QStringLiteral("button")}) {
        QTest::addRow("Escape on the %s", qPrintable(focus)) << int(Qt::Key_Escape) << focus;
        QTest::addRow("Return on the %s", qPrintable(focus)) << int(Qt::Key_Return) << focus;
        QTest::addRow("Enter on the %s", qPrintable(focus)) << int(Qt::Key_Enter) << focus;
    }
}

void TestAbout::keysDoNotClose()
{
    QFETCH(int, key);
    QFETCH(QString, focus);
    TAboutForm about;
    bool open = false;
    testing::whileShown([&] {
        QWidget *target = focus == "memo" ? static_cast<QWidget *>(about.Memo1) : about.Button1;
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
        open = about.isVisible();
        about.Button1->click();
    });
    about.exec();
    QVERIFY(open);
}

void TestAbout::buttonAndCloseButtonClose_data()
{
    QTest::addColumn<bool>("button");
    QTest::newRow("おっけ～") << true;
    QTest::newRow("close button") << false;
}

void TestAbout::buttonAndCloseButtonClose()
{
    QFETCH(bool, button);
    TAboutForm about;
    bool closed = false;
    testing::whileShown([&] {
        button ? about.Button1->click() : (void)about.close();
        closed = !about.isVisible();
        if (!closed)
            about.done(0);
    });
    about.exec();
    QVERIFY(closed);
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
