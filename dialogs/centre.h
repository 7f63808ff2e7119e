// SPDX-License-Identifier: MIT
#pragma once
// Placing, framing and the common make-up of the program's fixed-size dialogs.

#include <QFont>
#include <QPoint>
#include <QSize>
#include <Qt>

class QDialog;
class QGroupBox;
class QKeyEvent;
class QString;
class QWidget;

namespace ondrel {

// Top-left of a window of outer size outer centred on a screen of size
// screen: ((screen - outer) div 2), truncating toward zero, so a window larger
// than the screen gets a negative position.
QPoint CentredPos(const QSize &screen, const QSize &outer);

// Moves window (a top-level) so that its outer rectangle is centred on the
// primary screen. Before the window manager has framed the window only its
// client size is known: it is centred by that, and centred again by its real
// outer size as soon as the frame is known, unless it was moved meanwhile.
void CentreOnScreen(QWidget *window);

// The flags of a dialog with a fixed single border and only a close button.
Qt::WindowFlags FixedDialogFlags();

// Widens (and heightens) w to its size hint when the installed face needs
// more room than the designed box: the labels are sized to their text, so the
// designed top-left stays and nothing is clipped. One that would then run
// past its parent's right edge is moved left to end at that edge.
void GrowToText(QWidget *w);

// Draws group's frame line through the middle of its caption, so the fields
// placed right under the caption (as the designed layouts do) sit inside the
// frame rather than on its line.
void FrameThroughCaption(QGroupBox *group);

// Makes window a fixed-size dialog with a client area of client pixels.
void SetFixedClient(QWidget *window, const QSize &client);

// The face the forms are designed in, "ＭＳ Ｐゴシック", and a font of it at a
// Font.Height.
QString FormFace();
QFont FormFont(int height);

// What every dialog of the program starts with: its caption, the window
// icon, the form font of height -12 and a fixed client area.
void SetUpDialog(QDialog *dialog, const QString &title, const QSize &client);

// No dialog of the program has a default or a cancel button, so Enter and
// Escape do nothing: true (the event accepted) for those keys, which the
// caller then keeps from QDialog.
bool SwallowDialogKey(QKeyEvent *event);

} // namespace ondrel
