/*
 * Walks the sorted entries with a position that survives between steps. start() resets the state
 * and runs the first step, and each step that stops early schedules the next. m_lastBook,
 * m_lastTopicOff and m_lastTopicCount describe the group being gathered, so a new step resumes
 * exactly at the book where the previous one stopped.
 */
#include "library/BookGroupPublisher.h"

#include "base/BookIdentity.h"
#include "platform/foundation/DelayedCalls.h"

namespace {
const QString kObjectID = QStringLiteral("objectID");
const QString kMd5Key = QStringLiteral("localbookmd5");
const QByteArray kPublishAction = "loadTopicsObjects";
} // namespace

BookGroupPublisher::BookGroupPublisher(const void *owner, std::function<void(bool)> published)
    : m_owner(owner)
    , m_published(std::move(published))
{
}

void BookGroupPublisher::start(QList<QVariantMap> sorted)
{
    clear();
    // Has to follow clear(), which empties m_lastBook, and precede the move, which takes the list
    // away.
    m_lastBook = sorted.isEmpty() ? QString(QLatin1String("")) : sorted.first().value(kMd5Key).toString();
    m_pending = std::move(sorted);
    step();
}

void BookGroupPublisher::clear()
{
    stop();
    m_books.clear();
    m_topicInfoList.clear();
    m_pending.clear();
}

void BookGroupPublisher::stop()
{
    fnd::DelayedCalls::cancelAll(m_owner);
    m_lastBook = QStringLiteral("");
    m_lastTopicCount = 0;
    m_lastTopicOff = 0;
}

void BookGroupPublisher::show(QList<QVariantMap> list, QList<BookGroup> books)
{
    // The arguments are held by value, so clear() cannot empty them even if the caller passed this
    // object's own lists.
    clear();
    m_topicInfoList = std::move(list);
    m_books = std::move(books);
}

void BookGroupPublisher::step()
{
    // The entries gathered in this step, published together at its end.
    QList<QVariantMap> acc;
    qsizetype i = m_lastTopicOff;
    const auto closeGroup = [this] {
        // A book whose entries were all dropped gets no group.
        if (m_lastTopicCount > 0)
            m_books.append(BookGroup { m_lastBook, m_lastTopicOff, m_lastTopicCount, 0 });
    };
    while (i < m_pending.size()) {
        const QString md5 = m_pending.at(i).value(kMd5Key).toString();
        if (!isEqualToMd5(md5, m_lastBook)) {
            closeGroup();
            m_lastTopicCount = 0;
            m_lastBook = md5;
            m_lastTopicOff = int(i);
            // Tested only when the book changes: after books of 30 and 20 entries the step goes
            // on, as 50 is not above the limit, and after 10 more it ends with 60.
            if (acc.size() > kPublishBatch) {
                m_topicInfoList.append(acc);
                // Scheduled before the callback runs, so a callback that calls stop() or start()
                // also cancels this step.
                fnd::DelayedCalls::perform(m_owner, kPublishAction, {}, kPublishStepMs, [this] { step(); });
                if (m_published)
                    m_published(false);
                return;
            }
        }
        if (m_pending.at(i).contains(kObjectID)) {
            acc.append(m_pending.at(i));
            ++m_lastTopicCount;
            ++i;
        } else {
            // i stays put because the next entry slides into its place; it therefore counts kept
            // entries only, which group offsets rely on.
            m_pending.removeAt(i); // an entry without a record cannot be opened
        }
    }
    const bool finished = m_lastTopicCount > 0;
    if (finished) {
        m_topicInfoList.append(acc);
        closeGroup();
        m_lastTopicOff += m_lastTopicCount;
        // The load is published: a later step (none is pending) finds nothing more to group.
        m_lastTopicCount = 0;
    }
    if (m_published)
        m_published(finished);
}
