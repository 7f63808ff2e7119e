// SPDX-License-Identifier: MIT
#include "controls/colorcbox.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <cmath>

#include "platform/color.h"

namespace ondrel {

const std::array<TColEntry, 16> ColorTable = {{
    {"黒", "Black", 0x000000},
    {"茶色", "Maroon", 0x000080},
    {"緑", "Green", 0x008000},
    {"ｵﾘｰﾌﾞ", "Olive", 0x008080}, // half-width katakana
    {"紺", "Navy", 0x800000},
    {"紫", "Purple", 0x800080},
    {"青緑", "Teal", 0x808000},
    {"灰色", "Gray", 0x808080},
    {"銀", "Silver", 0xC0C0C0},
    {"赤", "Red", 0x0000FF},
    {"黄緑", "Lime", 0x00FF00},
    {"黄", "Yellow", 0x00FFFF},
    {"青", "Blue", 0xFF0000},
    {"赤紫", "Fuchsia", 0xFF00FF},
    {"水色", "Aqua", 0xFFFF00},
    {"白", "White", 0xFFFFFF},
}};

EGetColorError::EGetColorError() : std::runtime_error("リストが選択されていません.") {}

namespace {

constexpr int kTextGap = 4;       // pixels between the swatch and the name
constexpr int kCornerEllipse = 8; // round-rect corner ellipse, width and height
constexpr int kFieldFrame = 6;    // field height beyond ItemHeight, as an owner-drawn box has
constexpr int kProbeWidth = 200;  // a box width at which the style's field has its usual insets

// The open list draws its items the same way as the closed field.
class ItemDelegate : public QAbstractItemDelegate {
public:
    explicit ItemDelegate(TColorCBox *box) : QAbstractItemDelegate(box), m_box(box) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        painter->save();
        m_box->DrawItem(*painter, index.row(), option.rect, option.state & QStyle::State_Selected);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), m_box->ItemHeight());
    }

private:
    TColorCBox *m_box;
};

// The parametric angle, in 1/16 degree, at which the radial from the centre
// of ellipse through p meets it; drawPie measures angles parametrically.
int radialAngle16(const QRectF &ellipse, QPointF p)
{
    const QPointF c = ellipse.center();
    const double rx = ellipse.width() / 2;
    const double ry = ellipse.height() / 2;
    const double t = std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx);
    return int(std::lround(t * 180.0 / M_PI * 16.0));
}

} // namespace

TColorCBox::TColorCBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    // The list shows DropDownCount rows and scrolls, rather than every item
    // over the field as some styles (Fusion among them) would.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    setMaxVisibleItems(8);
    setItemDelegate(new ItemDelegate(this));
    setItemHeight(30);
}

bool TColorCBox::ShowJP() const { return m_showJP; }
bool TColorCBox::ShowUS() const { return m_showUS; }
TBmpType TColorCBox::BmpType() const { return m_bmpType; }
uint8_t TColorCBox::BmpWidth() const { return m_bmpWidth; }
uint8_t TColorCBox::TopSpace() const { return m_topSpace; }
uint8_t TColorCBox::LeftSpace() const { return m_leftSpace; }
int TColorCBox::ItemHeight() const { return m_itemHeight; }

void TColorCBox::setShowJP(bool v)
{
    if (v == m_showJP)
        return;
    m_showJP = v;
    if (v)
        m_showUS = false;
    refill();
}

void TColorCBox::setShowUS(bool v)
{
    if (v == m_showUS)
        return;
    m_showUS = v;
    if (v)
        m_showJP = false;
    refill();
}

void TColorCBox::setBmpType(TBmpType v)
{
    if (v == m_bmpType)
        return;
    m_bmpType = v;
    refill();
}

void TColorCBox::setBmpWidth(uint8_t v)
{
    // Never ignored: even an equal width refills.
    m_bmpWidth = v;
    if (m_bmpType == bmPackman)
        setItemHeight(v);
    refill();
}

