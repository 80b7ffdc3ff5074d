#pragma once
// The check that starts every pass: one filtered sync chunk of at most 100 entries tells the
// account's update count and which of its notebooks changed (the application's stack's notebooks
// of each note and resource, every notebook of the chunk; all of the stack's on a first check or a
// full chunk); the linked notebooks whose sync state moved since their last note pass; and the
// local linked notebooks whose record the account no longer lists, which it hands to the engine to
// delete. It keeps the link map (linked record -> the notebook it opens) in the settings row.
// Whatever fails, the engine receives a result: after a failure "usn" is the old count.
//
// Thread contract: runs on the engine's queue; its reports run on the main thread while it waits.
#include "platform/foundation/Operation.h"
#include "sync/evernote/EverNoteOperations.h"
#include "sync/evernote/NoteServiceAccount.h"

#include <QVariantMap>

class Evernote;

class SyncCheckOperation : public fnd::Operation
{
public:
    SyncCheckOperation(const QVariantMap &info, EverNoteEngineReports &engine, NoteServiceAccount account);

    static constexpr int kMaxEntries = 100;

protected:
    void main() override;

private:
    void check(Evernote &service, QVariantMap &result);
    void checkLinked(Evernote &service, QVariantMap &result);

    QVariantMap m_info;
    int m_lastSyncUsn = 0;
    EverNoteEngineReports &m_engine;
    NoteServiceAccount m_account;
    QString m_stack; // the application's stack of notebooks on the service
};
