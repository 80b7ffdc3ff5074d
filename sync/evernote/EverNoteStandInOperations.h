#pragma once
// The engine's own operations: the check of what changed (SyncCheckOperation), the note passes
// (NoteSyncOperation) and, until the binding and exports are built, operations that report at
// once without calling the service.
#include "sync/evernote/EverNoteOperations.h"
#include "sync/evernote/NoteServiceAccount.h"

#include <memory>

std::unique_ptr<EverNoteOperations> makeEverNoteOperations(
    EverNoteEngineReports &engine, const NoteServiceAccount &account);
