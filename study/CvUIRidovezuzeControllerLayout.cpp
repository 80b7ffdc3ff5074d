// The study workspace's view tree, its display modes and its layout pass: which pane shows, where
// the bar's buttons and search field go for the board's width, the underline of the current mode,
// the grip on the seam, the board panel and the pointer shapes.
#include "study/CvUIRidovezuzeController.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvPaneSwichButton.h"
#include "base/views/FlatUIKit.h"
#include "base/views/UIButtonUIEx.h"
#include "guides/CvCoachTaskManager.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/AudioRecViewController2.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/ToolTip.h"
#include "reader/BookViewController.h"
#include "study/CvUIBookBoardView.h"
#include "study/CvUIDetailViewController.h"
#include "study/RidovezuzeDummyView.h"
#include "study/RidovezuzeView.h"
#include "study/StudyNotifications.h"

#include <QCoreApplication>
#include <QtMath>

namespace {

// The mode is kept as a plain integer: setDisplayMode() writes it and viewDidLoad() casts it back.
// Renumbering StudyDisplayMode would therefore change what an already stored value means.
const QString kStudyBoardModeKey = QStringLiteral("corvane_studyboardmode");

// Makes a button, puts it on the bar and hands back shared ownership. The action is optional: an
// empty function registers no target, so the button then does nothing when pressed.
std::shared_ptr<ui::Button> barButton(
    ui::View &bar, const QRectF &frame, ui::AutoresizingMask mask, std::function<void()> action)
{
    auto button = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    button->setFrame(frame);
    button->setAutoresizingMask(mask);
    if (action)
        button->addTarget([action = std::move(action)](ui::Control &, ui::Event *) { action(); },
            ui::ControlEventTouchUpInside);
    bar.addSubview(button);
    return button;
}

} // namespace

// ---- Building the view ---------------------------------------------------------------------------

void CvUIRidovezuzeController::loadView()
{
    // The size is provisional. The children are placed against these bounds, and their resizing
    // masks carry them along when the board gets its real size.
    auto board = std::make_shared<RidovezuzeView>(QRectF(0, 0, 320, 480));
    board->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    board->setCursorAnswer([this](const QPointF &point) { return cursorAt(point); });
    // The board must be set before buildBar() runs, because that method fetches it through view().
    setView(board);
    const QRectF b = board->bounds();

    // This sheet covers the whole board behind the panel, and a touch on it closes the panel. Its
    // hidden flag is also the record of whether the panel is open, which guidanceShown() reads.
    m_backView = std::make_shared<RidovezuzeDummyView>(b);
    m_backView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    QColor dim(Qt::white);
    dim.setAlphaF(0.6);
    m_backView->setBackgroundColor(dim);
    m_backView->setAlpha(0.3);
    m_backView->setOnTouch([this] { dismissGuidance(); });
    board->addSubview(m_backView);

    // The panel starts at the bar's foot: the bar lies above it, and none of its rows hides there.
    m_topPanel = std::make_shared<ui::View>(
        QRectF(-m_style.panelWidth, m_style.barHeight, m_style.panelWidth, b.height() - m_style.barHeight));
    // The panel is parked with its right edge at x = 0, just outside the board. The flexible right
    // margin keeps it there when the board widens; popupGuidance() later slides it to x = 0.
    m_topPanel->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleHeight);
    m_bookBoardView = std::make_shared<CvUIBookBoardView>(m_topPanel->bounds());
    m_bookBoardView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_bookBoardView->setBoard(this);
    // The host may have been set before the view existed. setBookCloudHost() keeps it in the field
    // for this moment and passes on later changes itself.
    m_bookBoardView->setCloudHost(m_bookCloudHost);
    m_topPanel->addSubview(m_bookBoardView);
    board->addSubview(m_topPanel);

    // Built last, so that the bar is stacked above the sheet and the panel.
    buildBar();
}

