#pragma once
// The edit menu of the process (the touch interface's shared menu controller): a list of items,
// each a title and an action, an image kept per title, and a target rectangle in a view. Shown,
// it offers only the items whose action the responder chain of the key window accepts now
// (Application::canSendAction), in list order, as a bar centred over the target, above it when
// it fits inside the window, else below it. The bar paints on the upper plane, over native
// editors. Choosing an item hides the menu, then sends its action along the chain. A touch that
// begins anywhere else hides it and goes on to what it touched; so do a change of the window's
// size and the window closing. "MenuControllerWillShowMenu" is posted (sender: the controller)
// just before the bar appears.
// Thread contract: main thread only.
#include "platform/uikit/EditMenuStyle.h"
#include "platform/uikit/Responder.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <memory>

namespace ui {

class EditMenuView;
class TouchInterceptor;
class View;
class Window;

class MenuController
{
public:
    struct Item
    {
        QString title;
        Action action;
        bool operator==(const Item &) const = default;
    };

    static const QString kWillShowMenuName; // "MenuControllerWillShowMenu"

    static MenuController &shared();
    ~MenuController();

    const QList<Item> &menuItems() const { return m_items; }
    void setMenuItems(const QList<Item> &items);
    // An item whose title has an image shows the image instead of the title.
    void setImageForTitle(const QString &title, const QImage &image);
    QImage imageForTitle(const QString &title) const { return m_images.value(title); }

    // `rect` in `view`'s coordinates; read when the menu shows.
    void setTargetRect(const QRectF &rect, View *view);
    // Showing with no accepted item shows nothing. Animated showing fades the bar in.
    void setMenuVisible(bool visible, bool animated = false);
    bool isMenuVisible() const;
    // The items shown now, and the bar's frame in window coordinates (empty when hidden).
    const QList<Item> &shownItems() const { return m_shown; }
    QRectF menuFrame() const;
    EditMenuView *menuView() const { return m_view.get(); }

    const EditMenuStyle &style() const { return m_style; }
    void setStyle(const EditMenuStyle &style) { m_style = style; }

private:
    MenuController() = default;
    void hide();
    void choose(int index);

    QList<Item> m_items;
    QHash<QString, QImage> m_images;
    QRectF m_targetRect;
    std::weak_ptr<View> m_targetView;
    EditMenuStyle m_style;
    QList<Item> m_shown;
    std::shared_ptr<EditMenuView> m_view;
    std::shared_ptr<TouchInterceptor> m_watcher;
    Window *m_window = nullptr; // where the bar is shown, registered as a presentation
};

} // namespace ui
