/*
 * Decides which of the notebook's two views, outline and mind map, exist at a given moment, and
 * creates, reuses and releases them. Mode switches, requests to show a note and the pane's
 * appearance all end in updateViewStatus, which reads the controls and m_mixMode and rebuilds from
 * them. When the pane disappears, closeMap moves a single view into m_cacheView, where the next
 * updateViewStatus can adopt it until a timer drops it. Scroll positions are saved before views
 * are released and restored afterwards, at once and again by a delayed restorePos. Notifications
 * and delayed calls are registered under the pane's address, and the destructor cancels them by
 * that address.
 */
#include "notebook/NoteSearchViewController.h"
#include "mindmap/MindMapNotifications.h"

#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/views/CoachingCounters.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "base/views/StudyWorkspaceState.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/MindMapTiledView.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "notebook/NotebookNotifications.h"
#include "notebook/NotebookPaneHost.h"
#include "notebook/NotebookViewHosts.h"
#include "notes/comments/CommentsNotifications.h"
#include "outline/DigestTableView.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/BackgroundMonitor.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>

namespace {
// Removes a view from its superview, takes the pane's host off it and drops the reference.
template <class T> void release(std::shared_ptr<T> &view)
{
    // Clearing the host matters when something else still holds the view: it must not call back
    // into a pane that has let go of it. A null pointer passes through unchanged.
    if (view) {
        view->removeFromSuperview();
        view->setHost(nullptr);
    }
    view.reset();
}
} // namespace

NoteSearchViewController::NoteSearchViewController()
    : m_outlineHost(std::make_unique<NotebookOutlineHost>(*this))
    , m_mapHost(std::make_unique<NotebookMapHost>(*this))
{
    // The lambdas capture a raw `this`, so they are valid only while the pane lives. They are
    // registered under `self`, the same address the destructor passes to removeObserver; a
    // different key here would leave them behind after the pane is gone.
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = static_cast<const void *>(this);
    center.addObserver(
        self, notif::kCreateNoteFromPDF, nullptr, [this](const fnd::Notification &) { CreateNoteFromPDF(); });
    center.addObserver(self, notif::kRefreshAfterDBChange, nullptr,
        [this](const fnd::Notification &notice) { RefreshAfterDBChange(notice); });
    center.addObserver(self, notif::kReloadDigestNotes, nullptr,
        [this](const fnd::Notification &notice) { ReloadDigestNotes(notice); });
    center.addObserver(self, mindmap::kUpdateFromFocusChanged, nullptr,
        [this](const fnd::Notification &) { updateFromFocusChanged(); });
    center.addObserver(
        self, outline::kBookTopicSwitch, nullptr, [this](const fnd::Notification &) { BookTopicSwitch(); });
    center.addObserver(self, notif::kOpenBookDigestView, nullptr,
        [this](const fnd::Notification &notice) { OpenBookDigestView(notice); });
    center.addObserver(self, ui::BackgroundMonitor::kWillResignActiveName, nullptr,
        [this](const fnd::Notification &) { applicationWillResignActive(); });
    center.addObserver(self, notif::kInputSuggestion, nullptr,
        [this](const fnd::Notification &notice) { InputSuggestion(notice); });
    center.addObserver(self, notif::kImportNotesFromEvernote, nullptr,
        [this](const fnd::Notification &notice) { ImportNotesFromEvernote(notice); });
    center.addObserver(self, notif::kEvernoteImportFinished, nullptr,
        [this](const fnd::Notification &notice) { EvernoteImportFinished(notice); });
    center.addObserver(
        self, notif::kEscapeCommand, nullptr, [this](const fnd::Notification &) { EscapeCommand(); });
    center.addObserver(self, mindmap::kShowBookTips, nullptr,
        [this](const fnd::Notification &notice) { showBookTips(notice.userInfo()); });
    center.addObserver(self, InterfaceTheme::kRefreshThemeName, nullptr, [this](const fnd::Notification &) {
        // The theme can change before the view is loaded, when the handles in m_views are still
        // null.
        if (isViewLoaded())
            RefreshTheme();
    });
}

void NoteSearchViewController::setTitleEditor(OutlineTitleEditor *editor)
{
    // Kept even when no outline exists, because makeOutline hands it to each outline it creates
    // later.
    m_titleEditor = editor;
    if (m_noteTableView)
        m_noteTableView->setTitleEditor(editor);
}

