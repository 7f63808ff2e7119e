// SPDX-License-Identifier: MIT
#pragma once
// The window of the calendars' alarms: each reminder one line, the newest
// last, on top of other windows until it is closed. Unlike the day message
// it never closes by itself: an alarm is something to act on.

#include <QDialog>
#include <QStringList>
#include <functional>

#include "core/profilestore.h"

class QLabel;
class QPushButton;

namespace ondrel {

struct ReminderOptions {
    std::function<void()> beep; // empty: the desktop's information sound
};

class TReminderForm : public QDialog {
    Q_OBJECT
public:
    // store must outlive the window: Message Beep is read from it at each
    // reminder, as the day message reads it.
    explicit TReminderForm(core::ProfileStore &store, ReminderOptions options = {});

    // Adds line (a reminder's date, times, summary and calendar) and shows
    // the window, raised, centred when it was not up already; with Message
    // Beep on, the beep rings. Never waits.
    void remind(const QString &line);
    // The lines shown since the window was last closed.
    const QStringList &lines() const { return m_lines; }

    QLabel *Panel = nullptr;
    QPushButton *CloseButton = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fit();

    core::ProfileStore &m_store;
    ReminderOptions m_options;
    QStringList m_lines;
};

} // namespace ondrel
