// SPDX-License-Identifier: MIT
// The font and colour options: what it loads, what "OK" stores (one colour
// at a time), what "Cansel" leaves alone, and the preview.

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "controls/colorcbox.h"
#include "core/settings.h"
#include "dialogs/fontopt.h"
#include "modal.h"
#include "platform/fonts.h"

using namespace ondrel;

namespace {

// Reads the English name of the selected colour from ColorTable by the index of the box, so box
// and table must share one order. With nothing selected the index is -1 and the name is empty.
const char *colourName(const TColorCBox *box)
{
    const int i = box->currentIndex();
    return i >= 0 && i < int(ColorTable.size()) ? ColorTable[i].NameUS : "";
}

// The reverse of colourName. The QByteArray makes this a comparison of text and not of pointers.
// An unknown name gives -1, which would clear the selection if it were passed on to a box.
int indexOf(const char *name)
{
    for (int i = 0; i < int(ColorTable.size()); ++i)
        if (QByteArray(ColorTable[i].NameUS) == name)
            return i;
    return -1;
}

// Compares the six fields one by one; a field not listed here could change without a test
// noticing.
bool sameOptions(const core::FontOptions &a, const core::FontOptions &b)
{
    return a.fontColor1 == b.fontColor1 && a.fontColor2 == b.fontColor2
        && a.fontColor3 == b.fontColor3 && a.fontColor4 == b.fontColor4
        && a.fontName == b.fontName && a.fontBold == b.fontBold;
}

// Matches none of the sixteen entries, so a box loaded with it stays without a selection.
constexpr core::Color kOutOfTable = 0x123456;

} // namespace

// Most tests hand a lambda to whileShown and then call edit, which blocks until the dialog closes.
// The order matters: the lambda is set up first, runs while the dialog is open, and has to close
// it or edit does not return. What it sees is kept in locals and checked after edit. The options
// go in by reference and are compared with a copy made before the showing, which tells what OK
// stored and what was left alone.
class TestFontOpt : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void face();
    void defaultsSelectTheirColours();
    void showLoadsTheControls();
    void okStores_data();
    void okStores();
    void leavingStoresNothing_data();
    void leavingStoresNothing();
    void boxWithoutSelectionStopsTheStoring();
    void keysDoNotClose_data();
    void keysDoNotClose();
    void previewFollows();
    void centredOnceAtCreation();
    void groupsDrawInTheDialogsFont();
};

void TestFontOpt::initTestCase()
{
    // Qt Test calls this slot once before the other tests, so the substitutions are in place
    // before the first dialog picks its fonts.
    platform::InstallFontSubstitutions();
}