void CvUIRidovezuzeController::buildBar()
{
    ui::View *board = view();
    const qreal w = board->bounds().width();
    const QSizeF size = m_style.buttonSize;
    m_studyNavigationBar = std::make_shared<ui::View>(QRectF(0, 0, w, m_style.barHeight));
    m_studyNavigationBar->setAutoresizingMask(
        ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    board->addSubview(m_studyNavigationBar);
    ui::View &bar = *m_studyNavigationBar;
    // Gives only the horizontal place: a button's top is the bar's top. The buttons at exportX
    // start on one spot, and layoutBar() spreads the mode group from there on each pass.
    const auto at = [&size](qreal x) { return QRectF(QPointF(x, 0), size); };
    const ui::AutoresizingMask none = ui::AutoresizingNone;
    // With a flexible left margin a button keeps its distance from the bar's right end. The style,
    // more and cloud buttons rely on this, since layoutBar() sets their visibility but not their
    // places.
    const ui::AutoresizingMask right = ui::AutoresizingFlexibleLeftMargin;
    // The mode buttons switch the panes; the search button opens the notebook search on a narrow
    // board, the cloud button the sync settings.
    m_exportBtn = barButton(bar, at(m_style.exportX), none, [this] { exportNotebook(m_exportBtn.get()); });
    // The lambda reads the member when the button is pressed, not when it is made. That matters
    // because the member is assigned only after barButton() returns.
    m_bookBtn = barButton(bar, at(m_style.exportX), none, [this] { bookViewMode(m_bookBtn.get()); });
    m_booknotesBtn
        = barButton(bar, at(m_style.exportX), none, [this] { booknotesViewMode(m_booknotesBtn.get()); });
    m_searchBtn = barButton(bar, at(m_style.exportX), none, [this] { search(m_searchBtn.get()); });
    m_notebookBtn
        = barButton(bar, at(m_style.exportX), none, [this] { notebookViewMode(m_notebookBtn.get()); });
    m_reviewBtn
        = barButton(bar, at(m_style.exportX), none, [this] { flashcardsViewMode(m_reviewBtn.get()); });
    m_styleBtn = barButton(bar, at(w - size.width()), right, [this] { styleSetting(m_styleBtn.get()); });
    m_moreBtn = barButton(bar, at(w - size.width()), right, [this] { more(m_moreBtn.get()); });
    m_cloudBtn
        = barButton(bar, at(w - m_style.cloudFromRight), right, [this] { cloudSetting(m_cloudBtn.get()); });
    // The buttons show pictures only: each names itself while the pointer rests on it.
    const std::pair<ui::Button *, const char *> names[] = {
        { m_exportBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarExport") },
        { m_bookBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MenuBookMode") },
        { m_booknotesBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MenuSideNotesMode") },
        { m_searchBtn.get(), QT_TRANSLATE_NOOP("Localizable", "Search") },
        { m_notebookBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MenuFullNotesMode") },
        { m_reviewBtn.get(), QT_TRANSLATE_NOOP("Localizable", "MenuFlashcardsMode") },
        { m_styleBtn.get(), QT_TRANSLATE_NOOP("Localizable", "Styles") },
        { m_moreBtn.get(), QT_TRANSLATE_NOOP("Localizable", "ToolbarMore") },
        { m_cloudBtn.get(), QT_TRANSLATE_NOOP("Localizable", "Cloud") },
    };
    // The macro above only marks the keys for the translation tools; the lookup happens here, at
    // run time, and needs the same "Localizable" context to find them.
    for (const auto &[button, key] : names)
        ui::ToolTip::setFor(*button, QCoreApplication::translate("Localizable", key));

    // A placeholder frame: layoutBar() works out the field's left edge and width from the board's
    // width.
    m_searchBar = std::make_shared<ui::SearchBar>(QRectF(100, 0, 200, m_style.barHeight));
    bar.addSubview(m_searchBar);
    m_badge = std::make_shared<ui::BadgeView>();
    m_badge->setHidesWhenZero(true);
    bar.addSubview(m_badge);
    // The speech bar floats over the panes, under the grip.
    m_speechBar->install(*board);
}

void CvUIRidovezuzeController::buildGrip()
{
    const QSizeF grip = m_style.gripSize;
    m_resizeBar = std::make_shared<ui::View>(QRectF(QPointF(0, 0), grip));
    // Half the grip's width is the handle's left edge, not its centre. The layout pass moves the
    // grip without resizing it, so this offset holds.
    m_resizeBarHandler
        = std::make_shared<ui::View>(QRectF(grip.width() / 2, 0, m_style.handleWidth, grip.height()));
    m_resizeBarHandler->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    m_resizeBarHandler->layer()->setCornerRadius(m_style.handleRadius);
    // The desktop is never the phone: the handle always shows in the grip.
    m_resizeBar->addSubview(m_resizeBarHandler);
    // Hidden until the side by side layout shows it, as there is no seam to drag in the single
    // pane modes.
    m_resizeBar->setHidden(true);
    view()->addSubview(m_resizeBar);
}

// The part of viewDidLoad that builds the panes' places, the bar's looks and the grip.
void CvUIRidovezuzeController::viewDidLoad()
{
    ui::View *board = view();
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // The notice may come at any time. RefreshTheme() returns early while the grip is not built,
    // so a notice during this method does not touch views that do not exist yet.
    center.addObserver(static_cast<const void *>(this), InterfaceTheme::kRefreshThemeName, nullptr,
        [this](const fnd::Notification &) { RefreshTheme(); });
    if (m_detailController) {
        m_detailController->setStudyNavigationBar(m_studyNavigationBar);
        ui::View *pane = m_detailController->view();
        QRectF frame = board->bounds();
        // QRectF::setLeft() moves the left edge and leaves the right one, so the width shrinks.
        // With a 1000 wide board and a panel width of 300, the pane spans 300 to 1000 and is 700
        // wide.
        frame.setLeft(frame.left() + m_boardPanelWidth);
        pane->setFrame(frame);
        pane->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        // Under the sheet, so that the open panel dims the reader too, and thereby also under the
        // panel and the bar.
        board->insertSubviewBelow(m_detailController->sharedView(), m_backView.get());
    }
    const fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    // The fallback when nothing is stored. The validity test is needed because integerForKey()
    // alone could not tell a missing value from a stored zero. The field is set directly, without
    // setDisplayMode(), so no pane is swapped and no mode change is counted here.
    m_displayMode = StudyDisplayMode::DocumentOnly;
    if (defaults.objectForKey(kStudyBoardModeKey).isValid())
        m_displayMode = StudyDisplayMode(int(defaults.integerForKey(kStudyBoardModeKey)));
    if (fSearchViewController) {
        fSearchViewController->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultSidebarColor()));
        // The bar's search field is the notebook pane's filter.
        fSearchViewController->setSearchBar(m_searchBar);
    }
    // Closes the guidance state from the start; otherwise popupGuidance() would take the panel for
    // open and return at once.
    m_backView->setHidden(true);
    m_topPanel->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));

    // Has no frame yet: refreshDisplayModeFocus() places it under a mode button, and does nothing
    // as long as this view is missing.
    m_modeFocusView = std::make_shared<ui::View>();
    m_studyNavigationBar->addSubview(m_modeFocusView);
    m_lineView = std::make_shared<ui::View>(QRectF(0, m_style.barHeight - 1, board->bounds().width(), 1));
    // The flexible top margin holds the one unit high line at the bar's foot, should the bar's
    // height change.
    m_lineView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    m_studyNavigationBar->addSubview(m_lineView);
    m_searchBtn->setHidden(true);
    m_moreBtn->setHidden(false);
    buildGrip();
    buildDragging();
    buildDoubleClick();
    // Must follow buildGrip(), because RefreshTheme() takes the grip as the sign that the views it
    // colours are there.
    RefreshTheme();

    viewDidLoadRootButton();
}

// ---- Display modes -------------------------------------------------------------------------------

void CvUIRidovezuzeController::setDisplayMode(StudyDisplayMode requested)
{
    // Settles which mode the width allows, stores it, then moves the panes inside an animation and
    // tells the other parts. A request for the current mode still runs the layout and the posts;
    // only the stored reading place, the coach count and checkBookViewSize() are tied to a real
    // change.
    ui::View *board = view();
    const qreal width = board->bounds().width();
    const bool narrow = width < kNarrowWidth;
    const StudyDisplayMode previous = m_displayMode;
    StudyDisplayMode mode = requested;
    // A narrow board never shows both panes: the request toggles between the single ones.
    if (mode == StudyDisplayMode::SideBySide && narrow) {
        // For example, a narrow board showing the notebook turns a side by side request into the
        // document, and the next such request turns back to the notebook. If the board was already
        // side by side, neither case applies, and the layout pass below falls back to the
        // notebook.
        if (previous == StudyDisplayMode::NotebookOnly)
            mode = StudyDisplayMode::DocumentOnly;
        else if (previous == StudyDisplayMode::DocumentOnly)
            mode = StudyDisplayMode::NotebookOnly;
    }
    // The reader's place is stored before its pane hides or makes room for the notebook.
    if (mode != previous && m_detailController)
        m_detailController->storeReadingPlaces();
    // Set before any pane moves: showNotebookView(), the layout pass and the underline all read
    // this field, not the local variable.
    m_displayMode = mode;
    fnd::UserDefaults::standardUserDefaults().setInteger(int(mode), kStudyBoardModeKey);
    if (mode != previous) {
        // The coach marks count a mode the user stayed in, not every click through the modes.
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), "delayTrackDisplayMode", {});
        // Each change cancels the waiting call and starts the delay again, so three changes within
        // one delay raise the count by one.
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), "delayTrackDisplayMode", {}, m_style.countModeChangeAfterMs, [] {
                CvCoachTaskManager &coach = CvCoachTaskManager::sharedInstance();
                coach.setTaskDisplayModeChangeCount(coach.taskDisplayModeChangeCount() + 1);
            });
    }
    // A removal may still be waiting from a switch to the document. Without the cancel, going back
    // to side by side during the slide would have the notebook pane taken away soon after it was
    // shown.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "removeNotebookView", {});

    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = static_cast<const void *>(this);
    // Either controller may be absent, so these pointers can be null and each use below is
    // guarded. The reader is held by a shared pointer for the length of the call.
    ui::View *pane = m_detailController ? m_detailController->view() : nullptr;
    ui::View *notebook = fSearchViewController ? fSearchViewController->view() : nullptr;
    const std::shared_ptr<BookViewController> reader
        = m_detailController ? m_detailController->fBookViewController() : nullptr;
    const double animation = m_style.paneAnimation;
    if (mode == StudyDisplayMode::NotebookOnly) {
        if (reader)
            reader->closeHighlightEdit();
        m_searchBar->setHidden(narrow);
        m_resizeBar->setHidden(true);
        // Done before the layout, because barCover() asks barsShown() to find where the notebook
        // pane's top edge goes.
        if (m_detailController)
            m_detailController->showBar(true);
        // The block captures locals by reference, so it depends on being run before this method
        // returns. The delayed calls outlive the method and therefore capture nothing but the
        // controller, or nothing at all.
        ui::View::animate(animation, [&] {
            if (pane)
                pane->setHidden(true);
            showNotebookView();
            viewWillLayoutSubviews();
        });
    } else if (mode == StudyDisplayMode::DocumentOnly) {
        m_searchBar->setHidden(true);
        m_resizeBar->setHidden(true);
        // After its slide out, or at once.
        if (notebook && previous == StudyDisplayMode::SideBySide)
            fnd::DelayedCalls::perform(
                self, "removeNotebookView", {}, qRound(animation * 1000), [this] { removeNotebookView(); });
        else if (notebook)
            removeNotebookView();
        // Shown before the animation starts, so that the reader is visible while it widens over
        // the room the notebook gives up.
        if (pane)
            pane->setHidden(false);
        // The notebook slides left by its own width until it is outside the board, and the layout
        // pass for this mode leaves its frame alone. The delayed removal is timed to the same
        // duration, turned into milliseconds: 0.3 would give 300. Removing it at once would cut
        // the slide off.
        ui::View::animate(animation, [&] {
            if (notebook && previous == StudyDisplayMode::SideBySide)
                notebook->setFrame(notebookFrame(-m_boardPanelWidth, m_boardPanelWidth));
            viewWillLayoutSubviews();
            if (m_detailController)
                m_detailController->layoutDetailView();
        });
    } else if (mode == StudyDisplayMode::SideBySide) {
        m_searchBar->setHidden(narrow);
        m_resizeBar->setHidden(false);
        if (pane)
            pane->setHidden(false);
        // Called before the starting frames are set: a newly inserted pane is put at its final
        // place by this method, and the frames below then move it back outside the board.
        showNotebookView();
        if (previous == StudyDisplayMode::DocumentOnly && notebook && pane) {
            // Both slide into place: the notebook pane in from the left edge.
            pane->setFrame(board->bounds());
            // The starting frames are set outside the animation block, so that the layout pass
            // inside it has a distance to animate.
            notebook->setFrame(notebookFrame(-m_boardPanelWidth, m_boardPanelWidth));
        }
        ui::View::animate(animation, [&] {
            viewWillLayoutSubviews();
            if (m_detailController)
                m_detailController->layoutDetailView();
        });
        if (mode != previous)
            checkBookViewSize();
        center.post(notif::kShowBar, self, { { QStringLiteral("show"), true } });
    }
    // The summary is stopped in both single pane modes, whether or not the mode changed; side by
    // side leaves it running.
    if (mode == StudyDisplayMode::NotebookOnly || mode == StudyDisplayMode::DocumentOnly)
        center.post(notif::kStopBookSummary, self, { { QStringLiteral("force"), true } });
    if (m_detailController && m_detailController->notemode() != 0)
        center.post(notif::kSwitchNoteLine, self, { { QStringLiteral("refreshmargin"), 1.0 } });
    refreshDisplayModeFocus();
    center.post(notif::kRefreshStatusView, self);
}

