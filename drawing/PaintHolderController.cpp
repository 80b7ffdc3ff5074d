/*
 * Puts the pad's view into the key window and takes it out again as the holder appears and
 * disappears, calling the pad's appearance methods by hand around each move.
 */
#include "drawing/PaintHolderController.h"

#include "drawing/PaintPadViewController.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Window.h"

PaintHolderController::PaintHolderController(std::shared_ptr<PaintPadViewController> pad)
    : m_content(std::move(pad))
{
}

PaintHolderController::~PaintHolderController()
{
    fnd::DelayedCalls::cancelAll(this);
}

void PaintHolderController::viewDidAppear(bool animated)
{
    ui::Window *window = ui::Application::shared().keyWindow();
    // Without a pad, a key window or a loaded view nothing is shown, and viewWillDisappear then
    // skips a pad view that has no superview.
    if (!m_content || !window || !isViewLoaded())
        return;
    const ui::ViewPtr padView = m_content->sharedView();
    ui::ViewController *root = window->rootViewController();
    // The pad is laid out upright over the holder's place, then turned as the root's view is.
    padView->setTransform(QTransform());
    // The frame is in window coordinates because the window, not the holder's view, becomes the
    // superview.
    padView->setFrame(view()->convertRectTo(view()->bounds(), window));
    if (root && root->isViewLoaded())
        padView->setTransform(root->view()->transform());
    m_content->viewWillAppear(animated);
    window->addSubview(padView);
    m_content->viewDidAppear(animated);
}

void PaintHolderController::viewWillDisappear(bool animated)
{
    if (!m_content || !m_content->isViewLoaded() || !m_content->view()->superview())
        return;
    m_content->viewWillDisappear(animated);
    m_content->view()->removeFromSuperview();
}
