// Calls of reader concerns not built yet. Each records its call (CallTrace) and does the least
// its callers need; the source of the concern replaces its stub here when it lands.
#include "reader/BookViewController.h"

#include "base/CallTrace.h"
#include "model/CvBookNote.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Notification.h"

namespace {

void recordCall(const char *name)
{
    CallTrace::record(QString::fromLatin1(name));
}

} // namespace

// ---- Recorded handlers and stand-in state ------------------------------------------------------

void BookViewController::ShareNote(const fnd::Notification &)
{
    recordCall("BookViewController::ShareNote:");
}
