#pragma once
// The font and colour options: four colours, face, bold.

#include <QDialog>

#include "core/settings.h"

namespace ondrel {

class TFontOptionForm : public QDialog {
    Q_OBJECT
public:
    explicit TFontOptionForm(QWidget *parent = nullptr);

    // Shows the dialog modally, editing options in place on "OK".
    void edit(core::FontOptions &options);
};

} // namespace ondrel
