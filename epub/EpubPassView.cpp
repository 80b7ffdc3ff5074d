/*
 * Builds, measures and closes the page view of a pass, so that a view made from another's layout
 * shares its frame, font and margin.
 */
#include "epub/EpubPassView.h"

#include "epub/EPubWebView.h"
#include "platform/foundation/MainThread.h"

namespace EpubPassView {

std::shared_ptr<EPubWebView> make(
    const EpubPassLayout &layout, const QString &bookFolder, EPubWebViewDelegate *observer)
{
    auto view = std::make_shared<EPubWebView>(layout.frame);
    view->setFontSize(layout.fontSize);
    view->setFontName(layout.fontName);
    view->setMarginPro(layout.marginPro);
    view->setBookFolder(bookFolder);
    view->setControllerThatObserves(observer);
    return view;
}

EpubPassLayout layoutOf(const EPubWebView &view)
{
    return { view.frame(), view.fontSize(), view.fontName(), view.marginPro() };
}

void close(std::shared_ptr<EPubWebView> &view)
{
    if (!view)
        return;
    // The caller's pointer is emptied first, and the observer is detached before the view is
    // cleared.
    std::shared_ptr<EPubWebView> closing = std::move(view);
    closing->setControllerThatObserves(nullptr);
    closing->clear();
    closing->terminate();
    closing->removeFromSuperview();
    // The empty lambda does nothing but hold the last reference taken here until the delay has
    // passed.
    fnd::MainThread::after(kReleaseDelayMs, [closing] {});
}

} // namespace EpubPassView
