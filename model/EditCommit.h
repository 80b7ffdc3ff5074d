#pragma once
// The one way an edit of user data reaches the disk. Every write of a note, comment, title,
// colour, link, tag or review runs the same way:
//
//   EditCommit edit(QStringLiteral("changeTitle"), {{"noteid", id}, {"topicid", tid}});
//   note->setNotetitle(text);                      // changes through the facade and the records
//   const CommitResult result = edit.commit();     // group closed, notebook dirty, saved
//
// commit() closes the undo group (when the edit opened one), marks every notebook the edit
// touched dirty for sync (CvModelTool::setTopicDirty: `syncdirty` YES and "TopicSetDirty" for the
// sync engines; the info's "topicid" is one of them) and saves the calling thread's context
// before it returns. Its answer says whether the edit is stored and why not:
//   Stored     - on disk (also when the edit changed nothing);
//   Postponed  - another process held the store file (busy or locked): every change stays
//                pending, nothing is rolled back, and the next save writes it;
//   RolledBack - any other failed save: the context was rolled back, the edit is gone (records
//                the caller holds show their stored values again; inserted ones are gone);
//   NoStore    - no store is open: there was nothing to change or to store.
// A failure is told to the user through the installed CommitFailureHost (an alert), unless the
// caller tells the user itself (Notice::ByCaller) with the answer's message.
//
// An edit that goes out of scope without commit() commits then, so an early return inside an
// edit still closes its group and saves what it changed. Commits may nest (an edit inside
// another's change): each closes its own group and saves, so every call returns with its part
// on disk.
//
// An edit that says what it changed (announce) has the panes told once its commit returned:
// RefreshAfterDBChange with the StoreChange, posted by the edit's source (the view that made it,
// so that view need not reload itself). An edit that announces nothing posts nothing: its caller
// tells the panes in its own way (ReloadDigestNotes for a new note, say). Announcing again adds
// the kinds; the last notebook, note and source win.
//
// The save triggers outside edits (quit, resign active, the idle save) and the batch saves of
// bulk operations (library scans, imports, backups) use save().
//
// Thread contract: an edit with an undo group on the main thread only (undo groups are the main
// context's); an edit without one, and save(), on any thread, with that thread's context.
#include "model/StoreChange.h"
#include "platform/store/StoreError.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class CvModelTool;

class CommitResult
{
public:
    enum class State { Stored, Postponed, RolledBack, NoStore };

    CommitResult() = default;
    CommitResult(State state, store::StoreError error)
        : m_state(state)
        , m_error(std::move(error))
    {
    }

    State state() const { return m_state; }
    bool isStored() const { return m_state == State::Stored; }
    const store::StoreError &error() const { return m_error; }
    // What the user is told (English, a string-table key); empty when stored.
    QString message() const;

private:
    State m_state = State::Stored;
    store::StoreError m_error;
};

// Tells the user that an edit is not on disk. Installed by the application shell; tests install
// a stand-in that keeps what would be shown.
class CommitFailureHost
{
public:
    virtual ~CommitFailureHost() = default;
    virtual void commitFailed(const CommitResult &result) = 0;
};

class EditCommit
{
public:
    enum class Notice {
        ToUser, // a failure is shown through the installed host
        ByCaller, // the caller tells the user (or, in a bulk operation, its own caller)
    };

    // Opens the undo group `action` with `info` ("noteid", "topicid"); the info's "topicid" is
    // marked dirty at commit.
    EditCommit(const QString &action, const QVariantMap &info);
    // An edit outside any undo step (review ratings, bookmarks of the shared notebook, library
    // records): only the dirty marks and the save.
    EditCommit();
    ~EditCommit();
    EditCommit(const EditCommit &) = delete;
    EditCommit &operator=(const EditCommit &) = delete;

    // One more notebook the edit changed (a null or empty id is ignored).
    void markTopicDirty(const QString &topicId);
    // What the edit changed, told to the panes after the commit, posted by `source`.
    void announce(const StoreChange &change, const void *source = nullptr);
    // Tells the panes of a change whose writes are on disk already (an undo, a bulk operation
    // that saved itself), as a commit would.
    static void tellPanes(const StoreChange &change, const void *source = nullptr);
    // Closes the group, marks the notebooks dirty and saves. A second call answers the first
    // call's result and does nothing.
    CommitResult commit(Notice notice = Notice::ToUser);
    bool isCommitted() const { return m_committed; }

    // Saves the tool's context (the calling thread's for the shared tool) when it has changes.
    static CommitResult save(CvModelTool &tool, Notice notice = Notice::ToUser);
    // The same for the shared tool.
    static CommitResult save(Notice notice = Notice::ToUser);

    static void setFailureHost(CommitFailureHost *host);
    static CommitFailureHost *failureHost();

private:
    bool m_grouped = false;
    bool m_committed = false;
    QStringList m_dirtyTopics;
    CommitResult m_result;
    std::optional<StoreChange> m_change;
    const void *m_source = nullptr;
};