NoteSearchViewController::~NoteSearchViewController()
{
    // A view may outlive the pane (a window still holds it): it stands alone from now on.
    if (m_noteTableView) {
        m_noteTableView->setHost(nullptr);
        m_noteTableView->setTitleEditor(nullptr);
    }
    if (m_noteMindMap)
        m_noteMindMap->setHost(nullptr);
    // Observers and pending delayed calls both capture `this`; either one firing after this point
    // would use a destroyed pane.
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    dismissPopover(false);
}

// ---- Display modes and the views -----------------------------------------------------------------

qreal NoteSearchViewController::workspaceWidth() const
{
    // Checked first because view() makes the view on first use, and a mere width query must not do
    // that. The resulting 0 lies below the narrow limit, so isMixMode answers false until the view
    // is loaded.
    if (!isViewLoaded())
        return 0;
    const ui::View *pane = const_cast<NoteSearchViewController *>(this)->view();
    // Without a superview the pane's own width stands in for the workspace's.
    const ui::View *workspace = pane->superview() ? pane->superview() : pane;
    return workspace->frame().width();
}

bool NoteSearchViewController::isMixMode() const
{
    // The desktop is never the phone: only the width and the workspace's mode count.
    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    // Without a workspace the notebook counts as shown alone, so only the user's choice and the
    // width decide. With m_mixMode on and a limit of 640, a width of 600 gives false and 640 gives
    // true; m_mixMode itself is not changed, so hybrid comes back at a rebuild once there is room.
    const StudyDisplayMode mode = workspace ? workspace->displayMode() : StudyDisplayMode::NotebookOnly;
    return m_mixMode && workspaceWidth() >= m_style.narrowWorkspaceWidth
        && mode == StudyDisplayMode::NotebookOnly;
}

MindMapCanvas *NoteSearchViewController::mindmapView() const
{
    return m_noteMindMap ? m_noteMindMap->mindmapView().get() : nullptr;
}

