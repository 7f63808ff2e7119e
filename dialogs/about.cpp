// SPDX-License-Identifier: MIT
#include "dialogs/about.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dialogs/centre.h"
#include "dialogs/icons.h"
#include "platform/color.h"

namespace ondrel {

// Fills a fixed-size window with two icons, three coloured captions, a read-only box holding the
// notes below and one button that closes it. The constructor makes the children once, with the
// dialog as parent, so Qt deletes them with it. What has to be right at each showing, the
// position, cursor and focus, is redone by FormShow on those same children.
const char kAboutNotes[] =
    "このカレンダーの取り柄は、ただひとつ「透けて見える」ことです。"
    "デスクトップの壁紙の上に、日付と時計が浮かんでいるように見えます。"
    "小さなスケジューラーは、おまけです。\n"
    "\n"
    "使い方はかんたんです。ウィンドウは好きな大きさにできますので、"
    "画面の端のほうに置いておくのがおすすめです。\n"
    "\n"
    "カレンダーのボタン（前年・前月・現在・次月・次年）は、見たとおりに働きます。\n"
    "\n"
    "文字の色や書体は「Font Color/Style」で変えられます。"
    "このメニューは、カレンダーの上で右クリックするか、"
    "トレイアイコンのメニューから開けます。\n"
    "\n"
    "スケジューラーを使うときは、予定を入れたい日をダブルクリックしてください。"
    "設定の画面が開きます。\n"
    "\n"
    "そこで「祝日」にチェックを入れると、その日は祝日として扱われ、祝日の色で"
    "表示されます。日曜日が祝日なら、翌日の振替休日も自動で計算して表示します。\n"
    "\n"
    "「（スケジュール有り）の表示をする」にチェックを入れると、その日に"
    "チェック模様が付きます。祝日を設定するときは、このチェックを外して"
    "おくとよいでしょう。\n"
    "\n"
    "日付の上にマウスを置くと、その日のスケジュールが表示されます。\n"
    "\n"
    "起動したときと日付が変わったときには、その日のスケジュールがメッセージで"
    "表示されます。メニューの「Message Beep」をオンにしておくと、"
    "そのときに音が鳴ります。\n"
    "\n"
    "スケジュールは1年分しか覚えておけません（毎年くり返し使われます）。"
    "ふつうはそれで足りると思います。\n"
    "\n"
    "日付が変わると（午前0時）、カレンダーは何を表示していても、"
    "今日の日付に切り替わります。\n";

namespace {

// Size inside the frame. The positions in the constructor are laid out against it: the button ends
// at 287 + 69 = 356 across and 166 + 25 = 191 down.
constexpr int kClientWidth = 362; // pixels
constexpr int kClientHeight = 196;

QLabel *makeLabel(QWidget *parent, const char *name, const char *caption, const QRect &bounds,
                  int height, const QColor &colour)
{
    auto *label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(name);
    label->setGeometry(bounds);
    label->setFont(FormFont(height));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    // Comes last because it measures the text in the font just set. It enlarges, never shrinks,
    // and shifts left if needed: Label3 at x 56 grown to 320 wide would pass the edge at 362, so
    // it moves to x 42.
    GrowToText(label);
    return label;
}

QLabel *makeImage(QWidget *parent, const char *name, const QPixmap &picture, QPoint at)
{
    auto *image = new QLabel(parent);
    image->setObjectName(name);
    image->setPixmap(picture);
    // A null picture still gets a place of 32 by 32 pixels.
    image->setGeometry(QRect(at, picture.isNull() ? QSize(32, 32) : picture.size()));
    return image;
}

} // namespace

TAboutForm::TAboutForm(QWidget *parent) : FormDialog(parent)
{
    // Goes first, since GrowToText compares the labels with the dialog's final width.
    SetUpDialog(this, QStringLiteral("Ondrel"), {kClientWidth, kClientHeight});

    Image2 = makeImage(this, "Image2", AppIconPixmap(), {22, 60});
    Image1 = makeImage(this, "Image1", WindowIconPixmap(), {58, 60});
    Label2 = makeLabel(this, "Label2", "Ondrel？", {140, 6, 72, 24}, -24,
                       platform::ToQColor(0xFF00FF));
    Label3 = makeLabel(this, "Label3", "カレンダー＆Ｍｉｎｉスケジューラー", {56, 32, 260, 19},
                       -19, platform::ToQColor(0xFF0000));
    Label4 = makeLabel(this, "Label4", "Version 1.0.1", {266, 52, 74, 13}, -13, Qt::black);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 93, 347, 60);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFont(FormFont(-13));
    QPalette p = Memo1->palette();
    p.setColor(QPalette::Text, Qt::black);
    Memo1->setPalette(p);
    Memo1->setPlainText(QString::fromUtf8(kAboutNotes));

    Button1 = new QPushButton(QString::fromUtf8("おっけ～"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(287, 166, 69, 25);
    // Qt makes buttons in a dialog auto-default; with both off, Enter in the notes does not press
    // it.
    Button1->setAutoDefault(false);
    Button1->setDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);

    setTabOrder(Memo1, Button1);
}

// Centred anew at every showing, wherever it was dragged last time.
void TAboutForm::FormShow()
{
    CentreOnScreen(this);
    // A cursor left further down by an earlier showing goes back to the beginning.
    Memo1->moveCursor(QTextCursor::Start);
    Memo1->setFocus();
}

} // namespace ondrel
