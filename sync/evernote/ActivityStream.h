#pragma once
// The activity of a shared notebook's members: each member keeps one activity note in the service
// notebook, one JSON line per action ([time "yyMMddHHmmss" UTC, action, note id or its first
// characters, new text, new media, extra information]). A pass turns the lines it has not seen
// into Activity rows of the notebook (one per time) and remembers, per notebook and member, the
// note's update number (the settings row's "actsyncinfo"), so an activity note is read again only
// when it grew.
//
// Outside input: lines that are not arrays of at least six elements, or whose time does not
// parse, are skipped; a note id shorter than 8 characters names no note.
//
// Thread contract: the pass's thread and store context; the remembered numbers are written on
// the main thread.
#include "sync/evernote/NotePass.h"

class ActivityStream
{
public:
    // The number remembered for the member's activity note of the notebook.
    static int rememberedUsn(const QString &topicid, const QString &writer);
    // Adds the new lines of the activity note as Activity rows and remembers its number.
    static void update(NotePass &pass, const edam::Note &activity);
    // The media element of a line as a row's newmedia; empty when it names none.
    static QVariantMap newMedia(const QString &element);
};
