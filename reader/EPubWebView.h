#pragma once
// The view that shows one page of an EPUB (or any local HTML file). A stand-in until EPUB reading
// is built: a plain view that shows nothing; each load is recorded (CallTrace) and reported
// finished to the observer one event-loop turn later, as a real page load never finishes inside
// the call that starts it. A load replaced or cleared before its report is not reported.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <functional>

class EPubWebView : public ui::View
{
public:
    // Told when a load has finished; `success` is false when the file could not be read.
    using LoadObserver = std::function<void(EPubWebView &view, bool success)>;

    explicit EPubWebView(const QRectF &frame = {});
    ~EPubWebView() override;

    void setControllerThatObserves(LoadObserver observer) { m_observer = std::move(observer); }
    // Type 1 loads the file as it is, without the EPUB page template.
    void loadUrl(const QString &path, int type);
    void clear();

private:
    LoadObserver m_observer;
};
