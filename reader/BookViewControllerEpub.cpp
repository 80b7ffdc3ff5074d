// The reader's side of an open EPUB: what its opening and its containers ask of the reader, the
// reader as every container's observer (links, pictures, taps, loads, recounts), and the EPUB
// face of the reader (text size and font, counting, the slider range, loading pages).
#include "reader/BookViewControllerParts.h"

#include "epub/EPubDocument.h"
#include "epub/EPubWebView.h"
#include "epub/EPubWebViewDelegate.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/uikit/ScrollView.h"
#include "reader/BookOpening.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/EpubOpening.h"
#include "reader/EpubPages.h"
#include "reader/HighlightMaker.h"
#include "reader/OpenBook.h"
#include "reader/PageLayout.h"
#include "reader/PageSlider.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderAudio.h"
#include "reader/ReaderNoteLineLink.h"
#include "reader/ReaderNotebookPane.h"
#include "reader/ReaderPane.h"
#include "reader/ReaderWorkspace.h"
#include "reader/ReadingPosition.h"
#include "reader/SelectionCommands.h"

#include <QFile>

namespace {

// The two noteline delays are in seconds because refreshNotelineAsync takes seconds, while the
// constants ending in Ms go to DelayedCalls, which takes milliseconds.
constexpr double kLoadedNotelineDelay = 0.5;
constexpr double kDeletedNotelineDelay = 0.05;
constexpr int kNewNoteFollowUpMs = 200;
constexpr int kMergeCheckMs = 10;
constexpr int kMarginEditingMs = 500;

} // namespace

// ---- The reader as its pages' observer --------------------------------------------------------------

class BookViewController::Parts::EpubObserver : public EPubWebViewDelegate
{
public:
    explicit EpubObserver(BookViewController &reader)
        : m_reader(reader)
    {
    }

