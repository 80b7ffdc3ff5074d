// The reader's parts as its callers reach them: each accessor hands out the part that does the
// work, or forwards a question to it.
// Thread contract: main thread only.
#include "reader/BookViewControllerParts.h"

#include "reader/BookContents.h"
#include "reader/BookOpening.h"
#include "reader/BookSearch.h"
#include "reader/DictionaryLookUp.h"
#include "reader/DrawingEditor.h"
#include "reader/FocusNote.h"
#include "reader/HighlightMaker.h"
#include "reader/NoteCommands.h"
#include "reader/NoteDrop.h"
#include "reader/NoteLineRefresh.h"
#include "reader/PageBookmarks.h"
#include "reader/PageContainerObserver.h"
#include "reader/PageScroller.h"
#include "reader/PageSelection.h"
#include "reader/PageSlider.h"
#include "reader/PdfAnnotationImport.h"
#include "reader/PdfExportJob.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderDocument.h"
#include "reader/ReaderDrawingHost.h"
#include "reader/ReaderGestures.h"
#include "reader/ReaderLasso.h"
#include "reader/ReaderMenus.h"
#include "reader/ReaderStoreRefresh.h"
#include "reader/ReaderTips.h"
#include "reader/SelectionCommands.h"
#include "reader/SelectionGestures.h"

// The parts are dereferenced unchecked here and in the accessors below, so build() must have made
// the part first. This one is made last and destroyed first, which makes it the shortest-lived of
// them.
BookOpening &BookViewController::opening()
{
    return *m_parts->opening;
}

OpenBook &BookViewController::openedBook()
{
    return *m_parts->book;
}

const OpenBook &BookViewController::openedBook() const
{
    return *m_parts->book;
}

// openBook reads this name before closeBook runs and sets it again afterwards, so a name given
// ahead of the open survives the close.
QString BookViewController::currentBookMd5() const
{
    return m_parts->book->md5();
}

// May be empty: closeBook tests for that before it asks whether the topic hides its highlights.
QString BookViewController::currTopicId() const
{
    return m_parts->book->topicId();
}

// Only the md5 given here carries through openBook, which sets the name again with an empty topic
// id and then opens the book with its own topicid argument.
void BookViewController::setCurrentBook(const QString &bookmd5, const QString &topicId)
{
    m_parts->book->setName(bookmd5, topicId);
}

// The caller gets a share of the record, so a copy kept across closeBook stays alive although the
// reader has let go of it.
std::shared_ptr<CvBook> BookViewController::currBook() const
{
    return m_parts->book->book();
}

// Hands over the book alone; the opening passes book and config together through setRecords.
void BookViewController::setCurrBook(std::shared_ptr<CvBook> book)
{
    m_parts->book->setBook(std::move(book));
}

// Refers to the reader's own pointer, which closeBook sets to null: copy it to keep the config
// longer, and test it before use, as setPdfZoomScale does.
const std::shared_ptr<CvBookConfig> &BookViewController::currBookCfg() const
{
    return m_parts->book->config();
}

bool BookViewController::isEpub() const
{
    return m_parts->book->isEpub();
}

void BookViewController::setEpub(bool epub)
{
    m_parts->book->setEpub(epub);
}

bool BookViewController::currTopicIsForum() const
{
    return m_parts->book->topicIsForum();
}

void BookViewController::setCurrTopicIsForum(bool forum)
{
    m_parts->book->setTopicIsForum(forum);
}

bool BookViewController::iCloudSyncChecked() const
{
    return m_parts->book->uploadChecked();
}

bool BookViewController::forumMode() const
{
    return m_parts->book->forumMode();
}

// A const reader still hands out a changeable part, because constness stops at the unique_ptr that
// holds it.
ReaderDocument &BookViewController::document() const
{
    return *m_parts->document;
}

// Ownership stays with the reader, so the pointer must not be deleted or outlive it. closeBook
// cancels the operations queued here.
fnd::OperationQueue *BookViewController::queue() const
{
    return m_parts->queue.get();
}

PageLayout &BookViewController::layout()
{
    return *m_parts->layout;
}

const PageLayout &BookViewController::layout() const
{
    return *m_parts->layout;
}

int BookViewController::viewmode() const
{
    return m_parts->layout->viewmode();
}

void BookViewController::setViewmode(int mode)
{
    m_parts->layout->setViewmode(mode);
}

// Reads the layout's value, not the config's. The two can differ: a stored scale of 0, or none,
// opens at 1.
float BookViewController::pdfZoomScale() const
{
    return m_parts->layout->pdfZoomScale();
}

// refreshCropBox measures this again after it takes a new crop of an open PDF, so don't keep the
// value across a crop change.
double BookViewController::verticalPageRatio() const
{
    return m_parts->layout->verticalPageRatio();
}

PageScroller &BookViewController::pageScroller() const
{
    return *m_parts->scroller;
}