// Works in a fixed order: hide everything, save positions, release the view the mode does not
// need, adopt or make the one it does, then reset the edit tools, restore positions and lay out.
void NoteSearchViewController::updateViewStatus()
{
    if (!isViewLoaded() || !view()->superview() || m_inUpdateViewStatus)
        return;
    // Keeps a call made from within the rebuild from starting a second one on half-swapped views.
    // It is cleared only on the last line, so an early return added in between would block every
    // later rebuild.
    m_inUpdateViewStatus = true;
    const NotebookPaneViews &v = m_views;
    const void *self = static_cast<const void *>(this);
    // A restore left from an earlier rebuild must not run on its own schedule; a new one is set
    // below once the views are in place.
    fnd::DelayedCalls::cancel(self, "restorePos", {});

    CvModelTool *tool = CvModelTool::sharedInstance();
    // Without a store or a current notebook the topic is null and the hidden count 0, which hides
    // the button and leaves the notebook's name in the label empty.
    const std::shared_ptr<CvTopic> topic
        = tool && !m_currTopic.isEmpty() ? tool->getTopicFromId(m_currTopic) : nullptr;
    const int hidden = tool && !m_currTopic.isEmpty() ? tool->getHiddenNoteCountOfTopic(m_currTopic) : 0;
    v.hiddenNotesBtn->setHidden(hidden == 0);

    v.forumContainer->setHidden(true);
    for (ui::Button *b : { v.newgroupBtn.get(), v.sortBtn.get(), v.flashcardsBtn.get(), v.undoBtn.get(),
             v.redoBtn.get(), v.goBookBtn.get(), v.editBtn.get(), v.shareBtn.get() })
        b->setHidden(false);
    // Both containers start hidden, and each branch below shows its own, so a switch from hybrid
    // to a single view leaves no stale container on screen.
    v.outlineContainer->setHidden(true);
    v.mindmapContainer->setHidden(true);
    const auto tr = [](const char *key) { return QCoreApplication::translate("Localizable", key); };
    v.segControl->setTitle(tr("Outline"), 0);
    v.segControl->setTitle(tr("MindMap"), 1);
    v.segControlHybrid->setTitle(tr("Outline"), 0);
    v.segControlHybrid->setTitle(tr("MindMap"), 1);
    v.segControlHybrid->setTitle(tr("Hybrid"), 2);
    v.topicLabel->setText(
        tr("NotebookTitle").replace(QStringLiteral("%@"), topic ? topic->title() : QString()));

    // Must come before the branches below: they may release the views whose positions are read
    // here.
    saveScrollPos();
    for (ui::View *round : { static_cast<ui::View *>(v.emptyBtn.get()), v.shiftBack.get(), v.selallBack.get(),
             static_cast<ui::View *>(v.arrangeBtn.get()), v.arrangeBack.get(), v.snippetBack.get(),
             static_cast<ui::View *>(v.snippetBtn.get()), static_cast<ui::View *>(v.selallBtn.get()) })
        round->setHidden(true);

    const bool hybrid = isMixMode();
    // Hybrid adopts nothing from the cache: it keeps the views that exist and makes the missing
    // ones.
    if (hybrid)
        clearCache();
    const QColor sidebar = toQColor(InterfaceTheme::defaultSidebarColor());
    if (hybrid || v.segControl->selectedSegmentIndex() == 0) {
        if (!hybrid)
            releaseMindMap();
        // A cached outline is adopted only when there is no current one. closeMap left it in its
        // container, so it needs no inserting, just the reload below. A cached map, or a second
        // outline, is taken out of its container instead.
        if (auto cached = std::dynamic_pointer_cast<DigestTableView>(m_cacheView); cached && !m_noteTableView)
            m_noteTableView = cached;
        else if (m_cacheView && m_cacheView != m_noteTableView)
            m_cacheView->removeFromSuperview();
        if (m_noteTableView)
            m_noteTableView->reloadData();
        else
            makeOutline();
        v.outlineContainer->setHidden(false);
        // Ends row editing to match the button title "MultiEdit" and the hidden selection tools
        // set further down.
        m_noteTableView->setEditing(false, true);
        m_noteTableView->setBackgroundColor(sidebar);
    }
    if (hybrid || v.segControl->selectedSegmentIndex() == 1) {
        // Undoes the hiding above for these two: they belong to the map and show only while it
        // does.
        v.snippetBack->setHidden(false);
        v.snippetBtn->setHidden(false);
        if (!hybrid)
            releaseOutline();
        // The mirror of the outline's case. The extra comparison with m_noteTableView keeps an
        // outline that is in use in its container.
        if (auto cached = std::dynamic_pointer_cast<MindMapScrollView>(m_cacheView); cached && !m_noteMindMap)
            m_noteMindMap = cached;
        else if (m_cacheView && m_cacheView != m_noteMindMap && m_cacheView != m_noteTableView)
            m_cacheView->removeFromSuperview();
        if (!m_noteMindMap)
            makeMindMap();
        m_noteMindMap->setBackgroundColor(sidebar);
        if (m_noteMindMap->mindmapView()->tiledView())
            m_noteMindMap->mindmapView()->tiledView()->setNeedsDisplay();
        v.mindmapContainer->setHidden(false);
    }

    v.editBtn->setTitle(tr("MultiEdit"), ui::ControlStateNormal);
    for (ui::Button *tool : v.selectionTools())
        tool->setHidden(true);
    v.editmenuBtn->setHidden(true);

    // Drops just the reference: the cached view has by now been adopted or taken out of its
    // container. Its release timer has nothing left to do and is cancelled.
    m_cacheView.reset();
    fnd::DelayedCalls::cancel(self, "clearCache", {});
    // Applies the saved positions at once; the delayed restorePos applies them again and then
    // shows the start notes, which callers may still set after this method returns.
    loadScrollPos();
    fnd::DelayedCalls::perform(self, "restorePos", {}, m_style.restorePosMs, [this] { restorePos(); });
    viewWillLayoutSubviews();
    // The hint needs rows to point at, and shows only while the pinch count is below the limit or
    // a coach mark was requested. Cancelling first makes several quick rebuilds end in one hint.
    if (m_noteTableView && !m_noteTableView->infoLst().isEmpty()
        && (CoachingCounters::countOf(CoachingTask::OutlinePinch) < m_style.pinchHintCountLimit
            || CoachingCounters::coachMarkRequested())) {
        fnd::DelayedCalls::cancel(self, "delayShowPinchCoach", {});
        fnd::DelayedCalls::perform(
            self, "delayShowPinchCoach", {}, m_style.pinchHintMs, [this] { delayShowPinchCoach(); });
    }
    m_inUpdateViewStatus = false;
}

// Book, notebook and filter are set before initTemplate because it prepares the rows from them.
// Inserting at index 0 keeps the outline beneath the container's other subviews.
void NoteSearchViewController::makeOutline()
{
    CoachingCounters::raise(CoachingTask::ViewOutline);
    ui::View &container = *m_views.outlineContainer;
    m_noteTableView = std::make_shared<DigestTableView>(container.bounds());
    m_noteTableView->setHost(m_outlineHost.get());
    m_noteTableView->setTitleEditor(m_titleEditor);
    m_noteTableView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    container.insertSubview(m_noteTableView, 0);
    m_noteTableView->setCurrBook(m_currBook);
    m_noteTableView->setCurrTopic(m_currTopic);
    m_noteTableView->setSearchText(searchText());
    m_noteTableView->initTemplate();
}

