#pragma once
// Placing and framing the program's fixed-size dialogs.

#include <QPoint>
#include <QSize>
#include <Qt>

class QWidget;

namespace ondrel {

// Top-left of a window of outer size outer centred on a screen of size
// screen: ((screen - outer) div 2), truncating toward zero, so a window larger
// than the screen gets a negative position.
QPoint CentredPos(const QSize &screen, const QSize &outer);

// Moves window (a top-level) so that its outer rectangle is centred on the
// primary screen. The outer size is the frame the window manager gave the
// window once it has been shown; before the first showing the frame is not
// known yet and the client size stands in for it.
void CentreOnScreen(QWidget *window);

// The flags of a dialog with a fixed single border and only a close button.
Qt::WindowFlags FixedDialogFlags();

// Makes window a fixed-size dialog with a client area of client pixels.
void SetFixedClient(QWidget *window, const QSize &client);

} // namespace ondrel
