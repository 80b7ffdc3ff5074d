#pragma once
// What the reader's note menu does with the focus note: the items it offers the note, the card
// editor, comment, drawing, hashtag, mind map, palette, discussion, drag and clone commands, the
// colour and fill of the note from the colour queue, and the key commands of the reader pane that
// stand for a choice from the menu.
//
// The part reads the reader's menus and hosts through references the reader gives it (both owned
// by the reader, outliving the part) and asks the rest of the reader through
// its Reader interface, which it owns. Every notification names the reader (`readerTag`) as its
// object, so the reader's own observers know their own posts. Thread contract: main thread only.
#include "base/SelectionPiece.h"
#include "base/views/NoteMenuItems.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class CvBookNote;
class HighlightViewController;
class PDFPageView;
class ReaderMenus;
class ReaderPane;
struct ReaderHosts;
namespace ui {
class View;
}

class NoteCommands
{
public:
    // What the commands ask of the reader that owns them.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        virtual std::shared_ptr<CvBookNote> focusNote() const = 0;
        // A PDF is open; an EPUB is shown (its page views run their own note commands).
        virtual bool showsPdf() const = 0;
        virtual bool showsEpub() const = 0;
        // The reader's view (null before it loads).
        virtual ui::View *view() const = 0;
        // Where the menu of the selection `pieces` points in the reader's view. (-1, -1) when no
        // visible page holds them.
        virtual QPointF menuPoint(const SelectionPieces &pieces) const = 0;
        // The page view of the visible page under a point of the reader's view (null: none).
        virtual PDFPageView *pageViewAt(const QPointF &point) const = 0;
        // The page views of the page containers on screen.
        virtual QList<PDFPageView *> pageViews() const = 0;
        virtual bool isNoteEditable(const CvBookNote *note) const = 0;
        // The notebook shown is a shared notebook's discussion.
        virtual bool forumMode() const = 0;
        virtual StudyDisplayMode displayMode() const = 0;
        virtual bool isActiveReader() const = 0;
        // The notebook the reader shows.
        virtual QString topicId() const = 0;
        // The pane holding the reader (null outside one).
        virtual std::shared_ptr<ReaderPane> pane() const = 0;
        // Whether a menu sender is the reader's one-finger double click.
        virtual bool isDoubleClick(const QVariant &sender) const = 0;
        // The drawing editor over the pages (null: none), opening it over a note (null: a new
        // drawing), closing it with what was drawn stored, and the drawing pen turned on.
        virtual HighlightViewController *drawingEditor() const = 0;
        virtual void editDrawing(std::shared_ptr<CvBookNote> note) = 0;
        virtual void closeDrawingEditor() = 0;
        virtual void turnDrawingPenOn() = 0;
        // A new comment under `note` in the note line.
        virtual void appendComment(const std::shared_ptr<CvBookNote> &note) = 0;
        // Deletes the focus note at once, asking nothing.
        virtual void deleteFocusNote() = 0;
    };

    NoteCommands(
        std::unique_ptr<Reader> reader, ReaderMenus &menus, const ReaderHosts &hosts, const void *readerTag);
    ~NoteCommands();
    NoteCommands(const NoteCommands &) = delete;
    NoteCommands &operator=(const NoteCommands &) = delete;

    // ---- The menu's items ---------------------------------------------------------------------
    // The items the note menu offers `note` now, in order (see NoteMenuItems); none for null.
    QList<NoteMenuItems::Item> noteMenuItems(const std::shared_ptr<CvBookNote> &note) const;
    // The focus note when its menu point is on screen, else null.
    std::shared_ptr<CvBookNote> visibleFocusNote() const;

    // ---- Key commands -------------------------------------------------------------------------
    // Runs an edit command of the reader pane's key commands on the focus note: "EditDeleteNote",
    // "EditCloneNote", "EditTagNote", "EditColorNote"; "EditAddTitle", "EditAddText",
    // "EditAddPicture", "EditAddVoice" and "EditAddEvernote" open the card editor and post
    // NoteEditCommand {command} for it. Other commands do nothing; the open note menu closes as a
    // choice from it would.
    void doCommand(const QString &command);

    // ---- The menu's commands, each on the focus note and nothing without one ------------------
    // The colour items take colour slot 0-3, the fill items fill type 0-2 (setColorType, setFillType).
    void highStyleColor0(const QVariant &sender);
    void highStyleColor1(const QVariant &sender);
    void highStyleColor2(const QVariant &sender);
    void highStyleColor3(const QVariant &sender);
    void setFillType0(const QVariant &sender);
    void setFillType1(const QVariant &sender);
    void setFillType2(const QVariant &sender);
    // Closes the drawing editor and posts PopupEditNote {note, hasNoteLine, autoAddText} for the
    // note line's card editor; autoAddText when the sender is the one-finger double click.
    void noteHighlight(const QVariant &sender);
    // A new comment under the focus note in the note line (appendSubnoteToNote).
    void appendHighlight(const QVariant &sender);
    // Shows the pane's bars, opens the drawing editor (penHighlight) and turns the drawing pen on.
    void editPenHighlight(const QVariant &sender);
    // Opens the drawing editor, unless one is open and has been touched: on the visible focus note,
    // else (for a point of the reader's view) on the editable picture note under the point, else
    // for a new drawing. A point marks the editor touched.
    void penHighlight(const std::optional<QPointF> &point);
    // EditTagOfNote {note, sender, rect}: the hashtag editor, at the menus' last rect in the root view.
    void editHashtags(const QVariant &sender);
    // GoMindMap {notes: [focus note]}.
    void goMindMap(const QVariant &sender);
    // ChangeNoteColor {rect, notes, view}: the colour picker, at the menus' last rect in the root view.
    void goPalette(const QVariant &sender);
    // AddForumComment {note}: the focus note joins the notebook's discussion.
    void forumHighlight(const QVariant &sender);
    // The focus note's cut item goes on the general pasteboard and CreateDraggingAtPoint {point:
    // the menu point in window coordinates, cut: true} starts dragging it.
    void dragHighlight(const QVariant &sender);
    // Turns corvane_quickstyles over and opens the note menu again (subject to its interval).
    void toggleShortcut(const QVariant &sender);
    // The pane asks for the notebook to clone the focus note into.
    void copyNoteTo(const QVariant &sender);

    // ---- Colours from the colour queue --------------------------------------------------------
    // Takes colour slot 0-3 of the queue. refreshNote: the focus note takes that colour with its
    // own fill as one undo step "changeNoteStyle", and its style becomes the default style; else
    // only the default style takes the colour, keeping its fill. Nothing without a focus note
    // when refreshNote is set.
    void setColorType(int slot, bool refreshNote = true);
    // The focus note takes fill type `fill` with its own colour (undo step "changeNoteStyle"); its
    // style becomes the default style.
    void setFillType(int fill);
    // The highlight style of a colour index and fill type (-1: none).
    static QString getHighlightStyleFromColorType(int colorType, int fillType);
    // UpdateColorQueueMenu: the active reader seeds the colour queue when missing and gives the
    // edit menu's four colour items the swatches of its slots.
    void updateColorQueueMenu();

private:
    // Re-colours or re-fills the focus note to `style` as one undo step, then redraws the pages
    // and posts RefreshAfterDBChange {topicid}.
    void restyleFocusNote(const QString &style);
    void post(const QString &name, const QVariantMap &info) const;

    std::unique_ptr<Reader> m_reader;
    ReaderMenus &m_menus;
    const ReaderHosts &m_hosts;
    const void *m_readerTag;
};