    // The success flag is not looked at, so a failed load is passed on to pageLoaded just like a
    // good one. The noteline is refreshed only for the page shown: view indexes count from 0 and
    // currPage from 1, so index 4 matches page 5.
    void webViewLoadedWithSuccess(EPubWebView &view, bool success) override
    {
        (void)success;
        BookViewController &r = m_reader;
        r.m_parts->epubPages->pageLoaded(view);
        const auto pane = r.readerPane();
        if (int(view.index()) != r.currPage() - 1 || !pane || !pane->notemode())
            return;
        // In sync mode the refresh runs at once; otherwise it waits half a second after the load.
        if (r.syncmode())
            r.refreshNoteline(QVariant());
        else
            r.refreshNotelineAsync(QVariant(), kLoadedNotelineDelay);
    }
    // In sync mode the answer is yes whichever page asks; otherwise only the current page counts
    // as visible.
    bool webViewIsVisible(EPubWebView &view) override
    {
        return m_reader.syncmode() || int(view.index()) == m_reader.currPage() - 1;
    }
    // A shown page counted otherwise than the counting did: its range and those after it move.
    void webViewRefreshPageCount(EPubWebView &view) override
    {
        BookViewController &r = m_reader;
        EPubDocument *document = r.epubDocument();
        // Ranges can be corrected only once the document reports them as complete, and the
        // vertical layout does no correcting here.
        if (!document || r.m_parts->layout->isVertical() || !document->pageRangeOK())
            return;
        const int index = int(view.index());
        const QList<EpubPageRange> &ranges = document->pageRangeLst();
        // A page still loading has no count yet.
        if (index < 0 || index >= ranges.size() || view.inLoading() || view.pageCount() == 0
            || int(view.pageCount()) == ranges.at(index).length)
            return;
        // With a stored length of 3 and a view now reporting 5 pages, the code gets here; a view
        // still reporting 3 has returned above. The range is corrected before the slider's range
        // is refreshed, and the slider itself is updated last.
        document->correctRange(index, int(view.pageCount()));
        r.m_parts->epubOpening->refeshSliderRange();
        r.m_parts->epubOpening->updateSlider();
    }
    void webViewTap(EPubWebView &view, const QPointF &point) override
    {
        (void)view;
        m_reader.userDidTapWebView(point);
    }
    bool webViewCanHighlight(EPubWebView &view) override
    {
        (void)view;
        return m_reader.isNoteEditable(nullptr);
    }
    // The first spine file that names the picture after "/" or a quote.
    QString webViewFindImage(EPubWebView &view, const QString &fileName) override
    {
        (void)view;
        // Spine files are read from disk in order until one matches, so a picture that no file
        // names costs a read of the whole book. An empty name is refused up front because it would
        // be found at every position.
        EPubDocument *document = m_reader.epubDocument();
        if (!document || fileName.isEmpty())
            return {};
        for (int i = 0; i < document->pageCount(); ++i) {
            QFile file(document->getPageUrl(i));
            // A file that cannot be opened is passed over, so the search still reaches the later
            // ones.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (qsizetype at = text.indexOf(fileName); at >= 0; at = text.indexOf(fileName, at + 1)) {
                // The character before the match tells a whole file name from the tail of a longer
                // one: looking for "a.png", the text "img/a.png" matches, while "data.png" has a
                // "t" before it and the search moves on. A match at position 0 gets a null
                // character and so does not count.
                const QChar before = at > 0 ? text.at(at - 1) : QChar();
                if (before == QLatin1Char('/') || before == QLatin1Char('"') || before == QLatin1Char('\''))
                    return document->getPageUrl(i);
            }
        }
        return {};
    }
    void webViewOpenLinkWithPath(EPubWebView &view, const QString &path, const QString &anchor) override
    {
        (void)view;
        m_reader.openEpubLink(path, anchor);
    }
    // Inside the page's "newNote" group, which the page commits once it completed the note.
    std::shared_ptr<CvBookNote> webViewNewBookNote(EPubWebView &view, const QString &noteId) override
    {
        // Makes the model note for a new highlight and schedules its follow-ups to run after this
        // call has returned. Without a model tool, a book md5 or a topic it returns null before
        // anything is changed.
        BookViewController &r = m_reader;
        CvModelTool *tool = CvModelTool::sharedInstance();
        const QString md5 = r.m_parts->book->md5real();
        const QString topicId = r.currTopicId();
        if (!tool || md5.isEmpty() || topicId.isEmpty())
            return nullptr;
        // The model changes from here on: if makeNote then gives nothing, the null return comes
        // after addBook has already run.
        tool->addBook(md5, topicId);
        const std::shared_ptr<CvBookNote> note = tool->makeNote(noteId, topicId, md5);
        if (!note)
            return nullptr;
        // The note starts and ends on the view's own page; both are set before the mindmap
        // position is worked out from the note.
        note->setStartpage(int(view.pageNo()));
        note->setEndpage(int(view.pageNo()));
        r.m_parts->highlightMaker->initMindmapPosition(note);
        // The reader's address is both the key its delayed calls are filed under and the sender of
        // the notification, so cancelling a call needs this same address.
        const void *self = static_cast<const void *>(&r);
        const QVariantMap announcement { { QStringLiteral("note"), QVariant::fromValue(note) },
            { QStringLiteral("command"), QStringLiteral("new") } };
        // The note id goes in as the call's key, so announcements for two notes made within 200 ms
        // stay distinct, unlike the two calls below, which pass an empty key.
        fnd::DelayedCalls::perform(
            self, "delayReloadDigestNotes", noteId, kNewNoteFollowUpMs, [self, announcement] {
                fnd::NotificationCenter::defaultCenter().post(notif::kReloadDigestNotes, self, announcement);
            });
        if (ReaderNotebookPane *notebook = r.m_hosts.notebookPane) {
            // The merge check needs a focus note visible in the notebook. Its list holds the new
            // note first and the focus second, and owns both until the call has run. At 10 ms it
            // is due well before the 200 ms announcement.
            if (const std::shared_ptr<CvBookNote> focus = notebook->notebookVisibleFocusNote()) {
                const QList<std::shared_ptr<CvBookNote>> notes { note, focus };
                fnd::DelayedCalls::perform(self, "delayCheckMergeToFocusNote", {}, kMergeCheckMs,
                    [&r, notes] { r.m_parts->highlightMaker->delayCheckMergeToFocusNote(notes); });
            }
        }
        r.m_parts->book->checkUploadLater();
        // Cancelling first makes a quick run of notes start margin editing once, after the last of
        // them: notes made at 0 ms and 300 ms give a single start at 800 ms.
        fnd::DelayedCalls::cancel(self, "delayAutoStartMarginEditing", {});
        fnd::DelayedCalls::perform(self, "delayAutoStartMarginEditing", {}, kMarginEditingMs,
            [&r] { r.m_parts->highlightMaker->delayAutoStartMarginEditing(); });
        return note;
    }
    void webViewDeleteBookNote(EPubWebView &view, const std::shared_ptr<CvBookNote> &note) override
    {
        (void)view;
        BookViewController &r = m_reader;
        // The note is deleted first and announced straight away, with no delay as for a new note.
        // The caller's shared pointer keeps the object alive, so observers can still read it from
        // the notification.
        SelectionCommands::delNote(note);
        fnd::NotificationCenter::defaultCenter().post(notif::kReloadDigestNotes,
            static_cast<const void *>(&r),
            { { QStringLiteral("note"), QVariant::fromValue(note) },
                { QStringLiteral("command"), QStringLiteral("delete") } });
        // NotesDirty is the key that webViewUpdateNoteline reads from its parameters. The short
        // delay makes the deleted note's line go sooner than the half second used after a load.
        if (const auto pane = r.readerPane(); pane && pane->notemode())
            r.refreshNotelineAsync(
                QVariantMap { { QStringLiteral("NotesDirty"), true } }, kDeletedNotelineDelay);
    }

    // ---- The reader's answers ---------------------------------------------------------------------
    int highlightMode() const override { return int(m_reader.highlightMode() & 3); }
    // Climbs from the view itself through its superviews to the root. Before the paging view
    // exists there is nothing to match, so the climb ends in false.
    bool viewIsInReader(const EPubWebView &view) const override
    {
        const ui::View *readerView = m_reader.m_pagingScrollView.get();
        for (const ui::View *v = &view; v; v = v->superview())
            if (v == readerView)
                return true;
        return false;
    }
    void refreshNotelineAsync(double afterDelay) override
    {
        m_reader.refreshNotelineAsync(QVariant(), afterDelay);
    }
    QString currTopicId() const override { return m_reader.currTopicId(); }
    // Without a pane the mode is 0, which the other checks in this class treat as notes not shown.
    int noteMode() const override
    {
        const auto pane = m_reader.readerPane();
        return pane ? pane->notemode() : 0;
    }
    bool isCurrentReader() const override { return m_reader.isActiveReader(); }
    void becomeCurrentReader(EPubWebView &view) override
    {
        (void)view;
        // This only posts a request carrying the reader; nothing here makes it the active one, so
        // isCurrentReader may still answer false right afterwards.
        m_reader.delayActiveBookViewController();
    }
    ui::View *menuView() const override
    {
        return m_reader.m_hosts.workspace ? m_reader.m_hosts.workspace->workspaceView() : nullptr;
    }
    bool keyboardShowing() const override { return m_reader.keyboardShowing(); }
    void webViewUpdateNoteline(
        EPubWebView &view, const QList<NoteLineEntry> &entries, const QVariantMap &params) override
    {
        (void)view;
        // A missing NotesDirty entry reads as an invalid QVariant, whose toBool is false, so only
        // callers that set the key mark the entries dirty.
        if (m_reader.m_hosts.noteLine)
            m_reader.m_hosts.noteLine->showNoteLineEntries(
                entries, params.value(QStringLiteral("NotesDirty")).toBool());
    }