void CvUIRidovezuzeController::showNotebookView()
{
    // Can be called repeatedly: a pane already on the board is only unhidden, and keeps its frame
    // and appearance state. The place of a new pane follows from m_displayMode, so the caller must
    // have set that first.
    if (!fSearchViewController)
        return;
    ui::View *board = view();
    ui::View *notebook = fSearchViewController->view();
    notebook->setHidden(false);
    if (notebook->superview() == board)
        return;
    // Shown anew, the pane starts where the layout puts it, not at the size its view was built at:
    // the mode's animation would grow it from there, and its first frames show its bars that narrow.
    const QRectF place = m_displayMode == StudyDisplayMode::SideBySide
        ? notebookFrame(0, m_boardPanelWidth)
        : notebookFrame(0, board->bounds().width());
    // The notebook mode calls this from inside its animation block, so the frame change has to be
    // exempted explicitly.
    ui::View::performWithoutAnimation([&] { notebook->setFrame(place); });
    // The pane makes its views when it appears, and releases them when it goes.
    fSearchViewController->beginAppearanceTransition(true, false);
    // The notebook goes directly beneath the reader pane, hence also beneath the bar and the
    // sheet. Without a reader pane on the board, index 0 gives the same result by putting it
    // behind everything.
    if (m_detailController && m_detailController->view()->superview() == board)
        board->insertSubviewBelow(fSearchViewController->sharedView(), m_detailController->view());
    else
        board->insertSubview(fSearchViewController->sharedView(), 0);
    fSearchViewController->endAppearanceTransition();
}

