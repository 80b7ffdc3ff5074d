#pragma once
// A hand-off user activity: what one device advertises so that another can continue the same work
// (a type, a title, a user-info dictionary), and the pair of continuation streams the two open
// through it. The desktop has no such service; this stand-in keeps the same shape so the
// application's both ends can run, and tests continue an activity on one machine through
// continuation(), with in-memory streams (services::ContinuationStream).
//
// Sender side: the owner sets the handlers (the activity's delegate), turns continuation streams
// on and makes the activity current; save() asks the will-save handler to add the current state
// to the user info; openStreams() is what a continuing device's stream request does: it makes the
// pair and hands the sender its ends (input from, output to the other device).
// Receiver side: the activity handed to the receiver is a copy of the saved state;
// getContinuationStreams() delivers the receiver's ends to a completion on a worker thread (the
// completion may block reading), or an error when the sender's activity is gone or has no streams.
//
// States: made -> current (becomeCurrent) -> invalid (invalidate, final). Only a valid activity
// with continuation streams on opens streams.
// Thread contract: the owner's thread (the main thread) for everything but the completion, which
// runs on a pool thread.
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace services {

class ContinuationStream;

class UserActivity : public std::enable_shared_from_this<UserActivity>
{
public:
    using Stream = std::shared_ptr<ContinuationStream>;
    using WillSave = std::function<void(UserActivity &activity)>;
    using StreamsReceived = std::function<void(UserActivity &activity, Stream input, Stream output)>;
    using StreamsCompletion = std::function<void(Stream input, Stream output, const QString &error)>;

    explicit UserActivity(const QString &activityType);

    QString activityType() const { return m_type; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QVariantMap userInfo() const { return m_userInfo; }
    void setUserInfo(const QVariantMap &userInfo) { m_userInfo = userInfo; }
    // Adds (replaces) these keys of the user info.
    void addUserInfoEntries(const QVariantMap &entries);
    bool supportsContinuationStreams() const { return m_streams; }
    void setSupportsContinuationStreams(bool on) { m_streams = on; }

    // The delegate: asked to add the state before the activity is handed on, and given the
    // sender's ends of the streams a continuing device opened.
    void setWillSaveHandler(WillSave handler) { m_willSave = std::move(handler); }
    void setStreamsReceivedHandler(StreamsReceived handler) { m_streamsReceived = std::move(handler); }

    void becomeCurrent();
    void invalidate();
    bool isCurrent() const { return m_current && m_valid; }
    bool isValid() const { return m_valid; }

    // Runs the will-save handler (the system asks before it hands the activity on) and clears
    // needsSave.
    void save();
    // The state the activity holds is stale: it is saved again before it is handed on.
    bool needsSave() const { return m_needsSave; }
    void setNeedsSave(bool on) { m_needsSave = on; }
    // Sender side: a continuing device asks for streams. Makes the pair, gives the sender its ends
    // through the streams handler (on this thread) and answers the other device's ends
    // {input, output}; both null when the activity is invalid or has no continuation streams.
    std::pair<Stream, Stream> openStreams();

    // Receiver side: the continuing device's streams, delivered to `completion` on a pool thread.
    void getContinuationStreams(StreamsCompletion completion);

    // The test entry: `sender` continued on this machine. The sender is saved, and the answer is
    // a copy of its type, title and user info whose streams are opened through the sender.
    static std::shared_ptr<UserActivity> continuation(const std::shared_ptr<UserActivity> &sender);

private:
    QString m_type;
    QString m_title;
    QVariantMap m_userInfo;
    bool m_streams = false;
    bool m_current = false;
    bool m_valid = true;
    bool m_needsSave = false;
    WillSave m_willSave;
    StreamsReceived m_streamsReceived;
    std::weak_ptr<UserActivity> m_sender; // receiver copies: the activity continued
};

} // namespace services
