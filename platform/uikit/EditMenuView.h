#pragma once
// The bar the edit menu shows: one segment per item, its image when it has one, else its title.
// A touch highlights the segment under it; lifting it there chooses the item.
// Thread contract: main thread only.
#include "platform/uikit/EditMenuStyle.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/View.h"

#include <QImage>
#include <functional>

namespace ui {

class EditMenuView : public View, public ToolTip::Source
{
public:
    struct Segment
    {
        QString title;
        QImage image; // shown instead of the title when set
    };

    explicit EditMenuView(const EditMenuStyle &style = {});

    void setSegments(const QList<Segment> &segments);
    const QList<Segment> &segments() const { return m_segments; }
    void setChooseHandler(std::function<void(int index)> handler) { m_onChoose = std::move(handler); }

    // The bar's size for its segments.
    QSizeF barSize() const;
    // The segment under a point in the bar's coordinates, or -1.
    int segmentAtPoint(const QPointF &point) const;
    QRectF segmentRect(int index) const;
    // A segment shown as its image names itself by its title while the pointer rests on it.
    ToolTip toolTipAtPoint(const QPointF &point) const override;

    void drawRect(QPainter &painter, const QRectF &rect) override;
    void touchesBegan(const TouchSet &touches, Event &event) override;
    void touchesMoved(const TouchSet &touches, Event &event) override;
    void touchesEnded(const TouchSet &touches, Event &event) override;
    void touchesCancelled(const TouchSet &touches, Event &event) override;

private:
    qreal segmentWidth(int index) const;
    void setHighlighted(int index);

    EditMenuStyle m_style;
    QList<Segment> m_segments;
    std::function<void(int)> m_onChoose;
    int m_highlighted = -1;
};

} // namespace ui
