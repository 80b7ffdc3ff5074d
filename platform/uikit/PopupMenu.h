#pragma once
// A command popup menu: a column of items (title and/or image, enabled, checked, separator) shown
// at a point or beside a rectangle in a window, over a clear modal cover. Choosing an item closes
// the menu and then runs the item's action; a tap outside closes it without a choice. Delayed
// calls wait while it is open, unless the menu is told to let them run (setDelayedCallPolicy).
// Placement uses PopoverPlacement (below the anchor when there is
// room; direction Up = 1 puts it below, Down = 2 above). A window that closes closes the menu
// without a choice and without the did-close handler.
// At most one menu is shown at a time (showing another closes the first without a choice); it is
// reachable from anywhere (shownMenu, dismissShownMenu), and the tag and time of the last menu
// that went away are kept for callers that treat a click right after a dismissal specially.
// Thread contract: main thread only.
#include "platform/uikit/Image.h"
#include "platform/uikit/ModalOverlay.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/PopupMenuStyle.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/View.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace ui {

class PopupMenu : public View, public ToolTip::Source
{
public:
    struct Item
    {
        Item(QString title = {}, std::function<void()> action = {}, bool enabled = true, bool checked = false,
            bool separator = false)
            : title(std::move(title))
            , action(std::move(action))
            , enabled(enabled)
            , checked(checked)
            , separator(separator)
        {
        }

        QString title;
        std::function<void()> action;
        bool enabled = true;
        bool checked = false;
        bool separator = false; // a dividing line; title and action are ignored
        Image image; // drawn before the title, or centred in the row of an image-only item
        // The item's name shown while the pointer rests on its row (an image-only item's words).
        QString toolTip;

        static Item separatorItem() { return { {}, {}, false, false, true }; }
        static Item imageItem(const Image &image, std::function<void()> action, QString toolTip = {})
        {
            Item item({}, std::move(action));
            item.image = image;
            item.toolTip = std::move(toolTip);
            return item;
        }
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
    // Whether delayed calls wait while the menu is shown (Hold, the default) or go on under it;
    // read when the menu is shown.
    ModalOverlay::DelayedCallPolicy delayedCallPolicy() const { return m_delayedCalls; }
    void setDelayedCallPolicy(ModalOverlay::DelayedCallPolicy policy) { m_delayedCalls = policy; }
    // Closes the menu, then runs the item's action when it is an enabled command (-1: none).
    void closeWithItemIndex(int index);
    // Closes the menu without a choice; animated, it fades out after the cover is gone.
    void dismissAnimated(bool animated);

    // Who the menu belongs to, for lastDismissedMenuTag; compared, never dereferenced.
    const void *menuTag() const { return m_menuTag; }
    void setMenuTag(const void *tag) { m_menuTag = tag; }

    // The menu on screen now, or null.
    static std::shared_ptr<PopupMenu> shownMenu();
    // Its frame in its window's coordinates; empty when no menu is shown.
    static QRectF shownMenuFrame();
    // Closes the shown menu, if any, without a choice.
    static void dismissShownMenu(bool animated);
    // The tag of the menu that went away last, and when (animation clock seconds; -infinity
    // before any menu went away).
    static const void *lastDismissedMenuTag();
    static double lastDismissalTime();
    void setDidCloseHandler(std::function<void(int index)> handler) { m_didClose = std::move(handler); }

    // The item under a point in the menu's coordinates, or -1.
    int itemIndexAtPoint(const QPointF &point) const;
    QSizeF menuSize() const;
    // An item's row, in the menu's coordinates (empty for an index out of range).
    QRectF itemRect(int index) const;
    // Where an item's image is drawn, in the menu's coordinates (empty for an item without one).
    QRectF imageRect(int index) const;

    // The tool tip of the item under the point, over its row.
    ToolTip toolTipAtPoint(const QPointF &point) const override;

    void drawRect(QPainter &painter, const QRectF &rect) override;
    void touchesBegan(const TouchSet &touches, Event &event) override;
    void touchesMoved(const TouchSet &touches, Event &event) override;
    void touchesEnded(const TouchSet &touches, Event &event) override;
    void touchesCancelled(const TouchSet &touches, Event &event) override;

private:
    qreal itemTop(int index) const;
    qreal itemHeight(const Item &item) const;
    // Closes the cover and leaves the window (faded out when animated); notes the dismissal;
    // answers a reference that keeps the menu alive.
    std::shared_ptr<View> takeDown(bool animated = false);
    void setHighlightedIndex(int index);
    void applyLayerStyle(const PopupMenuStyle &style);

    QList<Item> m_items;
    std::unique_ptr<ModalOverlay> m_overlay;
    std::function<void(int)> m_didClose;
    int m_highlighted = -1;
    std::optional<PopupMenuStyle> m_style;
    const void *m_menuTag = nullptr;
    ModalOverlay::DelayedCallPolicy m_delayedCalls = ModalOverlay::DelayedCallPolicy::Hold;
};

} // namespace ui
