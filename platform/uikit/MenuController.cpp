/*
 * Shows and hides one shared edit menu bar. setMenuVisible filters the items, places a new
 * EditMenuView in the target's window, and hooks a touch watcher and a presentation entry into
 * that window. Choosing an item, an outside touch, a resize and the window's teardown all end in
 * hide, which undoes these hooks. m_shown, m_view, m_watcher and m_window belong to one showing
 * and are cleared together there.
 */
#include "platform/uikit/MenuController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/EditMenuView.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/TouchInterceptor.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <algorithm>

namespace ui {

namespace {
// Watches every touch of the window the menu shows in: one that begins off the bar hides the
// menu and carries on untouched.
class OutsideTouchWatcher : public TouchInterceptor
{
public:
    explicit OutsideTouchWatcher(std::function<void(Touch *)> began)
        : m_began(std::move(began))
    {
    }
    bool acceptsTouches() const override { return true; }
    void interceptTouchesBegan(const TouchSet &touches, Event &) override
    {
        for (Touch *t : touches)
            m_began(t);
    }
    void interceptTouchesMoved(const TouchSet &, Event &) override { }
    void interceptTouchesEnded(const TouchSet &, Event &) override { }
    void interceptTouchesCancelled(const TouchSet &, Event &) override { }
    bool blocksTouchesInView() const override { return false; }

private:
    std::function<void(Touch *)> m_began;
};
} // namespace

const QString MenuController::kWillShowMenuName = QStringLiteral("MenuControllerWillShowMenu");

MenuController &MenuController::shared()
{
    static MenuController controller;
    return controller;
}

MenuController::~MenuController() = default;

void MenuController::setMenuItems(const QList<Item> &items)
{
    m_items = items;
}

void MenuController::setImageForTitle(const QString &title, const QImage &image)
{
    // A null image drops the entry, so the title is shown as text again.
    if (image.isNull())
        m_images.remove(title);
    else
        m_images.insert(title, image);
}

void MenuController::setTargetRect(const QRectF &rect, View *view)
{
    m_targetRect = rect;
    // Held weakly, so the menu does not keep the target alive; if the view is gone by the time of
    // showing, lock() gives null and nothing appears.
    m_targetView = view ? view->weak_from_this() : std::weak_ptr<View>();
}

bool MenuController::isMenuVisible() const
{
    // The window is checked too, because a bar removed along with its surroundings no longer
    // counts as visible even though m_view still holds it.
    return m_view && m_view->window();
}

QRectF MenuController::menuFrame() const
{
    return isMenuVisible() ? m_view->frame() : QRectF();
}

void MenuController::setMenuVisible(bool visible, bool animated)
{
    if (!visible) {
        hide();
        return;
    }
    hide(); // shown again: the items and the place are read afresh
    const std::shared_ptr<View> target = m_targetView.lock();
    Window *window = target ? target->window() : nullptr;
    if (!window)
        return;
    QList<Item> shown;
    for (const Item &item : m_items)
        if (Application::shared().canSendAction(item.action, this))
            shown.append(item);
    // Leaves before the notification is posted, so observers do not hear of a menu that has
    // nothing to offer.
    if (shown.isEmpty())
        return;

    fnd::NotificationCenter::defaultCenter().post(kWillShowMenuName, static_cast<const void *>(this));
    if (!target->window())
        return; // an observer took the target away
    // The segments below are built in this same order, so the index the bar reports to choose is
    // an index into m_shown.
    m_shown = shown;
    m_view = std::make_shared<EditMenuView>(m_style);
    QList<EditMenuView::Segment> segments;
    for (const Item &item : shown)
        segments.append({ item.title, m_images.value(item.title) });
    m_view->setSegments(segments);
    m_view->setChooseHandler([this](int index) { choose(index); });
    m_view->setPaintsAboveNativeWidgets(true);

    // Centred over the target, inside the window; above it when there is room, else below.
    const QRectF t = target->convertRectTo(m_targetRect, nullptr);
    const QSizeF size = m_view->barSize();
    const QRectF w = window->bounds();
    const qreal margin = m_style.windowMargin;
    // The std::max keeps the upper bound from dropping under the lower one, which std::clamp
    // requires. With a margin of 8, a 400-point bar in a 320-point window would get an upper bound
    // of -88; it is raised to 8 and the bar starts at the left margin.
    const qreal x = std::clamp(t.center().x() - size.width() / 2, w.left() + margin,
        std::max(w.left() + margin, w.right() - margin - size.width()));
    // A target top of 30, a gap of 8 and a bar height of 36 give -14, which is above the window's
    // margin, so the bar goes below the target.
    qreal y = t.top() - m_style.gap - size.height();
    if (y < w.top() + margin)
        y = t.bottom() + m_style.gap;
    m_view->setFrame(QRectF(QPointF(x, y), size));
    window->addSubview(m_view);

    m_window = window;
    m_watcher = std::make_shared<OutsideTouchWatcher>([this](Touch *touch) {
        View *v = touch->view();
        if (!m_view || !v || !v->isDescendantOfView(m_view.get()))
            hide();
    });
    window->addGestureRecognizer(m_watcher);
    Window::Presentation presentation;
    presentation.resized = [this] { hide(); };
    presentation.teardown = [this] {
        // Cleared before hide(), which then skips unregistering and removing the recognizer on a
        // window that is being torn down.
        m_window = nullptr; // the window dropped the entry already
        hide();
    };
    window->registerPresentation(this, std::move(presentation));
    if (animated) {
        m_view->setAlpha(0);
        View::animate(0.15, [view = m_view] { view->setAlpha(1); });
    }
}

void MenuController::hide()
{
    // With nothing shown every step here is a no-op, so callers need not check first.
    if (m_window) {
        m_window->unregisterPresentation(this);
        if (m_watcher)
            m_window->removeGestureRecognizer(m_watcher.get());
    }
    m_window = nullptr;
    m_watcher.reset();
    m_shown.clear();
    // Moving the pointer out empties m_view before the view is removed, so anything the removal
    // triggers already sees the menu as hidden.
    if (const std::shared_ptr<EditMenuView> view = std::move(m_view))
        view->removeFromSuperview();
}

void MenuController::choose(int index)
{
    if (index < 0 || index >= m_shown.size())
        return;
    // Copied first because hide() clears m_shown. Hiding before sending also means that an action
    // which shows the menu again is not undone afterwards.
    const Action action = m_shown[index].action;
    hide();
    Application::shared().sendAction(action, nullptr, this);
}

} // namespace ui
