/*
 * Gives the calling thread's pending events one pass through Qt.
 */
#include "platform/foundation/RunLoop.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace fnd {

void RunLoop::runOnce()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace fnd
