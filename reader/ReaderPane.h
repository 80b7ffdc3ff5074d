#pragma once
// What the reader asks of the reader pane that holds it: its stylus-only drawing mode and its pen
// palette (page gestures), its tool bar (opening books). The pane
// of the study workspace implements it; the reader holds it weakly (the pane owns the readers,
// never the other way round), since nothing under study/ may include it. Every question is the
// pane's to answer: there are no defaults.
// Thread contract: main thread only.
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <memory>

class BookViewController;
class CvBookNote;

namespace ui {
class View;
}

class ReaderPane
{
public:
    virtual ~ReaderPane() = default;

    // True while only the stylus draws: finger and mouse drags are left to the reader.
    virtual bool applePencilMode() const = 0;
    virtual void setApplePencilMode(bool on) = 0;
    // Closes the pen palette of the tool bar (the user started drawing).
    virtual void cancelPalette() = 0;

    // ---- Asked by the reader's opening and closing of books -----------------------------------
    // The tool bar re-reads the active reader's modes and shows or hides its page controls.
    virtual void toolBarWillAppear() = 0;
    // ---- What the reader's scrolling asks of its pane -------------------------------------------
    // Non-zero while the note line column is shown beside the documents.
    virtual int notemode() const = 0;
    // Shows or hides the pane's bars, whichever they are not.
    virtual void toggleBar() = 0;
    // The header above the readers (hidden while a page is dragged); null when the pane has none.
    virtual ui::View *bookHeaderView() const = 0;
    // The contents popover (the summary controller's view) is in a window.
    virtual bool summaryShown() const = 0;
    // True when text selections snap to whole words.
    virtual bool wholeWord() const = 0;
    // ---- What the reader's page layout asks of its pane -----------------------------------------
    // Where the pane places `reader` (null: nowhere yet).
    virtual QRectF frameForBookViewController(const BookViewController *reader) = 0;
    // How many readers the pane shows side by side (one to three).
    virtual int bookViewControllerCount() const = 0;
    // The drawing pen went on (true) or off: the note line ends inline comment editing and its pane
    // switch fades out while drawing, and the book header fades out with it (back to the navigation
    // bar's alpha when the pen goes off).
    virtual void drawingPenChanged(bool drawing) = 0;
    // ---- What the reader's page gestures ask of its pane ----------------------------------------
    // Shows (true) or hides the pane's bars (the drawing commands need the tool bar).
    virtual void showBar(bool show) = 0;
    // The drawing pen goes on for every reader showing a PDF, or off again for every reader.
    virtual void pencilHighlight() = 0;
    virtual void doneDraw() = 0;
    // ---- What the reader's focus notes and new highlights ask of the note line -----------------
    // Ends the note line's inline editing of a card (ReaderNoteLineLink::noteLineEditingNote names it).
    virtual void endNoteLineEditing() = 0;
    // The note line starts editing the card of a note just made (only while it shows).
    virtual void checkNewNoteEditing(const std::shared_ptr<CvBookNote> &note) = 0;
    // ---- What the reader's note links ask of its pane ------------------------------------------
    // The reader that should follow a link into the book `bookmd5`: the one showing it (the active
    // reader first), else the active reader. Null: the pane does not choose, and the asking reader
    // follows the link itself.
    virtual std::shared_ptr<BookViewController> bestBookViewControllerForMd5(const QString &bookmd5) = 0;
    // ---- What the reader's note menu asks of its pane -------------------------------------------
    // Lets the user choose a notebook to clone `notes` (std::shared_ptr<CvBookNote> values) into, at
    // `rect` of the pane's view (null: wherever the pane likes); `topicid` is the notebook the
    // notes are read in.
    virtual void selectTopicOnRect(const QRectF &rect, const QString &topicid, const QVariantList &notes) = 0;
    // ---- What the reader's PDF export asks of its pane ------------------------------------------
    // The pane's own view: its bounds are the exported page, its layer is drawn over each page
    // (null: the pane has no view to export).
    virtual ui::View *paneView() const = 0;
    // Shows `count` readers side by side (1 to 3).
    virtual void setMultiViewCount(int count) = 0;
    // Opens a book of a notebook in the pane's active reader (at a note when given).
    virtual bool goToItem(const QString &bookmd5, const QString &topicid, const QString &noteid) = 0;
    // The pane's navigation bar and tool bar.
    virtual bool navigationBarHidden() const = 0;
    virtual void setNavigationBarHidden(bool hidden) = 0;
    virtual bool toolBarHidden() const = 0;
    virtual void setToolBarHidden(bool hidden) = 0;
    // Width in points of the note line's column (0 while it is closed).
    virtual double notelinePaneWidth() const = 0;
    // Hides (or shows again) the note line's own controls: its width buttons and pane switch.
    virtual void setNoteLineControlsHidden(bool hidden) = 0;
};