// Follows makeOutline except for the filter, which is handed over after initTemplate, when the map
// already has its notebook.
void NoteSearchViewController::makeMindMap()
{
    CoachingCounters::raise(CoachingTask::ViewMindMap);
    ui::View &container = *m_views.mindmapContainer;
    m_noteMindMap = std::make_shared<MindMapScrollView>(container.bounds());
    m_noteMindMap->setHost(m_mapHost.get());
    m_noteMindMap->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    container.insertSubview(m_noteMindMap, 0);
    m_noteMindMap->setCurrBook(m_currBook);
    m_noteMindMap->setCurrTopic(m_currTopic);
    m_noteMindMap->mindmapView()->setDragLabels(m_views.floatBtnView, nullptr, m_views.tooltipView);
    m_noteMindMap->initTemplate();
    m_noteMindMap->setSearchText(searchText(), false);
}

void NoteSearchViewController::releaseOutline()
{
    // The cache may point at this same outline; its reference is dropped too, or the released view
    // would stay alive and could be adopted again. If both are null they compare equal and the
    // reset changes nothing.
    if (m_cacheView == m_noteTableView)
        m_cacheView.reset();
    release(m_noteTableView);
}

void NoteSearchViewController::releaseMindMap()
{
    if (m_cacheView == m_noteMindMap)
        m_cacheView.reset();
    release(m_noteMindMap);
}

void NoteSearchViewController::closeMap()
{
    const void *self = static_cast<const void *>(this);
    // Comes first, while the views still exist to be read.
    saveScrollPos();
    // Start notes belong to the showing that ends here; kept, they would draw the next restorePos
    // to an old note.
    m_startNoteMindMap.reset();
    m_startNoteTableView.reset();
    // The cache has room for one view, so in hybrid both are released.
    if (m_noteTableView && m_noteMindMap) {
        releaseOutline();
        releaseMindMap();
        return;
    }
    ui::ViewPtr single = m_noteMindMap ? ui::ViewPtr(m_noteMindMap) : ui::ViewPtr(m_noteTableView);
    // With no view to close, a view already cached and its running timer stay as they are.
    if (!single)
        return;
    if (m_cacheView && m_cacheView != single)
        m_cacheView->removeFromSuperview();
    // Ownership passes to the cache before the members are reset below, so the view survives and
    // stays in its container with its host. Restarting the timer makes its full time count from
    // the latest close.
    m_cacheView = single;
    fnd::DelayedCalls::cancel(self, "clearCache", {});
    fnd::DelayedCalls::perform(self, "clearCache", {}, m_style.cacheReleaseMs, [this] { clearCache(); });
    m_noteMindMap.reset();
    m_noteTableView.reset();
}

// Serves both as the timer's action and as a direct call; with nothing cached it does nothing.
void NoteSearchViewController::clearCache()
{
    if (m_cacheView)
        m_cacheView->removeFromSuperview();
    m_cacheView.reset();
}

void NoteSearchViewController::refreshAfterResize()
{
    if (m_noteMindMap)
        m_noteMindMap->checkContentVisible();
}

void NoteSearchViewController::extend()
{
    StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    if (!workspace)
        return;
    // Any mode other than side by side, the document alone included, leads to side by side; only
    // from there does it go to the notebook alone.
    workspace->setDisplayMode(workspace->displayMode() == StudyDisplayMode::SideBySide
            ? StudyDisplayMode::NotebookOnly
            : StudyDisplayMode::SideBySide);
}

void NoteSearchViewController::switchView()
{
    // Read before the rebuild, which may release the very view that holds the focus.
    const std::shared_ptr<CvBookNote> focused = focusNote();
    const int index = m_views.segControl->selectedSegmentIndex();
    fnd::UserDefaults::standardUserDefaults().setInteger(index, kNoteViewModeKey);
    // In hybrid the three-segment control stays on its third segment. The two-segment choice is
    // still stored and decides what shows when the workspace is too narrow for both.
    if (!m_mixMode)
        m_views.segControlHybrid->setSelectedSegmentIndex(index);
    rebuildShowing(focused);
}

