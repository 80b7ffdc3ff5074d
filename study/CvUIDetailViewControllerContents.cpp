// The reader pane's contents pane (table of contents, book search, page thumbnails, bookmarked
// pages) and its popovers: the contents popover or its hand-over to the root on a wide window, the
// font and book style popover, the notebook requests and the full-size switch, and closing them.
// Tabs and the book search's text follow the search bar; the search starts 1.0 s after the last
// change. Every delay runs through fnd::DelayedCalls on fnd::Clock.
#include "study/CvUIDetailViewController.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "base/views/StudyWorkspaceState.h"
#include "model/CvBook.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NotesNotifications.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"
#include "reader/BookContents.h"
#include "reader/BookSearch.h"
#include "reader/BookViewController.h"
#include "reader/CvUIBookStyleController.h"
#include "reader/DictionaryLookUp.h"
#include "reader/PDFSearchQueryOperation.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/CvUISummaryController.h"
#include "study/CvUIToolBar.h"
#include "study/CvUIView.h"
#include "study/StudyBookStyleHost.h"
#include "study/StudyNotifications.h"

#include <QCoreApplication>

namespace {

// Names of the delayed calls. Cancelling must use the same target, name and argument as
// scheduling, so both sides take them from here.
const QByteArray kRefreshSearch = QByteArrayLiteral("refreshSearch");
const QByteArray kDelayPopupContents = QByteArrayLiteral("delayPopupContents");
constexpr int kRefreshSearchMs = 1000;
constexpr int kDelayPopupContentsMs = 200;
// A workspace at least this wide shows the contents beside the document, from the root.
constexpr qreal kWideWorkspace = 640;
// The one non-empty topic id for which refreshAfterDBChange goes on to reload the marks tab.
const QString kBookmarkTopicId = QStringLiteral("B8A3326A-A857-4C43-9C5D-FF49131DAE4A");
const QString kFullscreenSummaryKey = QStringLiteral("FullscreenSummary");

// The preferred sizes of the contents, chosen by whether the search bar holds text. popContents
// and searchBarTextDidChange apply the same rule, so an open popover and a new one agree.
constexpr QSizeF kSizeWithText { 2000, 2000 };
constexpr QSizeF kSizeWithoutText { 400, 800 };
constexpr qreal kStyleWidth = 350;
// A PDF gets this fixed height. Other books get one 30 high row for each font plus 360, so 12
// fonts make 720.
constexpr qreal kStylePdfHeight = 247;
constexpr qreal kStyleFontRow = 30;
constexpr qreal kStyleEpubBase = 360;
constexpr QSizeF kNotebookPopoverSize { 650, 850 };

// Null when there is no current workspace or it is of another kind, so callers check the result
// before using it.
CvUIRidovezuzeController *studyBoard()
{
    return dynamic_cast<CvUIRidovezuzeController *>(StudyWorkspaceState::current());
}

void post(const QString &name, const void *sender, const QVariantMap &info = {})
{
    fnd::NotificationCenter::defaultCenter().post(name, sender, info);
}

} // namespace

// Makes the one summary controller that the popover and the root's panel take turns to show. Its
// tables, search bar and progress view are handed to the pane's view, through which the other
// methods reach them.
void CvUIDetailViewController::buildSummaryController()
{
    m_summaryController = std::make_shared<CvUISummaryController>();
    CvUISummaryController &summary = *m_summaryController;
    // Called for its effect alone: the subviews fetched in the next statement belong to the
    // summary's view, so that view comes first.
    summary.view();
    m_skUIView->setContentsViews(
        summary.fSummaryTableView(), summary.fSearchTableView(), summary.fSearchBar(), summary.fProgress());
    summary.fSearchBar()->setDelegate(this);
    summary.fSearchBar()->setPlaceholder(QCoreApplication::translate("Localizable", "Search"));
    summary.setSkimAction([this] { skimBook(); });
    summary.setGridReload([this] { m_skUIView->fSearchTableView()->reloadData(); });
    // In the root's panel: does the panel cover the whole workspace?
    summary.setCoversWorkspace([this]() -> std::optional<bool> {
        ui::NavigationController *navigation = m_summaryController->navigationController();
        ui::View *panel = navigation && navigation->isViewLoaded() ? navigation->view() : nullptr;
        ui::Window *window = panel ? panel->window() : nullptr;
        ui::ViewController *root = window ? window->rootViewController() : nullptr;
        CvUIRidovezuzeController *board = studyBoard();
        // No answer unless the summary's navigation view lies directly in the window's root view,
        // as in the case of a popover. A root is found only by way of a panel, so testing root
        // first also guards the use of panel that follows.
        if (!root || panel->superview() != root->view() || !board || !board->isViewLoaded())
            return std::nullopt;
        ui::View *boardView = board->view();
        // The panel's frame is in the root view's coordinates, so the board's bounds are converted
        // to those before comparing.
        return panel->frame() == boardView->convertRectTo(boardView->bounds(), root->view());
    });
    m_summaryController->setPreferredContentSize(kSizeWithoutText);
}

