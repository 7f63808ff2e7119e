// SPDX-License-Identifier: MIT
// "Export Calendar…" and "Import Calendar…" as a user goes through them:
// the file picked in the file dialog, the question what a day's own entry
// does, and the summary told at the end.
#include <QtTest>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <functional>

#include "core/profilestore.h"
#include "core/sjis.h"
#include "dialogs/entryfiles.h"

using namespace ondrel;

namespace {

// Runs action on each modal window as it opens, in turn; the texts of the
// message boxes it met are kept.
class Modals : public QObject {
public:
    explicit Modals(std::vector<std::function<void(QWidget *)>> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last || m_next >= m_steps.size())
                return;
            m_last = modal;
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                texts << box->text();
            m_steps[m_next++](modal);
        });
        m_timer.start();
    }
    QStringList texts;

private:
    std::vector<std::function<void(QWidget *)>> m_steps;
    std::size_t m_next = 0;
    QWidget *m_last = nullptr;
    QTimer m_timer;
};

std::function<void(QWidget *)> pick(const QString &path)
{
    return [path](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        QVERIFY(d);
        // Typed into its file name box, as a user does, and confirmed as its 開く / 保存 button does.
        auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        QMetaObject::invokeMethod(d, "accept");
    };
}

std::function<void(QWidget *)> press(const QString &text)
{
    return [text](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        for (QAbstractButton *b : box->buttons())
            if (b->text() == text) {
                b->click();
                return;
            }
        QFAIL(qPrintable("no button " + text));
    };
}

std::function<void(QWidget *)> ok()
{
    return [](QWidget *w) { qobject_cast<QDialog *>(w)->accept(); };
}

} // namespace

class TestEntryFiles : public QObject {
    Q_OBJECT
private slots:
    void exportThenImportWithTheDialogsChoice();
};

void TestEntryFiles::exportThenImportWithTheDialogsChoice()
{
    QTemporaryDir dir;
    const QString ics = dir.filePath("entries.ics");
    core::MemoryProfileStore from(core::sjis::fromUtf8("[Month5]\r\n5=11 こどもの日\r\n6=01 six\r\n"));
    {
        Modals m({pick(ics), ok()});
        ExportCalendar(nullptr, from, std::string());
        QCOMPARE(m.texts.size(), 1);
        QVERIFY2(m.texts[0] == QStringLiteral("2 件の予定を %1 に書き出しました。").arg(ics), qPrintable(m.texts[0]));
    }
    QVERIFY2(QFile::exists(ics), qPrintable(ics));

    core::MemoryProfileStore keep(core::sjis::fromUtf8("[Month5]\r\n5=00 mine\r\n"));
    {
        Modals m({pick(ics), press(QStringLiteral("今の予定を残す")), ok()});
        QVERIFY(ImportCalendar(nullptr, keep));
        QCOMPARE(m.texts.size(), 2);
        QVERIFY2(m.texts[1].startsWith(QStringLiteral("読み込み 1 件、既存を残したもの 1 件")), qPrintable(m.texts[1]));
    }
    QCOMPARE(keep.getString("Month5", "5", ""), std::string("00 mine"));
    QCOMPARE(keep.getString("Month5", "6", ""), std::string("01 six"));

    core::MemoryProfileStore replace(core::sjis::fromUtf8("[Month5]\r\n5=00 mine\r\n"));
    {
        Modals m({pick(ics), press(QStringLiteral("ファイルの予定にする")), ok()});
        QVERIFY(ImportCalendar(nullptr, replace));
    }
    QCOMPARE(core::sjis::toUtf8(replace.getString("Month5", "5", "")), std::string("11 こどもの日"));

    core::MemoryProfileStore cancelled(core::sjis::fromUtf8("[Month5]\r\n5=00 mine\r\n"));
    {
        Modals m({pick(ics), press(QStringLiteral("中止"))});
        QVERIFY(!ImportCalendar(nullptr, cancelled));
    }
    QCOMPARE(cancelled.text(), core::sjis::fromUtf8("[Month5]\r\n5=00 mine\r\n"));

    // A file that is no calendar is told in words and changes nothing.
    const QString junk = dir.filePath("junk.ics");
    QFile j(junk);
    QVERIFY(j.open(QIODevice::WriteOnly));
    j.write("hello");
    j.close();
    {
        Modals m({pick(junk), ok()});
        QVERIFY(!ImportCalendar(nullptr, cancelled));
        QCOMPARE(m.texts.size(), 1);
        QCOMPARE(m.texts[0], QStringLiteral("読み込めませんでした: iCalendar のファイルではありません"));
    }
    QCOMPARE(cancelled.text(), core::sjis::fromUtf8("[Month5]\r\n5=00 mine\r\n"));
}

QTEST_MAIN(TestEntryFiles)
#include "tst_entryfiles.moc"
