#include "study/CvUIDetailViewController.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "base/RgbaColor.h"
#include "base/views/CvPaneSwichButton.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "base/views/StudyWorkspaceState.h"
#include "exchange/CvUIFileExportViewController.h"
#include "guides/NotificationController.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notes/FootNoteView.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "outline/DigestView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookContents.h"
#include "reader/BookSearch.h"
#include "reader/BookViewController.h"
#include "reader/CvUIBookStyleController.h"
#include "reader/NEOColorPickerViewController.h"
#include "reader/NoteLineRefresh.h"
#include "reader/PDFDocumentCropViewController.h"
#include "reader/PageBookmarks.h"
#include "reader/PageLayout.h"
#include "reader/PageScroller.h"
#include "reader/PdfExportJob.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIBrowseBar.h"
#include "study/CvUIToolBar.h"
#include "study/CvUIView.h"
#include "study/DividerPan.h"
#include "study/StudyBookStyleHost.h"
#include "study/StudyFileExportHost.h"
#include "study/StudyNotifications.h"

#include <QCoreApplication>
#include <algorithm>
#include <optional>
#include <utility>

namespace {
// A request to switch the notebook again waits for the steps that posted it to end.
const QByteArray kDelaySwitchTopic = QByteArrayLiteral("delaySwitchTopic:");
constexpr int kDelaySwitchTopicMs = 200;
} // namespace

CvUIDetailViewController::CvUIDetailViewController()
    : fNoteLineController(std::make_shared<NoteLineViewController>(
        [](const QList<QColor> &colors) { return std::make_shared<NEOColorPickerViewController>(colors); }))
    , fNotificationController(std::make_shared<NotificationController>())
    , m_queue(std::make_unique<fnd::OperationQueue>(QStringLiteral("reader pane")))
    , m_linkQueue(std::make_unique<fnd::OperationQueue>(QStringLiteral("reader pane links")))
    , m_searchQueue(std::make_shared<fnd::OperationQueue>(QStringLiteral("reader pane search")))
    , m_skUIView(std::make_shared<CvUIView>())
    , m_toolBar(std::make_shared<CvUIToolBar>())
    , m_browseBar(std::make_shared<CvUIBrowseBar>())
{
    NoteEditability::setCurrent(this);
    m_queue->setMaxConcurrentOperationCount(1);
    m_linkQueue->setMaxConcurrentOperationCount(1);
    m_searchQueue->setMaxConcurrentOperationCount(1);
    m_toolBar->setActions({ [this] { sliderChanged(); }, [this] { touchUp(); },
        [this] {
            if (m_bookViewController)
                m_bookViewController->layout().transLayoutDir();
        },
        [this] { popContents(m_toolBar->contentsButton().get()); },
        // The history buttons move every reader back and forward in its reading positions.
        [this] {
            fnd::NotificationCenter::defaultCenter().post(
                notif::kGoBackAnchorHistory, static_cast<const void *>(this));
        },
        [this] {
            fnd::NotificationCenter::defaultCenter().post(
                notif::kGoForwardAnchorHistory, static_cast<const void *>(this));
        },
        [this](ui::View *sender) { multiView(sender); } });
    wireToolActions();
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        notif::kRefreshCurrentTopic, nullptr, [this](const fnd::Notification &n) { refreshCurrentTopic(n); });
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        InterfaceTheme::kRefreshThemeName, nullptr, [this](const fnd::Notification &) { refreshTheme(); });

    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        notif::kEditTagOfNote, nullptr, [this](const fnd::Notification &n) { editTagOfNote(n.userInfo()); });
    buildSummaryController();
    observeContentsRequests();
    observeBrowsing();
    observeWorkspaceRequests();
    observeExports();
    observeTopicCommands();
    observeImport();
    observeToolRequests();
}

void CvUIDetailViewController::loadView()
{
    const std::shared_ptr<CvUIView> root = m_skUIView;
    root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    setView(root);
    m_toolBar->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    // The tool bar lies over the browse strip: its page slider straddles its top edge and the
    // page label stands above that.
    root->addSubview(m_browseBar);
    root->addSubview(m_toolBar);
    // The books bar and the navigation bar, both hidden.
    buildBars();
    layoutReader();
}

