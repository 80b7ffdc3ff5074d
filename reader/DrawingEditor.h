#pragma once
// The drawing editor over a reader's pages: the pen layer laid over the visible pages to draw on a
// note (or on the page, making a new drawing note), and what closing it stores. At most one editor
// is open per reader; opening closes the previous one first. While a sketch is recorded with audio
// each close hands the strokes to the recorder and reopens the editor 0.2 s later.
//
// Closing stores through one undo step per close: "changeHighlightRange" over an existing note,
// "newPencilHighlight" for a first drawing; closing with nothing drawn opens no step and stores
// nothing. Without an open PDF the editor neither opens nor stores.
//
// The part asks its reader through its Reader interface, which it owns, and reads the audio host
// through the reader's hosts (owned by the reader, outliving the part). Delayed calls and
// notifications name the reader (`readerTag`), whose own cancelling on closing a book or dying
// covers them. Thread contract: main thread only.
#include "base/SelectionPiece.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class CvBookNote;
class DrawingHost;
class EditCommit;
class HighlightViewController;
class PDFPageScrollView;
class PDFPageView;
class PdfModel;
struct HighlightObject;
struct ReaderHosts;
struct _PDF_Selection;
namespace pdfkit {
class PdfDocument;
}
namespace ui {
class View;
}

class DrawingEditor
{
public:
    // What the editor asks of the reader that owns it.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // The engine's handle of the open PDF (null: none) and the platform document its pictures
        // are rendered from.
        virtual PdfModel *pdfHandle() const = 0;
        virtual pdfkit::PdfDocument *pictureDocument() const = 0;
        // The reader as the drawing controller asks it.
        virtual std::weak_ptr<DrawingHost> drawingHost() const = 0;
        // The reader's view (null before it loads); the editor covers it.
        virtual ui::View *view() const = 0;
        // The page containers on screen, and the page view of a visible 1-based page (null: none).
        virtual QList<std::shared_ptr<PDFPageScrollView>> visiblePages() const = 0;
        virtual PDFPageView *pageView(int pageNo) const = 0;
        // The pages run one under another (the vertical layout).
        virtual bool isVertical() const = 0;
        // The notebook shown.
        virtual QString topicId() const = 0;
        // A rectangle highlight on a page for a first drawing (null: it could not be made).
        virtual std::shared_ptr<CvBookNote> makeDrawingNote(const QRectF &rect, int pageNo) = 0;
        // Every visible page view redraws its notes.
        virtual void redrawPages() = 0;
        // The note menu's pen command opens the editor again (over the focus note).
        virtual void reopen() = 0;
        // The visible pages take their notes from the store again and drop a lost focus.
        virtual void refreshHighlights() = 0;
        // The note menus now shown over pages.
        virtual QList<std::shared_ptr<ui::View>> noteMenus() const = 0;
    };

    DrawingEditor(std::unique_ptr<Reader> reader, const ReaderHosts &hosts, const void *readerTag);
    ~DrawingEditor();
    DrawingEditor(const DrawingEditor &) = delete;
    DrawingEditor &operator=(const DrawingEditor &) = delete;

    // The open editor (null: none). Setting one hands an editor in without opening it (tests).
    const std::shared_ptr<HighlightViewController> &editor() const { return m_editor; }
    void setEditor(std::shared_ptr<HighlightViewController> editor) { m_editor = std::move(editor); }

    // Opens the editor over a note (null: a new drawing); while a sketch is recorded the note is
    // ignored and the recorded strokes are replayed into the new editor 0.1 s later.
    void editHighlight(std::shared_ptr<CvBookNote> note);
    // Stores what was drawn and closes the editor; runs with no editor open too (then it stores
    // nothing but still closes the note menus' options).
    void closeHighlightEdit();
    // Opens the editor again as the note menu's pen command does (while a sketch is recorded).
    void reopenHighlightView();
    // The replayed action list of the audio player is refreshed; lastRequestActionRefreshDate
    // cleared.
    void refreshActionList();
    const QDateTime &lastRequestActionRefreshDate() const { return m_lastRequestActionRefreshDate; }
    // The pen the editor starts with ("pen", "straight" or "brush"), read from the user defaults
    // (corvane_lastpenmode) when the reader loads and when the editor opens.
    const QString &lastPenMode() const { return m_lastPenMode; }
    void loadLastPenMode();

    // Moves the note to `range` (its startpos followed by `postfix`) unless the range has no page
    // or the note already lies there (positions compared at single precision). True when moved;
    // the lasso moves its notes the same way.
    static bool moveNoteToRange(CvBookNote &note, const _PDF_Selection &range, const QString &postfix);
    // The note's group leader, when it is another note, refreshes its links.
    static void refreshGroupLeaderLinks(const CvBookNote &note);

private:
    // The page paint objects of the visible pages for the editor over `note` (null: none) whose
    // view lies in `root`; the note's drawings on those pages are hidden on the pages.
    QList<HighlightObject> highlightObjectsForEditor(
        const HighlightViewController &editor, ui::View *root, CvBookNote *note);
    // The storing of one page paint into the note shown by `page` (null: not visible). The first
    // paint opens the edit and, for a new drawing, makes the note. False when that note could not
    // be made (nothing stored, no edit open).
    bool storePagePaint(const HighlightObject &object, PDFPageView *page, std::shared_ptr<CvBookNote> &note,
        SelectionPieces &pieces, std::optional<EditCommit> &edit);
    // The new range and picture of a redrawn note.
    void updateRangeAndPicture(
        const std::shared_ptr<CvBookNote> &note, const SelectionPieces &pieces, const QString &postfix);

    std::unique_ptr<Reader> m_reader;
    const ReaderHosts &m_hosts;
    const void *m_readerTag;
    std::shared_ptr<HighlightViewController> m_editor;
    QString m_lastPenMode;
    QDateTime m_lastRequestActionRefreshDate;
};
