// The fold zoom: one fold scale places every row between its compact height (0.5) and its full
// height (1.5). A pinch or the snippet switch moves the scale step by step around an anchor row
// that keeps its place on screen, then snaps it to one end, which is remembered per notebook in
// the UI status ("FoldScaleMap", or "HomeFoldScale2" for the outline without a notebook).
//
// While the scale runs past the compact end, the rows of the pinched range (the pinched row) keep
// shrinking in proportion while every other row stays compact.
#include "outline/DigestTableView.h"

#include "base/SenderKey.h"
#include "base/views/CoachingCounters.h"
#include "model/CvModelTool.h"
#include "outline/OutlineHost.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/PinchGestureRecognizer.h"
#include "platform/uikit/PopupMenu.h"

#include <algorithm>

namespace {

const QByteArray kSnippetStep = QByteArrayLiteral("animateForSwitchSnippet:");
const QString kFoldScaleMap = QStringLiteral("FoldScaleMap");
const QString kHomeFoldScale = QStringLiteral("HomeFoldScale2");

// Turns view animations off for its life and puts the old setting back, also when the table
// gives up half way.
class AnimationsOff
{
public:
    AnimationsOff()
        : m_was(ui::View::areAnimationsEnabled())
    {
        ui::View::setAnimationsEnabled(false);
    }
    ~AnimationsOff() { ui::View::setAnimationsEnabled(m_was); }
    AnimationsOff(const AnimationsOff &) = delete;
    AnimationsOff &operator=(const AnimationsOff &) = delete;

private:
    bool m_was;
};

} // namespace

qreal DigestTableView::heightAtFoldScale(const NoteInfo &row, qreal scale)
{
    return row.minHeight + (row.maxHeight - row.minHeight) * (scale - 0.5);
}

void DigestTableView::updateForPinchScale(double scale, const std::optional<ui::IndexPath> &path)
{
    if (!path || path->section < 0 || path->row < 0)
        return;
    const bool anchored = m_pinchedIndexPath && m_pinchedIndexPath->section < numberOfSections()
        && m_pinchedIndexPath->row < numberOfRowsInSection(m_pinchedIndexPath->section);
    const qreal top = anchored ? float(rectForRowAtIndexPath(*m_pinchedIndexPath).top()) : 0;
    m_foldScale = m_pinchInitFoldScale * scale;
    float compact = float(m_foldScale);
    if (m_foldScale < 0.5) {
        m_foldScale = 0.5;
    } else if (m_foldScale > 1.5) {
        m_foldScale = 1.5;
        compact = 1.5f;
    }
    for (int s = 0; s < m_sectionLst.size(); ++s) {
        for (int r = 0; r < m_sectionLst[s].count; ++r) {
            const auto &row = m_infoLst[m_sectionLst[s].offset + r];
            row->currHeight = heightAtFoldScale(*row, m_foldScale);
            const ui::IndexPath at { s, r };
            if (m_pinchedIndexPathStart && m_pinchedIndexPathEnd && *m_pinchedIndexPathStart <= at
                && at <= *m_pinchedIndexPathEnd && m_foldScale > compact)
                row->currHeight *= compact / m_foldScale;
        }
    }
    const float offsetY = float(contentOffset().y());
    AnimationsOff off;
    reloadData();
    if (anchored)
        setContentOffset(
            QPointF(0, float(rectForRowAtIndexPath(*m_pinchedIndexPath).top()) - (top - offsetY)), false);
}

void DigestTableView::updateForFoldScale()
{
    for (const auto &row : std::as_const(m_infoLstBack))
        row->currHeight = heightAtFoldScale(*row, m_foldScale);
    reloadData();
}

void DigestTableView::endFoldScale(qreal scale)
{
    m_foldScale = scale;
    // The rows not shown take the new height too, so no later edit shows a stale one.
    for (const auto &row : std::as_const(m_infoLstBack))
        row->currHeight = heightAtFoldScale(*row, m_foldScale);
    for (const auto &row : std::as_const(m_infoLst))
        row->currHeight = heightAtFoldScale(*row, m_foldScale);
    reloadData();
    if (contentOffset().y() < 0)
        setContentOffset(QPointF(contentOffset().x(), 0), true);
    m_pinchedIndexPath.reset();

    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool)
        return;
    QVariantMap status = tool->getUiStatus().value_or(QVariantMap());
    QVariant before;
    if (m_currTopic.isEmpty()) {
        before = status.value(kHomeFoldScale);
        status.insert(kHomeFoldScale, float(scale));
    } else {
        QVariantMap scales = status.value(kFoldScaleMap).toMap();
        before = scales.value(m_currTopic);
        scales.insert(m_currTopic, float(scale));
        status.insert(kFoldScaleMap, scales);
    }
    tool->setUiStatus(status);
    if (before.isValid() && before.toFloat() != float(scale))
        CoachingCounters::raise(CoachingTask::OutlinePinch);
}

// ---- The snippet switch ---------------------------------------------------------------------------

void DigestTableView::switchSnippet()
{
    const auto centre = indexPathForRowAtPoint(bounds().center());
    m_pinchedIndexPath = centre.value_or(ui::IndexPath { 0, 0 });
    m_pinchInitFoldScale = m_foldScale;
    m_pinchedIndexPathStart = centre;
    m_pinchedIndexPathEnd = centre;
    updateForPinchScale(1.0, m_pinchedIndexPath);
    const float step = m_foldScale > 1.0 ? 0.69336128f : 1.4422495f;
    armSnippetStep(1.0f, step);
}

void DigestTableView::armSnippetStep(float scale, float step)
{
    fnd::DelayedCalls::cancel(senderKey(this), kSnippetStep, {});
    fnd::DelayedCalls::perform(senderKey(this), kSnippetStep, {}, kSnippetStepMs,
        [this, scale, step] { animateForSwitchSnippet(scale, step); });
}

void DigestTableView::animateForSwitchSnippet(float scale, float step)
{
    const float s = scale * step;
    const double reached = m_pinchInitFoldScale * s;
    if (reached >= 1.5) {
        endFoldScale(1.5);
    } else if (reached <= 0.5) {
        endFoldScale(0.5);
    } else {
        updateForPinchScale(s, m_pinchedIndexPath);
        armSnippetStep(s, step);
    }
}

// ---- The pinch ------------------------------------------------------------------------------------

void DigestTableView::handlePinchGesture(ui::GestureRecognizer &recognizer)
{
    auto &pinch = static_cast<ui::PinchGestureRecognizer &>(recognizer);
    using State = ui::GestureRecognizer::State;
    switch (pinch.state()) {
    case State::Began: {
        ui::PopupMenu::dismissShownMenu(true);
        if (OutlineHost *host = m_host)
            host->dismissBookTips();
        const auto at = indexPathForRowAtPoint(pinch.locationInView(this));
        m_pinchedIndexPath = at.value_or(ui::IndexPath { 0, 0 });
        m_pinchInitFoldScale = m_foldScale;
        m_pinchedIndexPathStart = at;
        m_pinchedIndexPathEnd = at;
        updateForPinchScale(pinch.scale(), m_pinchedIndexPath);
        break;
    }
    case State::Changed:
        updateForPinchScale(pinch.scale(), m_pinchedIndexPath);
        break;
    case State::Ended:
    case State::Cancelled:
        endFoldScale(m_foldScale < 1.0 ? 0.5 : 1.5);
        break;
    default:
        break;
    }
}