// Places the readers and the tool bar in the pane's current bounds. Every reader is placed by the
// pane, never by an autoresizing rule: a reader keeps its position while it still has its old
// frame, takes the new one and lays its pages out for it.
void CvUIDetailViewController::layoutReader()
{
    ui::View *root = view();
    const QRectF b = root->bounds();
    const qreal barHeight = m_toolBar->style().height;
    m_toolBar->setFrame(QRectF(0, b.height() - barHeight, b.width(), barHeight));
    m_toolBar->setHidden(!m_barsShown);
    for (const auto &reader : m_bookViewControllers) {
        ui::View *readerView = reader->view();
        if (readerView->superview() != root)
            root->insertSubview(reader->sharedView(), 0);
        readerView->setAutoresizingMask(ui::AutoresizingNone);
        placeReader(*reader);
    }
    placeBrowseBar();
    placeBookHeader();
    applyColors();
    applyReaderBorders();
}

void CvUIDetailViewController::viewDidLayoutSubviews()
{
    // The header follows the pane's width, the browse strip its foot; the books bar's row stays
    // centred.
    placeBookHeader();
    placeBrowseBar();
    centreBooksBar();
    for (const auto &reader : m_bookViewControllers) {
        if (reader->isViewLoaded())
            placeReader(*reader);
    }
}

// A reader whose frame changes lays its pages out for the new one from the position it showed in
// the old one, and a column zoomed out is centred in the new width at once, not only when the
// reader's own layout pass comes round.
void CvUIDetailViewController::placeReader(BookViewController &reader)
{
    const QRectF frame = frameForBookViewController(&reader);
    if (reader.view()->frame() == frame)
        return;
    PageLayout &layout = reader.layout();
    layout.keepPosition();
    reader.view()->setFrame(frame);
    layout.reLayout(true);
    reader.pageScroller().centreColumn();
}

void CvUIDetailViewController::sliderChanged()
{
    if (m_bookViewController)
        m_bookViewController->refreshSliderLabel();
}

void CvUIDetailViewController::touchUp()
{
    if (m_bookViewController) {
        m_bookViewController->refreshSliderLabel();
        m_bookViewController->refreshSlider();
    }
}

void CvUIDetailViewController::toolBarWillAppear()
{
    m_toolBar->willAppear(m_bookViewController.get());
}

void CvUIDetailViewController::refreshCurrentTopic(const fnd::Notification &notification)
{
    const QVariantMap info = notification.userInfo();
    const void *self = this;
    fnd::DelayedCalls::cancel(self, kDelaySwitchTopic, {});
    fnd::DelayedCalls::perform(
        self, kDelaySwitchTopic, {}, kDelaySwitchTopicMs, [this, info] { delaySwitchTopic(info); });
}

void CvUIDetailViewController::delaySwitchTopic(const QVariantMap &info)
{
    const bool force = info.value(QStringLiteral("force_reopen")).toBool();
    BookViewController *reader = m_bookViewController.get();
    if (reader)
        reader->positionHistory().clearAnchorHistory();
    const std::shared_ptr<CvBook> book = reader ? reader->currBook() : nullptr;
    if (book) {
        // A book that names no notebook of its own stays in the one shown.
        const QString own = book->string(attr::kCurrenttopicid);
        if (force || (!own.isEmpty() && own != reader->currTopicId()))
            goToItem(book->md5real(), own.isEmpty() ? reader->currTopicId() : own, {});
        return;
    }
    // A book the reader left unopened (its password was asked for) opens again as it was asked.
    if (force && !m_lastBookMd5.isEmpty())
        goToItem(m_lastBookMd5, m_lastTopicId, {});
}

void CvUIDetailViewController::drawingPenChanged(bool)
{
    // The pen's own work is the drawing editor's; a note line editor must not keep the keys.
    endNoteLineEditing();
}

