#pragma once
// The engine's own operations: the check of what changed (SyncCheckOperation) and, until the
// binding, note passes and exports are built, operations that report at once without calling the
// service. A note pass that did nothing leaves its notebook marked for the next pass.
#include "sync/evernote/EverNoteOperations.h"
#include "sync/evernote/NoteServiceAccount.h"

#include <memory>

std::unique_ptr<EverNoteOperations> makeEverNoteOperations(
    EverNoteEngineReports &engine, const NoteServiceAccount &account);
