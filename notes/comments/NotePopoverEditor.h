#pragma once
// The one shared editor of a note's comment items (one object for the whole run, shared()).
// A pane asks it to open one item of one note by index; the editor shows the right editor and,
// when it closes, writes the result into the note's comment list through the item updates below.
//
// Editing state: `note` (stays after a close), `currentNoteLinkIndex` (below 0 or not below the
// count of the note's items: a new item), the asking pane (`target`, held weakly) and
// `popoverEditNoteId`.
//
// Item updates (NotePopoverEditorItems.cpp): setCurrentNoteText, setCurrentNoteImage and
// setCurrentNoteAudio add, change or remove the item at the current index. Each change is one
// undo group ("addSubNote", "chgSubNote", "delSubNote", info {noteid, topicid}) through the
// commit path, so it is on disk when the call returns; the notebook is marked dirty; the target
// hears the saved item; ReloadDigestNotes {note, command "modify"} and RefreshAfterDBChange
// {topicid} follow (object: the asking pane's view). A new item posts CreateSubNote {note, type}
// and raises the comment coaching counter. When the notebook gained hashtags, its tags are
// recomputed and saved and UpdateHashtags is posted 2 s after the last such save of a burst.
// An update that changes nothing does none of this. Media (pictures as PNG, recordings as they
// are) are stored once by the MD5 of their bytes; the item holds the hash.
//
// Paste and copy (NotePopoverEditorPaste.cpp) move a note's content through the general
// pasteboard; a paste opens no undo group but is saved all the same.
//
// Comment editing lent to another editor: while a text-edit controller is set, opening a text
// comment loads the comment's text into that controller (its "html", else its "text" with each
// "<br/>" as a newline; nothing for a new comment) instead of showing a popover. The comment stays
// the open text edit until SaveTextNote {"text", "html", "size"} arrives, which saves it into the
// note and item remembered at opening; a SaveTextNote with no text edit open (or after another
// editor took over) writes nothing.
// Thread contract: main thread only.
#include "base/views/CvUIPopoverControllerDelegate.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class AudioRecViewController2;
class CvBookNote;
class CvUIGradientView;
class CvUIPopoverController;
class CommentTextEditor;
class NoteEditHost;
class NoteEditTarget;
class PaintPadViewController;
namespace ui {
class NavigationController;
class View;
}

class NotePopoverEditor : public CvUIPopoverControllerDelegate
{
public:
    // The editor of the run, made on first use.
    static NotePopoverEditor &shared();

    // The workspace's answers (not owned; null: none, and the editor answers as if no document
    // were open). The workspace takes them back before it goes; the docked recorder asks them here.
    void setNoteEditHost(NoteEditHost *host) { m_editHost = host; }
    NoteEditHost *noteEditHost() const { return m_editHost; }

    // Closes whatever the popover editor shows, saving it first.
    static void dismiss();
    // Fits the cover to the root view again (the reader's frame changed under it).
    static void layout();
    // True while the comment editor shows a popover or the paint sheet.
    static bool editing();