void CvUIDetailViewController::endNoteLineEditing()
{
    if (fNoteLineController->editingFootNoteView())
        fNoteLineController->setEditingFootNoteView(nullptr);
}

void CvUIDetailViewController::selectTopicOnRect(
    const QRectF &rect, const QString &topicid, const QVariantList &notes)
{
    selectTopicOnRect(rect, topicid, notes, QString());
}

void CvUIDetailViewController::selectTopicOnWindowRect(
    const QRectF &windowRect, const QString &topicid, const QVariantList &notes)
{
    ui::View *root = view();
    selectTopicOnRect(root ? root->convertRectFrom(windowRect, nullptr) : windowRect, topicid, notes);
}

void CvUIDetailViewController::checkNewNoteEditing(const std::shared_ptr<CvBookNote> &note)
{
    if (m_notemode)
        fNoteLineController->checkNewNoteEditing(note);
}

// The queues' destructors cancel what is pending and wait for the running operation; a search's
// steps still queued to the main thread hold their operation, not the pane.
CvUIDetailViewController::~CvUIDetailViewController()
{
    if (exportFileController)
        exportFileController->setHost(nullptr);
    if (fBookStyleController)
        fBookStyleController->setHost(nullptr);
    if (NoteEditability::current() == this)
        NoteEditability::setCurrent(nullptr);
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    m_searchQueue->cancelAllOperations();
}

// A card being edited in the note line is opened again for its note once the rotation is done.
void CvUIDetailViewController::willRotateToInterfaceOrientation(int, double)
{
    if (m_bookViewController)
        m_bookViewController->closeHighlightEdit();
    m_rotateFocusNote.reset();
    if (const NoteEditView *editor = fNoteLineController ? fNoteLineController->noteEditView() : nullptr)
        if (const DigestView *card = editor->noteEditor(); card && !card->notes().isEmpty())
            m_rotateFocusNote = card->notes().first();
}

// The desktop reports the pad idiom, whose note line stays open through a rotation.
void CvUIDetailViewController::willAnimateRotationToInterfaceOrientation(int, double)
{
    if (const std::shared_ptr<CvBookNote> note = std::exchange(m_rotateFocusNote, nullptr))
        fnd::NotificationCenter::defaultCenter().post(notif::kPopupEditNote, static_cast<const void *>(this),
            { { QStringLiteral("note"), QVariant::fromValue(note) } });
}

void CvUIDetailViewController::cropPdf()
{
    ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
    ui::ViewController *root = window ? window->rootViewController() : nullptr;
    if (!m_bookViewController || !root)
        return;
    auto crop = std::make_shared<PDFDocumentCropViewController>(m_bookViewController);
    auto navigation = std::make_shared<ui::NavigationController>(crop);
    ui::NavigationBar *bar = navigation->navigationBar();
    ui::NavigationBarStyle style = bar->style();
    style.background = toQColor(InterfaceTheme::defaultBookHeaderColor());
    bar->setStyle(style);
    bar->setTintColor(toQColor(InterfaceTheme::defaultTintColorForDarkBackground()));
    crop->setPreferredContentSize(root->view()->bounds().size());
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    root->presentViewController(navigation, true);
}

// ---- The note line column ------------------------------------------------------------------------

namespace {
constexpr double kNoteLineRelayoutSeconds = 0.3;

// The pane switch shows whether the column is open. A closed column shows no cards: their
// connector lines reach left of the column and would lie across the reader from its edge.
void showColumnOpen(NoteLineViewController &line, bool open)
{
    line.paneSwitch()->setSwitchOpen(open);
    if (ui::View *cards = line.notelineView())
        cards->setHidden(!open);
}

double noteLineWidth()
{
    const AppServices *services = AppServices::current();
    return (services ? services->marginPanelWidth() : double(NoteLineViewController::kDefaultWidth))
        + NoteLineViewController::kPaneSwitchWidth;
}
} // namespace

