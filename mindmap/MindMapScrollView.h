#pragma once
// The zoomable scroll view that shows one mind map: it owns the canvas (1,000,000 points a side),
// loads the map from the store and reloads it after edits (nodes of unchanged notes keep their
// measured content), keeps the zoom limits right for its size (the canvas seen whole at the
// minimum, 2.0 at most), zooms by the zoom keys and by a wheel turned with Ctrl, Alt or Meta held
// (0.7 a notch, about the pointer), zooms to notes or the whole map, draws what it shows into a painter and
// renders the whole map into one PDF page with a link over every node's badge.
// Thread contract: main thread only.
#include "base/views/CvUIDragProcess.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class CvBookNote;
class MindMapCanvas;
class MindMapHost;
class MindMapNote;
class QPainter;

namespace fnd {
class Notification;
}

namespace pdfkit {
class PdfOutput;
}

class MindMapScrollView : public ui::ScrollView, public ui::ScrollViewDelegate, public CvUIDragProcess
{
public:
    static constexpr qreal kMaximumZoom = 2.0;
    // The link over a node's badge in a PDF page.
    static constexpr const char *kNoteUrlFormat = "revuvivudivud://note/%1";
    // UI status entry: notebook id -> whether the map shows question cards.
    static inline const QString kQuestionModeMapKey = QStringLiteral("QuestionModeMap");

    explicit MindMapScrollView(const QRectF &frame = {});
    ~MindMapScrollView() override;

    // What the map asks of the pane that shows it, set by that pane, which outlives its use; the
    // canvas asks the same host (MindMapHost). Null: the map stands alone (the forum's map): never
    // beside an outline, nothing to tell. What the whole workspace answers (the reader, the note
    // line, speech) the map asks StudyPaneQuestions.
    void setHost(MindMapHost *host);
    MindMapHost *host() const { return m_host; }

    const std::shared_ptr<MindMapCanvas> &mindmapView() const { return m_canvas; }

    QString currTopic() const { return m_currTopic; }
    void setCurrTopic(const QString &topicid) { m_currTopic = topicid; }
    QString currBook() const { return m_currBook; }
    void setCurrBook(const QString &bookmd5) { m_currBook = bookmd5; }
    // When set, the map shows only this note's subtree.
    QString currNote() const { return m_currNote; }
    void setCurrNote(const QString &noteid) { m_currNote = noteid; }
    QString searchText() const { return m_searchText; }
    // Editing is forbidden when the flag is set (the modal viewer) or while the reader lets no note
    // be edited (its note line reviews flashcards).
    bool readOnly() const;
    void setReadOnly(bool on) { m_readOnly = on; }
    bool forumAttachMode() const { return m_forumAttachMode; }
    void setForumAttachMode(bool on) { m_forumAttachMode = on; }
    bool disableFocusScroll() const { return m_disableFocusScroll; }
    void setDisableFocusScroll(bool on) { m_disableFocusScroll = on; }
    bool lockNewSibling() const { return m_lockNewSibling; }
    void setLockNewSibling(bool on) { m_lockNewSibling = on; }

    // First load: the map from the store, then (when it has nodes) the whole map in view while a
    // wait display shows until the tiles have gone quiet.
    void initTemplate();
    // Rebuilds the map from the store; with `keepCache` nodes of unchanged notes keep their content.
    void updateFromDB(bool keepCache);
    // Rebuilds, filters again and keeps the selected nodes that still show.
    void refreshFromDB(bool keepCache = true);
    // Zooms to the nodes of `notes` (selecting them) or, when empty, to the whole map.
    void zoomSelectionSet(const QList<std::shared_ptr<CvBookNote>> &notes, bool animated = true);
    void zoomSelectionSet(const QList<std::shared_ptr<CvBookNote>> &notes, bool animated, qreal space);
    // The same for records the caller holds, without taking a reference to each (thousands of
    // selected rows).
    void zoomSelectionSetOfRecords(const QList<const CvBookNote *> &notes, bool animated = true);
    // The limits for the current size: the canvas seen whole at the minimum, never above 2.0.
    void setMaxMinZoomScalesForCurrentBounds();
    // True when no node shows (none, or every one dimmed by the filter).
    bool isEmpty() const;

    // The filter: the whole tree stays on screen and every node whose note does not match is
    // dimmed; with `zoom` the matching nodes become the selection and the view zooms to them (no
    // match: the whole map, nothing selected). Words must all match, "|" separates alternatives,
    // "#QA#", "#OnlyDue#" and "#OnlyQueue#" narrow the matches (the notebook filter grammar). An
    // empty text, or a map of one note's subtree, dims nothing. A failed fetch matches nothing.
    void setSearchText(const QString &text, bool zoom = true);
    // Switches the notebook between plain and question display (kept per notebook in the UI
    // status) and reloads, the first selected node staying where it was on screen.
    void switchSnippet();