void TestFontOpt::face()
{
    TFontOptionForm dlg;
    QCOMPARE(dlg.windowTitle(), QString::fromUtf8("Ondrel（フォント設定）"));
    QCOMPARE(dlg.size(), QSize(398, 207));
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QVERIFY(!dlg.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!dlg.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(dlg.Button1->text(), QStringLiteral("OK"));
    QCOMPARE(dlg.Button2->text(), QStringLiteral("Cansel"));
    QCOMPARE(dlg.Button1->geometry(), QRect(247, 180, 63, 20));
    QCOMPARE(dlg.Button2->geometry(), QRect(320, 180, 63, 20));
    // The boxes are 82 wide and start 93 apart, which leaves gaps of 11. The first one starts at
    // 17, so it may grow to 93 at most before it reaches the next at 110.
    const QRect boxes[] = {{17, 35, 82, 20}, {110, 35, 82, 20}, {203, 35, 82, 20}, {296, 35, 82, 20}};
    const TColorCBox *colour[] = {dlg.color1, dlg.color2, dlg.color3, dlg.color4};
    for (int i = 0; i < 4; ++i) {
        // Widened only as far as the names need: the boxes never touch.
        QVERIFY(testing::placedAt(colour[i], boxes[i]));
        // The last box has no neighbour, so the inner edge of its group is the limit.
        const int next = i < 3 ? boxes[i + 1].left() : colour[i]->parentWidget()->width() - 1;
        QVERIFY2(colour[i]->geometry().right() < next, qPrintable(QString::number(colour[i]->width())));
        QVERIFY(colour[i]->width() >= colour[i]->minimumSizeHint().width());
        QVERIFY(!colour[i]->ShowJP());
        QCOMPARE(colour[i]->BmpType(), bmRectangle);
        QCOMPARE(colour[i]->BmpWidth(), uint8_t(14));
        QCOMPARE(colour[i]->TopSpace(), uint8_t(1));
        QCOMPARE(colour[i]->LeftSpace(), uint8_t(2));
        QCOMPARE(colour[i]->ItemHeight(), 14);
        QCOMPARE(colour[i]->count(), 16);
    }
    const char *const labels[] = {"平  日", "日曜/祝日", "土曜日", "スケジュール"};
    for (int i = 0; i < 4; ++i) {
        // The captions are found by object name, Label1 to Label4, so renaming one breaks this
        // lookup.
        auto *label = dlg.findChild<QLabel *>(QStringLiteral("Label%1").arg(i + 1));
        QVERIFY(label);
        QCOMPARE(label->text(), QString::fromUtf8(labels[i]));
    }
    QVERIFY(dlg.fontlist->isEditable());
    QCOMPARE(dlg.fontlist->geometry(), QRect(17, 25, 162, 20));
    QCOMPARE(dlg.fontlist->maxVisibleItems(), 8);
    QCOMPARE(dlg.boldchk->text(), QStringLiteral("Bold"));
    QVERIFY(testing::placedAt(dlg.boldchk, QRect(18, 49, 62, 28)));
    QCOMPARE(dlg.Panel1->text(), QString::fromUtf8("0189Aaあぁアァ亜字"));
    QCOMPARE(dlg.Panel1->geometry(), QRect(199, 24, 177, 43));
    QCOMPARE(dlg.Panel1->frameShadow(), QFrame::Sunken);
    // A default or auto-default button would be clicked by Return in a dialog. The key tests below
    // depend on both being off.
    for (QPushButton *b : {dlg.Button1, dlg.Button2})
        QVERIFY(!b->isDefault() && !b->autoDefault());
}

void TestFontOpt::defaultsSelectTheirColours()
{
    TFontOptionForm dlg;
    // Left as constructed, so the four names checked below are those of the colours a fresh
    // FontOptions holds.
    core::FontOptions options; // the program's defaults
    QByteArray names[4];
    testing::whileShown([&] {
        names[0] = colourName(dlg.color1);
        names[1] = colourName(dlg.color2);
        names[2] = colourName(dlg.color3);
        names[3] = colourName(dlg.color4);
        dlg.Button2->click();
    });
    dlg.edit(options);
    QCOMPARE(names[0], QByteArray("Lime"));
    QCOMPARE(names[1], QByteArray("Red"));
    QCOMPARE(names[2], QByteArray("Purple"));
    QCOMPARE(names[3], QByteArray("Green"));
}

void TestFontOpt::showLoadsTheControls()
{
    TFontOptionForm dlg;
    // A previous showing left other values behind; the next one reloads all.
    core::FontOptions first;
    // The first showing only leaves changed controls behind and is cancelled; the second one must
    // show nothing of them.
    testing::whileShown([&] {
        dlg.color1->setCurrentIndex(indexOf("Navy"));
        dlg.fontlist->setEditText("left over");
        dlg.boldchk->setChecked(true);
        dlg.Button2->click();
    });
    dlg.edit(first);

    core::FontOptions options;
    options.fontColor1 = 0xFFFFFF;
    options.fontName = "Some Face Not Installed";
    options.fontBold = 0;
    QStringList items;
    int index = 0;
    QString text, previewFamily;
    // The starting values are the opposite of what is expected, so a lambda that did not run fails
    // the checks instead of passing them.
    bool checked = true, previewBold = true, listHasFocus = false;
    testing::whileShown([&] {
        for (int i = 0; i < dlg.fontlist->count(); ++i)
            items << dlg.fontlist->itemText(i);
        index = dlg.fontlist->currentIndex();
        text = dlg.fontlist->currentText();
        checked = dlg.boldchk->isChecked();
        previewFamily = dlg.Panel1->font().family();
        previewBold = dlg.Panel1->font().bold();
        // An editable combo box hands the focus to its inner line edit, so either of the two
        // counts as the list having it.
        listHasFocus = dlg.focusWidget() == dlg.fontlist
            || dlg.focusWidget() == dlg.fontlist->lineEdit();
        dlg.Button2->click();
    });
    dlg.edit(options);

    QVERIFY(!items.isEmpty());
    QCOMPARE(items, platform::FontFaces());
    // Case is ignored, so two names that differ only in case may stand in either order.
    QVERIFY(std::is_sorted(items.begin(), items.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    }));
    QCOMPARE(index, -1); // only the text is set
    QCOMPARE(text, QStringLiteral("Some Face Not Installed"));
    QVERIFY(!checked);
    QVERIFY(!previewBold);
    QCOMPARE(previewFamily, QStringLiteral("Some Face Not Installed"));
    QVERIFY(listHasFocus);
    // Read after the dialog has closed: the controls keep their state between showings, which is
    // why each showing has to load them afresh.
    QCOMPARE(dlg.color1->currentIndex(), indexOf("White"));
}

