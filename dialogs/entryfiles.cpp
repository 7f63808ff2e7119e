// SPDX-License-Identifier: MIT
#include "dialogs/entryfiles.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <sys/stat.h>

#include <ctime>

#include "entrysync/entryical.h"
#include "entrysync/import.h"

namespace ondrel {

namespace {

const QString kFilter = QStringLiteral("iCalendar (*.ics);;すべてのファイル (*)");
const QString kTitle = QStringLiteral("Ondrel");

} // namespace

// Cancelling the file dialog returns before the store is read. After that every outcome ends in
// one message box, a warning when the write fails.
void ExportCalendar(QWidget *parent, core::ProfileStore &store, const std::string &profilePath)
{
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("カレンダーの書き出し"),
                                                      QStringLiteral("ondrel.ics"), kFilter);
    if (path.isEmpty())
        return;
    std::vector<std::string> bad;
    // Entries that can't be read don't stop the export: they are gathered in bad, and only their
    // count is told at the end.
    const std::vector<entrysync::Entry> entries = entrysync::ReadEntries(store, &bad);
    const std::time_t now = std::time(nullptr);
    struct stat st {};
    // The profile file's modification time goes into the export; when stat fails, the current time
    // stands in for it.
    const std::time_t modified = stat(profilePath.c_str(), &st) == 0 ? st.st_mtime : now;
    const std::string text = entrysync::ExportText(entries, now, modified);
    // Written whole or not at all: an old file of that name stays until the new one is complete.
    QSaveFile f(path);
    // A short write counts as a failure like a failed open or commit. Returning without a
    // successful commit leaves the target file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), qint64(text.size())) != qint64(text.size())
        || !f.commit()) {
        // Both values go in by one arg call, so a "%2" inside the path is not taken for a place to
        // fill.
        QMessageBox::warning(parent, kTitle, QStringLiteral("%1 に書き込めませんでした: %2").arg(path, f.errorString()));
        return;
    }
    QString message = QStringLiteral("%1 件の予定を %2 に書き出しました。").arg(entries.size()).arg(path);
    if (!bad.empty())
        message += QStringLiteral("\n記録の形が読めない %1 件は書き出していません。").arg(bad.size());
    QMessageBox::information(parent, kTitle, message);
}

bool ImportCalendar(QWidget *parent, core::ProfileStore &store)
{
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("カレンダーの読み込み"), {}, kFilter);
    if (path.isEmpty())
        return false;
    QFile f(path);
    if (QFileInfo(path).size() > qint64(entrysync::kMaxCalendarBytes)) {
        QMessageBox::warning(parent, kTitle, QStringLiteral("%1 は 50 MB を超えています。").arg(path));
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(parent, kTitle, QStringLiteral("%1 を読めませんでした: %2").arg(path, f.errorString()));
        return false;
    }
    // Asks for one byte past the limit, so a file that grew after the size check is still read
    // bounded, yet differs from one exactly at the limit.
    const QByteArray bytes = f.read(qint64(entrysync::kMaxCalendarBytes) + 1);
    const entrysync::ReadResult read = entrysync::ReadCalendar(std::string_view(bytes.constData(), std::size_t(bytes.size())));

    bool replace = false;
    // The question is put only when there are entries to bring in. A failed or empty read skips it
    // and goes on with replace false, so the summary below tells the result.
    if (read.ok && !read.entries.empty()) {
        QMessageBox ask(QMessageBox::Question, kTitle,
                        QStringLiteral("予定がすでにある日は、どちらを残しますか。"), QMessageBox::NoButton, parent);
        QPushButton *keep = ask.addButton(QStringLiteral("今の予定を残す"), QMessageBox::AcceptRole);
        QPushButton *take = ask.addButton(QStringLiteral("ファイルの予定にする"), QMessageBox::DestructiveRole);
        QPushButton *cancel = ask.addButton(QStringLiteral("中止"), QMessageBox::RejectRole);
        ask.setDefaultButton(keep);
        ask.exec();
        // Leaving here, by the button or by closing the box, comes before ImportEntries, so the
        // store is untouched.
        if (ask.clickedButton() == cancel || !ask.clickedButton())
            return false;
        replace = ask.clickedButton() == take;
    }
    const entrysync::ImportSummary s = entrysync::ImportEntries(store, read, replace);
    const QString text = QString::fromStdString(entrysync::SummaryTextJa(s)).trimmed();
    if (s.ok)
        QMessageBox::information(parent, kTitle, text);
    else
        QMessageBox::warning(parent, kTitle, text);
    // A successful import that brought in 0 entries returns false, so the caller has nothing to
    // redraw.
    return s.ok && s.imported > 0;
}

} // namespace ondrel
