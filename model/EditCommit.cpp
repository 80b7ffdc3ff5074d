/*
 * Carries a finished edit through to the save and reports how it went. commit() keeps a fixed
 * order: close the undo group, mark the collected notebooks dirty, save, then post the announced
 * change. The outcome of the save becomes a CommitResult, and a postponed or rolled back one goes
 * to the failure host on the main thread unless the caller reports it itself. All edits share that
 * one host.
 */
#include "model/EditCommit.h"

#include "model/CvModelTool.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/StoreError.h"

#include <QtDebug>

#include <atomic>

namespace {

std::atomic<CommitFailureHost *> s_failureHost { nullptr };

void tellUser(const CommitResult &result)
{
    if (result.state() != CommitResult::State::Postponed && result.state() != CommitResult::State::RolledBack)
        return; // stored, or no store at all: there was nothing of the user's to lose
    // The host shows an alert: main thread only. A save on another thread tells it later.
    fnd::MainThread::runOrPost([result] {
        // Read when this call runs, not when the save failed, so a host installed or removed in
        // between counts.
        if (CommitFailureHost *host = s_failureHost.load())
            host->commitFailed(result);
        else
            qWarning("%s %s", qPrintable(result.message()), qPrintable(result.error().message));
    });
}

} // namespace

QString CommitResult::message() const
{
    switch (m_state) {
    case State::Stored:
        return {};
    case State::Postponed:
        return QStringLiteral("The change could not be saved yet: the notes are in use elsewhere. "
                              "It will be saved with the next change.");
    case State::RolledBack:
        return QStringLiteral("The change could not be saved.");
    case State::NoStore:
        return QStringLiteral("The notes could not be opened, so the change was not saved.");
    }
    return {};
}

EditCommit::EditCommit(const QString &action, const QVariantMap &info)
    : m_grouped(true)
{
    CvUndoManager::sharedInstance()->beginUndoGroup(action, info);
    markTopicDirty(info.value(QStringLiteral("topicid")).toString());
}

EditCommit::EditCommit() = default;

EditCommit::~EditCommit()
{
    if (!m_committed)
        commit();
}

void EditCommit::markTopicDirty(const QString &topicId)
{
    if (!topicId.isEmpty() && !m_dirtyTopics.contains(topicId))
        m_dirtyTopics.append(topicId);
}

CommitResult EditCommit::commit(Notice notice)
{
    if (m_committed)
        return m_result;
    // Set before any work: closing the group can turn the run loop, and a commit arriving on this
    // edit meanwhile must not close the group twice.
    m_committed = true;
    // The group closes first, so the dirty marks below are not part of the undo step: undoing an
    // edit must not make the notebook look synced again.
    if (m_grouped)
        CvUndoManager::sharedInstance()->endUndoGroup();
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Marked before the save, so the dirty flags are written together with the edit.
    for (const QString &topicId : std::as_const(m_dirtyTopics))
        tool->setTopicDirty(topicId);
    m_result = save(*tool, notice);
    // Not tied to the result: the panes are told after a failed save as well.
    if (m_change)
        tellPanes(*m_change, m_source);
    return m_result;
}

void EditCommit::announce(const StoreChange &change, const void *source)
{
    if (m_change) {
        // Combined before the assignment below overwrites the old kinds: 1 and then 4 leave 5.
        const unsigned kinds = m_change->kinds | change.kinds;
        m_change = change;
        m_change->kinds = kinds;
    } else {
        m_change = change;
    }
    m_source = source;
}

void EditCommit::tellPanes(const StoreChange &change, const void *source)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange, source, change.userInfo());
}

CommitResult EditCommit::save(CvModelTool &tool, Notice notice)
{
    // Returns ahead of tellUser, so a missing store gives a NoStore result and no alert.
    if (!tool.managedObjectContext())
        return CommitResult(CommitResult::State::NoStore,
            store::StoreError { store::StoreError::Code::NoStore, QStringLiteral("no store is open") });
    store::StoreError error;
    CommitResult result;
    // The result starts as Stored and is replaced only when savedb fails; a busy error then means
    // the changes are still pending.
    if (!tool.savedb(&error))
        result = CommitResult(
            error.isBusy() ? CommitResult::State::Postponed : CommitResult::State::RolledBack, error);
    if (notice == Notice::ToUser)
        tellUser(result);
    return result;
}

CommitResult EditCommit::save(Notice notice)
{
    return save(*CvModelTool::sharedInstance(), notice);
}

void EditCommit::setFailureHost(CommitFailureHost *host)
{
    // Only the pointer is kept, so the host must stay alive while installed; nullptr removes it.
    s_failureHost = host;
}

CommitFailureHost *EditCommit::failureHost()
{
    return s_failureHost.load();
}
