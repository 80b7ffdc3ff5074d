#pragma once
// What the passes of the synced-folder engine keep between notebooks and between passes, and how a
// pass ends early. All of it belongs to the notes thread; the engine reads it only there.
//
// Waits: the first time a pass finds the folder inconsistent for a notebook or a note (a notes
// hash that disagrees with its table, a listed note file that is missing, bytes that disagree with
// their "filehash"), it stores a lock date and asks for a later pass; once the lock date is more
// than 15 s old, the pass accepts what it sees.
//
// Thread contract: the notes thread (the test's thread in tests).
#include "platform/foundation/Clock.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace dropbox {

// A pass that cannot go on: it unwinds to the engine's pass entry, on the notes thread.
class PassAbort : public std::exception
{
public:
    enum Reason {
        ThreadCanceled, // the engine is shutting down
        CacheFailed, // a file could not be read or written (a failing or vanished drive)
    };
    explicit PassAbort(Reason reason)
        : m_reason(reason)
    {
    }
    Reason reason() const { return m_reason; }
    const char *what() const noexcept override
    {
        return m_reason == ThreadCanceled ? "ThreadCanceled" : "CacheFailed";
    }

private:
    Reason m_reason;
};

struct PassState
{
    static constexpr qint64 kWaitMs = 15000;
    static constexpr qint64 kTurnoverBytes = 31457280; // 30 MiB read: save and turn over

    QSet<QString> dirtySyncSet; // notebooks whose last pass did not complete
    QHash<QString, qint64> lockDates; // notebook or note id -> ms since the epoch
    qint64 mocMemUsage = 0; // bytes read since the context was last saved
    QStringList dirtyNoteLst; // notes whose positions a pass changed since the last merge
    QString author; // the linked folder's user name, for notebooks without an author

    std::function<bool()> isCancelled; // the notes thread was cancelled
    std::function<void()> askPassSoon; // sets scheduleSync and asks for a pass 5 s later (any thread)
    // Saves the notes thread's context and has the interface refresh the notebook; resets
    // mocMemUsage.
    std::function<void(const QString &topicId)> saveAndRefresh;

    // True once the wait for `id` is over (its lock date is then gone); false while it lasts,
    // starting it when there is none.
    bool waitIsOver(const QString &id)
    {
        const qint64 now = fnd::Clock::now().toMSecsSinceEpoch();
        const auto it = lockDates.constFind(id);
        if (it == lockDates.cend()) {
            lockDates.insert(id, now);
            return false;
        }
        if (now - *it <= kWaitMs)
            return false;
        lockDates.remove(id);
        return true;
    }
    // The notebook must be looked at again soon.
    void retry(const QString &topicId)
    {
        dirtySyncSet.insert(topicId);
        if (askPassSoon)
            askPassSoon();
    }
    void throwIfCancelled() const
    {
        if (isCancelled && isCancelled())
            throw PassAbort(PassAbort::ThreadCanceled);
    }
};

} // namespace dropbox