    // What the view shows, drawn into `painter` (view coordinates).
    void drawToContext(QPainter &painter);
    // Appends one page of `pageSize` holding the whole map, a link over every node's badge; the
    // view's zoom, offset, size and selection-free state are put back afterwards (the selection
    // is cleared, as zooming to the whole map does).
    void renderToPDFPages(pdfkit::PdfOutput &context, const QSizeF &pageSize);

    // Shows the notification's note ({"note"}; a merged note shows its leader): selected and zoomed
    // to. A note outside the notebook's focus subtree first drops the focus (one undo step) so the
    // whole notebook shows, unless the note is hidden or the view is read-only (a read-only map
    // never writes: it leaves the view where it is).
    void FocusNoteInDigestView(const fnd::Notification &notification);
    // Zooms back to the whole map 0.5 s later when no node then shows usefully.
    void checkContentVisible();
    // While text to speech moves from note to note, a drag of the map keeps the view from following
    // them for 15 s (each call restarts the time).
    void tempDisableFocusScroll();
    void cancelDisableFocusScroll();

    // ---- Drags from other panes and applications (MindMapScrollViewDragging.cpp) --------------
    // Over a node the map takes the drag and selects the node; over the empty map it shows the
    // new-note label where a note would be made, except for a note link, which only a node takes
    // (another view may take it), and a copied or cut note, which needs no label. Null outside
    // the view.
    CvUIDragProcess *checkDragging(const QVariantMap &info) override;
    // Hides the label and empties the selection.
    void exitDragging(const QVariantMap &info) override;
    // Hands the drop with the note under the pointer to the reader (DragToNote), or with a new
    // root note made there ("copy" true). False, posting nothing, outside the view or when no note
    // can be made.
    bool performDragOperation(const QVariantMap &info) override;

    // ---- Keys (MindMapScrollViewKeys.cpp) --------------------------------------------------------
    // Whether the map takes the key command now (menu items are enabled by it); `checked` gets the
    // tick of the question-mode item. Editing commands need an editable map and the selection they
    // act on; the commands that open an editor or make a note wait while lockNewSibling is up.
    bool canProcessKeyDown(const QString &key, unsigned flags, bool *checked) const;
    // Carries the key out (the caller asked canProcessKeyDown first): deletes, copies, cuts and
    // pastes the selection, runs the node commands on the one selected node (doCommand), toggles,
    // adds children and siblings, arranges, merges, groups, expands and collapses, moves the
    // selection with the arrow keys and zooms.
    void keyDown(const QString &key, unsigned flags);
    // Expands (or collapses) every note of the notebook with children, one undo step.
    void expandOrCollapseAll(bool expand);
    static constexpr int kLockSiblingMs = 400;
    static constexpr int kSelChangeMs = 400;
    static constexpr qreal kKeyZoomStep = 0.7;
    void delayCancelLockSibling() { m_lockNewSibling = false; }
    // Tells the pane of the selection the arrow keys made, and the workspace's note line of its note.
    void delaySelChange();

    // Delayed steps (public so the host's clock can drive them in tests).
    void checkTiledRendering();
    void delayCheckContentVisible();

    void layoutSubviews() override;

    // ui::ScrollViewDelegate
    ui::View *viewForZoomingInScrollView(ui::ScrollView *scrollView) override;
    // Hides the edit menu and has the pane record where the map is.
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidZoom(ui::ScrollView *scrollView) override;
    // A drag while notes are read aloud keeps the view from following them for a while.
    void scrollViewWillBeginDragging(ui::ScrollView *scrollView) override;

private:
    void focusNote(const std::shared_ptr<CvBookNote> &asked);
    // Zooms to the nodes of `notes` (selecting them), `space` around them, or to the whole map.
    void zoomToRecords(const QList<const CvBookNote *> &notes, bool animated, qreal space);
    // The trees `roots` (in drawing order) drawn into the output's page in pieces at once; false,
    // with nothing drawn, when they were too few or a piece failed.
    bool drawPdfPieces(
        pdfkit::PdfOutput &output, const QList<std::shared_ptr<MindMapNote>> &roots, const QRectF &clip);
    std::shared_ptr<MindMapCanvas> m_canvas;
    QString m_currTopic;
    QString m_currBook;
    QString m_currNote;
    QString m_searchText;
    bool m_readOnly = false;
    bool m_forumAttachMode = false;
    bool m_disableFocusScroll = false;
    bool m_lockNewSibling = false;
    quint64 m_focusObserver = 0;
    quint64 m_memoryObserver = 0;
    MindMapHost *m_host = nullptr;
};
