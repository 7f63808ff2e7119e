// SPDX-License-Identifier: MIT
#include <QtTest>
#include <functional>

#include "controls/colorcbox.h"

using ondrel::ColorTable;
using ondrel::TBmpType;
using ondrel::TColorCBox;

namespace {

// Checks a combo box of sixteen colours: its table, its filling, the limits of its properties and
// the lookup between colour and row. Loaded() fills the box so that row i carries the name and
// value of ColorTable[i]; SelectColor() then goes from value to row and SelectedColor() back,
// throwing when no row is chosen. A refill drops the selection, and the tests use that as a probe:
// they select red, write a property, and see whether the index is still kRedRow or has become -1.
// Colours keep red in the lowest byte, so 255 is red and 65280 is lime.
constexpr int kRedRow = 9;

QString message(const ondrel::EGetColorError &e) { return QString::fromUtf8(e.what()); }

using Write = std::function<void(TColorCBox &)>;

} // namespace

// Lets QTest carry a std::function in a table column. It has to stand at global scope, after the
// unnamed namespace is closed.
Q_DECLARE_METATYPE(Write)

class TestColorCBox : public QObject {
    Q_OBJECT
private slots:
    void colorTable();
    void unfilledBoxIsEmpty();
    void loadedFillsWithoutSelection();
    void showJPShowUS_data();
    void showJPShowUS();
    void topSpaceBounds_data();
    void topSpaceBounds();
    void leftSpaceBounds_data();
    void leftSpaceBounds();
    void bmpWidthAndItemHeight_data();
    void bmpWidthAndItemHeight();
    void effectiveWriteDropsSelection_data();
    void effectiveWriteDropsSelection();
    void selectColor_data();
    void selectColor();
    void selectedColorWithoutSelectionThrows();
};

void TestColorCBox::colorTable()
{
    // Values must be unique because SelectColor() finds a row by value: of two rows with the same
    // colour, one could not be reached.
    QSet<ondrel::core::Color> seen;
    for (const auto &e : ColorTable) {
        // The top byte must be clear, which keeps table colours apart from values such as
        // 0x80000005 that selectColor() expects to miss.
        QVERIFY2(!(e.ColorValue & 0xFF000000u), e.NameUS);
        QVERIFY2(!seen.contains(e.ColorValue), e.NameUS);
        seen.insert(e.ColorValue);
    }
    // The defaults of the four font colours must be in the table.
    QCOMPARE(QString(ColorTable[10].NameUS), QString("Lime"));
    QCOMPARE(ColorTable[10].ColorValue, 65280u);
    QCOMPARE(ColorTable[5].ColorValue, 8388736u);
    // Olive's Japanese name is half-width katakana, five characters.
    const QString olive = QString::fromUtf8(ColorTable[3].NameJP);
    // Half-width katakana writes the voicing mark as a character of its own, so the last syllable
    // takes two: ｵ, ﾘ, ｰ, ﾌ, ﾞ make five.
    QCOMPARE(olive.size(), 5);
    for (QChar c : olive)
        QVERIFY(c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F);
}

void TestColorCBox::unfilledBoxIsEmpty()
{
    TColorCBox box;
    QCOMPARE(box.count(), 0);
    QCOMPARE(box.currentIndex(), -1);
    // The defaults hold before Loaded(), which is what adds the rows.
    QCOMPARE(box.ItemHeight(), 30);
    QCOMPARE(box.BmpType(), ondrel::bmPackman);
    QVERIFY(!box.isEditable());
    QVERIFY_THROWS_EXCEPTION(ondrel::EGetColorError, box.SelectedColor());
}

void TestColorCBox::loadedFillsWithoutSelection()
{
    TColorCBox box;
    box.Loaded();
    QCOMPARE(box.count(), 16);
    // A QComboBox selects row 0 by itself when the first item goes into an empty box, so the
    // filling has to clear that again.
    QCOMPARE(box.currentIndex(), -1);
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(box.itemText(i), QString::fromUtf8(ColorTable[i].NameUS));
        QCOMPARE(box.itemData(i).toUInt(), ColorTable[i].ColorValue);
    }
}

