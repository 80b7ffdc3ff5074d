// Calls of reader concerns not built yet. Each records its call (CallTrace) and does the least
// its callers need; the source of the concern replaces its stub here when it lands.
#include "reader/BookViewController.h"

#include "base/CallTrace.h"
#include "model/CvBookNote.h"
#include "platform/foundation/Notification.h"

namespace {

void recordCall(const char *name)
{
    CallTrace::record(QString::fromLatin1(name));
}

} // namespace

// ---- Recorded handlers and stand-in state ------------------------------------------------------

void BookViewController::clearAnchorHistory()
{
    CallTrace::record(QStringLiteral("BookViewController::clearAnchorHistory"));
}

void BookViewController::handleLassoGesture(ui::GestureRecognizer &)
{
    recordCall("BookViewController::handleLassoGesture:");
}

void BookViewController::handleScratchGesture(ui::GestureRecognizer &)
{
    recordCall("BookViewController::handleScratchGesture:");
}

void BookViewController::EscapeCommand(const fnd::Notification &)
{
    recordCall("BookViewController::EscapeCommand:");
}

void BookViewController::annotationFound(const fnd::Notification &)
{
    recordCall("BookViewController::annotationFound:");
}

void BookViewController::dragToNote(const fnd::Notification &)
{
    recordCall("BookViewController::dragToNote:");
}

void BookViewController::goBackAnchorHistory(const fnd::Notification &)
{
    recordCall("BookViewController::goBackAnchorHistory:");
}

void BookViewController::goForwardAnchorHistory(const fnd::Notification &)
{
    recordCall("BookViewController::goForwardAnchorHistory:");
}

void BookViewController::ShareNote(const fnd::Notification &)
{
    recordCall("BookViewController::ShareNote:");
}

void BookViewController::SavePdfFile(const fnd::Notification &)
{
    recordCall("BookViewController::SavePdfFile:");
}

void BookViewController::openLinkWithNote(const fnd::Notification &)
{
    recordCall("BookViewController::openLinkWithNote:");
}

void BookViewController::cancelLasso()
{
    CallTrace::record(QStringLiteral("BookViewController::cancelLasso"));
}

// ---- Position history --------------------------------------------------------------------------

void BookViewController::addCurrToAnchorHistory()
{
    recordCall("BookViewController::addCurrToAnchorHistory");
}

void BookViewController::openLinkWithPdfPageNo(int pageNo, const std::optional<QRectF> &)
{
    CallTrace::record(QStringLiteral("BookViewController::openLinkWithPdfPageNo:rect:"),
        { { QStringLiteral("pageNo"), pageNo } });
}