    // The editor that comment texts load into; null: none (not owned).
    static void setTextEditController(CommentTextEditor *controller);
    static CommentTextEditor *textEditController();
    // Opens text comment `index` of the note (negative or past the end: a new comment): in the
    // lent text-edit controller when one is set, else in a 450 x 300 popover of its own (an editor
    // the workspace makes, NoteEditHost::makeCommentTextEditor) pointing at `popoverRect` of
    // `view`, over the cover. An existing item that is not a text, rich or link item opens nothing.
    // Closing the popover (a click outside, or any other opening) saves the text once.
    static void noteHighlight(const std::shared_ptr<CvBookNote> &note, ui::View *view,
        const std::weak_ptr<NoteEditTarget> &target, const QRectF &popoverRect, int index);
    // Shows `text` in the text popover (or the lent controller) for the current note and item.
    void popoverEditNote(const QString &text, const QRectF &popoverRect, const QString &noteId,
        const std::weak_ptr<NoteEditTarget> &target);
    // Opens the voice recorder for audio comment `index` of the note (negative or past the end: a
    // new recording, which starts by itself) in a 300 x 84 popover pointing at `popoverRect` of
    // `view`, over a cover that keeps the panes below from clicks. An existing item that is not
    // an "AudioNote" opens nothing. Stop, or a click outside, saves the recording once
    // (setCurrentNoteAudio) and closes.
    static void audioHighlight(const std::shared_ptr<CvBookNote> &note, ui::View *view,
        const std::weak_ptr<NoteEditTarget> &target, const QRectF &popoverRect, int index);
    // Opens painting item `index` of the note ("PaintNote", or a "LinkNote" with a quoted picture;
    // negative or past the end: a new painting, starting from the picture of `defaultImageHash`
    // when given) on the paint pad, in a 768 x 550 form sheet with a "Close" button, over the
    // cover. `paintToPdf`: a new painting is drawn over a PDF page (an item with a PDF rectangle
    // always is). Closing stores the painting when the pad reports a change.
    static void paintHighlight(const std::shared_ptr<CvBookNote> &note, ui::View *view,
        const std::weak_ptr<NoteEditTarget> &target, const QRectF &popoverRect, int index,
        bool paintToPdf = false, const QString &defaultImageHash = QString());
    // Presents the paint pad with `paint` {uiImage, hand, pdf_rect, pdf_page} for the current item.
    void popoverEditImage(const QVariantMap &paint, const QRectF &popoverRect, const QString &noteId,
        const std::weak_ptr<NoteEditTarget> &target, bool paintToPdf);
    // The paint sheet's Close: a changed painting is stored (as drawn by hand), then the sheet goes.
    void dismissModalViewController();
    PaintPadViewController *paintPad() const { return m_paintPad.get(); }
    ui::NavigationController *paintPopover() const { return m_paintPopover.get(); }
    static constexpr QSizeF kPaintSheetSize { 768, 550 };
    // Adds (index negative or past the end) or replaces picture item `index` of the note with a
    // picture the user chooses in the open panel (one "png" or "jpg" file); `view` names the
    // refreshes. A cancelled panel, or a file that is not a picture, changes nothing.
    static void imageHighlight(const std::shared_ptr<CvBookNote> &note, ui::View *view, int index);
    // Presents the recorder for the current note: `data` an existing recording (loaded, not
    // recording) or empty (a new recording starts 0.2 s later).
    void popoverEditAudio(const QByteArray &data, const QRectF &popoverRect, const QString &noteId,
        const std::weak_ptr<NoteEditTarget> &target);
    // The open recorder and text editor (null when none), for tests and journey probes.
    AudioRecViewController2 *recorder() const { return m_recorder.get(); }
    CommentTextEditor *textEditor() const { return m_textEditor.get(); }
    CvUIPopoverController *popover() const { return m_popover.get(); }
    CvUIGradientView *gradientView() const { return m_gradientView.get(); }
    static constexpr int kNewRecordingDelayMs = 200;
    static constexpr QSizeF kTextPopoverSize { 450, 300 };
    // Puts the note's content on the general pasteboard, replacing its items, one value each, in
    // this order: the excerpt picture (PNG), the excerpt text (else the recognised text), the
    // title, then per comment item its text (text and rich items), its picture (paintings) or its
    // recording (recordings, under the audio type of its format). Nothing for a null note.
    static void copyHighlight(const std::shared_ptr<CvBookNote> &note);
    // Pastes the general pasteboard into the note, the first that applies: a note link (a bare
    // noteid, or a note URL of any form) merges the linked note into this one (refused for the
    // note itself or one of its ancestors; a link to a vanished note is cleared from the
    // pasteboard); text appends a "TextNote"; a picture appends an "HtmlNote" showing its medium.
    // The note becomes the editor's note (no view). Null: nothing.
    static void pasteHighlight(const std::shared_ptr<CvBookNote> &note);