PageContainerObserver &BookViewController::pageObserver()
{
    return *m_parts->pageObserver;
}

ReadingPosition &BookViewController::position()
{
    return *m_parts->position;
}

const ReadingPosition &BookViewController::position() const
{
    return *m_parts->position;
}

int BookViewController::currPage() const
{
    return m_parts->position->currPage();
}

double BookViewController::currPagePercent() const
{
    return m_parts->position->currPagePercent();
}

// Empty after an open without a book, with an unknown suffix or with a failed EPUB, so test it
// before dereferencing.
const std::optional<BookLocation> &BookViewController::currBookLocation() const
{
    return m_parts->position->currBookLocation();
}

PositionHistory &BookViewController::positionHistory() const
{
    return *m_parts->positions;
}

PageSlider &BookViewController::pageSlider() const
{
    return *m_parts->slider;
}

// The model is a plain member of the parts, not a pointer, so it exists before build() runs.
// Callers can only read it here; closeBook clears it.
const SelectionModel &BookViewController::selection() const
{
    return m_parts->selection;
}

const std::optional<SelectionPieces> &BookViewController::pdfSelectionLst() const
{
    return m_parts->selection.pieces();
}

bool BookViewController::pdfSelectionTexMode() const
{
    return m_parts->selection.textMode();
}

PageSelection &BookViewController::pageSelection()
{
    return *m_parts->pageSelection;
}

SelectionGestures &BookViewController::selectionGestures()
{
    return *m_parts->selectionGestures;
}

const SelectionGestures &BookViewController::selectionGestures() const
{
    return *m_parts->selectionGestures;
}

ReaderGestures &BookViewController::gestures()
{
    return *m_parts->gestures;
}

const ReaderGestures &BookViewController::gestures() const
{
    return *m_parts->gestures;
}

HighlightMaker &BookViewController::highlightMaker()
{
    return *m_parts->highlightMaker;
}

ReaderLasso &BookViewController::lasso()
{
    return *m_parts->lasso;
}

const ReaderLasso &BookViewController::lasso() const
{
    return *m_parts->lasso;
}

NoteDrop &BookViewController::noteDrop()
{
    return *m_parts->noteDrop;
}

PageBookmarks &BookViewController::bookmarks()
{
    return *m_parts->bookmarks;
}

const PageBookmarks &BookViewController::bookmarks() const
{
    return *m_parts->bookmarks;
}

FocusNote &BookViewController::focus()
{
    return *m_parts->focus;
}

// Converts the shared ReaderDrawingHost to a weak pointer to its base, which needs the full class
// from its header. Callers must lock it at each use and handle null once the reader is gone.
std::weak_ptr<DrawingHost> BookViewController::drawingHost() const
{
    return m_parts->drawingHost;
}

DrawingEditor &BookViewController::drawingEditor()
{
    return *m_parts->drawingEditor;
}

// The menus are held by a shared pointer, but this plain reference keeps nothing alive.
ReaderMenus &BookViewController::menus() const
{
    return *m_parts->menus;
}

// The note menu's delete also ends here: its adapter calls delHighlight with an empty argument.
SelectionCommands &BookViewController::selectionCommands()
{
    return *m_parts->commands;
}

const SelectionCommands &BookViewController::selectionCommands() const
{
    return *m_parts->commands;
}

NoteCommands &BookViewController::noteCommands()
{
    return *m_parts->noteCommands;
}

// The const in the return type is what keeps callers from changing the part; the pointer alone
// would allow it.
const NoteCommands &BookViewController::noteCommands() const
{
    return *m_parts->noteCommands;
}

DictionaryLookUp &BookViewController::dictionary() const
{
    return *m_parts->dictionary;
}

ReaderStoreRefresh &BookViewController::storeRefresh()
{
    return *m_parts->storeRefresh;
}

// refreshNoteline and refreshNotelineAsync forward to this same part, so calls made either way
// share its state.
NoteLineRefresh &BookViewController::noteLineRefresh()
{
    return *m_parts->noteLineRefresh;
}

BookSearch &BookViewController::search()
{
    return *m_parts->search;
}

const BookSearch &BookViewController::search() const
{
    return *m_parts->search;
}

// closeBook empties the contents but keeps the part, so a reference taken here stays good from one
// book to the next.
BookContents &BookViewController::contents()
{
    return *m_parts->contents;
}

const BookContents &BookViewController::contents() const
{
    return *m_parts->contents;
}

// Tips still waiting are cancelled by closeBook, so one asked for in one book does not carry over
// to the next.
ReaderTips &BookViewController::tips()
{
    return *m_parts->tips;
}

// The opening holds a reference to this same part, and closeBook resets its prompt for the next
// book.
PdfAnnotationImport &BookViewController::annotationImport()
{
    return *m_parts->annotationImport;
}

PdfExportJob &BookViewController::pdfExport()
{
    return *m_parts->pdfExport;
}