void CvUIRidovezuzeController::removeNotebookView()
{
    // Loading is tested before view() is asked for, so that a pane is not built just to be
    // removed. A pane already off the board ends here too, which makes a second call harmless and
    // keeps the disappearance calls from running twice.
    if (!fSearchViewController || !fSearchViewController->isViewLoaded()
        || !fSearchViewController->view()->superview())
        return;
    fSearchViewController->beginAppearanceTransition(false, false);
    fSearchViewController->view()->removeFromSuperview();
    fSearchViewController->endAppearanceTransition();
}

// ---- The layout pass -----------------------------------------------------------------------------

void CvUIRidovezuzeController::viewWillLayoutSubviews()
{
    // Runs as the layout callback and is also called directly by setDisplayMode() inside its
    // animations, so it must give the same result when repeated at the same width.
    if (!isViewLoaded())
        return;
    const QRectF bounds = view()->bounds();
    const qreal width = bounds.width();
    const bool widthChanged = width != m_lastWidth;
    // Taken before the mode changes, whose own layout pass must not close the note line again.
    m_lastWidth = width;
    // The comparison is strict: a board of exactly kNarrowWidth counts as wide. setDisplayMode()
    // and layoutBar() use the same test, and the three must agree.
    if (width < kNarrowWidth) {
        if (widthChanged)
            fnd::NotificationCenter::defaultCenter().post(notif::kSwitchNoteLine,
                static_cast<const void *>(this), { { QStringLiteral("notemode"), 0 } });
        // This comes back into the present method through setDisplayMode(). The nested pass finds
        // the notebook mode and does not recurse again; the outer one then goes on with the
        // changed mode.
        if (m_displayMode == StudyDisplayMode::SideBySide)
            setDisplayMode(StudyDisplayMode::NotebookOnly);
    }
    layoutBar(width);
    layoutPanes(bounds);
}