    // ---- Editing state ----------------------------------------------------------------------
    std::shared_ptr<CvBookNote> note() const { return m_note; }
    void setNote(const std::shared_ptr<CvBookNote> &note);
    int currentNoteLinkIndex() const { return m_currentNoteLinkIndex; }
    void setCurrentNoteLinkIndex(int index) { m_currentNoteLinkIndex = index; }
    QString popoverEditNoteId() const { return m_popoverEditNoteId; }
    // The asking pane (held weakly) and the view the refreshes name as their object.
    void setTarget(const std::weak_ptr<NoteEditTarget> &target) { m_target = target; }
    std::shared_ptr<NoteEditTarget> target() const { return m_target.lock(); }
    void setView(ui::View *view) { m_view = view; }
    ui::View *view() const { return m_view; }

    // ---- Item updates --------------------------------------------------------------------------
    // Text: an empty text (no characters and an HTML without content: no text, picture, medium
    // or formula) removes an existing item and adds nothing. A new text appends a "TextNote", or
    // with HTML an "HtmlNote" {text, html, htmlSize, rtf (none when the HTML holds a formula)};
    // a "LinkNote" changes only its q_htext (and html, rtf when both are given); the same text
    // and HTML as stored change nothing.
    void setCurrentNoteText(const QString &text, const QString &html, const QSizeF &size);
    // Picture or painting: `input` {uiImage (QImage, absent: none), pdf_rect, pdf_page, hand}.
    // No picture removes an existing item; equal pixels change nothing. A painting on a PDF page
    // with no note makes its picture highlight first.
    void setCurrentNoteImage(const QVariantMap &input);
    // Recording: `input` {audio (bytes, absent: none), compressed, actions (a new item only)}. No
    // data removes an existing item; the same data changes nothing.
    void setCurrentNoteAudio(const QVariantMap &input);

    // A docked recording: `input` {audio, compressed, actions (JSON bytes of the sketch, absent:
    // none)} appended to `note` as a new "AudioNote" (the actions stored as a medium of their
    // own), whatever the editor has open, whose state it leaves as it was; `view` names the
    // refreshes.
    void appendRecording(const std::shared_ptr<CvBookNote> &note, const QVariantMap &input, ui::View *view);

    // The note's date becomes now and its notebook is marked dirty.
    void setSyncDirty();
    // ReloadDigestNotes {note, command "modify"}, then RefreshAfterDBChange {topicid}.
    void refreshDB();
    // Posts UpdateHashtags (object: the editor).
    void UpdateHashtags();
    // Seconds from the last hashtag-adding update to its UpdateHashtags.
    static constexpr int kUpdateHashtagsDelayMs = 2000;

    // The popover's delegate: an outside click saves (answers YES); the close cleans up.
    std::optional<bool> popoverControllerShouldDismissPopover(CvUIPopoverController &popover) override;
    // A text edit was saved (SaveTextNote): the text popover closes, or for a lent editor the
    // close's clean-up runs (target told editOver, cover removed, ShowBar).
    void textSaved();
    void popoverControllerDidDismissPopover(CvUIPopoverController &popover) override;

private:
    NotePopoverEditor();
    static void forgetTextEdit();
    void saveRecording();
    void closePopover();
    void showCover();
    void removeCover();
    void audioFileRecorded(const void *sender);
    void saveText();
    void closed();
    struct ItemChange;
    void commit(const ItemChange &change, const QString &topicHashtagsBefore);
    void postCreateSubNote(const QString &type);

    NoteEditHost *m_editHost = nullptr;
    std::shared_ptr<CvBookNote> m_note;
    int m_currentNoteLinkIndex = -1;
    QString m_popoverEditNoteId;
    std::weak_ptr<NoteEditTarget> m_target;
    ui::View *m_view = nullptr;
    std::shared_ptr<CvUIPopoverController> m_popover;
    std::shared_ptr<AudioRecViewController2> m_recorder;
    std::shared_ptr<CommentTextEditor> m_textEditor;
    std::shared_ptr<PaintPadViewController> m_paintPad;
    std::shared_ptr<ui::NavigationController> m_paintPopover;
    // Inside the text popover's own save (its SaveTextNote is heard while it closes).
    bool m_savingText = false;
    std::shared_ptr<CvUIGradientView> m_gradientView;
};
