#pragma once
// Whether a note may be edited now, the one question the card editor, the note line's inline
// comment editor and the reader pane's keys all ask (the reader answers it for its own menus and
// gestures). The reader pane installs itself (setCurrent) while it exists and answers with its
// active reader's rule: nothing while the note line reviews cards, and in a discussion notebook only
// notes without an author or written by the signed-in user. Tests install a fake.
// With none installed there is no document around the asker: nothing is editable, and the first
// such answer is logged, so a shell that forgot the install is seen.
// Thread contract: main thread only.
class CvBookNote;

class NoteEditability
{
public:
    virtual ~NoteEditability() = default;

    // The installed answer (null when none).
    static NoteEditability *current() { return s_current; }
    static void setCurrent(NoteEditability *answer) { s_current = answer; }

    // The installed answer for `note` (null: notes in general); false, logged once, with none.
    static bool isEditable(const CvBookNote *note);

    virtual bool isNoteEditable(const CvBookNote *note) const = 0;

private:
    static inline NoteEditability *s_current = nullptr;
};