void TestFontOpt::okStores_data()
{
    QTest::addColumn<bool>("boldBefore");
    QTest::addColumn<bool>("boldAfter");
    QTest::addColumn<QString>("face"); // empty: leave the field as loaded
    QTest::addColumn<bool>("pick");    // pick the face from the list instead of typing it

    QTest::newRow("unchanged") << false << false << QString() << false;
    QTest::newRow("bold checked stores 1") << false << true << QString() << false;
    QTest::newRow("bold unchecked stores 0") << true << false << QString() << false;
    QTest::newRow("typed face not in the list") << false << false << "Missing Face Pro" << false;
    QTest::newRow("Japanese face not in the list") << false << false << "まだ無い書体" << false;
    QTest::newRow("face picked from the list") << false << true << "" << true;
}

void TestFontOpt::okStores()
{
    QFETCH(bool, boldBefore);
    QFETCH(bool, boldAfter);
    QFETCH(QString, face);
    QFETCH(bool, pick);

    core::FontOptions options;
    // A value other than 1, to show that the stored number is normalised: OK writes 1 or 0 and
    // does not hand the 5 back.
    options.fontBold = boldBefore ? 5 : 0; // any non-zero means bold
    const core::FontOptions before = options;
    TFontOptionForm dlg;
    QString picked;
    bool closed = false;
    testing::whileShown([&] {
        // Only the second and fourth colours are changed, so the first and third show that an
        // untouched box stores the value it was loaded with.
        dlg.color2->setCurrentIndex(indexOf("Fuchsia"));
        dlg.color4->setCurrentIndex(indexOf("Teal"));
        dlg.boldchk->setChecked(boldAfter);
        if (pick) {
            // Takes the last entry, which exists whatever fonts are installed as long as the list
            // is not empty, and remembers its name for the check.
            dlg.fontlist->setCurrentIndex(dlg.fontlist->count() - 1);
            picked = dlg.fontlist->currentText();
        } else if (!face.isEmpty()) {
            // Selects the loaded name so that the new text replaces it and is not added to it.
            dlg.fontlist->lineEdit()->selectAll();
            // Key clicks carry ASCII only; other text comes as an input method would put it.
            if (QStringView(face).toLatin1() == face.toUtf8())
                QTest::keyClicks(dlg.fontlist->lineEdit(), face);
            else
                dlg.fontlist->lineEdit()->insert(face);
        }
        dlg.Button1->click();
        // Noted inside the lambda, straight after the click, to show that OK itself hid the
        // dialog.
        closed = !dlg.isVisible();
    });
    dlg.edit(options);

    QVERIFY(closed);
    QCOMPARE(options.fontColor1, before.fontColor1);
    QCOMPARE(options.fontColor2, core::Color(0xFF00FF));
    QCOMPARE(options.fontColor3, before.fontColor3);
    // Colours are stored with blue in the high byte and red in the low one, so Teal, which is
    // green and blue at half strength, is 0x808000.
    QCOMPARE(options.fontColor4, core::Color(0x808000));
    QCOMPARE(options.fontBold, boldAfter ? 1 : 0);
    const QString expectedFace = pick ? picked
        : face.isEmpty()             ? QString::fromStdString(before.fontName)
                                     : face;
    // An empty expected name would match an empty stored one and prove nothing.
    QVERIFY(!expectedFace.isEmpty());
    QCOMPARE(QString::fromStdString(options.fontName), expectedFace);
}

void TestFontOpt::leavingStoresNothing_data()
{
    QTest::addColumn<bool>("byCansel");
    QTest::newRow("Cansel") << true;
    QTest::newRow("close button") << false;
}

void TestFontOpt::leavingStoresNothing()
{
    QFETCH(bool, byCansel);
    core::FontOptions options;
    options.fontName = "IPAPGothic";
    const core::FontOptions before = options;
    TFontOptionForm dlg;
    bool closed = false;
    testing::whileShown([&] {
        for (TColorCBox *box : {dlg.color1, dlg.color2, dlg.color3, dlg.color4})
            box->setCurrentIndex(indexOf("Black"));
        dlg.fontlist->setEditText("Other");
        dlg.boldchk->setChecked(true);
        // The cast is needed because click() returns nothing and close() returns a bool, and both
        // arms of the conditional must have the same type.
        byCansel ? dlg.Button2->click() : (void)dlg.close();
        closed = !dlg.isVisible();
    });
    dlg.edit(options);
    QVERIFY(closed);
    QVERIFY(sameOptions(options, before));
}

