#pragma once
// The note pass of one bound notebook: binds or renames its service notebook, takes over the
// service's deletions and changes since the notebook's stop mark, sends local deletions and
// changes, resolves the links between notes, writes the last-synced copies, reads the activity of
// the notebook's members and reports to the engine.
//
// The stop mark is the service's update count read when the pass starts, kept by the engine when
// the pass completes (and reported as the pass's count, so the account's next check still sees
// what others changed meanwhile): changes made on the service after it are seen by the next pass, whatever
// this pass sent or where it failed. Both scans list notes newest change first, 1000 a page, and
// stop at the first note at or below the mark; a listed note whose number this computer already
// has (it sent or fetched that version) is not fetched again.
//
// Failures: an early one ("Can not connect linknotebook", "Can not sync notebook of other users",
// "No notes found in book") reports usn 0 and ends the pass; a linked notebook that refuses
// writing (code 3) brings the service versions of the locally changed notes back; the rate limit
// finishes locally (links, copies) and hands the wait to the engine; anything else ends the pass,
// keeping what each note's step already saved.
//
// Thread contract: runs on the engine's queue with its thread's store context; its reports run
// on the main thread while it waits.
#include "platform/foundation/Operation.h"
#include "sync/evernote/EverNoteOperations.h"
#include "sync/evernote/NoteServiceAccount.h"

#include <edam/NoteStore_types.h>

#include <functional>

class CvTopic;
struct NotePass;

class NoteSyncOperation : public fnd::Operation
{
public:
    NoteSyncOperation(QString topicid, EverNoteEngineReports &engine, NoteServiceAccount account);

    static constexpr int kPageSize = 1000;

protected:
    void main() override;

private:
    void syncNotebookMain(NotePass &pass);
    // Steps 7 and 8: the trash, then the active notes, newest change first, down to the mark.
    void scanDeletions(NotePass &pass, int mark, const QSet<QString> &newGuids);
    void scanChanges(NotePass &pass, int mark, const QSet<QString> &delGuids);
    // Lists the notebook's notes (the trash or the active ones), 1000 a page, each page newest
    // change first, until `visit` answers false, the list ends or the operation is cancelled.
    void walkPages(NotePass &pass, bool trash, const std::function<bool(const edam::NoteMetadata &)> &visit);
    // The finishing step: links, deferred links, copies, activity (only links and copies when
    // `onlyLocal`).
    void clearSync(NotePass &pass, bool onlyLocal);
    void report(const QVariantMap &info, bool wait);

    QString m_topicid;
    EverNoteEngineReports &m_engine;
    NoteServiceAccount m_account;
};
