#pragma once
// What a popover wrapper tells its delegate. Every message is optional: the defaults are what a
// delegate that does not implement it gets (should-dismiss answers "not implemented", so the
// popover closes).
// Thread contract: main thread only.
#include <optional>

class CvUIPopoverController;

class CvUIPopoverControllerDelegate
{
public:
    virtual ~CvUIPopoverControllerDelegate() = default;
    // Asked on an outside click; nothing means "not implemented" (the popover closes).
    virtual std::optional<bool> popoverControllerShouldDismissPopover(CvUIPopoverController &popover)
    {
        return std::nullopt;
    }
    virtual void popoverControllerDidDismissPopover(CvUIPopoverController &popover) { }
    virtual void popoverControllerDidPresentPopover(CvUIPopoverController &popover) { }
};