void CvUIDetailViewController::viewDidLoad()
{
    // The column opens as the user left it.
    const CvModelTool *tool = CvModelTool::sharedInstance();
    const std::optional<QVariantMap> status = tool ? tool->getUiStatus() : std::nullopt;
    if (status && status->value(QStringLiteral("notelinemode")).toInt() != 0)
        m_notemode = 1;
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    m_horizonalSplit = defaults.boolForKey(QStringLiteral("corvane_horizonalsplit"));
    m_applePencilMode = defaults.boolForKey(QStringLiteral("corvane_applepencilmode"));
    // The notebook always shows full size; the notebook pane reads the default.
    m_fullScreenSummary = true;
    defaults.setBool(true, QStringLiteral("FullscreenSummary"));
    // The divider between readers follows a press-and-drag in the gap (a mouse drag is a one-finger
    // pan); it starts only where a divider is (gestureRecognizerShouldBegin).
    m_longG
        = makeDividerPan(this, [this](ui::PanGestureRecognizer &recognizer) { handleLongPress(recognizer); });
    view()->addGestureRecognizer(m_longG);
    ui::View *line = fNoteLineController->view();
    line->setFrame(noteLineFrame());
    line->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleHeight);
    view()->addSubview(fNoteLineController->sharedView());
    showColumnOpen(*fNoteLineController, m_notemode != 0);
    if (const auto self = std::dynamic_pointer_cast<CvUIDetailViewController>(weak_from_this().lock()))
        fNoteLineController->setHost(std::static_pointer_cast<NoteLineHost>(self));
    auto &center = fnd::NotificationCenter::defaultCenter();
    center.addObserver(static_cast<const void *>(this), notif::kSwitchNoteLine, nullptr,
        [this](const fnd::Notification &n) { SwitchNoteLine(n); });
    buildBookHeader();
    observeBooksBar();
    center.addObserver(static_cast<const void *>(this), notif::kShowBar, nullptr,
        [this](const fnd::Notification &n) { showBar(n.value(QStringLiteral("show")).toBool()); });
    applySliderColors();
}

QRectF CvUIDetailViewController::noteLineFrame()
{
    const QRectF pane = view()->bounds();
    const double width = noteLineWidth();
    const double shown = m_notemode ? width : NoteLineViewController::kPaneSwitchWidth;
    return QRectF(pane.width() - shown, 0, width, pane.height());
}

double CvUIDetailViewController::notelinePaneWidth() const
{
    return m_notemode ? noteLineWidth() : 0;
}

void CvUIDetailViewController::setNoteLineControlsHidden(bool hidden)
{
    const NoteLineViewController &line = *fNoteLineController;
    for (ui::View *control : { static_cast<ui::View *>(line.incWidthBtn()),
             static_cast<ui::View *>(line.decWidthBtn()), static_cast<ui::View *>(line.paneSwitch()) })
        if (control)
            control->setHidden(hidden);
}

void CvUIDetailViewController::SwitchNoteLine(const fnd::Notification &notification)
{
    const QVariantMap &info = notification.userInfo();
    int mode = m_notemode;
    if (info.contains(QStringLiteral("notemode"))) {
        mode = info.value(QStringLiteral("notemode")).toInt();
        if (mode == 1 && m_notemode != 0)
            return;
    } else if (!info.contains(QStringLiteral("refreshmargin"))) {
        mode = m_notemode ? 0 : 1;
    }
    const bool closing = m_notemode != 0 && mode == 0;
    const bool opening = m_notemode == 0 && mode != 0;
    m_notemode = mode;

    NoteLineViewController &line = *fNoteLineController;
    line.setEditingFootNoteView(nullptr);
    line.view();
    showColumnOpen(line, mode != 0);
    // The pane's own note line and reader are told directly: no other reader has a stake in it.
    if (closing) {
        line.closeAllFootBadge();
        if (m_bookViewController)
            m_bookViewController->noteLineRefresh().dropPending();
    }

    CvModelTool *tool = CvModelTool::sharedInstance();
    QVariantMap status = tool->getUiStatus().value_or(QVariantMap());
    status.insert(QStringLiteral("notelinemode"), mode);
    tool->setUiStatus(status);

    // The column moves with the reader's new frame; a reader drawing into a file moves at once.
    // The reader keeps the pane's width under the column, so neither a column that opens nor a
    // new column width changes its layout, and no layout refresh brings the cards: the column asks
    // the reader for the cards of the pages on screen itself (an opened column would else stay
    // empty until the page moved).
    const bool newWidth = info.contains(QStringLiteral("refreshmargin"));
    auto relayout = [this, newWidth, opening] {
        if (isViewLoaded()) {
            fNoteLineController->view()->setFrame(noteLineFrame());
            placeBookHeader();
        }
        if (m_bookViewController && m_bookViewController->isViewLoaded()) {
            m_bookViewController->layout().reLayout();
            if (newWidth || opening)
                m_bookViewController->refreshNoteline(QVariantMap { { QStringLiteral("NotesDirty"), true } });
        }
    };
    if (m_bookViewController && m_bookViewController->syncmode())
        relayout();
    else
        ui::View::animate(kNoteLineRelayoutSeconds, relayout);
    line.refreshButtons();
}

