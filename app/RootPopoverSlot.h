#pragma once
// The root view controller's one popover: the import menu, the tag editor, the sync service
// choosers and the user guide menu all take this slot, so at most one of them shows at a time.
//
// States: empty, or holding one popover (shown, or dismissed by a click outside and not yet
// forgotten). present() first dismisses and forgets the held one; dismiss() forgets the held one
// before dismissing it, so a delegate told of the dismissal already sees the slot empty.
// A dismissed popover loses its delegate: the delegates are the root's parts, which may go
// before a popover someone else still holds.
// Thread contract: main thread only.
#include <QRectF>
#include <memory>

class CvUIPopoverController;
class CvUIPopoverControllerDelegate;
namespace ui {
class View;
}

class RootPopoverSlot
{
public:
    enum class Animation { None, Animated };

    RootPopoverSlot() = default;
    ~RootPopoverSlot();
    RootPopoverSlot(const RootPopoverSlot &) = delete;
    RootPopoverSlot &operator=(const RootPopoverSlot &) = delete;

    // The held popover; null when the slot is empty.
    std::shared_ptr<CvUIPopoverController> current() const { return m_popover; }
    bool isEmpty() const { return !m_popover; }
    // Holds a popover that is on screen (one closed by its own button may still be held).
    bool isShowing() const;

    // Dismisses the held popover without animation, then shows `popover` from `rect` of `view`
    // (`arrows` a mask of ui::PopoverArrowDirections) and holds it.
    void present(
        std::shared_ptr<CvUIPopoverController> popover, const QRectF &rect, ui::View *view, unsigned arrows);
    // Forgets the held popover and dismisses it; nothing when empty.
    void dismiss(Animation animation);
    // Dismisses the held popover and keeps holding it (the guide menu's own close button).
    void hide(Animation animation);
    // For a delegate told that `popover` was dismissed by a click outside: forgets it when it is the
    // held one, releasing it only after the running callback returned (the wrapper's destructor
    // clears the handler that is running).
    void forgetDismissed(CvUIPopoverController &popover);
    // Unhooks `delegate` from the held popover, for a delegate that goes away first.
    void forgetDelegate(const CvUIPopoverControllerDelegate *delegate);

private:
    std::shared_ptr<CvUIPopoverController> m_popover;
};