private:
    BookViewController &m_reader;
};

// ---- What the containers ask of the reader ----------------------------------------------------------

class BookViewController::Parts::EpubPagesReader : public EpubPages::Reader
{
public:
    explicit EpubPagesReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    EPubDocument *document() const override { return m_reader.epubDocument(); }
    QString bookFolder() const override { return m_reader.m_parts->epubOpening->folder(); }
    int fontSize() const override { return m_reader.epubFontSize(); }
    QString fontName() const override { return m_reader.epubFontName(); }
    int pageLayout() const override { return m_reader.pageLayout(); }
    ui::View *containerParent() const override { return m_reader.m_parts->layout->containerParent(); }
    QRectF slotOf(int index) const override { return m_reader.m_parts->layout->frameForPageAtIndex(index); }
    QList<std::shared_ptr<CvBookNote>> notesOfPage(int pageNo) const override
    {
        return PageLayout::getBookNotes(m_reader.m_parts->book->md5real(), m_reader.currTopicId(), pageNo);
    }
    double viewWidth() const override
    {
        // The view is touched only once it is loaded, and before that the width is 0. The cast is
        // there because view() is not const while this query is.
        return m_reader.isViewLoaded() ? const_cast<BookViewController &>(m_reader).view()->bounds().width()
                                       : 0;
    }
    bool noteLineShown() const override
    {
        const auto pane = m_reader.readerPane();
        return pane && pane->notemode();
    }
    // The containers get a bare pointer to the observer, which the reader's parts own;
    // makeEpubParts therefore creates it before the containers.
    EPubWebViewDelegate *pageObserver() override { return m_reader.m_parts->epubObserver.get(); }
    // The reader is also the paging view's delegate, so its scroll methods hear from both kinds of
    // scroll view and must tell them apart by the view passed in.
    ui::ScrollViewDelegate *innerScrollDelegate() override { return &m_reader; }
    bool noteEditorOpen() const override
    {
        return m_reader.m_hosts.workspace && m_reader.m_hosts.workspace->cardEditorOpenOutsideReview();
    }

private:
    BookViewController &m_reader;
};

