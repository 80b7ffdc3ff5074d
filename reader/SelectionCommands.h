#pragma once
// What the reader does with a PDF selection besides highlighting it, and with its focus note besides
// editing it: reading the selection (its text, the text around a short one, its picture), the
// selection menu's allow rule, copying, sharing and reading it aloud, looking it up on the web or
// in the dictionary, making it a note's title, an emphasis in the note under it or the note line's
// comment, handing it to a drag, highlighting with a comment or a voice comment, the popover
// editor's copy and paste of a note, deleting, hiding and showing notes, and clearing the focus.
//
// The part reads the reader's selection and hosts through references the reader gives it (both
// outlive the part) and asks the rest of the reader through its Reader interface, which it owns.
// Notifications and delayed calls name the reader (`readerTag`) as their object and target, so the reader's
// own cancelling on closing a book or dying covers them. Thread contract: main thread only.
#include "base/SelectionPiece.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class CvBookNote;
class PDFPageView;
class PdfModel;
class SelectionModel;
struct ReaderHosts;
namespace pdfkit {
class PdfDocument;
}
namespace ui {
class AlertController;
class View;
} // namespace ui

class SelectionCommands : public std::enable_shared_from_this<SelectionCommands>
{
public:
    // What the commands ask of the reader that owns them.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // The open document's engine handle and the platform document its pictures come from
        // (null: no PDF open).
        virtual PdfModel *pdfHandle() const = 0;
        virtual pdfkit::PdfDocument *textDocument() const = 0;
        // The reader's view (null before it loads).
        virtual ui::View *view() const = 0;
        // Where the selection menu of `pieces` points in the reader's view; *atTop: at the
        // selection's top. (-1, -1) when no visible page holds them.
        virtual QPointF menuPoint(const SelectionPieces &pieces, bool *atTop) const = 0;
        // Highlights the selection as the menu's highlight item does (the new note becomes the
        // focus note).
        virtual void highlight(const QVariant &sender) = 0;
        // A new comment under the focus note in the note line.
        virtual void appendComment(const QVariant &sender) = 0;
        virtual std::shared_ptr<CvBookNote> focusNote() const = 0;
        // The focus note goes (nothing focused after).
        virtual void dropFocusNote() = 0;
        // The notebook the reader shows.
        virtual QString topicId() const = 0;
        // A highlight with no title, comment or link, which a notebook hiding bare highlights hides.
        virtual bool isBareHighlight(const CvBookNote &note) const = 0;
        // The page views of the page containers on screen.
        virtual QList<PDFPageView *> pageViews() const = 0;
        // The notes on the visible pages are read again from the store.
        virtual void reloadHighlights() = 0;
        // Ends the drawing editor; ends a lasso being drawn.
        virtual void closeDrawingEditor() = 0;
        virtual void cancelLasso() = 0;
        // The short alert the highlight commands show (message, no buttons).
        virtual void showAlert(const QString &message) = 0;
        // The note under the whole selection (null: none), and a highlight of the selection made
        // without its follow-ups (the new note becomes the focus note).
        virtual std::shared_ptr<CvBookNote> noteUnderSelection() const = 0;
        virtual void highlightAlone() = 0;
        // Whether the user may change the note (null: notes in general).
        virtual bool isNoteEditable(const CvBookNote *note) const = 0;
        // The dictionary looks a selection up by itself (corvane_autodictionary): no menu item.
        virtual bool autoDictionary() const = 0;
        // The view the menus anchor in and the rect, in it, the last menu pointed at.
        virtual ui::View *menuAnchorView() const = 0;
        virtual QRectF lastMenuRect() const = 0;
        // The dictionary's definitions of a text in a popover at a rect of the reader's view, and
        // closing it.
        virtual void showDefinition(const QString &text, const QRectF &rect) = 0;
        virtual void closeDefinition() = 0;
        // Whether this is the reader the workspace shows.
        virtual bool isActiveReader() const = 0;
    };

    SelectionCommands(std::unique_ptr<Reader> reader, const SelectionModel &selection,
        const ReaderHosts &hosts, const void *readerTag);
    ~SelectionCommands();
    SelectionCommands(const SelectionCommands &) = delete;
    SelectionCommands &operator=(const SelectionCommands &) = delete;

    // ---- Reading the selection ----------------------------------------------------------------
    // Whether nothing is selected: no open PDF, no selection or an empty one.
    bool isSelectionEmpty() const;
    // Makes the engine's current selection match the selection's request again.
    void refreshPdfSelectionParams() const;
    // The selection's text as the look-ups read it (an area selection reads inside its pieces);
    // null without a PDF or a selection.
    QString selectionText() const;
    // The text of the one selection piece grown 300 page units left and right and 100 up and
    // down: the language sample of short selections. Null unless there is exactly one piece.
    QString textAroundSelectionPiece() const;
    // The selection's picture as the pages show it (null without a PDF or a selection).
    QImage selectionImage() const;
    // What a drag of the selection carries: {"selectionText"} for a text selection,
    // {"selectionImage": QImage, "selectionText"} for an area; empty when nothing is selected.
    QVariantMap selectionData() const;

    // ---- The selection menu's allow rule --------------------------------------------------------
    // Whether the selection menu offers `action` ("copy:", "goWiki:" ...) now: nothing without a
    // PDF or with the in-app browser shown; without a selection only the note commands; with an
    // empty one nothing; the highlight items while notes may be edited; the look-ups, title and
    // emphasis by the selection's text and the note under it.
    bool canPerformAction(const QString &action) const;

    // ---- The selection's commands ---------------------------------------------------------------
    // "copy:": a text selection's text, trimmed of white space and line breaks at both ends, or an
    // area selection's picture as PNG ("public.png") goes on the general pasteboard. No selection:
    // nothing; an empty one: the "SelectionEmpty" alert.
    void copySelection(const QVariant &sender);
    // Posts ShareNote {items: [the selection's text or picture], sender}, object the reader.
    void shareSelection(const QVariant &sender);
    // Reads the selection aloud through the speech host. A single piece of at most
    // kMaxSampledSpeech characters also hands the host the text around it as its language sample.
    // No selection: nothing; an empty one: the "SelectionEmpty" alert.
    void speechText(const QVariant &sender);
    static constexpr int kMaxSampledSpeech = 255;
    // Copies the selection, then posts CreateDraggingAtPoint {point: the selection menu's point in
    // window coordinates}, object the reader.
    void dragDrop(const QVariant &sender);
    // Highlights the selection, then starts a new comment under the new note in the note line.
    void textHighlight(const QVariant &sender);
    // Highlights the selection, closes any popup menu and has the popover editor open the voice
    // recorder for a new recording on the new note, at the selection menu's point.
    void audioHighlight(const QVariant &sender);

    // The web look-up of the selection, or of the focus note's excerpt when it has one. A new
    // look-up posts ResearchOnWeb {text, lan, view, rect, browserMode 2}; update posts
    // UpdateResearchOnWeb {text, lan}, only for a non-empty text. lan: the first two letters of
    // the host's language guess, else of its preferred interface language.
    void goWiki(const QVariant &sender);
    void goWiki(const QVariant &sender, bool update);
    // The workspace asks for the web look-up again (UpdateResearch): only the active reader with a
    // PDF open updates it (an EPUB page looks its own selection up).
    void updateResearch();
    // The dictionary look-up of a text selection, at its menu point.
    void goDictionary(const QVariant &sender);
    // The text of the selection becomes the title of the note the note line edits, else of the note
    // under the selection.
    void setTitleHighlight(const QVariant &sender);
    // Sets a note's title as one undo step "changeTitle": line breaks dropped, trimmed, at most
    // NoteTextEdit::kMaxTitleLength characters. A title equal to the current one changes nothing.
    void setNoteTitle(const QString &text, const std::shared_ptr<CvBookNote> &note);
    // A new highlight of the selection merged into the note under it, with its text emphasised in
    // that note's excerpt (undo step "changeTitle").
    void setEmphasisHighlight(const QVariant &sender);
    // The emphasis once the new highlight exists: `member` merges into `note`, every occurrence of
    // the member's trimmed excerpt in the note's excerpt is wrapped in "**" exactly once, and the
    // member takes colour 11 (9 when the note has colour 11) with fill 0. Nothing for a null note
    // or member, or a member that is the note.
    void emphasizeInNote(const std::shared_ptr<CvBookNote> &note, const std::shared_ptr<CvBookNote> &member);
    // Appends the selection's text to the note line's inline comment while one is edited.
    void setCommentHighlight(const QVariant &sender);

    // ---- The focus note's commands --------------------------------------------------------------
    // The popover editor copies the focus note's contents (nothing without one), or pastes into
    // the focus note (null: none).
    void copyHighlight(const QVariant &sender);
    void pasteHighlight(const QVariant &sender);
    // Posts ShareNote {note: the focus note, sender}, object the reader.
    void shareHighlight(const QVariant &sender);
    // Deletes the focus note at once, asking nothing (the note menu and "EditDeleteNote").
    void delHighlight(const QVariant &sender);
    // Asks first: "DeleteNoteWarningTitle" with "OKButton" (index 0, deletes) and "CancelButton".
    // Nothing is asked (or deleted) while the reader's view is in no window.
    void delayDelHighlight();
    const std::shared_ptr<ui::AlertController> &deleteNoteAlert() const { return m_deleteNoteAlert; }
    // The deletion: the focus note leaves the visible page views and the focus, the store deletes
    // it (notebook hashtags recomputed), the pages reload their notes 0.1 s later, and
    // ReloadDigestNotes {note} and RefreshAfterDBChange {topicid, note} are posted. Nothing
    // without a focus note.
    void delFocusNote();
    static void delNote(const std::shared_ptr<CvBookNote> &note);
    // Hides the focus note and its subtree from the notebook, or shows them, as one undo step
    // "hideMultiNotes". Shown in a notebook that hides bare highlights, a bare one (no title,
    // comment or child) first gets kNonAutohideTag so that it stays visible.
    void showHighlight(const QVariant &sender);
    static const QString kNonAutohideTag; // "#vellorance_non_autohide"
    // Drops the focus note and ends the drawing editor and any lasso.
    void clearFocus();

private:
    void post(const QString &name, const QVariantMap &info) const;

    std::unique_ptr<Reader> m_reader;
    const SelectionModel &m_selection;
    const ReaderHosts &m_hosts;
    const void *m_readerTag;
    std::shared_ptr<ui::AlertController> m_deleteNoteAlert;
};
