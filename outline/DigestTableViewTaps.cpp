// The outline's taps and its selected row: what a click, a double click and a right click do,
// which of the table's recognisers may begin, and how the selected row is recorded and announced.
//
// Outside multi-selection a click is the outline's own tap recogniser: it selects the row and
// tells the mind map. In multi-selection that recogniser stays out and the table's selection
// toggles rows; the selection callbacks then move the focus row (and with Shift widen the range).
#include "base/SenderKey.h"
#include "mindmap/MindMapNotifications.h"
#include "outline/DigestTableView.h"

#include "base/AppServices.h"
#include "base/views/NoteEditability.h"
#include "base/views/StudyWorkspaceState.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "notes/comments/AudioButton.h"
#include "outline/DigestTableViewCell.h"
#include "outline/OutlineHost.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/LongPressGestureRecognizer.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>

#include <cmath>

namespace {

bool shiftHeld()
{
    const AppServices *services = AppServices::current();
    return services && services->shiftPressed();
}

// True when `point` (in `table`) lies on `view`, a shown view inside it.
bool hits(const DigestTableView &table, const ui::View *view, const QPointF &point)
{
    return view && !view->isHidden() && view->convertRectTo(view->bounds(), &table).contains(point);
}

} // namespace

// ---- The recognisers' delegate --------------------------------------------------------------------

bool DigestTableView::GestureRules::gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer)
{
    return m_table.gestureRecognizerShouldBegin(recognizer);
}

bool DigestTableView::GestureRules::gestureRecognizerShouldRecognizeSimultaneously(
    ui::GestureRecognizer *recognizer, ui::GestureRecognizer *other)
{
    // The table's own selection tap sees the same clicks as the outline's click and double click;
    // none of them may fail another.
    const auto ours = [this](const ui::GestureRecognizer *g) {
        return g == m_table.m_tapG.get() || g == m_table.m_dtapG.get();
    };
    return ours(recognizer) || ours(other);
}

bool DigestTableView::gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer)
{
    const auto *g = recognizer;
    if ((g == m_panG.get() || g == m_longG.get()) && !m_searchText.isEmpty())
        return false;
    const QPointF at = recognizer->locationInView(this);
    if (g == m_tapG.get()) {
        if (isEditing())
            return false;
        const auto path = indexPathForRowAtPoint(at);
        auto *cell = path ? dynamic_cast<DigestTableViewCell *>(cellForRowAtIndexPath(*path)) : nullptr;
        if (!cell)
            return true;
        // The row's own controls keep their clicks.
        if (hits(*this, cell->levelBtn(), at) && cell->levelPoint() && cell->levelPoint()->tag() != 0)
            return false;
        if (cell->mediaView() && !cell->mediaView()->isHidden() && hits(*this, cell->mediaBtn(), at))
            return false;
        if (ui::View *container = cell->noteContainer()) {
            for (const auto &child : container->subviews()) {
                if (dynamic_cast<ui::Button *>(child.get()) && hits(*this, child.get(), at))
                    return false;
            }
        }
        return true;
    }
    if (g == m_panGM.get() || g == m_panG.get()) {
        // Nothing swipes while a dragged row still settles.
        if (isEditing() || m_sortType != 0 || m_showHidden || m_addingIndexPath)
            return false;
        // A row swipe is mainly horizontal.
        const QPointF v = static_cast<const ui::PanGestureRecognizer *>(g)->velocityInView(this);
        if (v.x() == 0 || std::abs(v.y()) > std::abs(v.x()))
            return false;
        if (!indexPathForRowAtPoint(at))
            return false;
        return NoteEditability::isEditable(nullptr);
    }
    if (g == m_longGM.get() || g == m_longG.get()) {
        // A reorder needs the notebook's tree outside multi-selection and hidden notes, and no
        // other drag still settling.
        if (isEditing() || !hasTree() || m_addingIndexPath)
            return false;
        if (g == m_longGM.get()) {
            // A reorder drag is mainly vertical.
            const QPointF v = static_cast<const ui::PanGestureRecognizer *>(g)->velocityInView(this);
            if (v.y() == 0 || std::abs(v.x()) > std::abs(v.y()))
                return false;
        }
        if (at.x() > bounds().width() - kRightEdgeMargin)
            return false;
        return NoteEditability::isEditable(nullptr) && !m_showHidden;
    }
    return true;
}

std::optional<ui::IndexPath> DigestTableView::willSelectRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &indexPath)
{
    if (!isEditing())
        return std::nullopt;
    return indexPath;
}

// ---- Clicks ---------------------------------------------------------------------------------------

void DigestTableView::handleTapGesture(ui::GestureRecognizer &recognizer)
{
    const bool shift = shiftHeld();
    if (!isEditing() && shift) {
        if (OutlineHost *host = m_host)
            host->edit();
    }
    const auto path = indexPathForRowAtPoint(recognizer.locationInView(this));
    if (isEditing()) {
        setSelIndexPath(path, true, shift);
        syncMultiSelection();
        return;
    }
    setSelIndexPath(path);
    const QPointF at = recognizer.locationInView(this);
    if (auto *cell = path ? dynamic_cast<DigestTableViewCell *>(cellForRowAtIndexPath(*path)) : nullptr) {
        const auto keep = cell->sharedFromThis();
        cell->tapCell(convertPointTo(at, cell), !m_showHidden, DigestTableViewCell::kClickMenuDelayMs);
    }
    auto &center = fnd::NotificationCenter::defaultCenter();
    center.post(notif::kResetFirstResponderNS, senderKey(this),
        { { QStringLiteral("window"), QVariant::fromValue(static_cast<void *>(window())) } });
    m_selectType = 1;
    if (path)
        selectRowAtIndexPath(*path, false, ScrollPosition::None);
    if (!m_showHidden)
        tellSelectionChanged(true);
}

