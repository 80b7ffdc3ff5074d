/*
 * Passes one picture between two threads: the mutex guards the picture and the closed flag, and
 * the signal is given after the mutex is released.
 */
#include "notes/comments/RichRenderHandoff.h"

RichRenderHandoff::RichRenderHandoff()
    : m_lock(std::make_shared<fnd::ConditionLock>())
{
}

void RichRenderHandoff::deliver(const QImage &picture)
{
    {
        QMutexLocker locker(&m_mutex);
        if (!m_closed && !picture.isNull())
            m_picture = picture;
    }
    m_lock->signal();
}

QImage RichRenderHandoff::waitAndTake(int timeoutMs)
{
    m_lock->wait(timeoutMs);
    QMutexLocker locker(&m_mutex);
    m_closed = true;
    return std::exchange(m_picture, QImage());
}
