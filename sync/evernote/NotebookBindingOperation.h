#pragma once
// Adopts the service notebooks a check found that no notebook here is bound to: a notebook the
// application made holds a cover note naming its book and its notebook key. The notebook of this
// computer with that key is bound to it when it is the account's own (not a link, same author or
// none); otherwise a new notebook is made (the key, or a fresh one when the key is taken here),
// marked for a note pass, which then downloads its notes. A notebook without a cover note stays
// unbound. A notebook the service no longer has is handed to the engine (DeleteNotebook).
//
// A cover note in a notebook shared by someone else never re-binds a notebook of this computer:
// its key only names the new linked notebook.
//
// Failures: per notebook, a not-found or user error skips it; any other failure (the rate limit
// among them, handed to the engine) ends the run and nothing it made is saved. The engine's note
// passes follow in every case.
//
// Thread contract: runs on the engine's queue with its thread's store context; its reports run
// on the main thread.
#include "platform/foundation/Operation.h"
#include "sync/evernote/EverNoteOperations.h"
#include "sync/evernote/NoteServiceAccount.h"

#include <QStringList>

class Evernote;

class NotebookBindingOperation : public fnd::Operation
{
public:
    NotebookBindingOperation(
        QStringList notebooks, QStringList linked, EverNoteEngineReports &engine, NoteServiceAccount account);

protected:
    void main() override;

private:
    void bind(Evernote &service, const QString &guid, bool linked, const QString &userName);

    QStringList m_notebooks;
    QStringList m_linked;
    EverNoteEngineReports &m_engine;
    NoteServiceAccount m_account;
};
