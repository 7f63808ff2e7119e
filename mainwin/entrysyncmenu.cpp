// SPDX-License-Identifier: MIT
// The window menu's commands for the entries as iCalendar: export, import,
// the sync's settings and "Sync Now"; and what a sync tells the window.

#include <QMessageBox>

#include "dialogs/entryfiles.h"
#include "dialogs/syncdialog.h"
#include "entrysync/syncservice.h"
#include "mainwin/calendarform.h"

namespace ondrel {

void TCalendarForm::startEntrySync()
{
    m_sync = std::make_unique<entrysync::SyncService>(m_store, m_profilePath, this);
    connect(m_sync.get(), &entrysync::SyncService::profileChanged, this, [this] {
        // The server's changes are in the file: the page shows them at once.
        ApplyColumnColors();
        LoadMonthSchedule();
        DecorateDays();
    });
    connect(m_sync.get(), &entrysync::SyncService::finished, this, &TCalendarForm::entrySyncFinished);
}

// Conflicts and events that could not come in are told; a sync that failed
// is told in the Sync dialog only, since the next one goes on by itself.
void TCalendarForm::entrySyncFinished(bool, const QString &, const QStringList &notes)
{
    if (notes.isEmpty())
        return;
    auto *box = new QMessageBox(QMessageBox::Information, QString::fromLatin1(kAppTitle), notes.join(u'\n'),
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TCalendarForm::OpenExportCalendar()
{
    ExportCalendar(this, m_store, m_profilePath);
}

void TCalendarForm::OpenImportCalendar()
{
    if (!ImportCalendar(this, m_store))
        return;
    ApplyColumnColors();
    LoadMonthSchedule();
    DecorateDays();
    SyncNow();
}

void TCalendarForm::OpenSync()
{
    if (!m_syncDialog)
        m_syncDialog = std::make_unique<TSyncDialog>(*m_sync, this);
    m_syncDialog->showFor();
}

void TCalendarForm::SyncNow()
{
    if (m_sync)
        m_sync->syncNow();
}

} // namespace ondrel
