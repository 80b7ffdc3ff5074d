#pragma once
// The replay of a recorded sketch over a reader: the replay clock (the recording's time at the start
// plus the seconds elapsed on fnd::Clock) and the check that runs by itself every 0.2 s, keeping the
// page of the next stroke in view. A stroke due within 1 s on a page out of view makes the reader
// jump there (at most once every 5 s); one of another book asks for that book (ChangeCurrentTopic)
// and draws nothing; a due stroke in view brings the document back on screen (at most every 5 s).
// States: idle (no start date, no check pending) and replaying (a check pending every 0.2 s, 5 s
// after a jump, or before the first check). The reader is held weakly: once it has gone, the next
// check stops the replay.
// Thread contract: main thread only.
#include <QDateTime>
#include <QVariantList>

#include <functional>
#include <memory>

class DrawingHost;
namespace ui {
class View;
}

class SketchReplay
{
public:
    // `layer`: the drawing layer the points are checked against; `owner` names the pending check;
    // `readerGone` ends the whole replay once the reader went away.
    SketchReplay(const ui::View &layer, const void *owner, std::function<void()> readerGone);
    ~SketchReplay();

    // Starts (or restarts) the replay clock at `timestamp` seconds of the recording.
    void start(const QVariantList &actions, double timestamp, const std::weak_ptr<DrawingHost> &reader);
    void stop();
    bool isReplaying() const { return m_dateStartActions.isValid(); }
    // One check now (it schedules the next itself).
    void checkPlayDrawActionList();
    void verifyBookVisible();

    double replayClock() const;
    double lastJumpTimestamp() const { return m_lastJumpTimestamp; }
    double lastVerifyTimestamp() const { return m_lastVerifyTimestamp; }

private:
    void scheduleCheck(double seconds);

    const ui::View &m_layer;
    const void *m_owner;
    std::function<void()> m_readerGone;
    QDateTime m_dateStartActions;
    double m_timestampStartActions = 0;
    double m_lastJumpTimestamp = 0;
    double m_lastVerifyTimestamp = 0;
    QVariantList m_actionList;
    std::weak_ptr<DrawingHost> m_bookViewController;
};