// ---- What the opening asks of the reader --------------------------------------------------------------

class BookViewController::Parts::EpubOpeningReader : public EpubOpening::Reader
{
public:
    explicit EpubOpeningReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    void stopAudio() override
    {
        if (m_reader.m_hosts.audio)
            m_reader.m_hosts.audio->stopAudioPlayer();
    }
    void throttleQueue() override
    {
        BookViewController &r = m_reader;
        // The queue is held to one operation at a time from here, and the opening's
        // delayResumeQueue is scheduled for kResumeQueueMs later.
        r.m_parts->queue->setMaxConcurrentOperationCount(1);
        fnd::DelayedCalls::perform(static_cast<const void *>(&r), "delayResumeQueue", {},
            BookOpening::kResumeQueueMs, [&r] { r.m_parts->opening->delayResumeQueue(); });
    }
    // Without its delegate, so the reset scrolls nothing; paging in both layouts, never zooming.
    void resetPagingView() override
    {
        BookViewController &r = m_reader;
        CvUIBookScrollView *scroll = r.m_pagingScrollView.get();
        if (!scroll)
            return;
        scroll->setDelegate(nullptr);
        r.m_parts->layout->resetPagingScrollView();
        if (r.m_verticalZoomView)
            r.m_verticalZoomView->setHidden(true);
        scroll->setContentOffset(QPointF());
        scroll->setPagingEnabled(true);
        scroll->setMinimumZoomScale(1);
        scroll->setMaximumZoomScale(1);
        // The delegate goes back last, after the offset, paging and zoom limits are set. A return
        // added between the two setDelegate calls would leave the reader without any further
        // scroll events.
        scroll->setDelegate(&r);
    }
    QSizeF pageSize() const override
    {
        // Without a paging view the answer is a default QSizeF, which Qt counts as invalid with
        // both sides at -1, not as a zero size.
        return m_reader.m_pagingScrollView ? m_reader.m_pagingScrollView->frame().size() : QSizeF();
    }
    void scrolledOnce() override { m_reader.scrollViewDidScroll(m_reader.m_pagingScrollView.get(), false); }
    void pageCountChanged(EPubWebView &view) override
    {
        // Goes through the observer's own handler, so its checks for layout, finished counting and
        // loading pages apply here too.
        m_reader.m_parts->epubObserver->webViewRefreshPageCount(view);
    }
    void refreshNotesLater(double seconds) override
    {
        m_reader.refreshNotelineAsync(QVariantMap { { QStringLiteral("NotesDirty"), true } }, seconds);
    }
    void stopHudLater(double seconds) override
    {
        BookViewController &r = m_reader;
        // Seconds become whole milliseconds with the fraction cut off: 0.5 gives 500, while 0.0005
        // gives 0.
        fnd::DelayedCalls::perform(static_cast<const void *>(&r), "delayStopHUD", {}, int(seconds * 1000),
            [&r] { r.delayStopHUD(); });
    }
    void touchLastVisit(CvBook &book) override
    {
        // Copies the value the book holds at this moment, so the book has to be stamped before
        // this is called. When no topic is found for the current id, nothing is written.
        if (const auto topic = CvModelTool::sharedInstance()->getTopicFromId(m_reader.currTopicId()))
            topic->setValue(QString(attr::kLastvisit), book.value(QString(attr::kLastvisit)));
    }

private:
    BookViewController &m_reader;
};

