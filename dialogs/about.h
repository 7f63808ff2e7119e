// SPDX-License-Identifier: MIT
#pragma once
// The About box.

#include <QDialog>

class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;

namespace ondrel {

// The usage notes of the About box (UTF-8).
extern const char kAboutNotes[];

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr; // the window icon
    QLabel *Image2 = nullptr; // the application icon
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button1 = nullptr; // おっけ～

protected:
    void showEvent(QShowEvent *event) override; // FormShow
    // Enter and Escape do nothing: only the button and the close button close.
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace ondrel