void DigestTableView::handleDTapGesture(ui::GestureRecognizer &recognizer)
{
    if (isEditing()) {
        fnd::NotificationCenter::defaultCenter().post(mindmap::kToggleEditMode, senderKey(this));
        return;
    }
    const QPointF at = recognizer.locationInView(this);
    const auto path = indexPathForRowAtPoint(at);
    setSelIndexPath(path);
    // The second click's own click handling may run after this recogniser's (it arms the badge's
    // tips again): the row's double click runs once this event is done, so it has the last word.
    if (auto *cell = path ? dynamic_cast<DigestTableViewCell *>(cellForRowAtIndexPath(*path)) : nullptr) {
        const std::weak_ptr<ui::View> weak = cell->sharedFromThis();
        const QPointF inCell = convertPointTo(at, cell);
        fnd::DelayedCalls::cancel(senderKey(this), "doubleClick:", {});
        fnd::DelayedCalls::perform(senderKey(this), "doubleClick:", {}, 0, [weak, inCell] {
            if (const auto row = std::static_pointer_cast<DigestTableViewCell>(weak.lock()))
                row->doubleClick(inCell);
        });
    }
}

void DigestTableView::rightClick(const QPointF &point)
{
    const auto path = indexPathForRowAtPoint(point);
    setSelIndexPath(path);
    if (auto *cell = path ? dynamic_cast<DigestTableViewCell *>(cellForRowAtIndexPath(*path)) : nullptr) {
        const auto keep = cell->sharedFromThis();
        cell->tapCell(convertPointTo(point, cell), !m_showHidden);
    }
    m_selectType = 1;
    if (path)
        selectRowAtIndexPath(*path, false, ScrollPosition::None);
    if (!m_showHidden) {
        tellSelectionChanged(true);
    }
}

bool DigestTableView::rightMouseDown(ui::Event &event)
{
    rightClick(event.locationInView(this));
    return true;
}

// ---- The selected row -----------------------------------------------------------------------------

void DigestTableView::setSelIndexPath(const std::optional<ui::IndexPath> &path, bool reload, bool shift)
{
    const std::optional<ui::IndexPath> previous = selIndexPath();
    m_selIndexPath = path;
    if (!shift || !m_shiftStartIndexPath)
        m_shiftStartIndexPath = path;
    const auto now = selIndexPath();
    if (!reload || !now)
        return;
    if (previous) {
        const QList<ui::IndexPath> selected = indexPathsForSelectedRows();
        deselectRowAtIndexPath(*previous, false);
        for (const ui::IndexPath &p : selected)
            selectRowAtIndexPath(p, false, ScrollPosition::None);
    }
    selectRowAtIndexPath(*now, false, ScrollPosition::None);
}

void DigestTableView::syncMultiSelection()
{
    const auto focus = selIndexPath();
    const auto anchor = m_shiftStartIndexPath;
    if (!isEditing() || !focus || !anchor || focus->section != 0 || anchor->section != 0)
        return;
    m_selNotes.clear();
    for (const ui::IndexPath &p : indexPathsForSelectedRows())
        deselectRowAtIndexPath(p, false);
    QList<ui::IndexPath> range;
    for (int row = std::min(focus->row, anchor->row); row <= std::max(focus->row, anchor->row); ++row) {
        const ui::IndexPath p { 0, row };
        range.append(p);
        if (const auto info = rowAt(p); info && info->note)
            m_selNotes.insert(info->note->noteid());
    }
    reloadData();
    for (const ui::IndexPath &p : std::as_const(range))
        selectRowAtIndexPath(p, false, ScrollPosition::None);
}

void DigestTableView::delaySelChange()
{
    auto &center = fnd::NotificationCenter::defaultCenter();
    if (!m_showHidden)
        tellSelectionChanged(true);
    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    if (!selIndexPath() || !workspace || workspace->displayMode() != StudyDisplayMode::SideBySide)
        return;
    const auto note = getFocusNote();
    if (!note)
        return;
    center.post(notif::kActiveDigestNote, senderKey(this),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() } });
}

std::shared_ptr<CvBookNote> DigestTableView::getFocusNote()
{
    const auto path = selIndexPath();
    const auto row = path ? rowAt(*path) : nullptr;
    return row ? row->note : nullptr;
}

void DigestTableView::delayShowEditPrompt()
{
    const ui::View *root = window();
    fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD, senderKey(this),
        { { QStringLiteral("message"), QCoreApplication::translate("Localizable", "CurrentEditing") },
            { QStringLiteral("duration"), kEditPromptSeconds },
            { QStringLiteral("frame"), root ? root->bounds() : QRectF() } });
}

// ---- Scrolling ------------------------------------------------------------------------------------

void DigestTableView::scrollViewDidScroll(ui::ScrollView *)
{
    if (OutlineHost *host = m_host)
        host->updateScrollPos();
}