// The book, position, layout, slider and contents parts must exist before this runs, since each is
// dereferenced here. The opening is built from references to them and to the containers, so the
// containers are made before it.
void BookViewController::Parts::makeEpubParts()
{
    epubObserver = std::make_unique<EpubObserver>(reader);
    epubPages = std::make_unique<EpubPages>(std::make_unique<EpubPagesReader>(reader));
    epubOpening = std::make_unique<EpubOpening>(std::make_unique<EpubOpeningReader>(reader), *book, *position,
        *layout, *epubPages, *slider, *contents);
}

// ---- The EPUB face of the reader ------------------------------------------------------------------------

EpubOpening &BookViewController::epubOpening() const
{
    return *m_parts->epubOpening;
}

EpubPages &BookViewController::epubPages() const
{
    return *m_parts->epubPages;
}

// The one accessor here that checks for the opening part, so it may be called before
// makeEpubParts. The methods below use a null result to mean that no EPUB is open.
EPubDocument *BookViewController::epubDocument() const
{
    return m_parts->epubOpening ? m_parts->epubOpening->document() : nullptr;
}

// Unlike epubDocument, this and the other size and font accessors dereference the opening
// directly, so makeEpubParts must have run first.
int BookViewController::epubFontSize() const
{
    return m_parts->epubOpening->epubFontSize();
}

void BookViewController::setEpubFontSize(int size)
{
    m_parts->epubOpening->setEpubFontSize(size);
}

QString BookViewController::epubFontName() const
{
    return m_parts->epubOpening->epubFontName();
}

void BookViewController::setEpubFontName(const QString &name)
{
    m_parts->epubOpening->setEpubFontName(name);
}

void BookViewController::refreshEpubPages(double delaySeconds)
{
    m_parts->epubOpening->refreshEpubPages(delaySeconds);
}

// An EPUB's range is left to the opening, while any other book takes its image count as the range.
// Both branches then run the scroll handler as if the view had moved and post the history counts,
// so these steps come after the new range is set.
void BookViewController::refeshSliderRange()
{
    if (epubDocument())
        m_parts->epubOpening->refeshSliderRange();
    else
        m_parts->slider->setPageCount(imageCount());
    scrollViewDidScroll(m_pagingScrollView.get());
    m_parts->positions->postHistoryCounts();
}

bool BookViewController::isInLoading(int pageNo) const
{
    EPubDocument *document = epubDocument();
    if (!document)
        return false;
    // Page numbers count from 1 and the mapping takes an index from 0, so page 1 asks for
    // transPageToMem(0). A page without a container counts as loading, while a reader with no EPUB
    // open never does.
    const EPubWebView *page = m_parts->epubPages->pageAt(document->transPageToMem(pageNo - 1));
    return !page || page->inLoading();
}

