#pragma once
// One row of a table view. The default style shows an optional image at the left, a text label
// and an accessory (a check mark or a disclosure chevron, drawn in the tint colour) at the right;
// custom cells add their views to contentView. Cells are reused: prepareForReuse runs before a
// cell is handed out again. The table view sets the editing look (a check circle at the left,
// the content moved right), the swipe offset (the content moved left, showing the delete button
// the table puts at the right) and the separator line along the bottom.
// Thread contract: main thread only.
#include "platform/uikit/TableViewCellStyle.h"
#include "platform/uikit/View.h"

#include <QString>

namespace ui {

class ImageView;
class Label;

class TableViewCell : public View
{
public:
    enum class Style { Default, Subtitle };
    enum class AccessoryType { None, DisclosureIndicator, Checkmark };
    enum class SelectionStyle { None, Default };
    enum class SeparatorStyle { None, SingleLine };

    static constexpr qreal kAccessoryWidth = 30;
    static constexpr qreal kMargin = 15;

    TableViewCell(Style style, const QString &reuseIdentifier);
    ~TableViewCell() override;

    const QString &reuseIdentifier() const { return m_reuseIdentifier; }
    View *contentView() const { return m_contentView.get(); }
    Label *textLabel() const { return m_textLabel.get(); }
    Label *detailTextLabel() const { return m_detailTextLabel.get(); }
    ImageView *imageView() const { return m_imageView.get(); }

    AccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(AccessoryType type);
    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(SelectionStyle style) { m_selectionStyle = style; }
    QColor selectedBackgroundColor() const { return m_look.selectedBackground; }
    void setSelectedBackgroundColor(const QColor &c);
    const TableViewCellStyle &cellStyle() const { return m_look; }
    void setCellStyle(const TableViewCellStyle &style);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, bool animated = false);
    // <= 0: how far the content is slid to the left.
    qreal swipeOffset() const { return m_swipeOffset; }
    void setSwipeOffset(qreal offset);
    void setSeparator(SeparatorStyle style, const QColor &color, qreal leftInset);

    virtual void prepareForReuse();
    void layoutSubviews() override;
    void drawRect(QPainter &painter, const QRectF &rect) override;
    void tintColorDidChange() override { setNeedsDisplay(); }

private:
    // x of the content view: moved right by the editing control, left by a swipe.
    qreal contentLeft() const;
    void drawEditingControl(QPainter &painter);

    Style m_style;
    QString m_reuseIdentifier;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<Label> m_textLabel;
    std::shared_ptr<Label> m_detailTextLabel;
    std::shared_ptr<ImageView> m_imageView;
    AccessoryType m_accessoryType = AccessoryType::None;
    SelectionStyle m_selectionStyle = SelectionStyle::Default;
    TableViewCellStyle m_look; // colours and sizes; m_style is the layout kind
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_editing = false;
    qreal m_swipeOffset = 0;
    SeparatorStyle m_separatorStyle = SeparatorStyle::None;
    QColor m_separatorColor;
    qreal m_separatorInset = 0;
};

} // namespace ui
