// SPDX-License-Identifier: MIT
#include "dialogs/fontopt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "controls/colorcbox.h"
#include "dialogs/centre.h"
#include "platform/fonts.h"

namespace ondrel {

namespace {

constexpr int kClientWidth = 398; // pixels
constexpr int kClientHeight = 207;
constexpr int kPreviewHeight = -16; // character height of the preview, fixed

QPushButton *makeButton(QWidget *parent, const char *name, const char *caption, const QRect &bounds)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    b->setGeometry(bounds);
    // Qt makes a push button in a dialog auto-default unless told otherwise, and Enter would then
    // press it while it has the focus.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QGroupBox *makeGroup(QWidget *parent, const char *name, const char *caption, const QRect &bounds)
{
    auto *g = new QGroupBox(QString::fromUtf8(caption), parent);
    g->setObjectName(name);
    g->setGeometry(bounds);
    // Done before the group gets its children, so the event filter that hands them the group's
    // font is in place when they are polished.
    FrameThroughCaption(g);
    return g;
}

void makeLabel(QWidget *parent, const char *name, const char *caption, const QRect &bounds)
{
    auto *l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(name);
    l->setGeometry(bounds);
    // Needs the parent and the designed bounds set first. A label at x 297 that needs 100 pixels
    // in a group 394 wide would run past the edge, so it moves to x 294.
    GrowToText(l);
}

TColorCBox *makeColorBox(QWidget *parent, const char *name, const QRect &bounds)
{
    auto *box = new TColorCBox(parent);
    box->setObjectName(name);
    box->setGeometry(bounds);
    box->setShowJP(false);
    box->setBmpType(bmRectangle);
    box->setBmpWidth(14);
    box->setTopSpace(1);
    box->setLeftSpace(2);
    box->setItemHeight(14);
    box->Loaded();
    return box;
}

} // namespace

TFontOptionForm::TFontOptionForm(QWidget *parent) : FormDialog(parent)
{
    SetUpDialog(this, QString::fromUtf8("Ondrel（フォント設定）"), {kClientWidth, kClientHeight});

    // Created in tab order.
    Button1 = makeButton(this, "Button1", "OK", {247, 180, 63, 20});

    QGroupBox *group1 = makeGroup(this, "GroupBox1", "Font Color", {2, 3, 394, 80});
    makeLabel(group1, "Label1", "平  日", {18, 20, 32, 12});
    makeLabel(group1, "Label2", "日曜/祝日", {112, 20, 54, 12});
    makeLabel(group1, "Label3", "土曜日", {205, 20, 36, 12});
    makeLabel(group1, "Label4", "スケジュール", {297, 20, 67, 12});
    color1 = makeColorBox(group1, "color1", {17, 35, 82, 20});
    color2 = makeColorBox(group1, "color2", {110, 35, 82, 20});
    color3 = makeColorBox(group1, "color3", {203, 35, 82, 20});
    color4 = makeColorBox(group1, "color4", {296, 35, 82, 20});

    QGroupBox *group2 = makeGroup(this, "GroupBox2", "Font Style", {2, 90, 394, 81});
    fontlist = new QComboBox(group2);
    fontlist->setObjectName("fontlist");
    fontlist->setGeometry(17, 25, 162, 20);
    fontlist->setEditable(true);
    // What the user types is the face name; it never joins the list.
    fontlist->setInsertPolicy(QComboBox::NoInsert);
    fontlist->setMaxVisibleItems(8); // the list's drop-down count: eight rows, not Qt's default of 10
    fontlist->setEditText(QStringLiteral("fontlist"));

    boldchk = new QCheckBox(QStringLiteral("Bold"), group2);
    boldchk->setObjectName("boldchk");
    boldchk->setGeometry(18, 49, 62, 28);
    GrowToText(boldchk);

    Panel1 = new QLabel(QString::fromUtf8("0189Aaあぁアァ亜字"), group2);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(199, 24, 177, 43);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    Panel1->setAlignment(Qt::AlignCenter);
    QPalette p = Panel1->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(p);
    Panel1->setFont(FormFont(kPreviewHeight));
    m_previewFace = FormFace();

    Button2 = makeButton(this, "Button2", "Cansel", {320, 180, 63, 20});

    setTabOrder(Button1, color1);
    setTabOrder(color1, color2);
    setTabOrder(color2, color3);
    setTabOrder(color3, color4);
    setTabOrder(color4, fontlist);
    setTabOrder(fontlist, boldchk);
    setTabOrder(boldchk, Button2);

    connect(fontlist, &QComboBox::editTextChanged, this, &TFontOptionForm::fontlistChange);
    connect(fontlist, &QComboBox::currentIndexChanged, this, &TFontOptionForm::fontlistChange);
    connect(boldchk, &QCheckBox::toggled, this, &TFontOptionForm::boldchkClick);
    connect(Button1, &QPushButton::clicked, this, &TFontOptionForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFontOptionForm::Button2Click);

    // Once, at creation: a place the user drags it to is kept.
    CentreOnScreen(this);
}

// Blocks until the dialog closes. FormShow reads options while exec() shows the window and
// Button1Click writes back into it, so the caller's object must live until this returns. The
// pointer is cleared afterwards so that a later showing cannot reach an object that may be gone.
void TFontOptionForm::edit(core::FontOptions &options)
{
    m_options = &options;
    exec();
    m_options = nullptr;
}

void TFontOptionForm::FormShow()
{
    // Shown other than through edit(), the dialog has nothing to load and keeps its initial
    // contents.
    if (!m_options)
        return;
    const QStringList faces = platform::FontFaces(); // sorted alphabetically
    {
        // Clearing and filling the list would otherwise send passing names to fontlistChange. The
        // block ends with this scope, and the preview is brought up to date once at the end.
        const QSignalBlocker block(fontlist);
        fontlist->clear();
        fontlist->addItems(faces);
        // Only the text is set: the list has no selection until the user picks.
        fontlist->setCurrentIndex(-1);
        // Must follow setCurrentIndex(-1), which empties the field.
        fontlist->setEditText(QString::fromStdString(m_options->fontName));
    }
    color1->SelectColor(m_options->fontColor1);
    color2->SelectColor(m_options->fontColor2);
    color3->SelectColor(m_options->fontColor3);
    color4->SelectColor(m_options->fontColor4);
    // A change of state runs boldchkClick at once, still with the previous face; the updatePreview
    // below puts that right. Any nonzero value counts as bold, and OK stores it as 1, so a 2 comes
    // back as 1.
    boldchk->setChecked(m_options->fontBold != 0);
    // Without this the focus would start on Button1, the first in the tab order.
    fontlist->setFocus();
    // Set by hand because the blocked signals did not run fontlistChange.
    m_previewFace = QString::fromStdString(m_options->fontName);
    updatePreview();
}

void TFontOptionForm::fontlistChange()
{
    // Picking an item puts its text into the field, so the field's text is the
    // item's; while a name is typed and nothing is selected the preview tries
    // the typed name (an unknown one shows the default face).
    m_previewFace = fontlist->currentText();
    updatePreview();
}

void TFontOptionForm::boldchkClick()
{
    // The face is unchanged; updatePreview reads the new state from the check box itself.
    updatePreview();
}

void TFontOptionForm::updatePreview()
{
    // The height is fixed, so only the face and the weight follow the user's choice.
    Panel1->setFont(platform::MakeFont(m_previewFace, kPreviewHeight, boldchk->isChecked()));
}

void TFontOptionForm::Button1Click()
{
    if (!m_options) {
        close();
        return;
    }
    // Each colour is stored before the next box is read, so a box without a
    // selection stops the storing there.
    try {
        m_options->fontColor1 = color1->SelectedColor();
        m_options->fontColor2 = color2->SelectedColor();
        m_options->fontColor3 = color3->SelectedColor();
        m_options->fontColor4 = color4->SelectedColor();
    } catch (const EGetColorError &e) {
        // The window stays open and neither the name nor the bold flag has been stored. After
        // picking a colour the user can press OK again, which stores everything from the first box
        // on.
        QMessageBox::critical(this, QStringLiteral("Ondrel"), QString::fromUtf8(e.what()));
        return;
    }
    m_options->fontName = fontlist->currentText().toStdString();
    m_options->fontBold = boldchk->isChecked() ? 1 : 0;
    // QDialog treats close() as a rejection, so OK and Button2 give exec() the same result. What
    // tells them apart is that the options have been written here.
    close();
}

void TFontOptionForm::Button2Click()
{
    close();
}

} // namespace ondrel
