/*
 * Keeps the pending entries in an ordered map behind one mutex. fetchPendingTopicId searches and
 * removes under a single lock, so two threads cannot take the same entry.
 */
#include "library/PendingNotebookTable.h"

#include "base/BookIdentity.h"

void PendingNotebookTable::insert(const QString &bookmd5, const QString &topicId)
{
    QMutexLocker lock(&m_lock);
    m_pending.insert(bookmd5, topicId);
}

void PendingNotebookTable::clear()
{
    QMutexLocker lock(&m_lock);
    m_pending.clear();
}

bool PendingNotebookTable::isEmpty() const
{
    QMutexLocker lock(&m_lock);
    return m_pending.isEmpty();
}

QString PendingNotebookTable::fetchPendingTopicId(const QString &bookmd5)
{
    QMutexLocker lock(&m_lock);
    // A plain key lookup would miss an identity that isEqualToMd5 accepts in another form, so the
    // keys are compared in turn.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (isEqualToMd5(it.key(), bookmd5)) {
            const QString topicId = it.value().toString();
            m_pending.erase(it);
            return topicId;
        }
    }
    return {};
}
