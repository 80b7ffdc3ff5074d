#pragma once
// The popover comment editor of notes. Its own popover is a stand-in until it is built: it shows
// nothing and records the calls the shell makes of it (CallTrace); whether it is open is stand-in
// state that tests set. Saving a comment (setCurrentNoteText) is built and commits the edit.
//
// Comment editing lent to another editor: while a text-edit controller is set, opening a text
// comment loads the comment's text into that controller (its "html", else its "text" with each
// "<br/>" as a newline; nothing for a new comment) instead of showing a popover. The comment stays
// the open one until SaveTextNote {"text", "html", "size"} arrives, which saves it
// (setCurrentNoteText).
// Thread contract: main thread only.
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class CvBookNote;
class CommentTextEditor;
namespace ui {
class View;
}

class NotePopoverEditor
{
public:
    // Closes whatever the popover editor shows.
    static void dismiss();
    // Lays the open editor out again (the page under it moved; recorded).
    static void layout();
    // True while the popover comment editor is open.
    static bool editing();
    // Stand-in state.
    static void setEditing(bool editing);

    // The editor that comment texts load into; null: none (not owned).
    static void setTextEditController(CommentTextEditor *controller);
    static CommentTextEditor *textEditController();
    // Opens comment `index` of the note (negative or past the end: a new comment).
    static void noteHighlight(const std::shared_ptr<CvBookNote> &note, int index);
    // Opens the voice recorder for audio comment `index` of the note (-1: a new recording),
    // pointing at `popoverRect` of `view`; `target` hears when recording ends (recorded).
    static void audioHighlight(const std::shared_ptr<CvBookNote> &note, ui::View *view, const void *target,
        const QRectF &popoverRect, int index);
    // Copies the note's contents to the pasteboard; pastes the pasteboard into the note (null:
    // none). Stand-ins: recorded only.
    static void copyHighlight(const std::shared_ptr<CvBookNote> &note);
    static void pasteHighlight(const std::shared_ptr<CvBookNote> &note);

    // Saves `text` (with `html` rendered at `size` when the text is rich) as comment `index` of
    // the note: a new comment (index outside the list) is appended unless the text is empty, an
    // empty text removes the comment, an equal text changes nothing. The change is one undo step
    // ("addSubNote", "chgSubNote", "delSubNote"), marks the notebook dirty and is saved before the
    // call returns; then CreateSubNote {note, type "text"} for a new comment, ReloadDigestNotes
    // {note, command "modify"} and RefreshAfterDBChange {topicid}. Answers the comment's index now
    // (-1 after a removal; `index` when nothing changed).
    static int setCurrentNoteText(const std::shared_ptr<CvBookNote> &note, int index, const QString &text,
        const QString &html, const QSizeF &size);
};
