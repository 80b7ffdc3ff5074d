#pragma once
// One direction of the stream pair a hand-off continuation opens between two devices, held in
// memory: the platform's transport between devices is not ours, so the pair a continuation
// hands out (services::UserActivity) is two of these, one per direction.
//
// A writer appends bytes and closes; a reader takes what arrived as soon as anything did, waiting
// at most a timeout, so a peer that never writes or never closes cannot hold the reading thread
// for ever. After close()
// further writes are dropped; bytes already written can still be read.
// Thread contract: any thread; one writer and one reader may work at once.
#include <QByteArray>
#include <QMutex>
#include <QWaitCondition>

namespace services {

class ContinuationStream
{
public:
    void write(const QByteArray &bytes);
    // The end of the stream: a waiting reader returns with what there is.
    void close();
    bool isClosed() const;
    // Blocks until some bytes are there, the stream is closed or `timeoutMs` passed; answers and
    // consumes at most `most` of them (none at the end of the stream or on the timeout).
    QByteArray read(qsizetype most, int timeoutMs);

private:
    mutable QMutex m_lock;
    QWaitCondition m_changed;
    QByteArray m_bytes;
    bool m_closed = false;
};

} // namespace services
