#pragma once
// One card's place in the note line: a reader hands the note line one entry per card note and per
// page link of the pages it shows, anchored in the reader's view. The note line keeps one card per
// key across refreshes, so a key names the same card every time: a note's noteid, a link's
// "page|x|y|w|h".
// Thread contract: main thread only (it holds a note of the main context).
#include "model/NoteLineLink.h"

#include <QString>

#include <memory>

class CvBookNote;

struct NoteLineEntry
{
    // The card's identity across refreshes (an entry without one shows no card).
    QString key;
    // The card note; null for a link.
    std::shared_ptr<CvBookNote> note;
    // The link shown by a link card, its key the entry's; unused for a note.
    NoteLineLink link;
    // The anchor in the reader's view: its y, and its x minus the view's width.
    float pos = 0;
    float xoff = 0;

    bool isLink() const { return !note; }
};