void CvUIRidovezuzeController::layoutBar(qreal width)
{
    const bool narrow = width < kNarrowWidth;
    const qreal group = narrow ? m_style.narrowGroupWidth : m_style.wideGroupWidth;
    // Centres the mode group. On a 1000 wide board with a group of 300, x0 is 350; a step of 60
    // then puts the four buttons at 350, 410, 470 and 530. A narrow board skips the side by side
    // button and the later ones close the gap.
    const qreal x0 = (width - group) / 2;
    const qreal step = m_style.groupStep;
    // moveLeft() keeps the button's size, where setLeft() would stretch it.
    const auto place = [](ui::Button &button, qreal x) {
        QRectF f = button.frame();
        f.moveLeft(x);
        button.setFrame(f);
    };
    qreal x = x0;
    place(*m_bookBtn, x);
    if (!narrow)
        place(*m_booknotesBtn, x += step);
    place(*m_notebookBtn, x += step);
    place(*m_reviewBtn, x += step);
    m_searchBtn->setFrame(m_booknotesBtn->frame());
    refreshDisplayModeFocus();

    QRectF field = m_searchBar->frame();
    // The width is set after the left edge in both branches, because setLeft() alters the width.
    // On a narrow board the inset counts on both sides: 400 wide with an inset of 50 leaves 300.
    if (narrow) {
        field.setLeft(m_style.narrowSearchInset);
        field.setWidth(width - 2 * m_style.narrowSearchInset);
    } else {
        // Right of the export button's place, or of the back button's word when that reaches
        // further.
        qreal start = m_exportBtn->frame().x() + m_style.searchGap;
        // The back button counts only while it sits on this bar. Taking the larger value means a
        // short word does not pull the field left of its usual start.
        if (m_rootBtn && m_rootBtn->superview() == m_studyNavigationBar.get())
            start = qMax(start, m_rootBtn->frame().right() + m_style.searchAfterBack);
        field.setLeft(start);
        // The field takes a share of the room between its start and the mode group, rounded up and
        // capped. With x0 at 350, a start of 100 and a share of 0.8 it is 200 wide, or 180 if that
        // is the maximum.
        field.setWidth(qMin<qreal>(m_style.maxSearchWidth, qCeil((x0 - start) * m_style.searchShare)));
    }
    m_searchBar->setFrame(field);
    // A field too short for the words shows an empty placeholder instead of a clipped one.
    m_searchBar->setPlaceholder(field.width() > m_style.placeholderMinWidth
            ? QCoreApplication::translate("Localizable", "Search study notes")
            : QString());
    m_searchBar->setShowsBookmarkButton(true);
    m_searchBar->setShowsCancelButton(narrow);

    // The back button's word takes the export button's place, which stays hidden.
    m_moreBtn->setHidden(false);
    m_styleBtn->setHidden(true);
    m_searchBtn->setHidden(true);
    m_exportBtn->setHidden(true);
    // The side by side button goes with the mode it stands for, which a narrow board cannot show.
    for (ui::Button *button : { m_booknotesBtn.get(), m_cloudBtn.get() })
        button->setHidden(narrow);
    // These branches only hide the field; showing it is left to setDisplayMode(). In the document
    // mode there is no notebook pane for it to filter.
    if (narrow)
        m_searchBar->setHidden(true);
    else if (m_displayMode == StudyDisplayMode::DocumentOnly)
        m_searchBar->setHidden(true);

    // Read after the review button was placed above, so the badge follows it. Only the origin is
    // computed; the badge keeps the size it has.
    const QRectF review = m_reviewBtn->frame();
    const QRectF badge = m_badge->frame();
    m_badge->setFrame(
        QRectF(QPointF(review.x() + m_style.badgeOffset.x(), review.height() / 2 + m_style.badgeOffset.y()),
            badge.size()));
}

