// The notebook pane's layout pass: the mode controls, the containers below the focus bar (one
// view, or the outline and the map in halves), and which bar buttons show for the pane's width,
// the workspace's mode and the edit mode. Each pass derives everything from those inputs.
#include "notebook/NoteSearchViewController.h"

#include "base/views/FUISegmentedControl.h"
#include "base/views/StudyWorkspaceState.h"
#include "mindmap/MindMapScrollView.h"
#include "outline/DigestTableView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/Window.h"

#include <QtGlobal>

namespace {

void setHidden(std::initializer_list<ui::View *> views, bool hidden)
{
    for (ui::View *v : views)
        v->setHidden(hidden);
}

} // namespace

// Both layout branches rely on containerView already having its frame, which showBar sets; this
// pass only arranges what lies inside it. Within a branch a button may be set more than once, and
// the last call counts: the editing rules come after the general ones and override them. Moving a
// rule up or down therefore changes the result.
void NoteSearchViewController::viewWillLayoutSubviews()
{
    if (!isViewLoaded())
        return;
    NotebookPaneViews &v = m_views;
    const qreal width = view()->bounds().width();
    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    // Without a workspace state the pane lays itself out as a notebook on its own.
    const StudyDisplayMode mode = workspace ? workspace->displayMode() : StudyDisplayMode::NotebookOnly;
    // Narrow is judged on the workspace's width, not the pane's, so a slim pane beside a document
    // in a wide workspace is not narrow. The thresholds compared with width below are about the
    // pane itself.
    const bool narrow = workspaceWidth() < m_style.narrowWorkspaceWidth;

    const qreal modeY = v.searchBarBackView->frame().bottom() + m_style.modeControlGap;
    const QRectF modeFrame(
        m_style.modeControlInset, modeY, width - 2 * m_style.modeControlInset, m_style.modeControlLaidHeight);
    // The two controls can share one frame because the layout branches leave exactly one of them
    // visible.
    for (FUISegmentedControl *control : { v.segControl.get(), v.segControlHybrid.get() }) {
        control->setFrame(modeFrame);
        control->layer()->setCornerRadius(m_style.modeControlRadius);
        control->layer()->setMasksToBounds(true);
    }
    if (isEditing())
        v.importBtn->setHidden(width < m_style.importBesideDocumentMinWidth);
    else
        v.importBtn->setHidden(width < m_style.importMinWidth);

    // This has to run before either branch, which needs the height the focus bar takes at the top
    // of containerView. With bounds 600 high and a bar of 40, the containers start at y 40 and are
    // 560 high.
    const qreal focusHeight = updateFoucsNote();
    if (mode == StudyDisplayMode::SideBySide)
        layoutDocumentBeside(width, focusHeight, narrow);
    else
        layoutNotebookAlone(width, focusHeight, narrow);
    v.extendBtn->setHidden(true);
}

