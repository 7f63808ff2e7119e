// SPDX-License-Identifier: MIT
// Qt's own texts in Japanese once the translation is installed.

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "platform/translations.h"

// Compares Qt's own widget texts before and after InstallQtTranslations, using widgets built anew
// after the call.
class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void qtTextsInJapanese();
};

void TestTranslations::qtTextsInJapanese()
{
    // Shows that the texts start out in English; otherwise the Japanese ones below would not prove
    // that the call did anything.
    QMessageBox before;
    before.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    const QString englishCancel = before.button(QMessageBox::Cancel)->text();
    QVERIFY2(englishCancel.contains(QLatin1String("Cancel")), qPrintable(englishCancel));

    QVERIFY(ondrel::platform::InstallQtTranslations(qApp));

    // A message box's buttons and an edit box's own menu.
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));
    // Looks for a part of the text, so a keyboard mnemonic added to the label does no harm.
    QVERIFY2(box.button(QMessageBox::Yes)->text().contains(QStringLiteral("はい")),
             qPrintable(box.button(QMessageBox::Yes)->text()));
    QLineEdit edit;
    // The caller owns the menu that createStandardContextMenu() returns, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << a->text();
    QVERIFY2(texts.join(QLatin1Char('|')).contains(QStringLiteral("貼り付け")), qPrintable(texts.join('|')));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
