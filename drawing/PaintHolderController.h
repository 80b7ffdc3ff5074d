#pragma once
// A plain controller that carries a paint pad (`contentController`, owned) where a popover shows
// it: once it has appeared, the pad's view lies directly in the main window, over the holder's
// bounds and turned as the root controller's view is; before it disappears, the view leaves the
// window again. The comment editor, finding a holder as its popover's content, takes the drawing
// from the holder's pad when the popover closes.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <memory>

class PaintPadViewController;

class PaintHolderController : public ui::ViewController
{
public:
    explicit PaintHolderController(std::shared_ptr<PaintPadViewController> pad);
    ~PaintHolderController() override;

    const std::shared_ptr<PaintPadViewController> &contentController() const { return m_content; }

    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    std::shared_ptr<PaintPadViewController> m_content;
};
