// SPDX-License-Identifier: MIT
#pragma once
// The font and colour options: four colours, face, bold.

#include <QDialog>

#include "core/settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QShowEvent;

namespace ondrel {

class TColorCBox;

class TFontOptionForm : public QDialog {
    Q_OBJECT
public:
    explicit TFontOptionForm(QWidget *parent = nullptr);

    // Shows the dialog modally, editing options in place on "OK".
    void edit(core::FontOptions &options);

    TColorCBox *color1 = nullptr; // weekdays
    TColorCBox *color2 = nullptr; // Sundays and holidays
    TColorCBox *color3 = nullptr; // Saturdays
    TColorCBox *color4 = nullptr; // schedule marks
    QComboBox *fontlist = nullptr;
    QCheckBox *boldchk = nullptr;
    QLabel *Panel1 = nullptr; // the preview
    QPushButton *Button1 = nullptr; // OK
    QPushButton *Button2 = nullptr; // Cansel

protected:
    void showEvent(QShowEvent *event) override; // FormShow
    // Enter and Escape do nothing: there is no default or cancel button.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
    void fontlistChange();
    void boldchkClick();
    void Button1Click();
    void Button2Click();
    void updatePreview();

    core::FontOptions *m_options = nullptr;
    QString m_previewFace;
};

} // namespace ondrel