// Writes as letters: J/U = ShowJP/ShowUS, 1/0 = true/false.
void TestColorCBox::showJPShowUS_data()
{
    QTest::addColumn<QString>("writes");
    QTest::addColumn<bool>("jp");
    QTest::addColumn<bool>("us");
    QTest::addColumn<QString>("firstText");
    QTest::newRow("default") << "" << false << true << "Black";
    QTest::newRow("JP on turns US off") << "J1" << true << false << "黒";
    // Turning one name on turns the other off, but turning it off brings nothing back. All sixteen
    // rows stay, with empty text.
    QTest::newRow("JP on then off leaves both off") << "J1 J0" << false << false << "";
    QTest::newRow("US on turns JP off") << "J1 U1" << false << true << "Black";
    QTest::newRow("US off") << "U0" << false << false << "";
    QTest::newRow("US off then JP on") << "U0 J1" << true << false << "黒";
    QTest::newRow("JP on twice") << "J1 J1" << true << false << "黒";
}

void TestColorCBox::showJPShowUS()
{
    QFETCH(QString, writes);
    QFETCH(bool, jp);
    QFETCH(bool, us);
    QFETCH(QString, firstText);
    TColorCBox box;
    box.Loaded();
    // "J1 J0" becomes two writes, made in that order; an empty string makes none and leaves the
    // defaults to be checked.
    for (const QString &w : writes.split(' ', Qt::SkipEmptyParts)) {
        const bool v = w[1] == '1';
        if (w[0] == 'J')
            box.setShowJP(v);
        else
            box.setShowUS(v);
        // Checked after each write and not just at the end, so a passing state with both names on
        // is caught too.
        QVERIFY(!(box.ShowJP() && box.ShowUS()));
    }
    QCOMPARE(box.ShowJP(), jp);
    QCOMPARE(box.ShowUS(), us);
    QCOMPARE(box.count(), 16);
    QCOMPARE(box.itemText(0), firstText);
    if (jp)
        QCOMPARE(box.itemText(3), QString::fromUtf8("ｵﾘｰﾌﾞ"));
}

void TestColorCBox::topSpaceBounds_data()
{
    QTest::addColumn<int>("itemHeight");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("accepted");
    // The rows fit one rule: the item height less twice the value must leave at least 2. With 14,
    // a value of 6 leaves 2 and is taken, while 7 leaves 0 and is refused.
    QTest::newRow("h14 v0") << 14 << 0 << true;
    QTest::newRow("h14 v6") << 14 << 6 << true;
    QTest::newRow("h14 v7") << 14 << 7 << false;
    QTest::newRow("h14 v255") << 14 << 255 << false;
    // 1 is the default, so the write changes nothing and counts as not accepted, although it is
    // within the limit.
    QTest::newRow("h14 v1 equal") << 14 << 1 << false;
    QTest::newRow("h30 v14") << 30 << 14 << true;
    QTest::newRow("h30 v15") << 30 << 15 << false;
    QTest::newRow("h15 v6") << 15 << 6 << true;
    // An odd height shows how the limit rounds: 15 - 2 * 7 leaves 1, one too few.
    QTest::newRow("h15 v7") << 15 << 7 << false;
    // At height 1 even 0 leaves too little, so the old value of 1 stays although it would not be
    // accepted itself.
    QTest::newRow("h1 v0") << 1 << 0 << false;
    QTest::newRow("h1 v2") << 1 << 2 << false;
    QTest::newRow("h2 v0") << 2 << 0 << true;
}

