// SPDX-License-Identifier: MIT
#include "mainwin/dayfaceaccessible.h"

#include <QWidget>
#include <QWindow>

#include "core/calendar.h"
#include "mainwin/dayface.h"

namespace ondrel {

namespace {

// Presents the day face to assistive technology as a table, through Qt's accessibility interfaces.
// Once the factory is installed, Qt asks it for the face's interface, and that interface makes a
// cell interface the first time a cell is asked for. Cells hold no content: they put each question
// to the face, so their answers follow the page and the selection. A cell is known by one number,
// counted along the rows from 0, which both classes turn into row and column in the same way.
constexpr int kColumns = 7;
constexpr int kRows = 6;

// One day cell: no object of its own, it lives in the face's table.
class DayCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    DayCellAccessible(TDayFace *face, int n) : m_face(face), m_n(n) {}

    bool isValid() const override { return !m_face.isNull(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_face ? m_face->window()->windowHandle() : nullptr;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast moves the pointer to the second base, which a bare this, returned as void *,
        // would not do.
        return t == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this)
                                                    : nullptr;
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        // Qt hands back the interface it already keeps for the face, so a cell's parent and table
        // are the same object.
        return m_face ? QAccessible::queryAccessibleInterface(m_face.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!m_face)
            return QString();
        switch (t) {
        case QAccessible::Name:
            return m_face->accessibleCellName(m_n);
        case QAccessible::Value:
            return m_face->caption(m_n);
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_face)
            return QRect();
        // The frame is in the face's coordinates and the caller wants screen ones; only the corner
        // needs mapping, as the size stays the same.
        const QRect r = m_face->frameRect(m_n);
        return QRect(m_face->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!m_face)
            return s;
        s.invisible = !m_face->isVisible();
        // Day 0 marks a cell without a day, which can be neither selected nor focused.
        s.selectable = m_face->dayOf(m_n) != 0;
        s.focusable = s.selectable;
        s.selected = isSelected();
        // A cell is no widget and can't hold the focus itself: it counts as focused while it is
        // selected and the face has the keyboard.
        s.focused = s.selected && m_face->hasFocus();
        return s;
    }

    // The table cell.
    int columnExtent() const override { return 1; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    // Cell 17 is column 17 % 7 = 3 and row 17 / 7 = 2; cellAt(2, 3) leads back to 2 * 7 + 3 = 17.
    int columnIndex() const override { return m_n % kColumns; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int rowIndex() const override { return m_n / kColumns; }
    bool isSelected() const override { return m_face && m_face->selectedCell() == m_n; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    // Turns null when the face is destroyed, so a cell that outlives it gives empty answers.
    QPointer<TDayFace> m_face;
    int m_n;
};

QAccessibleInterface *Factory(const QString &className, QObject *object)
{
    // The match is by name at run time, namespace included: renaming the class without this string
    // still compiles, but the face loses its table.
    if (className == QLatin1String("ondrel::TDayFace") && object && object->isWidgetType())
        return new DayFaceAccessible(static_cast<TDayFace *>(object));
    // The main window is a plain widget, which Qt would call a filler: it
    // is the application's frame, with its title as its name.
    if (className == QLatin1String("ondrel::TCalendarForm") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void InstallDayFaceAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

DayFaceAccessible::DayFaceAccessible(TDayFace *face) : QAccessibleWidget(face, QAccessible::Table) {}

DayFaceAccessible::~DayFaceAccessible()
{
    // Registered interfaces belong to Qt's cache, not to this object, so each cell made has to be
    // removed there by its id.
    for (const QAccessible::Id id : m_cells)
        if (id != 0)
            QAccessible::deleteAccessibleInterface(id);
}

TDayFace *DayFaceAccessible::face() const { return static_cast<TDayFace *>(widget()); }

void *DayFaceAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString DayFaceAccessible::text(QAccessible::Text t) const
{
    // Month 5 of 2024 reads 2024年5月; while the month is 0 the widget's own name is used.
    if (t == QAccessible::Name && face()->pageMonth() != 0)
        return QString::fromUtf8("%1年%2月").arg(face()->pageYear()).arg(face()->pageMonth());
    return QAccessibleWidget::text(t);
}

int DayFaceAccessible::childCount() const { return TDayFace::kCells; }

QAccessibleInterface *DayFaceAccessible::child(int index) const
{
    if (index < 0 || index >= TDayFace::kCells)
        return nullptr;
    // Made once and kept, so a screen reader sees one cell as one object.
    if (m_cells[index] == 0)
        m_cells[index] = QAccessible::registerAccessibleInterface(new DayCellAccessible(face(), index));
    return QAccessible::accessibleInterface(m_cells[index]);
}

int DayFaceAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Looks only at cells already made, since one not yet made can't be the pointer passed in.
    for (int n = 0; n < TDayFace::kCells; ++n)
        if (m_cells[n] != 0 && QAccessible::accessibleInterface(m_cells[n]) == child)
            return n;
    return -1;
}

QAccessibleInterface *DayFaceAccessible::childAt(int x, int y) const
{
    const QPoint p = face()->mapFromGlobal(QPoint(x, y));
    // Searched from the last cell back, so where frames overlap the higher number wins; a point in
    // no frame gives null.
    for (int n = TDayFace::kCells - 1; n >= 0; --n)
        if (face()->frameRect(n).contains(p))
            return child(n);
    return nullptr;
}

QAccessibleInterface *DayFaceAccessible::focusChild() const
{
    // With no selection the cell number is negative, which child() turns into null.
    return face()->hasFocus() ? child(face()->selectedCell()) : nullptr;
}

QAccessibleInterface *DayFaceAccessible::cellAt(int row, int column) const
{
    // The column needs its own check: row 0, column 7 would otherwise come out as cell 7, the
    // first of row 1.
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns)
        return nullptr;
    return child(row * kColumns + column);
}

QString DayFaceAccessible::columnDescription(int column) const
{
    if (column < 0 || column >= kColumns)
        return QString();
    const int weekday = core::ColumnWeekday(column, face() ? face()->weekStart() : 0);
    return QString::fromUtf8(core::kWeekdayNames[weekday]) + QString::fromUtf8("曜日");
}

int DayFaceAccessible::columnCount() const { return kColumns; }
int DayFaceAccessible::rowCount() const { return kRows; }

int DayFaceAccessible::selectedCellCount() const { return face()->selectedCell() >= 0 ? 1 : 0; }

QList<QAccessibleInterface *> DayFaceAccessible::selectedCells() const
{
    // Without this check the list would hold a null pointer, as child() returns null for a
    // negative number.
    if (face()->selectedCell() < 0)
        return {};
    return {child(face()->selectedCell())};
}

} // namespace ondrel
