// SPDX-License-Identifier: MIT
#pragma once
// What the program's dialogs have in common: no default or cancel button, so
// Enter and Escape do nothing, and FormShow at each showing.

#include <QDialog>

class QKeyEvent;
class QShowEvent;

namespace ondrel {

class FormDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    // Called at each new showing, after QDialog's own; a restore from the
    // minimized state is spontaneous and is no new showing.
    virtual void FormShow() {}
};

} // namespace ondrel