void TestColorCBox::topSpaceBounds()
{
    QFETCH(int, itemHeight);
    QFETCH(int, value);
    QFETCH(bool, accepted);
    TColorCBox box;
    // Has to come before the write, as the limit is taken from the item height.
    box.setItemHeight(itemHeight);
    box.Loaded();
    box.SelectColor(255);
    box.setTopSpace(uint8_t(value));
    // A refused value is dropped, not cut to the nearest allowed one: 7 at height 14 leaves 1, not
    // 6.
    QCOMPARE(box.TopSpace(), uint8_t(accepted ? value : 1));
    // Only an effective write refills, dropping the selection.
    QCOMPARE(box.currentIndex(), accepted ? -1 : kRedRow);
}

void TestColorCBox::leftSpaceBounds_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0") << 0 << true;
    // The limit is the width inside the box and is itself allowed; one more is refused.
    QTest::newRow("client width") << 200 << true;
    QTest::newRow("client width + 1") << 201 << false;
    QTest::newRow("255") << 255 << false;
    QTest::newRow("2 equal") << 2 << false;
}

void TestColorCBox::leftSpaceBounds()
{
    QFETCH(int, value);
    QFETCH(bool, accepted);
    TColorCBox box;
    box.Loaded();
    box.resize(200, 30); // wider than the names need, so the box keeps it
    // The limits in the table assume exactly 200, so a style that gave the box a frame would fail
    // here and not in a confusing row.
    QCOMPARE(box.contentsRect().width(), 200);
    box.SelectColor(255);
    box.setLeftSpace(uint8_t(value));
    // 2 is the default, which stays after a refused write.
    QCOMPARE(box.LeftSpace(), uint8_t(accepted ? value : 2));
    QCOMPARE(box.currentIndex(), accepted ? -1 : kRedRow);
}

void TestColorCBox::bmpWidthAndItemHeight_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("itemHeight");
    QTest::newRow("packman 14") << int(ondrel::bmPackman) << 14 << 14;
    QTest::newRow("packman 40") << int(ondrel::bmPackman) << 40 << 40;
    // A height of 0 would leave no row to see, so the item height stays at its default of 30.
    QTest::newRow("packman 0 keeps the height") << int(ondrel::bmPackman) << 0 << 30;
    // For this and the other shapes below, the width leaves the item height alone; bmPackman is
    // the one that makes its items as high as it is wide.
    QTest::newRow("rectangle 14") << int(ondrel::bmRectangle) << 14 << 30;
    QTest::newRow("circle 50") << int(ondrel::bmCircle) << 50 << 30;
    QTest::newRow("roundrect 10") << int(ondrel::bmRoundRect) << 10 << 30;
    QTest::newRow("triangle 20") << int(ondrel::bmTriangle) << 20 << 30;
}

void TestColorCBox::bmpWidthAndItemHeight()
{
    QFETCH(int, type);
    QFETCH(int, width);
    QFETCH(int, itemHeight);
    TColorCBox box;
    // The type goes first because it decides whether the width that follows also sets the item
    // height.
    box.setBmpType(TBmpType(type));
    box.setBmpWidth(uint8_t(width));
    QCOMPARE(box.BmpWidth(), uint8_t(width));
    QCOMPARE(box.ItemHeight(), itemHeight);
}

