// SPDX-License-Identifier: MIT
#pragma once
// The font and colour options: four colours, face, bold.

#include "dialogs/formdialog.h"

#include "core/settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace ondrel {

class TColorCBox;

class TFontOptionForm : public FormDialog {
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

private:
    void FormShow() override;
    void fontlistChange();
    void boldchkClick();
    void Button1Click();
    void Button2Click();
    void updatePreview();

    core::FontOptions *m_options = nullptr;
    QString m_previewFace;
};

} // namespace ondrel