void NoteSearchViewController::switchViewHybrid()
{
    const std::shared_ptr<CvBookNote> focused = focusNote();
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    const int index = m_views.segControlHybrid->selectedSegmentIndex();
    // Choosing segment 1 stores mix mode off and view mode 1. Choosing 2 stores mix mode on and
    // leaves the view mode alone, so the last single view remains the fallback when isMixMode
    // answers false.
    m_mixMode = index == 2;
    defaults.setBool(m_mixMode, kNoteViewMixModeKey);
    if (!m_mixMode) {
        m_views.segControl->setSelectedSegmentIndex(index);
        defaults.setInteger(index, kNoteViewModeKey);
    }
    rebuildShowing(focused);
}

// The rebuild's scheduled restorePos shows the focused note in the views that now exist.
void NoteSearchViewController::rebuildShowing(const std::shared_ptr<CvBookNote> &focused)
{
    updateViewStatus();
    // Without a focused note, start notes set earlier are left in place.
    if (!focused)
        return;
    if (m_noteTableView)
        m_startNoteTableView = focused;
    if (m_noteMindMap)
        m_startNoteMindMap = focused;
}

void NoteSearchViewController::showMindMap(const QList<std::shared_ptr<CvBookNote>> &notes)
{
    // Loads the view first, since the handles in m_views are null until then.
    view();
    m_views.segControl->setSelectedSegmentIndex(1);
    // While the user has chosen hybrid, the three-segment control keeps saying so. If isMixMode
    // holds, both views show whatever segment is selected here.
    if (!m_mixMode)
        m_views.segControlHybrid->setSelectedSegmentIndex(1);
    showNotebook(notes);
}

// The counterpart of showMindMap with segment 0; it too must load the view before touching the
// controls.
void NoteSearchViewController::showTableView(const QList<std::shared_ptr<CvBookNote>> &notes)
{
    view();
    m_views.segControl->setSelectedSegmentIndex(0);
    if (!m_mixMode)
        m_views.segControlHybrid->setSelectedSegmentIndex(0);
    showNotebook(notes);
}

void NoteSearchViewController::showNotebook(const QList<std::shared_ptr<CvBookNote>> &notes)
{
    // An empty list clears both start notes, so a note from an earlier request is not shown again.
    m_startNoteTableView = notes.isEmpty() ? nullptr : notes.first();
    m_startNoteMindMap = m_startNoteTableView;
    updateViewStatus();
    // Leaves the scheduled restorePos in force, so without a note the pane returns to its saved
    // positions.
    if (notes.isEmpty() || !notes.first())
        return;
    // The notification shows it at once; the start notes stay for a later rebuild.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "restorePos", {});
    fnd::NotificationCenter::defaultCenter().post(notif::kFocusNoteInDigestView,
        static_cast<const void *>(this), { { QStringLiteral("note"), QVariant::fromValue(notes.first()) } });
}

// Moves only the control; switchViewHybrid is what turns index 2 into m_mixMode and the stored
// choice.
void NoteSearchViewController::selectHybrid()
{
    view();
    m_views.segControlHybrid->setSelectedSegmentIndex(2);
}

void NoteSearchViewController::viewWillAppear(bool)
{
    m_views.shareBtn->setHidden(false);
}

void NoteSearchViewController::viewDidAppear(bool)
{
    // Set before the rebuild, which schedules work that depends on the pane being on screen. The
    // rebuild takes back the view closeMap cached if its timer has not yet run out, and otherwise
    // makes a new one.
    m_visibleMap = true;
    updateViewStatus();
}

void NoteSearchViewController::viewDidDisappear(bool)
{
    m_visibleMap = false;
    closeMap();
    // The note line beside the document takes the notebook's changes made while the pane showed.
    if (NotebookPaneHost *host = m_host)
        host->refreshNoteLine(m_style.noteLineRefreshAfterCloseMs);
}

// ---- What the outline and the reader ask of the pane ---------------------------------------------

// ---- What the card editor's leaving a review asks of the pane ------------------------------------

QStringList NoteSearchViewController::reviewTopics() const
{
    // With a list of A and B the answer is both, whatever the current notebook. With an empty list
    // and current notebook C it is C alone. With neither it is an empty list, not a list holding
    // an empty id.
    if (!m_topicList.isEmpty())
        return m_topicList;
    return m_currTopic.isEmpty() ? QStringList() : QStringList { m_currTopic };
}

// Stores the list without rebuilding the views. An empty list makes reviewTopics fall back to the
// current notebook.
void NoteSearchViewController::setTopicList(const QStringList &topicids)
{
    CallTrace::record(QStringLiteral("NoteSearchViewController::setTopicList:"),
        { { QStringLiteral("topicList"), topicids } });
    m_topicList = topicids;
}
