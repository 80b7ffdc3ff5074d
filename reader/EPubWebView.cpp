/*
 * Reports each load through a delayed call queued under the view's own address, so a new load,
 * clear or destruction withdraws a report still waiting.
 */
#include "reader/EPubWebView.h"

#include "base/CallTrace.h"
#include "platform/foundation/DelayedCalls.h"

#include <QFileInfo>

namespace {
const QByteArray kLoadedAction = "loaded";
} // namespace

EPubWebView::EPubWebView(const QRectF &frame)
    : ui::View(frame)
{
}

EPubWebView::~EPubWebView()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void EPubWebView::loadUrl(const QString &path, int type)
{
    CallTrace::record(QStringLiteral("EPubWebView::loadUrl"),
        { { QStringLiteral("path"), path }, { QStringLiteral("type"), type } });
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    const bool success = QFileInfo(path).isReadable();
    // The weak reference does not keep the view alive; a view that is gone, or that no shared_ptr
    // owns, reports nothing. success was settled above, at the time of the call.
    std::weak_ptr<ui::View> weak = weak_from_this();
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kLoadedAction, {}, 0, [weak, success] {
        auto self = std::static_pointer_cast<EPubWebView>(weak.lock());
        if (self && self->m_observer)
            self->m_observer(*self, success);
    });
}

void EPubWebView::clear()
{
    CallTrace::record(QStringLiteral("EPubWebView::clear"));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}