// All registrations use this pane as their key, and their closures call it directly, so they must
// be removed before the pane is destroyed.
void CvUIDetailViewController::observeContentsRequests()
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = this;
    center.addObserver(self, notif::kClearContentsView, nullptr,
        [this](const fnd::Notification &n) { ClearContentsView(n); });
    center.addObserver(self, notif::kRefreshPopoverSize, nullptr,
        [this](const fnd::Notification &) { refreshPopoverSize(); });
    center.addObserver(self, notif::kRefreshBookStyleDialog, nullptr,
        [this](const fnd::Notification &) { RefreshBookStyleDialog(); });
    // popSummary and rePopSummary do not call PopNotebook themselves: they post this notification,
    // and the request comes back through here like one from elsewhere.
    center.addObserver(self, outline::kPopNotebook, nullptr,
        [this](const fnd::Notification &n) { PopNotebook(n.userInfo()); });
    for (const QString &name : { notif::kGoMindMap, notif::kGoTableView, notif::kGoNotebook })
        center.addObserver(self, name, nullptr, [this](const fnd::Notification &) { GoMindMap(); });
    center.addObserver(
        self, notif::kZoomNotebookView, nullptr, [this](const fnd::Notification &) { ZoomNotebookView(); });
    center.addObserver(self, notif::kRefreshAfterDBChange, nullptr,
        [this](const fnd::Notification &n) { refreshAfterDBChange(n); });
}

void CvUIDetailViewController::closeGeneralPopover(bool animated)
{
    closePopover(animated);
}

// The counterpart of PopNotebook's lending. closePopover calls it whenever the general slot is
// cleared, whether or not the notebook was lent.
void CvUIDetailViewController::returnLentNotebook()
{
    // The content pointer doubles as the "lent" mark. Clearing it before anything else makes a
    // call without a loan, or a nested one during the layout below, return at once.
    if (!std::exchange(m_notebookPopoverContent, nullptr))
        return;
    CvUIRidovezuzeController *board = studyBoard();
    if (!board || !board->fSearchViewController)
        return;
    // Back below the reader pane while the workspace's display mode shows the notebook.
    NoteSearchViewController &notebook = *board->fSearchViewController;
    notebook.view()->removeFromSuperview();
    // The popover's stretching mask is undone even when the notebook is not put back. In
    // document-only mode the notebook stays out of the view tree with its own mask restored.
    notebook.view()->setAutoresizingMask(m_lentNotebookMask);
    if (!board->isViewLoaded() || board->displayMode() == StudyDisplayMode::DocumentOnly)
        return;
    // Inserting below the reader pane works only if that pane is a direct child of the board;
    // otherwise the notebook goes to the very back.
    ui::View *boardView = board->view();
    if (isViewLoaded() && view()->superview() == boardView)
        boardView->insertSubviewBelow(notebook.sharedView(), view());
    else
        boardView->insertSubview(notebook.sharedView(), 0);
    // The notebook still has the frame it had in the popover, so the board lays its panes out at
    // once.
    board->viewWillLayoutSubviews();
}

// ---- The contents ------------------------------------------------------------------------------