// Posts at once despite its name; the waiting is done by stopHudLater, which schedules this call.
void BookViewController::delayStopHUD()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, static_cast<const void *>(this));
}

// Works out what a tap means in stages. A tap on an inactive reader only asks for activation and
// turns nothing; in the vertical layout a tap toggles the bars; only in the paged layout does its
// position choose a column, a page or the bars.
void BookViewController::userDidTapWebView(const QPointF &point)
{
    if (!epubDocument())
        return;
    if (!isActiveReader()) {
        delayActiveBookViewController();
        return;
    }
    if (m_parts->layout->isVertical()) {
        toggleShowBar();
        return;
    }
    EpubPages &pages = *m_parts->epubPages;
    const int currPage = m_parts->position->currPage();
    EPubWebView *current = pages.pageAt(currPage - 1);
    if (!current)
        return;
    // Focus is taken only when the page differs from the last focused one, so repeated taps on one
    // page do not ask again. The stored number counts from 1: the view at index 4 is kept as 5.
    if (int(current->index()) + 1 != pages.lastFocusEpubPage()) {
        current->becomeFirstResponder();
        pages.setLastFocusEpubPage(int(current->index()) + 1);
    }
    const ui::ScrollView *inner = current->innerScrollView();
    const QRectF bounds = current->bounds();
    // The choice is made from the tap's x within the page, the inner scroll position and width,
    // and the page's place in the book. A page without an inner scroll view passes 0 for both
    // offset and width.
    const EpubPages::Turn turn
        = EpubPages::turnForTap(point.x(), bounds.x(), bounds.width(), inner ? inner->contentOffset().x() : 0,
            inner ? inner->contentSize().width() : 0, currPage, imageCount());
    // The switch does no range checks of its own: it relies on turnForTap to offer a neighbouring
    // column or page only where there is one.
    const int column = EpubPages::columnOf(*current);
    switch (turn) {
    case EpubPages::Turn::PreviousColumn:
        EpubPages::showColumn(*current, column - 1);
        break;
    case EpubPages::Turn::NextColumn:
        EpubPages::showColumn(*current, column + 1);
        break;
    case EpubPages::Turn::PreviousPage:
        // The layout takes an index from 0 while currPage counts from 1. From page 5, index 3
        // shows page 4, and the next-page case passes 5 to show page 6.
        m_parts->layout->setPageAtIndex(currPage - 2);
        break;
    case EpubPages::Turn::NextPage:
        m_parts->layout->setPageAtIndex(currPage);
        break;
    case EpubPages::Turn::ToggleBars:
        toggleShowBar();
        break;
    }
}

// A link inside the book: the place left goes into the history; a link into another spine page
// shows that page from its start, then its anchor.
void BookViewController::openEpubLink(const QString &path, const QString &anchor)
{
    EPubDocument *document = epubDocument();
    if (!document)
        return;
    // Must come before the page turn, because it records the current place, which would otherwise
    // already be the link's target.
    m_parts->positions->addCurrToAnchorHistory();
    const int before = m_parts->position->currPage();
    int index = document->findUrlIndex(path);
    // A path not found in the spine is taken as a link within the page shown: on page 7 the index
    // becomes 6, so the page stays and the anchor is still applied.
    if (index < 0)
        index = before - 1;
    m_parts->layout->setPageAtIndex(index);
    // The current page is read again because the turn above may have changed it. If it has no
    // container, nothing more is done, though the history entry stays.
    EPubWebView *current = m_parts->epubPages->pageAt(m_parts->position->currPage() - 1);
    if (!current)
        return;
    // Only a real change of page resets the scroll: a link from page 7 to index 6 compares 7 with
    // 7 and keeps the reader's place.
    if (before != index + 1)
        if (ui::ScrollView *inner = current->innerScrollView())
            inner->setContentOffset(QPointF());
    // The anchor is set after the reset, which would otherwise undo any scrolling the anchor
    // causes.
    if (!anchor.isEmpty())
        current->setAnchor(anchor);
}