void TestColorCBox::effectiveWriteDropsSelection_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<bool>("drops");
    QTest::newRow("ShowJP true") << Write([](TColorCBox &b) { b.setShowJP(true); }) << true;
    QTest::newRow("ShowJP false, equal") << Write([](TColorCBox &b) { b.setShowJP(false); }) << false;
    QTest::newRow("ShowUS false") << Write([](TColorCBox &b) { b.setShowUS(false); }) << true;
    QTest::newRow("ShowUS true, equal") << Write([](TColorCBox &b) { b.setShowUS(true); }) << false;
    QTest::newRow("BmpType circle") << Write([](TColorCBox &b) { b.setBmpType(ondrel::bmCircle); }) << true;
    QTest::newRow("BmpType packman, equal")
        << Write([](TColorCBox &b) { b.setBmpType(ondrel::bmPackman); }) << false;
    // Unlike the other properties here, an equal width still refills the box and so loses the
    // selection.
    QTest::newRow("BmpWidth 30, equal but never ignored")
        << Write([](TColorCBox &b) { b.setBmpWidth(30); }) << true;
    QTest::newRow("BmpWidth 12") << Write([](TColorCBox &b) { b.setBmpWidth(12); }) << true;
    QTest::newRow("TopSpace 3") << Write([](TColorCBox &b) { b.setTopSpace(3); }) << true;
    QTest::newRow("TopSpace 1, equal") << Write([](TColorCBox &b) { b.setTopSpace(1); }) << false;
    QTest::newRow("LeftSpace 5") << Write([](TColorCBox &b) { b.setLeftSpace(5); }) << true;
    // The item height can change without a refill, so the selected row survives.
    QTest::newRow("ItemHeight 20 keeps it") << Write([](TColorCBox &b) { b.setItemHeight(20); }) << false;
}

void TestColorCBox::effectiveWriteDropsSelection()
{
    QFETCH(Write, write);
    QFETCH(bool, drops);
    TColorCBox box;
    // LeftSpace is limited by the width of the box; 100 leaves plenty of room for the 5 written in
    // one row.
    box.resize(100, 30);
    box.Loaded();
    box.SelectColor(255);
    // Makes sure there is a selection to lose; otherwise the rows that expect a drop would pass
    // without one.
    QCOMPARE(box.SelectedColor(), 255u);
    write(box);
    // A refill replaces the rows. Had it added to them, the count would be 32.
    QCOMPARE(box.count(), 16);
    if (drops) {
        QCOMPARE(box.currentIndex(), -1);
        QVERIFY_THROWS_EXCEPTION(ondrel::EGetColorError, box.SelectedColor());
    } else {
        QCOMPARE(box.SelectedColor(), 255u);
    }
}

void TestColorCBox::selectColor_data()
{
    QTest::addColumn<uint>("color");
    QTest::addColumn<int>("index");
    QTest::newRow("black") << 0u << 0;
    QTest::newRow("white") << 16777215u << 15;
    QTest::newRow("lime") << 65280u << 10;
    QTest::newRow("red") << 255u << 9;
    QTest::newRow("purple") << 8388736u << 5;
    QTest::newRow("green") << 32768u << 2;
    QTest::newRow("system window colour") << 0x80000005u << -1;
    QTest::newRow("no colour") << 0x1FFFFFFFu << -1;
    // The lower three bytes are those of black, so a lookup that masked off the top byte would
    // wrongly find row 0.
    QTest::newRow("black with a top byte") << 0x01000000u << -1;
    QTest::newRow("not in the table") << 12345u << -1;
}

void TestColorCBox::selectColor()
{
    QFETCH(uint, color);
    QFETCH(int, index);
    TColorCBox box;
    box.Loaded();
    box.SelectColor(0xC0C0C0); // a prior selection must not survive a miss
    box.SelectColor(color);
    // A colour that is not found clears the selection, giving -1, rather than leaving the row
    // chosen before.
    QCOMPARE(box.currentIndex(), index);
    if (index >= 0)
        QCOMPARE(box.SelectedColor(), color);
}

void TestColorCBox::selectedColorWithoutSelectionThrows()
{
    TColorCBox box;
    box.Loaded();
    box.SelectColor(0x80000005);
    // Caught by hand because the text matters here as well as the type. QFAIL covers the case
    // where nothing is thrown.
    try {
        box.SelectedColor();
        QFAIL("no exception");
    } catch (const ondrel::EGetColorError &e) {
        QCOMPARE(message(e), QString::fromUtf8("リストが選択されていません."));
    }
}

// Makes a full QApplication, which a widget such as the combo box needs before it can be created.
QTEST_MAIN(TestColorCBox)
#include "tst_colorcbox.moc"