void TestFontOpt::boxWithoutSelectionStopsTheStoring()
{
    core::FontOptions options;
    // Puts the empty box third, so there are boxes before it and after it to tell apart.
    options.fontColor3 = kOutOfTable;
    options.fontName = "IPAPGothic";
    const core::FontOptions before = options;
    TFontOptionForm dlg;
    testing::MessageBoxCatcher box;
    int color3Index = 0;
    bool openAfterBox = false;
    core::FontOptions afterFirstOk;
    bool closedAtLast = false;
    testing::whileShown([&] {
        color3Index = dlg.color3->currentIndex();
        dlg.color1->setCurrentIndex(indexOf("Yellow"));
        dlg.color2->setCurrentIndex(indexOf("Blue"));
        dlg.color4->setCurrentIndex(indexOf("Aqua"));
        dlg.fontlist->setEditText("Changed Face");
        dlg.boldchk->setChecked(true);
        // Has to come before the click, because the click does not return while the message box is
        // open.
        box.arm(&dlg);
        dlg.Button1->click(); // returns once the box is closed
        openAfterBox = dlg.isVisible();
        // A copy taken in the middle of the showing. OK writes straight into the options of the
        // caller, so a storing that stops halfway is already visible here.
        afterFirstOk = options;
        dlg.color3->setCurrentIndex(indexOf("Olive"));
        dlg.Button1->click();
        closedAtLast = !dlg.isVisible();
    });
    dlg.edit(options);

    QCOMPARE(color3Index, -1); // a colour outside the table selects nothing
    QVERIFY(box.seen);
    QCOMPARE(box.text, QString::fromUtf8("リストが選択されていません."));
    QVERIFY(box.ownerStillOpen);
    QVERIFY(openAfterBox);
    // The boxes before the empty one were stored, nothing from it on.
    QCOMPARE(afterFirstOk.fontColor1, core::Color(0x00FFFF));
    QCOMPARE(afterFirstOk.fontColor2, core::Color(0xFF0000));
    QCOMPARE(afterFirstOk.fontColor3, kOutOfTable);
    QCOMPARE(afterFirstOk.fontColor4, before.fontColor4);
    QCOMPARE(afterFirstOk.fontName, before.fontName);
    QCOMPARE(afterFirstOk.fontBold, before.fontBold);
    // Picking a colour in that box lets the next "OK" finish the job.
    QVERIFY(closedAtLast);
    QCOMPARE(options.fontColor3, core::Color(0x008080));
    QCOMPARE(options.fontColor4, core::Color(0xFFFF00));
    QCOMPARE(options.fontName, std::string("Changed Face"));
    QCOMPARE(options.fontBold, 1);
}

void TestFontOpt::keysDoNotClose_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");
    // Three controls and three keys give nine rows; the control matters because a focused button
    // or check box handles keys in its own way.
    for (const QString &focus : {QStringLiteral("fontlist"), QStringLiteral("OK"),
                                 QStringLiteral("boldchk")}) {
        QTest::addRow("Escape on %s", qPrintable(focus)) << int(Qt::Key_Escape) << focus;
        QTest::addRow("Return on %s", qPrintable(focus)) << int(Qt::Key_Return) << focus;
        QTest::addRow("Enter on %s", qPrintable(focus)) << int(Qt::Key_Enter) << focus;
    }
}

void TestFontOpt::keysDoNotClose()
{
    QFETCH(int, key);
    QFETCH(QString, focus);
    core::FontOptions options;
    const core::FontOptions before = options;
    TFontOptionForm dlg;
    bool open = false;
    testing::whileShown([&] {
        // The arms have different widget types, so the casts bring them to QWidget, the type the
        // focus and key calls need.
        QWidget *target = focus == "fontlist" ? static_cast<QWidget *>(dlg.fontlist->lineEdit())
            : focus == "OK"                   ? static_cast<QWidget *>(dlg.Button1)
                                              : dlg.boldchk;
        target->setFocus();
        // Leaves an unsaved change in the field, so a key that stored the options would show up in
        // the comparison at the end.
        dlg.fontlist->setEditText("typed");
        QTest::keyClick(target, Qt::Key(key));
        open = dlg.isVisible();
        dlg.Button2->click();
    });
    dlg.edit(options);
    QVERIFY(open);
    QVERIFY(sameOptions(options, before));
}

