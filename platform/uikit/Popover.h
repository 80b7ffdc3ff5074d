#pragma once
// A popover: content in a rounded bubble with an arrow pointing at an anchor rectangle (or centred
// as a dialog without arrow), over a clear modal cover. A tap on the cover dismisses it unless the
// shouldDismiss handler refuses; didDismiss then runs. Delayed calls wait while it is open.
// Placement is PopoverPlacement's; the popover is placed again when its content size or the
// window's size changes. A window that closes dismisses it (didDismiss does not run).
// Thread contract: main thread only.
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/PopoverStyle.h"
#include "platform/uikit/View.h"

#include <QPainterPath>
#include <functional>
#include <memory>

namespace ui {

class ModalOverlay;
class ViewController;

class Popover : public View
{
public:
    explicit Popover(const std::shared_ptr<ViewController> &content);
    explicit Popover(const std::shared_ptr<View> &content);
    ~Popover() override;

    ViewController *contentViewController() const { return m_controller.get(); }
    View *contentView() const { return m_content.get(); }
    // The content's size; default: the controller's preferred size, else the content's frame size.
    QSizeF popoverContentSize() const;
    void setPopoverContentSize(const QSizeF &size);

    // `rect` is in `view`'s coordinates; the popover shows in view's window.
    bool presentFromRect(const QRectF &rect, View *view, PopoverArrowDirections permitted, bool animated);
    bool presentCentered(View *view, bool animated);
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const { return m_overlay != nullptr; }
    const PopoverPlacement &placement() const { return m_placement; }

    void setShouldDismissHandler(std::function<bool()> handler) { m_shouldDismiss = std::move(handler); }
    void setDidDismissHandler(std::function<void()> handler) { m_didDismiss = std::move(handler); }
    // Views that keep taking touches while the popover is open (a tap on them does not dismiss it).
    QList<View *> passthroughViews() const;
    void setPassthroughViews(const QList<std::shared_ptr<View>> &views);
    // Delayed calls wait while the popover is open (the default), or go on under it for content
    // that works while it shows (a recorder that starts and times itself). Set before presenting.
    void setHoldsDelayedCalls(bool holds) { m_holdsDelayedCalls = holds; }
    // Runs once the popover is on screen after a present call that succeeded.
    void setDidPresentHandler(std::function<void()> handler) { m_didPresent = std::move(handler); }
    QColor bubbleColor() const { return m_style.bubble; }
    void setBubbleColor(const QColor &color);
    const PopoverStyle &style() const { return m_style; }
    void setStyle(const PopoverStyle &style);

    void drawRect(QPainter &painter, const QRectF &rect) override;

private:
    void applyShadowStyle();
    bool present(View *view, const std::function<PopoverPlacement(const QSizeF &window)> &place);
    void applyPlacement();
    QPainterPath bubblePath() const;
    void tapOutside();

    std::shared_ptr<ViewController> m_controller;
    std::shared_ptr<View> m_content;
    QSizeF m_contentSize;
    std::unique_ptr<ModalOverlay> m_overlay;
    bool m_holdsDelayedCalls = true;
    std::function<PopoverPlacement(const QSizeF &)> m_place;
    PopoverPlacement m_placement;
    std::function<bool()> m_shouldDismiss;
    std::function<void()> m_didDismiss;
    std::function<void()> m_didPresent;
    QList<std::weak_ptr<View>> m_passthrough;
    PopoverStyle m_style;
};

} // namespace ui
