/*
 * Draws a list of items as one view on a modal cover and reports which was chosen. Row positions
 * are computed from the items on each use, so measuring, drawing and hit testing agree without a
 * stored layout. Showing a menu first dismisses the one already open; closing goes through
 * takeDown(), which records the dismissal and removes the cover before handlers run. The overlay
 * pointer tells whether the menu is open, and file-level variables hold the shown menu and the
 * last dismissal for the whole process.
 */
#include "platform/uikit/PopupMenu.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/ModalOverlay.h"
#include "platform/uikit/Palette.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/Window.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <limits>

namespace ui {

namespace {
QFont menuFont()
{
    return Font::systemFont(14);
}

// The menu on screen and the last dismissal, for callers anywhere in the process.
std::weak_ptr<View> g_shown;
// Kept only to be handed back for comparison; nothing here reads what it points to.
const void *g_lastTag = nullptr;
// Minus infinity makes the time since the last dismissal infinite until a menu has closed.
double g_lastDismissal = -std::numeric_limits<double>::infinity();
} // namespace

std::shared_ptr<PopupMenu> PopupMenu::shownMenu()
{
    // The downcast holds because showFromRect() is the one place that fills g_shown, and it stores
    // a PopupMenu.
    return std::static_pointer_cast<PopupMenu>(g_shown.lock());
}

QRectF PopupMenu::shownMenuFrame()
{
    const std::shared_ptr<PopupMenu> menu = shownMenu();
    return menu ? menu->convertRectTo(menu->bounds(), nullptr) : QRectF();
}

void PopupMenu::dismissShownMenu(bool animated)
{
    if (const std::shared_ptr<PopupMenu> menu = shownMenu())
        menu->dismissAnimated(animated);
}

const void *PopupMenu::lastDismissedMenuTag()
{
    return g_lastTag;
}

double PopupMenu::lastDismissalTime()
{
    return g_lastDismissal;
}

PopupMenu::PopupMenu(const QList<Item> &items)
    : m_items(items)
{
    setOpaque(false);
    applyLayerStyle(style());
}

PopupMenu::~PopupMenu() = default;

PopupMenuStyle PopupMenu::style() const
{
    // Without a style of its own the menu reads the palette on each call, so rows drawn later use
    // the palette current at that time.
    return m_style ? *m_style : PopupMenuStyle::fromPalette(Palette::current());
}

void PopupMenu::setStyle(const PopupMenuStyle &style)
{
    m_style = style;
    applyLayerStyle(style);
    setNeedsDisplay();
}

void PopupMenu::applyLayerStyle(const PopupMenuStyle &style)
{
    setBackgroundColor(style.background);
    layer()->setCornerRadius(style.cornerRadius);
    layer()->setBorderWidth(style.borderWidth);
    layer()->setBorderColor(style.border);
    layer()->setShadowColor(style.shadow);
    layer()->setShadowOpacity(style.shadowOpacity);
    layer()->setShadowRadius(style.shadowRadius);
    layer()->setShadowOffset(style.shadowOffset);
}

void PopupMenu::setItems(const QList<Item> &items)
{
    m_items = items;
    setNeedsDisplay();
}

qreal PopupMenu::itemHeight(const Item &item) const
{
    if (item.separator)
        return kSeparatorHeight;
    // A tall image stretches its row: 40 high with a padding of 3 needs 46, if that exceeds the
    // normal row height.
    return qMax(kRowHeight, item.image.size().height() + 2 * style().imagePadding);
}

qreal PopupMenu::itemTop(int index) const
{
    // The first row starts 4 below the top edge, and menuSize() adds the same 4 at the bottom. An
    // index equal to the item count gives the end of the last row, which is how the total height
    // is found.
    qreal y = 4;
    for (int i = 0; i < index && i < m_items.size(); ++i)
        y += itemHeight(m_items[i]);
    return y;
}

QRectF PopupMenu::itemRect(int index) const
{
    if (index < 0 || index >= m_items.size())
        return {};
    return QRectF(0, itemTop(index), bounds().width(), itemHeight(m_items[index]));
}

ToolTip PopupMenu::toolTipAtPoint(const QPointF &point) const
{
    const int index = itemIndexAtPoint(point);
    // Separators also come back as -1 from the hit test, so they show no tool tip.
    if (index < 0 || m_items.at(index).toolTip.isEmpty())
        return {};
    return { m_items.at(index).toolTip, itemRect(index) };
}

QRectF PopupMenu::imageRect(int index) const
{
    if (index < 0 || index >= m_items.size() || m_items[index].image.isNull())
        return {};
    const Item &item = m_items[index];
    const QRectF row(0, itemTop(index), bounds().width(), itemHeight(item));
    const QSizeF size = item.image.size();
    // An image-only item centres its image; otherwise the image leads the title.
    const qreal x
        = item.title.isEmpty() ? row.center().x() - size.width() / 2 : row.left() + style().textInset;
    return QRectF(QPointF(x, row.center().y() - size.height() / 2), size);
}

QSizeF PopupMenu::menuSize() const
{
    const QFontMetricsF fm(menuFont());
    const PopupMenuStyle s = style();
    qreal w = kMinimumWidth;
    for (const Item &i : m_items) {
        if (i.separator)
            continue;
        // The spacing counts only between an image and a title. With insets of 20 and 12, an image
        // 16 wide, a spacing of 6 and a title of 50.4, the row needs 104.4, and the menu is
        // rounded up to 105.
        const qreal image
            = i.image.size().width() + (i.image.isNull() || i.title.isEmpty() ? 0 : s.imageSpacing);
        w = qMax(w, s.textInset + image + fm.horizontalAdvance(i.title) + s.rightInset);
    }
    return { std::ceil(w), itemTop(int(m_items.size())) + 4 };
}

int PopupMenu::itemIndexAtPoint(const QPointF &p) const
{
    if (p.x() < 0 || p.x() >= bounds().width())
        return -1;
    for (int i = 0; i < m_items.size(); ++i) {
        const qreal top = itemTop(i), h = itemHeight(m_items[i]);
        // The lower bound is included and the upper one is not, so a point on the border of two
        // rows belongs to the lower row only. The padding above and below the rows matches
        // nothing.
        if (p.y() >= top && p.y() < top + h)
            return m_items[i].separator ? -1 : i;
    }
    return -1;
}

bool PopupMenu::showFromRect(const QRectF &rect, View *view, PopoverArrowDirections permitted)
{
    if (m_overlay || !view || !view->window())
        return false;
    // The other menu's close handler runs with -1 here, before this menu has an overlay.
    dismissShownMenu(false); // one menu at a time
    Window *window = view->window();
    const PopoverPlacement p = PopoverPlacement::fromRect(
        view->convertRectTo(rect, nullptr), menuSize(), permitted, window->bounds().size());
    // A touch outside closes the menu, unless the window applies a rule of its own.
    m_overlay = std::make_unique<ModalOverlay>(
        window, QColor(Qt::transparent),
        [this] {
            if (!this->window() || this->window()->closesPopupMenuOnOutsideTouch())
                closeWithItemIndex(-1);
        },
        m_delayedCalls);
    // This goes straight to takeDown(), so a closing window runs neither the close handler nor an
    // action.
    m_overlay->setWindowClosingHandler([this] { takeDown(); });
    // A menu touches its anchor: no arrow, the content frame is the menu.
    setFrame(p.contentFrame);
    m_highlighted = -1;
    // An earlier animated dismissal leaves the alpha at 0, so a menu shown again has to be made
    // opaque.
    setAlpha(1);
    m_overlay->view()->addSubview(sharedFromThis());
    g_shown = weak_from_this();
    return true;
}

bool PopupMenu::showAtPoint(const QPointF &point, View *view)
{
    // The anchor has no size. Up comes first, so the menu opens below the point if it fits there,
    // and otherwise above it if it fits there.
    return showFromRect(
        QRectF(point, QSizeF(0, 0)), view, PopoverArrowDirectionUp | PopoverArrowDirectionDown);
}

// Needs an open overlay, which the callers that can run at other times check first. It returns a
// strong reference, so that a caller can go on using the members after the cover has let go of the
// menu.
std::shared_ptr<View> PopupMenu::takeDown(bool animated)
{
    std::shared_ptr<View> keep = sharedFromThis(); // the cover may hold the only reference
    g_lastTag = m_menuTag;
    g_lastDismissal = AnimationClock::shared().now();
    // Cleared only when it still refers to this menu, so another menu's entry survives.
    if (g_shown.lock() == keep)
        g_shown.reset();
    // Looked up before the overlay closes, since the window is reached through the cover's view.
    Window *window = m_overlay->view() ? m_overlay->view()->window() : nullptr;
    if (animated && window) {
        // The cover goes at once, so the next click reaches what is under it; the menu fades
        // out on the window itself (the cover's frame is the window's bounds).
        window->addSubview(keep);
        m_overlay->close();
        m_overlay.reset();
        View::animate(
            style().fadeDuration, [this] { setAlpha(0); },
            [weak = weak_from_this()](bool) {
                auto menu = std::static_pointer_cast<PopupMenu>(weak.lock());
                if (menu && !menu->m_overlay) // not shown again meanwhile
                    menu->removeFromSuperview();
            });
        return keep;
    }
    removeFromSuperview();
    m_overlay->close();
    m_overlay.reset();
    return keep;
}

void PopupMenu::dismissAnimated(bool animated)
{
    if (!m_overlay)
        return;
    // Holding the result keeps the menu alive while its own handler runs.
    std::shared_ptr<View> keep = takeDown(animated);
    if (m_didClose)
        m_didClose(-1);
}

void PopupMenu::closeWithItemIndex(int index)
{
    if (!m_overlay)
        return;
    std::shared_ptr<View> keep = takeDown();
    // Anything but an enabled, existing command closes the menu with -1. This is settled before
    // the close handler runs, as that handler may replace the items.
    const bool command
        = index >= 0 && index < m_items.size() && m_items[index].enabled && !m_items[index].separator;
    // Copied out for the same reason: the action stays valid even if the close handler changes the
    // list. It runs last, when the menu is down, so it can show another one.
    const std::function<void()> action = command ? m_items[index].action : nullptr;
    if (m_didClose)
        m_didClose(command ? index : -1);
    if (action)
        action();
}

void PopupMenu::setHighlightedIndex(int index)
{
    // A disabled row counts as no highlight. The index must be negative or below the item count,
    // which holds for results of itemIndexAtPoint().
    if (index >= 0 && !m_items[index].enabled)
        index = -1;
    if (index == m_highlighted)
        return;
    // Redrawing only on a change spares a repaint for every move within one row.
    m_highlighted = index;
    setNeedsDisplay();
}

void PopupMenu::touchesBegan(const TouchSet &touches, Event &)
{
    setHighlightedIndex(itemIndexAtPoint(touches.first()->locationInView(this)));
}

void PopupMenu::touchesMoved(const TouchSet &touches, Event &)
{
    setHighlightedIndex(itemIndexAtPoint(touches.first()->locationInView(this)));
}

void PopupMenu::touchesEnded(const TouchSet &touches, Event &)
{
    // The choice depends on where the finger lifts, not on where it went down, so sliding to
    // another row picks that row.
    const int index = itemIndexAtPoint(touches.first()->locationInView(this));
    setHighlightedIndex(-1);
    // Lifting on a disabled row, a separator or the padding leaves the menu open.
    if (index >= 0 && m_items[index].enabled)
        closeWithItemIndex(index);
}

void PopupMenu::touchesCancelled(const TouchSet &, Event &)
{
    // A cancelled touch chooses nothing and leaves the menu open; only the highlight goes.
    setHighlightedIndex(-1);
}

void PopupMenu::drawRect(QPainter &painter, const QRectF &)
{
    const QRectF b = bounds();
    const PopupMenuStyle s = style();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(menuFont());
    for (int i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        const qreal top = itemTop(i);
        if (item.separator) {
            // The line is one unit thick and starts halfway down the separator's height.
            painter.fillRect(QRectF(b.left(), top + kSeparatorHeight / 2, b.width(), 1), s.separator);
            continue;
        }
        const QRectF row(b.left(), top, b.width(), itemHeight(item));
        QColor text = item.enabled ? s.text : s.disabledText;
        if (i == m_highlighted) {
            painter.fillRect(row.adjusted(s.highlightInset, 0, -s.highlightInset, 0), s.highlight);
            text = s.highlightedText;
        }
        painter.setPen(text);
        // The mark is drawn in the strip left of the text: with a check inset of 4 and a text
        // inset of 20 it has 16 units, so checked and unchecked titles line up.
        if (item.checked)
            painter.drawText(
                QRectF(row.left() + s.checkInset, row.top(), s.textInset - s.checkInset, row.height()),
                Qt::AlignVCenter, QString(QChar(0x2713)));
        qreal textLeft = s.textInset;
        if (!item.image.isNull()) {
            item.image.drawInRect(painter, imageRect(i), i == m_highlighted ? s.highlightedText : s.text,
                item.enabled ? 1 : 0.4);
            // The title moves right by the same image width and spacing that menuSize() adds up,
            // so the measured width leaves room for it.
            textLeft += item.image.size().width() + s.imageSpacing;
        }
        if (!item.title.isEmpty())
            painter.drawText(
                row.adjusted(textLeft, 0, -s.rightInset, 0), Qt::AlignVCenter | Qt::AlignLeft, item.title);
    }
    painter.restore();
}

} // namespace ui