void CvUIDetailViewController::popContents(ui::View *anchor)
{
    // The contents' search reads the store file; a failed save is told and the contents still open.
    EditCommit::save();
    closeGeneralPopover(false);
    CvUISummaryController &summary = *m_summaryController;

    // The tabs: contents, search, skim, marks.
    auto tabs = std::make_shared<FUISegmentedControl>(QStringList { {}, {}, {}, {} }, QRectF(10, 9, 180, 26));
    const QString images[] = { QStringLiteral("bookmark50"), QStringLiteral("search50"),
        QStringLiteral("skim50"), QStringLiteral("mark50") };
    for (int k = 0; k < 4; ++k)
        tabs->setImage(ui::Image::imageNamed(images[k]), k);
    // m_contentsMode is the tab's index, so reopening the contents shows the tab last used. The
    // change target is added afterwards, for changes made from then on.
    tabs->setSelectedSegmentIndex(int(m_contentsMode));
    tabs->setCornerRadius(5);
    tabs->setClipsToBounds(true);
    tabs->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    tabs->addTarget([this](ui::Control &control, ui::Event *) { refreshContentsMode(&control); },
        ui::ControlEventValueChanged);
    auto title = std::make_shared<ui::View>(QRectF(0, 0, 200, 44));
    title->addSubview(tabs);
    summary.navigationItem()->setTitleView(title);

    CvUIRidovezuzeController *board = studyBoard();
    // Must be read before the wide route below may switch to side by side, or the summary would be
    // told the new mode as its starting one.
    if (StudyWorkspaceState *workspace = StudyWorkspaceState::current())
        summary.setStartDisplayMode(workspace->displayMode());
    // The first opening after the flag was set applies the current tab and resets the results;
    // later openings skip this and keep what was found.
    if (m_needsInitBookSearch) {
        initBookSearchBar();
        m_needsInitBookSearch = false;
    }

    // A wide workspace (the desktop reports the tablet idiom) shows the contents beside the
    // document, in the root's panel.
    if (board && board->isViewLoaded() && board->view()->bounds().width() >= kWideWorkspace) {
        if (board->displayMode() != StudyDisplayMode::SideBySide)
            board->setDisplayMode(StudyDisplayMode::SideBySide);
        // Contents already in a window are told to stop before they are shown again, because the
        // same controller is about to get a new navigation controller.
        if (summary.isViewLoaded() && summary.view()->window())
            post(notif::kStopBookSummary, this, { { QStringLiteral("force"), true } });
        m_skUIView->fSummaryTableView()->reloadData();
        m_skUIView->fSearchTableView()->reloadData();
        const void *self = this;
        // Cancelling first means that several requests within 200 ms open the panel once, 200 ms
        // after the last.
        fnd::DelayedCalls::cancel(self, kDelayPopupContents, {});
        fnd::DelayedCalls::perform(
            self, kDelayPopupContents, {}, kDelayPopupContentsMs, [this] { delayPopupContents(); });
        if (m_bookViewController)
            m_bookViewController->contents().refreshFocusOfTOC();
        return;
    }

    // Otherwise the pane's own popover.
    m_contentsNavigation = std::make_shared<ui::NavigationController>(m_summaryController);
    ui::NavigationBar *bar = m_contentsNavigation->navigationBar();
    bar->setTranslucent(false);
    ui::NavigationBarStyle style = bar->style();
    style.background = toQColor(InterfaceTheme::defaultBookHeaderColor());
    style.title = toQColor(InterfaceTheme::defaultTintColorForDarkBackground());
    bar->setStyle(style);
    bar->setTintColor(toQColor(InterfaceTheme::defaultTintColorForDarkBackground()));
    summary.view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    // The summary's navigation item is shared with the root's panel, so bar buttons left from
    // there are removed.
    summary.navigationItem()->setLeftBarButtonItem(nullptr);
    summary.navigationItem()->setRightBarButtonItem(nullptr);
    const QSizeF size = summary.fSearchBar()->text().isEmpty() ? kSizeWithoutText : kSizeWithText;
    summary.setPreferredContentSize(size);
    // Outside a window there is nothing to point at, so the navigation controller is prepared but
    // no popover is made.
    if (isViewLoaded() && view()->window()) {
        m_popover = std::make_shared<CvUIPopoverController>(m_contentsNavigation);
        m_popover->setPopoverPreferContentSize(size);
        // The search waits for the typing to pause, with the popover open.
        m_popover->popover()->setHoldsDelayedCalls(false);
        m_popover->setDelegate(this);
        // Below its anchor; an anchor in the pane's lower half (the tool bar's button) has no room
        // below it, so the contents open above.
        const QRectF at = anchorRect(anchor);
        // In a pane 1000 high, an anchor centred at y 980 is past 500: the arrow points down and
        // the contents open above it. A button in the navigation bar near y 20 gets the arrow up.
        // Without an anchor the rectangle is empty at 0, which also counts as high.
        const bool low = at.center().y() > view()->bounds().height() / 2;
        m_popover->presentPopoverFromRect(
            at, view(), low ? ui::PopoverArrowDirectionDown : ui::PopoverArrowDirectionUp, true);
    }
    if (m_bookViewController)
        m_bookViewController->contents().refreshFocusOfTOC();
}