void CvUIDetailViewController::popoverControllerDidDismissPopover(CvUIPopoverController &popover)
{
    if (m_popoverTopicSwitch.get() == &popover)
        CvUIPopoverController::releaseLater(std::exchange(m_popoverTopicSwitch, nullptr));
    if (m_popover.get() == &popover) {
        CvUIPopoverController::releaseLater(std::exchange(m_popover, nullptr));
        returnLentNotebook();
    }
}

// ---- Finding the way in a book -------------------------------------------------------------------

void CvUIDetailViewController::observeBrowsing()
{
    // The buttons step the pane's own reader; no other reader is asked.
    m_browseBar->setActions({ [this] {
                                 if (m_bookViewController)
                                     m_bookViewController->positionHistory().stepAnchorHistory(
                                         AnchorDirection::Back);
                             },
        [this] {
            if (m_bookViewController)
                m_bookViewController->positionHistory().stepAnchorHistory(AnchorDirection::Forward);
        },
        [this] { bookmark0(); }, [this] { vellorance(); } });
    auto &center = fnd::NotificationCenter::defaultCenter();
    const void *self = static_cast<const void *>(this);
    center.addObserver(self, notif::kActiveBookViewController, nullptr,
        [this](const fnd::Notification &n) { activeBookViewController(n); });
    // Only the active reader posts the counts; the check keeps a stale poster out all the same.
    center.addObserver(self, notif::kBrowseHistoryChanged, nullptr, [this](const fnd::Notification &n) {
        if (!m_bookViewController || n.sender() != static_cast<const void *>(m_bookViewController.get()))
            return;
        m_browseBar->setHistoryCounts(
            n.value(QStringLiteral("count_back")).toInt(), n.value(QStringLiteral("count_forw")).toInt());
    });
}

// The strip lies in a row of its own on the tool bar, at its left end: it covers neither the
// workspace's bar, nor the header strip, nor the readers, which end above its row.
void CvUIDetailViewController::placeBrowseBar()
{
    if (!isViewLoaded())
        return;
    const QRectF b = view()->bounds();
    const QSizeF size = m_browseBar->sizeThatFits(b.size());
    const qreal foot = b.height() - m_toolBar->style().height;
    m_browseBar->setFrame(QRectF(QPointF(0, foot - size.height()), size));
    m_browseBar->setHidden(!m_barsShown);
    // The page label above the tool bar's slider stands in the strip's row: it keeps clear of the
    // strip's buttons.
    m_toolBar->setPageLabelKeepOut(
        m_browseBar->isHidden() ? QRectF() : m_toolBar->convertRectFrom(m_browseBar->frame(), view()));
}

qreal CvUIDetailViewController::studyBarCover() const
{
    const std::shared_ptr<ui::View> bar = m_studyNavigationBar.lock();
    return bar && !bar->isHidden() ? bar->frame().height() : 0;
}
