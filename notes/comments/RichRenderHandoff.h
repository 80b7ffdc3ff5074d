#pragma once
// The picture of one off-screen rich comment render, handed from the main thread (which renders)
// to the worker that asked for it (which waits, at most a deadline).
//
// States: open -> closed. While open, deliver() keeps the picture; the worker's take() closes the
// hand-off and answers what was kept. A picture delivered after the worker gave up (closed) is
// dropped under the mutex, so nothing is ever written where the worker reads. Every delivery,
// with or without a picture, signals the lock, so a waiting worker never waits out its deadline
// for a render that already ended.
// Shared by the two threads through std::shared_ptr; travels in a render request's user info
// under "retImageDic" beside its lock under "lock".
// Thread contract: any thread.
#include "platform/foundation/ConditionLock.h"

#include <QImage>
#include <QMetaType>
#include <QMutex>
#include <memory>
#include <utility>

class RichRenderHandoff
{
public:
    RichRenderHandoff();

    const std::shared_ptr<fnd::ConditionLock> &lock() const { return m_lock; }

    // Main thread: keeps `picture` (null: none) unless the worker stopped waiting, then signals.
    void deliver(const QImage &picture);
    // Worker: waits until a delivery or `timeoutMs`, then closes the hand-off and answers the
    // picture (null when none came in time).
    QImage waitAndTake(int timeoutMs);

private:
    std::shared_ptr<fnd::ConditionLock> m_lock;
    QMutex m_mutex;
    QImage m_picture;
    bool m_closed = false;
};

Q_DECLARE_METATYPE(std::shared_ptr<RichRenderHandoff>)