void TColorCBox::setTopSpace(uint8_t v)
{
    // Signed: with ItemHeight 1 the bound is -1, so every value is ignored.
    if (int(v) > m_itemHeight / 2 - 1 || v == m_topSpace)
        return;
    m_topSpace = v;
    refill();
}

void TColorCBox::setLeftSpace(uint8_t v)
{
    if (v == m_leftSpace || int(v) > contentsRect().width())
        return;
    m_leftSpace = v;
    refill();
}

void TColorCBox::setItemHeight(int v)
{
    if (v < 1)
        return;
    m_itemHeight = v;
    updateGeometry();
    if (view())
        view()->doItemsLayout();
    repaint();
}

void TColorCBox::Loaded()
{
    FillItems();
}

void TColorCBox::FillItems()
{
    clear();
    for (const TColEntry &e : ColorTable) {
        const QString text = m_showJP ? QString::fromUtf8(e.NameJP)
                             : m_showUS ? QString::fromUtf8(e.NameUS)
                                        : QString();
        addItem(text, QVariant::fromValue<uint>(e.ColorValue));
    }
    setCurrentIndex(-1);
    fitWidth();
}

void TColorCBox::SelectColor(core::Color color)
{
    for (int i = 0; i < count(); ++i) {
        const QVariant data = itemData(i);
        if (data.isValid() && data.toUInt() == color) {
            setCurrentIndex(i);
            return;
        }
    }
    setCurrentIndex(-1);
}

core::Color TColorCBox::SelectedColor() const
{
    const int i = currentIndex();
    // Items added behind our back have no table row: treated as no selection.
    if (i < 0 || i >= int(ColorTable.size()))
        throw EGetColorError();
    return ColorTable[size_t(i)].ColorValue;
}

void TColorCBox::DrawItem(QPainter &painter, int index, const QRect &rect, bool selected) const
{
    const QPalette &pal = palette();
    painter.fillRect(rect, pal.color(selected ? QPalette::Highlight : QPalette::Base));
    if (index < 0 || index >= int(ColorTable.size()))
        return;

    // Right and bottom exclusive; the height comes from ItemHeight, not rect.
    const int left = rect.left() + m_leftSpace;
    const int top = rect.top() + m_topSpace;
    const int right = left + m_bmpWidth;
    const int bottom = top + m_itemHeight - 2 * m_topSpace;
    const QRect swatch(QPoint(left, top), QPoint(right - 1, bottom - 1));
    const QColor fill = platform::ToQColor(ColorTable[size_t(index)].ColorValue);
    const QPen outline(Qt::black, 0); // cosmetic: one pixel whatever the transform

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(fill);
    painter.setPen(outline);
    if (!swatch.isEmpty()) {
        // An aliased 1-pixel outline of QRect(x, y, w - 1, h - 1) covers w x h pixels.
        const QRect box(left, top, swatch.width() - 1, swatch.height() - 1);
        switch (m_bmpType) {
        case bmRectangle:
            painter.fillRect(swatch, fill);
            if (m_topSpace != 0) {
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(box);
            }
            break;
        case bmCircle:
            painter.drawEllipse(box);
            break;
        case bmRoundRect:
            painter.drawRoundedRect(box, kCornerEllipse / 2.0, kCornerEllipse / 2.0);
            break;
        case bmTriangle: {
            const QPoint points[3] = {QPoint(left, bottom - 1), QPoint(right, bottom - 1),
                                      QPoint(left + m_bmpWidth / 2, top)};
            painter.drawPolygon(points, 3);
            // The outline covers every vertex, (right, bottom - 1) included;
            // an aliased polygon leaves that one out.
            painter.drawPoints(points, 3);
            break;
        }
        case bmPackman: {
            // Half a pixel more gives a pie the extent drawEllipse(box) has.
            const QRectF ellipse = QRectF(box).adjusted(0, 0, 0.5, 0.5);
            const int from = radialAngle16(ellipse, QPointF(right, top + m_itemHeight / 4));
            const int to = radialAngle16(ellipse, QPointF(right, bottom - m_itemHeight / 4));
            int span = to - from; // counter-clockwise from the upper radial to the lower
            while (span <= 0)
                span += 360 * 16;
            painter.drawPie(ellipse, from, span);
            break;
        }
        }
    }
    painter.restore();

    if (!m_showJP && !m_showUS)
        return;
    painter.save();
    painter.setFont(font());
    painter.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics fm = painter.fontMetrics();
    // The text cell's top; a font taller than the item starts above rect.
    const int y = rect.top() + (rect.height() - fm.height()) / 2;
    painter.drawText(QPoint(right + kTextGap, y + fm.ascent()), itemText(index));
    painter.restore();
}