// The reader pane lies under the bar, which covers none of its readers (the pane keeps the bar's
// room free while the bars show). The notebook pane draws its own bars at its top edge, so it
// starts below the bar while the bar shows.
void CvUIRidovezuzeController::layoutPanes(const QRectF &bounds)
{
    ui::View *pane = m_detailController ? m_detailController->view() : nullptr;
    ui::View *notebook = fSearchViewController ? fSearchViewController->view() : nullptr;
    const std::shared_ptr<BookViewController> reader
        = m_detailController ? m_detailController->fBookViewController() : nullptr;
    // While the document renders itself into a PDF its pane keeps its frame.
    const bool keepPane = !pane || (reader && reader->syncmode());
    // keepPane is also true when there is no pane, so testing it doubles as the null check in the
    // cases below.
    switch (m_displayMode) {
    case StudyDisplayMode::SideBySide: {
        QRectF right = bounds;
        right.setLeft(bounds.left() + m_boardPanelWidth);
        if (!keepPane)
            pane->setFrame(right);
        if (notebook)
            notebook->setFrame(notebookFrame(0, m_boardPanelWidth));
        // Puts the grip across the seam, half the overlap to the right of centre. With the seam at
        // 300, a width of 40 and an overlap of 10, it starts at 300 - 15 = 285 and ends at 325.
        // Vertically it is centred on the board.
        const QSizeF grip = m_resizeBar->frame().size();
        m_resizeBar->setHidden(false);
        m_resizeBar->setFrame(QRectF(QPointF(right.x() - (grip.width() - m_style.gripSeamOverlap) / 2,
                                         (bounds.height() - grip.height()) / 2),
            grip));
        break;
    }
    // The reader pane's frame is left as it is, since setDisplayMode() hides that pane in this
    // mode.
    case StudyDisplayMode::NotebookOnly:
        if (notebook)
            notebook->setFrame(notebookFrame(0, bounds.width()));
        m_resizeBar->setHidden(true);
        break;
    case StudyDisplayMode::DocumentOnly:
        if (!keepPane)
            pane->setFrame(bounds);
        m_resizeBar->setHidden(true);
        break;
    }
}

