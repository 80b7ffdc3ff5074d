/*
 * Carries an activity from the side that advertises it to the side that continues it.
 * continuation() makes the receiving copy with a link back to its sender; getContinuationStreams()
 * on that copy follows the link to the sender's openStreams(), which creates two streams and gives
 * both sides their ends.
 */
#include "platform/services/UserActivity.h"

#include "platform/services/ContinuationStream.h"

#include <QThreadPool>

namespace services {

UserActivity::UserActivity(const QString &activityType)
    : m_type(activityType)
{
}

// Merges: an existing key gets the new value, and other keys stay.
void UserActivity::addUserInfoEntries(const QVariantMap &entries)
{
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        m_userInfo.insert(it.key(), it.value());
}

void UserActivity::becomeCurrent()
{
    if (m_valid)
        m_current = true;
}

void UserActivity::invalidate()
{
    m_valid = false;
    m_current = false;
}

void UserActivity::save()
{
    if (m_valid && m_willSave)
        m_willSave(*this);
    // Cleared even when no handler ran.
    m_needsSave = false;
}

std::pair<UserActivity::Stream, UserActivity::Stream> UserActivity::openStreams()
{
    if (!m_valid || !m_streams)
        return {};
    auto toSender = std::make_shared<ContinuationStream>();
    auto fromSender = std::make_shared<ContinuationStream>();
    if (m_streamsReceived)
        m_streamsReceived(*this, toSender, fromSender);
    // The reverse of the order given to the handler: one side's first stream is the other's
    // second.
    return { fromSender, toSender };
}

void UserActivity::getContinuationStreams(StreamsCompletion completion)
{
    std::pair<Stream, Stream> ends;
    QString error;
    // Holding the locked pointer keeps the sender alive while its streams are opened.
    const auto sender = m_sender.lock();
    if (!sender)
        error = QStringLiteral("the activity is no longer advertised");
    else if (!(ends = sender->openStreams()).first)
        error = QStringLiteral("the activity offers no continuation streams");
    // The completion runs on a pool thread, for errors too, whereas the sender's handler has
    // already run on the calling thread.
    QThreadPool::globalInstance()->start(
        [completion = std::move(completion), ends, error] { completion(ends.first, ends.second, error); });
}

std::shared_ptr<UserActivity> UserActivity::continuation(const std::shared_ptr<UserActivity> &sender)
{
    // Lets the sender's save handler update its userInfo before it is copied.
    sender->save();
    auto copy = std::make_shared<UserActivity>(sender->activityType());
    copy->m_title = sender->m_title;
    copy->m_userInfo = sender->m_userInfo;
    copy->m_streams = sender->m_streams;
    copy->m_sender = sender;
    return copy;
}

} // namespace services
