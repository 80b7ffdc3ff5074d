#pragma once
// A bar of items along the bottom of a screen. Items are laid out left to right from the side
// margin: buttons as wide as their content (or their width), custom views as wide as their
// frames, fixed spaces as wide as they say; flexible spaces share what is left equally (never
// less than nothing). With no flexible space the items keep to the left. Items are centred
// vertically.
// Thread contract: main thread only.
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/ToolbarStyle.h"
#include "platform/uikit/View.h"

#include <QList>

namespace ui {

class Toolbar : public View
{
public:
    explicit Toolbar(const QRectF &frame = {});

    const QList<BarButtonItemPtr> &items() const { return m_items; }
    void setItems(const QList<BarButtonItemPtr> &items, bool animated = false);
    const ToolbarStyle &style() const { return m_style; }
    void setStyle(const ToolbarStyle &style);

    // Where an item lies in the toolbar's bounds after layout (spaces too).
    QRectF frameForItemAtIndex(int index) const;

    QSizeF sizeThatFits(const QSizeF &size) const override;
    void layoutSubviews() override;
    void drawRect(QPainter &painter, const QRectF &rect) override;

private:
    QList<BarButtonItemPtr> m_items;
    QList<QRectF> m_frames;
    ToolbarStyle m_style;
};

} // namespace ui
