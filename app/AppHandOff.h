#pragma once
// Hand-off of the open notebook, both ends, for the application delegate (which owns one).
//
// Sender: the study workspace advertises the notebook it loads (startUserActivity); the activity
// is filled with the workspace's state each time it is saved, and when a continuing device opens
// the continuation streams, the local transfer site is started and this machine's address is
// written, ending with a zero byte.
// Receiver: an activity of our type with a `topicid` is accepted: the notebook's scroll positions
// are stored, the display mode follows the rule below, the edited note is focused, the reading
// position is kept for the book (or applied at once when that notebook and book are open), and
// the notebook opens. Then the sender's address is read (at most 512 bytes, bounded in time) and
// the download decision made: nothing for a shared notebook or when the newest note's hash
// matches and every book exists; only the books (`booksonly`) when just books are missing; the
// whole notebook when the hashes differ.
//
// Display mode rule (narrow: the workspace narrower than 640 points, or none):
//   receiver narrow == sender narrow -> the sender's mode;
//   receiver narrow, sender wide     -> 2 for modes 1 and 2, else 0;
//   receiver wide, sender narrow     -> the current mode kept when it is 1, else the sender's.
//
// The sender's address comes from the other device: it is used only when it is an IP address
// literal, so it can never turn the download into a request to a host name, a path or a URL of
// the sender's choosing; anything else (and an empty stream) makes no request.
// Thread contract: main thread, except the stream read, which runs on the thread the streams are
// delivered on; what follows the read is sent back to the main thread (dropped when this object
// is gone by then).
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>

class AppDelegate;
class CvUIRidovezuzeController;
namespace services {
class ContinuationStream;
class UserActivity;
}

class AppHandOff : public QObject
{
    Q_OBJECT
public:
    static const QString kActivityType; // "Tessaly.Vellorance.NotebookView"
    static constexpr int kAddressBytes = 512;
    static constexpr int kDefaultReadTimeoutMs = 5000;
    static constexpr double kFailedMessageSeconds = 2.0;

    explicit AppHandOff(AppDelegate &delegate);
    ~AppHandOff() override;

    // ---- Sender -------------------------------------------------------------------------------
    // Invalidates the previous activity, keeps `activity` with continuation streams on and this
    // object as its delegate, and makes it current. Null clears the current activity.
    void setUserActivity(std::shared_ptr<services::UserActivity> activity);
    std::shared_ptr<services::UserActivity> userActivity() const { return m_activity; }
    // The workspace's request: a new activity of our type, or none for an empty user info.
    void startUserActivity(const QVariantMap &userInfo, const QString &title);
    // Installs startUserActivity as the workspace's activity starter, and as its refresher what
    // makes the current activity current again and marks it for saving.
    void attach(CvUIRidovezuzeController &study);
    void userActivityWillSave(services::UserActivity &activity);
    void userActivityDidReceiveStreams(std::shared_ptr<services::ContinuationStream> input,
        std::shared_ptr<services::ContinuationStream> output);

    // ---- Receiver -----------------------------------------------------------------------------
    bool willContinueUserActivityWithType(const QString &type) const;
    // Accepts the activity (true) or refuses one without `topicid` (false).
    bool continueUserActivity(const std::shared_ptr<services::UserActivity> &activity);
    // Logs and shows "Hand off failed" for 2 s over the touch window.
    void didFailToContinueUserActivityWithType(const QString &type, const QString &error);
    // {messageBody, userInfo, ipAddress}: the peer address to the home web view, the sharing
    // message to the root, then the notebook and the edited note opened.
    void processHandOffNotebooks(const QVariantMap &info);

    // The download request for the activity's `userInfo` (title `title`) and the address read
    // from the sender, as the JSON text of the sharing message; empty when nothing is to be
    // downloaded or the address is no IP literal. Main thread (it looks notes and books up).
    static QByteArray downloadRequest(
        const QVariantMap &userInfo, const QString &title, const QString &address);
    // The address text of the bytes read: up to the first zero byte.
    static QString addressFromBytes(const QByteArray &bytes);
    // How long the receiver waits for the sender's address.
    void setReadTimeoutMs(int ms) { m_readTimeoutMs = ms; }

private:
    void applyDisplayMode(const QVariantMap &userInfo);
    void postOpenEditedNote(const QVariantMap &userInfo);
    void streamsArrived(const QVariantMap &userInfo, const QString &title, const QString &address);

    AppDelegate &m_delegate;
    std::shared_ptr<services::UserActivity> m_activity;
    int m_readTimeoutMs = kDefaultReadTimeoutMs;
};
