#pragma once
// A pane that asks the shared comment editor to edit one comment item of a note: the editor
// holds it weakly (a pane that goes away while its editor is open is simply not told), tells it
// when the editor closed (editOver) and, after an item was saved, which one. Forward declarations
// only, so the reader, the digest view and the note line implement it without including the
// editor's folder.
//
// The three item-saved calls are optional: a pane that does not track its items keeps the
// defaults, which leave it untouched. `noteId` is the edited note's id, `currentIndex` the item's
// index in the note's comment list after the save; a removed picture or recording reports "".
// Thread contract: main thread only.
class QString;

class NoteEditTarget
{
public:
    virtual ~NoteEditTarget() = default;

    // The editor closed (saved or not); the pane may drop what it showed for the edit.
    virtual void editOver() = 0;

    // A text item was saved: its text and HTML ("" when plain).
    virtual void setCurrentNoteText(
        const QString &text, const QString &html, const QString &noteId, int currentIndex)
    {
        (void)text, (void)html, (void)noteId, (void)currentIndex;
    }
    // A picture item was saved: the media hash of its PNG.
    virtual void setCurrentNoteImage(const QString &hash, const QString &noteId, int currentIndex)
    {
        (void)hash, (void)noteId, (void)currentIndex;
    }
    // A recording item was saved: the media hash of its recording.
    virtual void setCurrentNoteAudio(const QString &hash, const QString &noteId, int currentIndex)
    {
        (void)hash, (void)noteId, (void)currentIndex;
    }
};
