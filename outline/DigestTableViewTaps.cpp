// The outline's taps and its selected row: what a click, a double click and a right click do,
// which of the table's recognisers may begin, and how the selected row is announced.
#include "outline/DigestTableView.h"

#include "base/views/StudyWorkspaceState.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

const void *key(const DigestTableView *table)
{
    return static_cast<const void *>(table);
}

} // namespace

void DigestTableView::delaySelChange()
{
    auto &center = fnd::NotificationCenter::defaultCenter();
    if (!m_showHidden)
        center.post(outline::kMindMapSelChanged, key(this), { { QStringLiteral("syncIndex"), 0 } });
    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    if (!selIndexPath() || !workspace || workspace->displayMode() != StudyDisplayMode::SideBySide)
        return;
    const auto note = getFocusNote();
    if (!note)
        return;
    center.post(notif::kActiveDigestNote, key(this),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() } });
}

std::shared_ptr<CvBookNote> DigestTableView::getFocusNote()
{
    const auto path = selIndexPath();
    const auto row = path ? rowAt(*path) : nullptr;
    return row ? row->note : nullptr;
}