// Hands the contents to the root. Its navigation controller is not stored in m_contentsNavigation,
// so contentsPopover does not take the panel for the pane's popover.
void CvUIDetailViewController::delayPopupContents()
{
    auto navigation = std::make_shared<ui::NavigationController>(m_summaryController);
    // The pane's search bar starts below the bar, not under it.
    navigation->navigationBar()->setTranslucent(false);
    post(notif::kBookSummary, this,
        { { QStringLiteral("summaryController"),
            QVariant::fromValue(std::static_pointer_cast<ui::ViewController>(navigation)) } });
}

void CvUIDetailViewController::togglePopContents(ui::View *anchor)
{
    if (summaryShown()) {
        // The summary may be showing in the popover or in the root's panel, so both are told to
        // close.
        closeGeneralPopover(true);
        post(notif::kStopBookSummary, this, { { QStringLiteral("force"), false } });
        return;
    }
    popContents(anchor);
}

// The general slot is shared by several popovers. This returns it only while it holds the
// contents, and null when it is empty or holds something else.
CvUIPopoverController *CvUIDetailViewController::contentsPopover() const
{
    return m_popover && m_contentsNavigation
            && m_popover->contentViewController() == m_contentsNavigation.get()
        ? m_popover.get()
        : nullptr;
}

bool CvUIDetailViewController::summaryShown() const
{
    // Being in a window is the test, which covers popover and panel alike. Checking that the view
    // is loaded first keeps the question from touching a view not yet made.
    return m_summaryController->isViewLoaded() && m_summaryController->view()->window();
}

// Takes the keyboard focus from the search bar while it is still on screen, then closes whatever
// is in the general slot.
void CvUIDetailViewController::ClearContentsView(const fnd::Notification &)
{
    m_skUIView->fSearchBar()->resignFirstResponder();
    closeGeneralPopover(true);
}

void CvUIDetailViewController::refreshPopoverSize()
{
    for (CvUIPopoverController *popover : { m_popover.get(), m_popoverTopicSwitch.get() }) {
        if (!popover || !popover->isPopoverVisible())
            continue;
        ui::ViewController *content = popover->contentViewController();
        // The preferred size is set on the controller inside the navigation controller, so that
        // one is asked. Either popover pointer may be null and is then skipped.
        if (auto *navigation = dynamic_cast<ui::NavigationController *>(content))
            content = navigation->topViewController();
        if (content)
            popover->setPopoverContentSize(content->preferredContentSize());
    }
}

void CvUIDetailViewController::skimBook()
{
    ui::SearchBar &bar = *m_skUIView->fSearchBar();
    // Taken off so that setting the text cannot report the change as well; the explicit call below
    // is then the single one. The delegate must be put back, or later typing would go unnoticed.
    bar.setDelegate(nullptr);
    bar.setText(PDFSearchQueryOperation::kSkimQuery);
    bar.setDelegate(this);
    searchBarTextDidChange(&bar, bar.text());
}

// ---- Tabs and the book search -----------------------------------------------------------------