qreal CvUIRidovezuzeController::barCover() const
{
    // Gives the height the bar takes from the notebook pane: zero if the bar is missing or hidden,
    // or if the reader reports its bars as not shown. Without a detail controller the bar's own
    // state decides.
    if (!m_studyNavigationBar || m_studyNavigationBar->isHidden())
        return 0;
    if (m_detailController && !m_detailController->barsShown())
        return 0;
    return m_studyNavigationBar->frame().height();
}

QRectF CvUIRidovezuzeController::notebookFrame(qreal x, qreal width)
{
    // With a 600 high board and a bar of 44 the pane starts at 44 and is 556 high. The lower limit
    // keeps the height from going negative on a board shorter than the bar. A negative x is
    // allowed and gives the position outside the left edge.
    const qreal top = barCover();
    return QRectF(x, top, width, qMax<qreal>(0, view()->bounds().height() - top));
}

void CvUIRidovezuzeController::refreshDisplayModeFocus()
{
    if (!m_modeFocusView)
        return;
    ui::Button *target = nullptr;
    // Reviewing wins over the display mode, which keeps its value meanwhile; the underline returns
    // to the mode's button once reviewing() is false and this runs again.
    if (reviewing())
        target = m_reviewBtn.get();
    else if (m_displayMode == StudyDisplayMode::NotebookOnly)
        target = m_notebookBtn.get();
    else if (m_displayMode == StudyDisplayMode::SideBySide)
        target = m_booknotesBtn.get();
    else if (m_displayMode == StudyDisplayMode::DocumentOnly)
        target = m_bookBtn.get();
    if (!target)
        return;
    // Uses the button's current frame, so layoutBar() calls this after placing the buttons. For a
    // button 44 high at the top and a rise of 4, the underline starts at 40.
    const QRectF f = target->frame();
    m_modeFocusView->setFrame(
        QRectF(f.x(), f.y() + f.height() - m_style.focusRise, f.width(), m_style.focusHeight));
}

// ---- Theme ---------------------------------------------------------------------------------------

void CvUIRidovezuzeController::RefreshTheme()
{
    // The grip is built after the other views coloured here, so its presence stands for theirs.
    if (!isViewLoaded() || !m_resizeBar)
        return;
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    QColor handle = tint;
    handle.setAlphaF(m_style.handleAlpha);
    m_resizeBarHandler->setBackgroundColor(handle);
    // Asks whether the view is loaded first, so that a theme change alone does not build the
    // notebook pane.
    if (fSearchViewController && fSearchViewController->isViewLoaded())
        fSearchViewController->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultSidebarColor()));
    m_topPanel->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    m_studyNavigationBar->setBackgroundColor(toQColor(InterfaceTheme::defaultBookHeaderColor()));
    m_lineView->setBackgroundColor(FlatUIKit::mix(toQColor(InterfaceTheme::defaultTextColor()),
        toQColor(InterfaceTheme::defaultBackgroundColor()), m_style.lineShare));
    m_modeFocusView->setBackgroundColor(tint);
    const std::pair<ui::Button *, const char *> images[] = { { m_exportBtn.get(), "upload50" },
        { m_bookBtn.get(), "literature50" }, { m_booknotesBtn.get(), "navibar50" },
        { m_notebookBtn.get(), "mind_map50" }, { m_reviewBtn.get(), "flashcards50" },
        { m_searchBtn.get(), "search50" }, { m_styleBtn.get(), "styles50" }, { m_cloudBtn.get(), "cloud64" },
        { m_moreBtn.get(), "menu44" } };
    for (const auto &[button, name] : images)
        setSimpleImage(*button, QString::fromLatin1(name));
    refreshDueCount();
}

// ---- The board panel -----------------------------------------------------------------------------

ui::View *CvUIRidovezuzeController::backView() const
{
    return m_backView.get();
}

bool CvUIRidovezuzeController::guidanceShown() const
{
    // False as well before the view is built, which lets dismissGuidance() be called at any time.
    return m_backView && !m_backView->isHidden();
}

void CvUIRidovezuzeController::setBookCloudHost(BookCloudHost *host)
{
    m_bookCloudHost = host;
    if (m_bookBoardView)
        m_bookBoardView->setCloudHost(host);
}

