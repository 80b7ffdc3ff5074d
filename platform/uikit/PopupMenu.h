#pragma once
// A command popup menu: a column of items (title, enabled, checked, separator) shown at a point or
// beside a rectangle in a window, over a clear modal cover. Choosing an item closes the menu and
// then runs the item's action; a tap outside closes it without a choice. Delayed calls wait while
// it is open. Placement uses PopoverPlacement (below the anchor when there is room). A window
// that closes closes the menu without a choice and without the did-close handler.
// Thread contract: main thread only.
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/PopupMenuStyle.h"
#include "platform/uikit/View.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace ui {

class ModalOverlay;

class PopupMenu : public View
{
public:
    struct Item
    {
        QString title;
        std::function<void()> action;
        bool enabled = true;
        bool checked = false;
        bool separator = false; // a dividing line; title and action are ignored

        static Item separatorItem() { return { {}, {}, false, false, true }; }
    };

    static constexpr qreal kRowHeight = 32;
    static constexpr qreal kSeparatorHeight = 9;
    static constexpr qreal kMinimumWidth = 160;

    explicit PopupMenu(const QList<Item> &items = {});
    ~PopupMenu() override;

    const QList<Item> &items() const { return m_items; }
    void setItems(const QList<Item> &items);
    // The menu's own style, else the palette's default (read on every paint).
    PopupMenuStyle style() const;
    void setStyle(const PopupMenuStyle &style);

    // `rect` is in `view`'s coordinates.
    bool showFromRect(
        const QRectF &rect, View *view, PopoverArrowDirections permitted = PopoverArrowDirectionAny);
    bool showAtPoint(const QPointF &point, View *view);
    bool isMenuVisible() const { return m_overlay != nullptr; }
    // Closes the menu, then runs the item's action when it is an enabled command (-1: none).
    void closeWithItemIndex(int index);
    void setDidCloseHandler(std::function<void(int index)> handler) { m_didClose = std::move(handler); }

    // The item under a point in the menu's coordinates, or -1.
    int itemIndexAtPoint(const QPointF &point) const;
    QSizeF menuSize() const;

    void drawRect(QPainter &painter, const QRectF &rect) override;
    void touchesBegan(const TouchSet &touches, Event &event) override;
    void touchesMoved(const TouchSet &touches, Event &event) override;
    void touchesEnded(const TouchSet &touches, Event &event) override;
    void touchesCancelled(const TouchSet &touches, Event &event) override;

private:
    qreal itemTop(int index) const;
    // Closes the cover and leaves the window; answers a reference that keeps the menu alive.
    std::shared_ptr<View> takeDown();
    void setHighlightedIndex(int index);
    void applyLayerStyle(const PopupMenuStyle &style);

    QList<Item> m_items;
    std::unique_ptr<ModalOverlay> m_overlay;
    std::function<void(int)> m_didClose;
    int m_highlighted = -1;
    std::optional<PopupMenuStyle> m_style;
};

} // namespace ui
