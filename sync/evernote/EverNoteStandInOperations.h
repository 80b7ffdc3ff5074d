#pragma once
// The engine's own operations: the check of what changed (SyncCheckOperation), the binding of
// the service's notebooks (NotebookBindingOperation), the note passes (NoteSyncOperation) and,
// until exports are built, an export that does nothing.
#include "sync/evernote/EverNoteOperations.h"
#include "sync/evernote/NoteServiceAccount.h"

#include <memory>

std::unique_ptr<EverNoteOperations> makeEverNoteOperations(
    EverNoteEngineReports &engine, const NoteServiceAccount &account);
