// SPDX-License-Identifier: MIT
#pragma once
// The schedule editor of one day: comment, holiday box, mark box.

#include "dialogs/formdialog.h"

#include "core/profilestore.h"
#include "core/schedule.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace ondrel {

class Tscdlopt : public FormDialog {
    Q_OBJECT
public:
    explicit Tscdlopt(QWidget *parent = nullptr);

    // Shows the editor modally for month/day, filled from schedule (the
    // displayed month); records or deletes through store. Returns when closed.
    void edit(core::ProfileStore &store, uint16_t month, uint16_t day,
              const core::MonthSchedule &schedule);

    QLineEdit *Edit1 = nullptr;
    QCheckBox *check1 = nullptr; // holiday
    QCheckBox *check2 = nullptr; // show the mark
    QGroupBox *comment = nullptr;
    QPushButton *Button1 = nullptr; // 記録
    QPushButton *Button2 = nullptr; // 中止
    QPushButton *Button3 = nullptr; // 削除

private:
    void FormShow() override;
    void Button1Click();
    void Button2Click();
    void Button3Click();

    core::ProfileStore *m_store = nullptr;
    uint16_t m_month = 1, m_day = 1;
    const core::MonthSchedule *m_schedule = nullptr;
};

} // namespace ondrel