void TestFontOpt::previewFollows()
{
    core::FontOptions options;
    options.fontBold = 1;
    TFontOptionForm dlg;
    QString pickedFace, previewAfterPick, previewAfterTyping;
    // Each flag starts with the value that would fail, so both readings have to be taken for the
    // test to pass.
    bool boldAtShow = false, boldAfterUncheck = true;
    int previewPixels = 0;
    testing::whileShown([&] {
        boldAtShow = dlg.Panel1->font().bold();
        // Each control is changed and the preview is read in the very next line, with no event
        // loop between them, so the preview has to follow at once.
        dlg.boldchk->setChecked(false);
        boldAfterUncheck = dlg.Panel1->font().bold();
        dlg.fontlist->setCurrentIndex(0);
        pickedFace = dlg.fontlist->itemText(0);
        previewAfterPick = dlg.Panel1->font().family();
        dlg.fontlist->setEditText("Typed Face");
        previewAfterTyping = dlg.Panel1->font().family();
        previewPixels = QFontInfo(dlg.Panel1->font()).pixelSize();
        dlg.Button2->click();
    });
    dlg.edit(options);
    QVERIFY(boldAtShow);
    QVERIFY(!boldAfterUncheck);
    QCOMPARE(previewAfterPick, pickedFace);
    QCOMPARE(previewAfterTyping, QStringLiteral("Typed Face"));
    QVERIFY(previewPixels >= 16); // a character height of 16 pixels, plus leading
    QCOMPARE(dlg.Panel1->palette().color(QPalette::WindowText), QColor(Qt::black));
}

void TestFontOpt::centredOnceAtCreation()
{
    TFontOptionForm dlg;
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    // Measured before the first showing, so the place must come from the constructor.
    QCOMPARE(dlg.frameGeometry().topLeft(),
             QPoint((s.width() - dlg.frameGeometry().width()) / 2,
                    (s.height() - dlg.frameGeometry().height()) / 2));
    core::FontOptions options;
    testing::whileShown([&] {
        // Moves the dialog during the first showing. The second showing must find it there, which
        // it would not if edit centred it again.
        dlg.move(15, 25);
        dlg.Button2->click();
    });
    dlg.edit(options);
    QPoint second;
    testing::whileShown([&] {
        second = dlg.pos();
        dlg.Button2->click();
    });
    dlg.edit(options);
    QCOMPARE(second, QPoint(15, 25));
}

// Everything inside the two groups, their captions too, is drawn in the
// dialog's face and size, as it is resolved and drawn (QFontInfo), not only
// as it was asked for; the preview alone has a size of its own.
void TestFontOpt::groupsDrawInTheDialogsFont()
{
    TFontOptionForm dlg;
    // Shown directly and not through edit, since no options are needed and the test can then look
    // at the widgets without a lambda.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QFontInfo dialog(dlg.font());
    QCOMPARE(dialog.pixelSize(), 12);
    QStringList seen;
    // The search goes through the inner widgets of the combo boxes too, not only those the form
    // names. Hidden ones are skipped, as their fonts are not drawn.
    for (QWidget *w : dlg.findChildren<QWidget *>()) {
        if (w == dlg.Panel1 || !w->isVisible())
            continue;
        const QFontInfo drawn(w->font());
        if (drawn.family() != dialog.family() || drawn.pixelSize() != dialog.pixelSize())
            seen << QStringLiteral("%1 %2 %3px").arg(w->objectName(), drawn.family()).arg(drawn.pixelSize());
    }
    // The odd ones are collected first, so that a failure lists each of them with its face and
    // size and does not stop at the first.
    QVERIFY2(seen.isEmpty(), qPrintable(dialog.family() + ": " + seen.join(", ")));
    // Each colour box still shows every name whole in that font.
    const QFontMetrics fm(dlg.font());
    for (const TColorCBox *box : {dlg.color1, dlg.color2, dlg.color3, dlg.color4}) {
        QVERIFY(box->width() >= box->minimumSizeHint().width());
        // The colour sample takes up BmpWidth next to the name, so the box must be wider than both
        // together.
        for (int i = 0; i < box->count(); ++i)
            QVERIFY2(box->width() > fm.horizontalAdvance(box->itemText(i)) + box->BmpWidth(),
                     qPrintable(box->itemText(i)));
    }
}

QTEST_MAIN(TestFontOpt)
#include "tst_fontopt.moc"
