// SPDX-License-Identifier: MIT
#pragma once
// What assistive technology sees of the day face: a table of 6 rows by 7
// columns (Sunday first, or Monday when the week starts then) whose cells
// are named by their date, weekday, hint (the holiday, the comment, and the
// 六曜 and 節気 when shown) and mark, with the selected day selected and
// focused.

#include <QAccessibleWidget>
#include <QPointer>
#include <array>

namespace ondrel {

class TDayFace;

// Registers the factory that gives every TDayFace the table below, and the
// main window the role of a frame; once per process, and only then (later
// calls do nothing).
void InstallDayFaceAccessibility();

class DayFaceAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit DayFaceAccessible(TDayFace *face);
    ~DayFaceAccessible() override;

    void *interface_cast(QAccessible::InterfaceType t) override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // The table.
    QAccessibleInterface *cellAt(int row, int column) const override;
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return QString(); }
    int columnCount() const override;
    int rowCount() const override;
    int selectedCellCount() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

    TDayFace *face() const;

private:
    mutable std::array<QAccessible::Id, 42> m_cells{}; // 0: not made yet
};

} // namespace ondrel