void CvUIDetailViewController::refreshContentsMode(ui::View *sender)
{
    if (const auto *tabs = dynamic_cast<ui::SegmentedControl *>(sender))
        m_contentsMode = tabs->selectedSegmentIndex();
    // Also catches the -1 of a control without a selection.
    if (m_contentsMode < 0 || m_contentsMode > 3)
        return;
    CvUISummaryController &summary = *m_summaryController;
    const QRectF r = summary.view()->bounds();
    ui::TableView &table = *m_skUIView->fSummaryTableView();
    ui::CollectionView &grid = *m_skUIView->fSearchTableView();
    ui::SearchBar &bar = *m_skUIView->fSearchBar();
    ui::ProgressView &progress = *summary.fProgress();
    const auto moveProgressTo = [&progress](qreal y) {
        QRectF frame = progress.frame();
        frame.moveTop(y);
        progress.setFrame(frame);
    };
    // The search text is set without telling, then the change runs once.
    const auto setSearchText = [this, &bar](const QString &text) {
        bar.setDelegate(nullptr);
        bar.setText(text);
        bar.setDelegate(this);
        searchBarTextDidChange(&bar, text);
    };
    // Returns before stopSearch and leaves the search text alone, so looking at the contents table
    // does not reset a search.
    if (m_contentsMode == 0) {
        table.setFrame(r);
        table.setHidden(false);
        grid.setHidden(true);
        bar.setHidden(true);
        m_skUIView->setThumbnailsMode(false);
        return;
    }
    // The old tab's search is stopped before the new text is set, so its results do not run on
    // into the new tab.
    if (m_bookViewController)
        m_bookViewController->search().stopSearch();
    table.setHidden(true);
    grid.setHidden(false);
    if (m_contentsMode == 1) {
        // The search bar takes the top 44, so bounds of 400 by 800 leave the grid 756 high. The
        // progress line at y 40 lies over the bar's lower edge.
        grid.setFrame(r.adjusted(0, 44, 0, 0));
        bar.setHidden(false);
        moveProgressTo(40);
        setSearchText(QString());
        m_skUIView->setThumbnailsMode(false);
        return;
    }
    grid.setFrame(r);
    bar.setHidden(true);
    moveProgressTo(0);
    if (m_contentsMode == 2) {
        setSearchText(PDFSearchQueryOperation::kSkimQuery);
    } else if (m_bookViewController && m_bookViewController->pdfHandle()) {
        setSearchText(PDFSearchQueryOperation::kMarkQuery);
    } else {
        bar.setDelegate(nullptr);
        bar.setText(QString());
        bar.setDelegate(this);
        const QString message
            = QCoreApplication::translate("Localizable", "The bookmark function does not work with EPUB");
        ui::View *pane = summary.view();
        // Given in window coordinates when the summary is in a window, otherwise as the view's own
        // bounds.
        const QRectF frame = pane->window() ? pane->convertRectTo(pane->bounds(), nullptr) : pane->bounds();
        post(notif::kShowHUD, this,
            { { QStringLiteral("message"), message }, { QStringLiteral("detail"), message },
                { QStringLiteral("duration"), 2.0 }, { QStringLiteral("frame"), frame } });
        // The empty text has been set quietly above; this runs the change once, which clears the
        // results of the previous tab.
        searchBarTextDidChange(&bar, QString());
    }
    m_skUIView->setThumbnailsMode(true);
}

void CvUIDetailViewController::initBookSearchBar()
{
    refreshContentsMode();
    post(notif::kInitSearchResult, this);
}

// The common path for typing and for queries set by code. It resets the results where needed,
// picks the preferred size, has the popovers follow, and restarts the wait for the search.
void CvUIDetailViewController::searchBarTextDidChange(ui::SearchBar *, const QString &text)
{
    if (!text.isEmpty()) {
        // Typing keeps the results shown until the new search starts.
        if (m_skUIView->fSearchTableView()->isHidden())
            post(notif::kInitSearchResult, this);
        m_summaryController->setPreferredContentSize(kSizeWithText);
    } else {
        post(notif::kInitSearchResult, this);
        m_summaryController->setPreferredContentSize(kSizeWithoutText);
    }
    // Must come after the preferred size is set, because refreshPopoverSize reads it from the
    // summary.
    post(notif::kRefreshPopoverSize, this);
    const void *self = this;
    fnd::DelayedCalls::cancel(self, kRefreshSearch, {});
    // Changes at 0, 400 and 900 ms lead to one search at 1900 ms. The text is read from the bar
    // when the call fires, so the latest one counts. An empty text is scheduled too and then just
    // stops the running search.
    fnd::DelayedCalls::perform(self, kRefreshSearch, {}, kRefreshSearchMs, [this] { refreshSearch(); });
}

