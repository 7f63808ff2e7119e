// SPDX-License-Identifier: MIT
#pragma once
// "Sync…": the CalDAV calendar the entries are kept in step with (address,
// user, password), the last sync in words, and the removal of the sync.
// Setting up checks the calendar first and says what went wrong.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ondrel {

namespace entrysync {
class SyncService;
}

class TSyncDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSyncDialog(entrysync::SyncService &service, QWidget *parent = nullptr);

    // Fills the fields from the profile and shows the dialog without waiting (open()).
    void showFor();

    QLineEdit *urlEdit = nullptr;
    QLineEdit *userEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QLabel *statusLabel = nullptr;
    QPushButton *setButton = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *closeButton = nullptr;

private:
    void apply();
    void removeSync();
    void setBusy(bool busy);

    entrysync::SyncService &m_service;
};

} // namespace ondrel
