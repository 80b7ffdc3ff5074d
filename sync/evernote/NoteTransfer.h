#pragma once
// One note at a time between the store and the service, inside a pass: a service note taken into
// its local note (found by its guid, adopted by the noteid of its application data when that note
// is of this notebook, or made new) by the three-way merge against the last-synced copy; a local
// note sent up when its content or its application data changed since it was last in step; and
// the last-synced copies written for the notes in step at the end of the pass.
//
// Failures: the service's exceptions reach the pass except where a step says otherwise. A body the
// service refuses as invalid ENML (code 11) leaves the note unsent and marked for the next pass,
// and the engine is told (its cloud panel lists it); logs carry ids and codes, never contents.
//
// Thread contract: the pass's thread and store context.
#include "sync/evernote/NotePass.h"

#include <QByteArray>
#include <QVariantMap>

class NoteTransfer
{
public:
    explicit NoteTransfer(NotePass &pass)
        : m_pass(pass)
    {
    }

    // Takes the service note into its local note; true when it did (updateNoteForEverNote).
    bool download(const edam::Note &listed, bool importClone = false);
    // Sends the note when it changed; true when something was sent (updateEverNoteForNote).
    bool upload(CvBookNote &note);
    // Stores the recognition text of the service note's pictures into its note; true when it did.
    bool recognize(const edam::Note &full);
    // Writes the last-synced copies of the notes in step (clearSyncedNotes).
    void clearSyncedNotes();

    // The application data as the service keeps it (JSON text; sizes as [width, height]).
    static QByteArray appDataJson(const QVariantMap &appData);
    static QVariantMap appDataFromJson(const std::string &json);

private:
    NotePass &m_pass;
};
