/*
 * Keeps the bytes in one buffer under a mutex; each write and the close wake whoever waits in
 * read().
 */
#include "platform/services/ContinuationStream.h"

#include <QDeadlineTimer>

namespace services {

void ContinuationStream::write(const QByteArray &bytes)
{
    QMutexLocker locker(&m_lock);
    if (m_closed)
        return;
    m_bytes += bytes;
    m_changed.wakeAll();
}

void ContinuationStream::close()
{
    QMutexLocker locker(&m_lock);
    m_closed = true;
    m_changed.wakeAll();
}

bool ContinuationStream::isClosed() const
{
    QMutexLocker locker(&m_lock);
    return m_closed;
}

QByteArray ContinuationStream::read(qsizetype most, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker locker(&m_lock);
    // Checked again after each wake, since a wake may be spurious or another reader may have
    // emptied the buffer.
    while (m_bytes.isEmpty() && !m_closed) {
        if (!m_changed.wait(&m_lock, deadline))
            break; // timed out: what arrived so far
    }
    const QByteArray out = m_bytes.left(most);
    m_bytes.remove(0, out.size());
    return out;
}

} // namespace services