QSize TColorCBox::sizeHint() const
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QSize content(m_leftSpace + m_bmpWidth + kTextGap + longestName(), m_itemHeight);
    const QSize framed = style()->sizeFromContents(QStyle::CT_ComboBox, &opt, content, this);
    return QSize(std::max(framed.width(), minimumSizeHint().width()),
                 std::max(framed.height(), m_itemHeight + kFieldFrame));
}

QSize TColorCBox::minimumSizeHint() const
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const int height = m_itemHeight + kFieldFrame;
    opt.rect = QRect(0, 0, kProbeWidth, height);
    // What the frame and the arrow take does not depend on the width.
    const int chrome = kProbeWidth - fieldRect(opt).width();
    int content = m_leftSpace + m_bmpWidth;
    if (m_showJP || m_showUS)
        content += kTextGap + longestName();
    return QSize(chrome + content, height);
}

void TColorCBox::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);

    // A focused field shows its item as selected, as an owner-drawn box does.
    const bool selected = hasFocus();
    const QRect field = fieldRect(opt);
    p.setClipRect(field);
    if (currentIndex() >= 0)
        DrawItem(p, currentIndex(), field, selected);
    else
        p.fillRect(field, palette().color(selected ? QPalette::Highlight : QPalette::Base));
}

void TColorCBox::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    if (width() != m_fittedWidth)
        fitWidth();
}

void TColorCBox::changeEvent(QEvent *event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitWidth();
}

void TColorCBox::showPopup()
{
    // The list scrolls through the colours. Whether it was made with a
    // scroll bar depends on which style sheet was in force at that moment
    // (a parent's, before this box's own was applied), so it is set here.
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QComboBox::showPopup();
}

void TColorCBox::refill()
{
    FillItems();
    updateGeometry();
    repaint();
}

QRect TColorCBox::fieldRect(const QStyleOptionComboBox &opt) const
{
    // The style's edit field keeps a text margin on the left that the item's
    // own LeftSpace already gives: the field starts as far in as at its top,
    // and reaches the arrow, so nothing of the button shows beside the name.
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
    const int inset = std::max(0, field.top() - opt.rect.top());
    if (opt.direction == Qt::RightToLeft) {
        if (arrow.right() < field.left())
            field.setLeft(arrow.right() + 1);
        field.setRight(std::max(field.right(), opt.rect.right() - inset));
    } else {
        if (arrow.left() > field.right())
            field.setRight(arrow.left() - 1);
        field.setLeft(std::min(field.left(), opt.rect.left() + inset));
    }
    return field;
}

int TColorCBox::longestName() const
{
    const QFontMetrics fm = fontMetrics();
    int longest = 0;
    for (int i = 0; i < count(); ++i) {
        const QString text = itemText(i);
        // A glyph may reach past the advance (the "w" of "Yellow" in some faces).
        longest = std::max({longest, fm.horizontalAdvance(text), fm.boundingRect(text).right() + 1});
    }
    return longest;
}

void TColorCBox::fitWidth()
{
    // The owner's width is kept unless the names need more; a width that
    // differs from the last one set here was given by the owner since. Grown
    // by resize, not a minimum size, so the box shrinks back to the owner's
    // width when its names need less again (a narrower swatch, a smaller face).
    if (width() != m_fittedWidth)
        m_placedWidth = width();
    const int target = std::max(m_placedWidth, minimumSizeHint().width());
    m_fittedWidth = target;
    if (target != width())
        resize(target, height());
}

} // namespace ondrel
