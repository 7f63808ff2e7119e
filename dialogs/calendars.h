// SPDX-License-Identifier: MIT
#pragma once
// The Calendars dialog ("Calendars…" in both menus): the user's iCalendar
// feeds and CalDAV accounts with their state, and the windows it opens to
// add or edit one and to ask for a password. None of them waits: every
// check goes to the service, which answers later.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "calendars/calendarservice.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ondrel {

namespace calendars {
class SecretStore;
}
class TColorCBox;

// The words that say where a password is kept, for the Add, Edit and
// password windows: with no Secret Service, only for this session.
QString PasswordKeepingNote(bool secretService);

// Add and Edit: address, name, user, password, colour and whether it is a
// CalDAV account. OK checks the source by one fetch; the window stays, says
// what went wrong, and closes (accepted) once the service has stored it.
class TCalendarSourceForm : public QDialog {
    Q_OBJECT
public:
    explicit TCalendarSourceForm(calendars::CalendarService &service, QWidget *parent = nullptr);

    // Opens, window-modal, empty for a new source or filled from source.
    void openAdd();
    void openEdit(const calendars::SourceInfo &source);
    // Where a password entered here is kept; changes the words shown.
    void setSecretService(bool available);
    // Presses OK: the fields go to the service to be checked.
    void submit();
    bool checking() const { return m_checking; }
    int editing() const { return m_number; } // 0 while adding

    QLineEdit *AddressEdit = nullptr;
    QLineEdit *NameEdit = nullptr;
    QLineEdit *UserEdit = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QCheckBox *CalDavBox = nullptr;
    TColorCBox *ColorBox = nullptr;
    QLabel *KeepingLabel = nullptr; // where the password is kept
    QLabel *StatusLabel = nullptr;  // checking, or what went wrong
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    void finished(const QString &error);

    calendars::CalendarService &m_service;
    int m_number = 0;
    QColor m_keptColor; // an edited source's colour that the list lacks
    bool m_checking = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // a late answer finds the window gone
};

// The password a stored account needs and the Secret Service does not
// have (or there is none): asked once per session.
class TPasswordForm : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordForm(QWidget *parent = nullptr);
    void ask(const QString &name, const QString &url, const QString &user, bool secretService);
    QString password() const;

    QLabel *WhatLabel = nullptr;
    QLabel *KeepingLabel = nullptr;
    QLineEdit *PasswordEdit = nullptr;
};

class TCalendarsForm : public QDialog {
    Q_OBJECT
public:
    explicit TCalendarsForm(calendars::CalendarService &service, QWidget *parent = nullptr);
    ~TCalendarsForm() override;

    // Shows the list as the service has it now; the service's sourcesChanged
    // does the same while the dialog is open.
    void refresh();
    // The Add and Edit window, made when first needed.
    TCalendarSourceForm *sourceForm();
    void addSource();
    void editSelected();
    // Asks first; removes it (and its password) once the user says yes.
    void removeSelected();

    // The source number a list item stands for (its own or its account's).
    static int numberOf(const QTreeWidgetItem *item);

    QTreeWidget *List = nullptr;
    QPushButton *AddButton = nullptr;
    QPushButton *EditButton = nullptr;
    QPushButton *RemoveButton = nullptr;
    QPushButton *UpdateButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QLabel *NoteLabel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void itemChanged(QTreeWidgetItem *item, int column);
    void selectionChanged();
    void secretServiceKnown(bool available);
    void refreshLater();

    calendars::CalendarService &m_service;
    TCalendarSourceForm *m_sourceForm = nullptr; // child
    bool m_filling = false;
    bool m_secretService = false;
    bool m_placed = false;
    bool m_refreshQueued = false;
    calendars::SecretStore *m_secrets = nullptr; // child; asked once whether a Secret Service runs
};

} // namespace ondrel