// Shows one view at a time, picked by segControl: index 0 is the outline and index 1 the map. The
// bar is first set up as for reading, then the block for editing at the end replaces part of it.
void NoteSearchViewController::layoutDocumentBeside(qreal width, qreal focusHeight, bool narrow)
{
    NotebookPaneViews &v = m_views;
    const QRectF c = v.containerView->bounds();
    const int index = v.segControl->selectedSegmentIndex();
    v.outlineContainer->setHidden(index == 1);
    v.mindmapContainer->setHidden(index == 0);
    const QRectF below(c.x(), c.y() + focusHeight, c.width(), c.height() - focusHeight);
    v.outlineContainer->setFrame(below);
    v.mindmapContainer->setFrame(below);
    // The inner views fill their container's bounds, so they are sized only after the container
    // has its new frame.
    if (m_noteTableView)
        m_noteTableView->setFrame(v.outlineContainer->bounds());
    if (m_noteMindMap)
        m_noteMindMap->setFrame(v.mindmapContainer->bounds());
    v.segControl->setHidden(false);
    v.segControlHybrid->setHidden(true);
    setHidden({ v.topicLabel.get(), v.goBookBtn.get(), v.shareBtn.get() }, true);
    // goBookBtn is hidden in this mode, so the flashcards button takes its exact place.
    // layoutNotebookAlone, which shows both, shifts it to the left instead.
    v.flashcardsBtn->setFrame(v.goBookBtn->frame());
    v.flashcardsBtn->setHidden(false);

    for (ui::Button *tool : v.selectionTools())
        tool->setHidden(true);
    v.editmenuBtn->setHidden(true);
    setHidden({ v.undoBtn.get(), v.redoBtn.get(), v.newgroupBtn.get() }, false);
    v.sortBtn->setHidden(width < m_style.sortMinWidth);

    // The line is placed in the coordinates of the container's parent, hence frame() and not
    // bounds(). For a container 400 wide with top 100 and height 600, and reaches of 20 above and
    // 10 below, the line stands at x 399 from y 80 and is 630 high.
    const QRectF cf = v.containerView->frame();
    v.lineViewV->setHidden(false);
    v.lineViewV->setFrame(QRectF(cf.width() - 1, cf.y() - m_style.lineReachAbove, 1,
        cf.height() + m_style.lineReachAbove + m_style.lineReachBelow));

    if (isEditing()) {
        const bool tools = width >= m_style.editToolsMinWidth;
        for (ui::Button *tool : v.selectionTools())
            tool->setHidden(!tools);
        v.editmenuBtn->setHidden(tools);
        // Here the pane's own width must also reach the workspace threshold, since the selection
        // tools now share the bar with these four buttons. This replaces the sort button's state
        // set from sortMinWidth above.
        const bool wide = !narrow && width >= m_style.narrowWorkspaceWidth;
        setHidden({ v.newgroupBtn.get(), v.sortBtn.get(), v.undoBtn.get(), v.redoBtn.get() }, !wide);
    }
}

