/*
 * Watches the whole application's events and lets each key, button or touch release and each wheel
 * turn put off a single delayed trim, so the C library is asked for memory back only once input
 * has paused. start() installs the filter; stop(), which the destructor also calls, removes it and
 * drops the pending trim.
 */
#include "platform/foundation/IdleMemoryTrim.h"

#include "platform/foundation/DelayedCalls.h"

#include <QCoreApplication>
#include <QEvent>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace fnd {

namespace {
const QByteArray kTrimAction = QByteArrayLiteral("trimMemory");
} // namespace

IdleMemoryTrim::IdleMemoryTrim(QObject *parent)
    : QObject(parent)
{
}

IdleMemoryTrim::~IdleMemoryTrim()
{
    stop();
}

void IdleMemoryTrim::start()
{
    if (m_running || !QCoreApplication::instance())
        return;
    m_running = true;
    QCoreApplication::instance()->installEventFilter(this);
}

void IdleMemoryTrim::stop()
{
    // The application object may already be gone when the destructor gets here; the pending trim
    // is dropped even then.
    if (m_running && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_running = false;
    DelayedCalls::cancelAll(static_cast<QObject *>(this));
}

bool IdleMemoryTrim::trimNow()
{
#if defined(__GLIBC__)
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

void IdleMemoryTrim::keepFewArenas()
{
#if defined(__GLIBC__)
    // mallopt() would override the variable's setting, so a value set by the user is left alone.
    if (qEnvironmentVariableIsEmpty("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, kArenas);
#endif
}

bool IdleMemoryTrim::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::TouchEnd:
        trimAfterPause();
        break;
    default:
        break;
    }
    // The base answers false, so the event still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

void IdleMemoryTrim::trimAfterPause()
{
    // One trim per pause: each input moves the pending trim on.
    DelayedCalls::cancel(static_cast<QObject *>(this), kTrimAction, {});
    // Input at 0 ms and again at 1500 ms gives one trim at 3500 ms, none at 2000 ms.
    DelayedCalls::perform(static_cast<QObject *>(this), kTrimAction, {}, kQuietMs, [] { trimNow(); });
}

} // namespace fnd