void CvUIDetailViewController::searchBarSearchButtonClicked(ui::SearchBar *bar)
{
    // The button searches at once; without cancelling, the waiting call would start the same
    // search a second time.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kRefreshSearch, {});
    if (!bar->text().isEmpty())
        refreshSearch();
}

// Ends any running search and hides its progress before starting the next. Empty text, or no
// reader, leaves it at that.
void CvUIDetailViewController::refreshSearch()
{
    if (m_bookViewController)
        m_bookViewController->search().stopSearch();
    m_skUIView->fProgress()->setHidden(true);
    const QString text = m_skUIView->fSearchBar()->text();
    if (!text.isEmpty() && m_bookViewController)
        m_bookViewController->search().searchText(text);
}

void CvUIDetailViewController::refreshAfterDBChange(const fnd::Notification &notification)
{
    const QVariant topic = notification.value(QStringLiteral("topicid"));
    // A change that names no topic, or an empty one, may concern the marks and passes. A change to
    // any other notebook is ignored.
    if (topic.isValid() && !topic.toString().isEmpty() && topic.toString() != kBookmarkTopicId)
        return;
    // The query is put back only while the marks tab is on screen; on another tab it would
    // overwrite the user's search text.
    if (!summaryShown() || m_contentsMode != 3)
        return;
    ui::SearchBar &bar = *m_skUIView->fSearchBar();
    bar.setDelegate(nullptr);
    bar.setText(PDFSearchQueryOperation::kMarkQuery);
    bar.setDelegate(this);
    // Going through the text change means a burst of database changes ends in one new search, a
    // second after the last.
    searchBarTextDidChange(&bar, bar.text());
}

// ---- The style popover -------------------------------------------------------------------------

void CvUIDetailViewController::fontChanged(ui::View *anchor)
{
    closeGeneralPopover(false);
    if (!fBookStyleController)
        return;
    // Made by whichever comes first, this method or setPreferencesOpener, and then kept, so an
    // opener set before the first popover is not lost.
    if (!m_bookStyleHost)
        m_bookStyleHost = std::make_unique<StudyBookStyleHost>(*this);
    // The style controller gets a plain pointer; the pane owns the host and must keep it for as
    // long as the controller may use it.
    fBookStyleController->setHost(m_bookStyleHost.get());
    fBookStyleController->view();
    // Without a reader the book counts as not a PDF, and the height follows the font list.
    const bool pdf = m_bookViewController && m_bookViewController->isPdf();
    const qreal height
        = pdf ? kStylePdfHeight : kStyleFontRow * fBookStyleController->fontList().size() + kStyleEpubBase;
    fBookStyleController->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBookPageColor()));
    // The reader lays its pages out and counts them again for each change while the dialog shows.
    presentInPopover(fBookStyleController, QSizeF(kStyleWidth, height), anchorRect(anchor),
        isViewLoaded() ? view() : nullptr, ui::PopoverArrowDirectionUp, false);
}

void CvUIDetailViewController::setPreferencesOpener(std::function<void()> open)
{
    if (!m_bookStyleHost)
        m_bookStyleHost = std::make_unique<StudyBookStyleHost>(*this);
    m_bookStyleHost->setPreferencesOpener(std::move(open));
}

// With nothing in the general slot no dialog opens. Otherwise it is closed and made again, so its
// height is worked out afresh, and it points at the title button whatever it was opened from.
void CvUIDetailViewController::RefreshBookStyleDialog()
{
    if (!m_popover)
        return;
    closeGeneralPopover(false);
    fontChanged(m_bookTitleButton.get());
}

// ---- The notebook requests ---------------------------------------------------------------------