// Serves every mode other than SideBySide. A narrow workspace gets segControl and one view; a wide
// one gets segControlHybrid and, in effective hybrid mode, both views in halves.
void NoteSearchViewController::layoutNotebookAlone(qreal width, qreal focusHeight, bool narrow)
{
    NotebookPaneViews &v = m_views;
    v.segControl->setHidden(!narrow);
    v.segControlHybrid->setHidden(narrow);
    const QRectF c = v.containerView->bounds();
    // The split follows the effective hybrid mode, as the views do: with the user's hybrid choice
    // in a workspace that shows the document alone, the split would ask for two views that
    // updateViewStatus never makes there.
    const bool split = !narrow && isMixMode();
    if (!split) {
        v.lineViewV->setHidden(true);
        // The hybrid control's index decides only in a wide workspace with m_mixMode off.
        // Otherwise segControl decides, even where m_mixMode is set but isMixMode() is false and
        // the hybrid control is the one on screen.
        const FUISegmentedControl &shown = narrow || m_mixMode ? *v.segControl : *v.segControlHybrid;
        v.outlineContainer->setHidden(shown.selectedSegmentIndex() == 1);
        v.mindmapContainer->setHidden(shown.selectedSegmentIndex() == 0);
        const QRectF below(c.x(), c.y() + focusHeight, c.width(), c.height() - focusHeight);
        v.outlineContainer->setFrame(below);
        v.mindmapContainer->setFrame(below);
        // A view left from both showing goes now.
        if (m_noteTableView && m_noteMindMap)
            updateViewStatus();
    } else {
        // A container 800 wide gives the outline x 0 to 400 and the map x 400 to 800, both below
        // the focus bar.
        const qreal half = c.width() * 0.5;
        v.outlineContainer->setFrame(QRectF(c.x(), c.y() + focusHeight, half, c.height() - focusHeight));
        v.mindmapContainer->setFrame(
            QRectF(c.x() + half, c.y() + focusHeight, half, c.height() - focusHeight));
        setHidden({ v.outlineContainer.get(), v.mindmapContainer.get() }, false);
        const QRectF cf = v.containerView->frame();
        v.lineViewV->setHidden(false);
        v.lineViewV->setFrame(QRectF(cf.width() * 0.5, cf.y(), 1, cf.height()));
        // Splitting needs both views, so a missing one is asked for here, once the containers have
        // their frames.
        if (!m_noteTableView || !m_noteMindMap)
            updateViewStatus();
    }
    // Tested only now, because updateViewStatus above may have changed which views exist; those
    // present are sized in this same pass.
    if (m_noteTableView)
        m_noteTableView->setFrame(v.outlineContainer->bounds());
    if (m_noteMindMap)
        m_noteMindMap->setFrame(v.mindmapContainer->bounds());

    const ui::Window *window = view()->window();
    // Before the pane is in a window, its own width stands in for the root's.
    const qreal rootWidth = window ? window->bounds().width() : width;
    v.topicLabel->setHidden(rootWidth < m_style.titleMinRootWidth);
    // A common start for both branches below: each then decides newgroupBtn and sortBtn again,
    // while the other three stay visible.
    setHidden(
        { v.goBookBtn.get(), v.shareBtn.get(), v.flashcardsBtn.get(), v.newgroupBtn.get(), v.sortBtn.get() },
        false);
    if (isEditing()) {
        const bool tools = width >= m_style.editToolsMinWidth;
        for (ui::Button *tool : v.selectionTools())
            tool->setHidden(!tools);
        v.editmenuBtn->setHidden(tools);
        setHidden({ v.newgroupBtn.get(), v.sortBtn.get(), v.undoBtn.get(), v.redoBtn.get() }, narrow);
    } else {
        setHidden({ v.undoBtn.get(), v.redoBtn.get(), v.newgroupBtn.get() }, false);
        for (ui::Button *tool : v.selectionTools())
            tool->setHidden(true);
        v.editmenuBtn->setHidden(true);
        v.sortBtn->setHidden(width < m_style.sortMinWidth);
    }
    v.flashcardsBtn->setFrame(v.goBookBtn->frame().translated(-m_style.flashcardsShift, 0));
}

// Switches between a container that leaves room for the bar and one that covers the whole pane in
// front of its siblings. The status view's hidden flag records which state holds: hidden means the
// bar is shown. The scroll offsets move only when that flag flips, so repeated calls do not add
// up.
void NoteSearchViewController::showBar(bool show)
{
    if (!isViewLoaded())
        return;
    NotebookPaneViews &v = m_views;
    ui::View &root = *view();
    const QRectF b = root.bounds();
    const qreal shift = m_style.containerTop;
    // Shifts both views' content by as much as the container's top moves, so that what the user
    // reads stays still. With a shift of 64 and an offset of 100, content at 500 sits at 400 on
    // screen; showing the bar makes the offset 164, and 64 + 500 - 164 is 400 again. The offset
    // never goes below 0.
    const auto move = [&](qreal dy) {
        for (ui::ScrollView *scroll : { static_cast<ui::ScrollView *>(m_noteMindMap.get()),
                 static_cast<ui::ScrollView *>(m_noteTableView.get()) }) {
            if (!scroll)
                continue;
            const QPointF at = scroll->contentOffset();
            scroll->setContentOffset(QPointF(at.x(), qMax<qreal>(0, at.y() + dy)));
        }
    };
    if (show) {
        v.containerView->setFrame(
            QRectF(b.x(), shift, b.width(), b.height() - shift - m_style.containerBottomSpace));
        root.sendSubviewToBack(v.containerView.get());
        if (!v.statusView->isHidden()) {
            v.statusView->setHidden(true);
            move(shift);
        }
    } else {
        v.containerView->setFrame(b);
        root.bringSubviewToFront(v.containerView.get());
        if (v.statusView->isHidden()) {
            v.statusView->setHidden(false);
            move(-shift);
        }
    }
}
