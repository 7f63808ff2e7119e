// SPDX-License-Identifier: MIT
#pragma once
// The About box.

#include "dialogs/formdialog.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ondrel {

// The usage notes of the About box (UTF-8).
extern const char kAboutNotes[];

class TAboutForm : public FormDialog {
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

private:
    void FormShow() override;
};

} // namespace ondrel