void CvUIDetailViewController::popSummary(ui::View *anchor)
{
    const BookViewController *reader = m_bookViewController.get();
    const QString topicid = reader ? reader->currTopicId() : QString();
    if (!topicid.isEmpty())
        post(outline::kBookTopicSwitch, this);
    // The request ends at its first missing value.
    QVariantMap info;
    if (anchor) {
        // Stored as an untyped pointer to ui::View, and PopNotebook casts it back to exactly that
        // type. Putting in a pointer to a derived class without the conversion could give a wrong
        // address.
        info.insert(QStringLiteral("sender"), QVariant::fromValue(static_cast<void *>(anchor)));
        info.insert(QStringLiteral("arrow"), 1);
        const std::shared_ptr<CvBook> book = reader ? reader->currBook() : nullptr;
        // Stops in order: without a topic the request carries sender and arrow; with a topic but
        // no book, it also has "topicid" but no "bookmd5".
        if (!topicid.isEmpty()) {
            info.insert(QStringLiteral("topicid"), topicid);
            if (book)
                info.insert(QStringLiteral("bookmd5"), book->md5real());
        }
    }
    post(outline::kPopNotebook, this, info);
}

// Sends no sender, so PopNotebook closes what is open and does not present a popover.
void CvUIDetailViewController::rePopSummary()
{
    post(outline::kPopNotebook, this);
}

void CvUIDetailViewController::GoMindMap()
{
    popSummary(m_bookTitleButton.get());
}

void CvUIDetailViewController::PopNotebook(const QVariantMap &info)
{
    if (m_bookViewController) {
        m_bookViewController->closeHighlightEdit();
        m_bookViewController->dictionary().dismissReference();
    }
    // A request without a sender gives null here, and a missing arrow gives 0.
    auto *sender = static_cast<ui::View *>(info.value(QStringLiteral("sender")).value<void *>());
    const unsigned arrow = info.value(QStringLiteral("arrow")).toUInt();
    // Also brings back a notebook still lent to an earlier popover, so a new loan starts with the
    // notebook in its usual state.
    closeGeneralPopover(false);
    if (m_fullScreenSummary) {
        closePopoverTopicSwitch();
        return;
    }
    // Full size off: the notebook shows in a popover of its own, the workspace lending its
    // notebook pane while the popover is open.
    CvUIRidovezuzeController *board = studyBoard();
    // Checked before the notebook leaves the board: once it is taken out, a popover that could not
    // be presented would leave it nowhere.
    if (!board || !board->fSearchViewController || !sender || !isViewLoaded() || !view()->window())
        return;
    auto content = std::make_shared<ui::ViewController>();
    content->setView(std::make_shared<ui::View>(QRectF(QPointF(0, 0), kNotebookPopoverSize)));
    NoteSearchViewController &notebook = *board->fSearchViewController;
    notebook.view()->removeFromSuperview();
    notebook.view()->setFrame(content->view()->bounds());
    // Saved before it is replaced, for returnLentNotebook to restore.
    m_lentNotebookMask = notebook.view()->autoresizingMask();
    notebook.view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    content->view()->addSubview(notebook.sharedView());
    presentInPopover(content, kNotebookPopoverSize, anchorRect(sender), view(),
        arrow ? arrow : ui::PopoverArrowDirectionUp);
    // Must stay after presentInPopover, which begins by closing the slot and so calls
    // returnLentNotebook. With the mark already set, that call would pull the notebook out of the
    // new popover before it opened.
    m_notebookPopoverContent = content;
}

void CvUIDetailViewController::ZoomNotebookView()
{
    // The desktop reports the tablet idiom: the switch toggles.
    m_fullScreenSummary = !m_fullScreenSummary;
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setBool(m_fullScreenSummary, kFullscreenSummaryKey);
    defaults.synchronize();
    if (!m_fullScreenSummary) {
        // Turning full size off sends the bare request, which closes the general popover and waits
        // for a request with a sender to open the notebook.
        rePopSummary();
        return;
    }
    // Full size needs neither popover; closing the general one also returns a lent notebook to the
    // workspace.
    closePopoverTopicSwitch();
    closeGeneralPopover(false);
}