void CvUIRidovezuzeController::popupGuidance()
{
    // Called for its effect: it makes sure the view is loaded, so that the sheet and the panel
    // used below exist.
    view();
    if (guidanceShown())
        return;
    m_backView->setHidden(false);
    ui::Layer *shadow = m_topPanel->layer();
    // The panel slides from its parked place to the board's left edge, and gains its shadow in the
    // same animation.
    ui::View::animate(m_style.paneAnimation, [&] {
        QRectF f = m_topPanel->frame();
        f.moveLeft(0);
        m_topPanel->setFrame(f);
        shadow->setShadowOffset(QSizeF(15, 0));
        shadow->setShadowOpacity(0.4);
        shadow->setShadowRadius(30);
    });
    // The topic is null without a notebook controller or when the id finds none; the board view
    // then loads with an empty string.
    const auto topic = fSearchViewController
        ? CvModelTool::sharedInstance()->getTopicFromId(fSearchViewController->currTopic())
        : nullptr;
    m_bookBoardView->loadData(topic ? topic->localbookmd5() : QString());
}

void CvUIRidovezuzeController::dismissGuidance()
{
    if (!guidanceShown())
        return;
    // The flag changes at once, not at the end of the slide, so a second touch during the
    // animation returns above.
    m_backView->setHidden(true);
    ui::Layer *shadow = m_topPanel->layer();
    ui::View::animate(m_style.paneAnimation, [&] {
        QRectF f = m_topPanel->frame();
        f.moveLeft(-f.width());
        m_topPanel->setFrame(f);
        // The shadow has to go as well: the parked panel's right edge touches the board's left
        // edge, and a shadow cast to the right would still fall on the board.
        shadow->setShadowOffset(QSizeF(0, 0));
        shadow->setShadowOpacity(0);
        shadow->setShadowRadius(0);
    });
    m_bookBoardView->clearData();
}

// ---- The pointer ---------------------------------------------------------------------------------

ui::Cursor CvUIRidovezuzeController::cursorAt(const QPointF &point) const
{
    // The cast is needed because view() is not const. The tests below run in order and the first
    // hit decides, so the recorder wins over the divider, and the divider over the grip and the
    // switch.
    CvUIRidovezuzeController &self = const_cast<CvUIRidovezuzeController &>(*this);
    ui::View *board = self.view();
    // The docked recorder is dragged by the hand.
    if (m_recorder && m_recorder->isViewLoaded() && !m_recorder->view()->isHidden()
        && m_recorder->view()->superview() == board && m_recorder->view()->frame().contains(point))
        return ui::Cursor::OpenHand;
    // The readers' divider: the arrows along the split.
    const bool noteLineOn = m_detailController && m_detailController->notemode() != 0;
    if (m_detailController && m_detailController->isViewLoaded()) {
        ui::View *pane = m_detailController->view();
        // The frame is in its superview's coordinates, so comparing it with the point makes sense
        // only while the pane sits directly on the board. isOverSplit() expects the pane's own
        // coordinates, hence the conversion.
        if (!pane->isHidden() && pane->superview() == board && pane->frame().contains(point)
            && m_detailController->isOverSplit(pane->convertPointFrom(point, board)))
            return m_detailController->horizonalSplit() ? ui::Cursor::ResizeLeftRight
                                                        : ui::Cursor::ResizeUpDown;
    }
    // Works for a view at any depth, by converting the point into its own coordinates. It checks
    // the view's own hidden flag but not those of its parents, so the callers add a test of the
    // mode.
    const auto over = [board, &point](const ui::View *v) {
        return v && !v->isHidden() && v->isDescendantOfView(board)
            && v->bounds().contains(v->convertPointFrom(point, board));
    };
    const bool onGrip = m_displayMode == StudyDisplayMode::SideBySide && over(m_resizeBar.get());
    const CvPaneSwichButton *paneSwitch
        = m_detailController ? m_detailController->fNoteLineController->paneSwitch() : nullptr;
    // The switch belongs to the reader's side, whose pane is hidden in the notebook mode without
    // the switch itself being marked hidden.
    const bool onSwitch = m_displayMode != StudyDisplayMode::NotebookOnly && over(paneSwitch);
    // With the note line on, the pointer shows both directions; with notemode() at 0 it points
    // left only.
    if (onGrip || onSwitch)
        return noteLineOn ? ui::Cursor::ResizeLeftRight : ui::Cursor::ResizeLeft;
    return ui::Cursor::Arrow;
}
