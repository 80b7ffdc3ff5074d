/*
 * Follows the replay of timestamped drawing actions and keeps the reader on the place where the
 * next stroke point falls. start() pairs a replay time with the wall clock; from then on a check
 * that plans its own successor works out the current replay time and looks for the first action
 * with a point just ahead. Depending on that point it posts a change of book, jumps to the page or
 * leaves the reader where it is. Jumps and visibility corrections are throttled in replay seconds.
 * The chain ends with stop() or when the reader no longer exists.
 */
#include "drawing/SketchReplay.h"

#include "drawing/DrawAction.h"
#include "drawing/DrawingHost.h"
#include "drawing/PageSketches.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/View.h"

namespace {

const QByteArray kCheck = QByteArrayLiteral("checkPlayDrawActionList");
const QByteArray kShowBothPanes = QByteArrayLiteral("showBothPanes");
constexpr double kFirstCheckSeconds = 5; // a replay from the start is not followed before this
// At replay time 10 a point stamped 10.8 is acted on, while one stamped 11.2 ends the search.
constexpr double kLookAheadSeconds = 1;
constexpr double kThrottleSeconds = 5; // between jumps, and between visibility corrections
constexpr double kCheckSeconds = 0.2;
constexpr int kShowBothPanesMs = 100;
constexpr double kJumpRect = 10;

double timestampOf(const QVariant &point)
{
    return point.toMap().value(DrawAction::kTimestamp).toDouble();
}

} // namespace

SketchReplay::SketchReplay(const ui::View &layer, const void *owner, std::function<void()> readerGone)
    : m_layer(layer)
    , m_owner(owner)
    , m_readerGone(std::move(readerGone))
{
}

// The pending check captures `this`, so it must not outlive the object.
SketchReplay::~SketchReplay()
{
    fnd::DelayedCalls::cancel(this, kCheck, {});
    fnd::DelayedCalls::cancel(this, kShowBothPanes, {});
}

// Started at 12 and asked 3500 ms later, it answers 15.5. Without a start date it answers the bare
// start stamp, which is 0 after stop().
double SketchReplay::replayClock() const
{
    if (!m_dateStartActions.isValid())
        return m_timestampStartActions;
    return m_timestampStartActions + double(m_dateStartActions.msecsTo(fnd::Clock::now())) / 1000;
}

void SketchReplay::start(
    const QVariantList &actions, double timestamp, const std::weak_ptr<DrawingHost> &reader)
{
    m_dateStartActions = fnd::Clock::now();
    m_timestampStartActions = timestamp;
    m_actionList = actions;
    m_bookViewController = reader;
    // A jump backwards restarts both throttles.
    if (m_lastJumpTimestamp > timestamp)
        m_lastJumpTimestamp = 0;
    // With the last correction at 40 and a restart at 10, the difference would hold corrections
    // back until the replay passed 45; from 0 they are possible once it passes 5.
    if (m_lastVerifyTimestamp > timestamp)
        m_lastVerifyTimestamp = 0;
    // A start at 0 waits five seconds, one at 3 waits two, and one at 5 or later is checked
    // without delay.
    scheduleCheck(std::max(0.0, kFirstCheckSeconds - timestamp));
}

void SketchReplay::stop()
{
    fnd::DelayedCalls::cancel(this, kCheck, {});
    m_dateStartActions = QDateTime();
    m_actionList.clear();
    m_bookViewController.reset();
    m_timestampStartActions = 0;
    m_lastJumpTimestamp = 0;
    m_lastVerifyTimestamp = 0;
}

void SketchReplay::scheduleCheck(double seconds)
{
    // Cancelling first keeps a single check pending, so a second start() does not set up a second
    // chain.
    fnd::DelayedCalls::cancel(this, kCheck, {});
    fnd::DelayedCalls::perform(this, kCheck, {}, int(seconds * 1000), [this] { checkPlayDrawActionList(); });
}

void SketchReplay::checkPlayDrawActionList()
{
    const std::shared_ptr<DrawingHost> reader = m_bookViewController.lock();
    if (!reader) {
        // No further check is planned, so following ends here until the next start().
        m_readerGone();
        return;
    }
    const double t = replayClock();
    const QString book = reader->md5real();
    for (const QVariant &value : std::as_const(m_actionList)) {
        const QVariantMap action = value.toMap();
        if (!PageSketches::isWellFormed(action))
            continue;
        // Picks the action's next point. With a start at 10 and moves at 10.5, 11 and 11.5, time
        // 9.5 gives the start, 10.7 gives the move at 11, and 12 gives the last move, which the
        // test against t below then skips as past.
        QVariant next = action.value(DrawAction::kStartPoint);
        if (t > timestampOf(next)) {
            const QVariantList moved = action.value(DrawAction::kMovedPoints).toList();
            auto later = std::find_if(
                moved.begin(), moved.end(), [t](const QVariant &p) { return timestampOf(p) > t; });
            if (later != moved.end())
                next = *later;
            else if (!moved.isEmpty())
                next = moved.back();
        }
        const double c = timestampOf(next);
        if (c > t + kLookAheadSeconds)
            break; // later actions are further ahead
        if (c <= t)
            continue;
        const QString actionBook = action.value(PageSketches::kBookMd5).toString();
        if (actionBook != book) {
            // The page number belongs to another book, so no jump is tried for this action.
            fnd::NotificationCenter::defaultCenter().post(notif::kChangeCurrentTopic, m_owner,
                { { QStringLiteral("topicid"), reader->currTopicId() },
                    { QStringLiteral("bookmd5"), actionBook } });
            continue;
        }
        const int pageNo = action.value(PageSketches::kPageNo).toInt();
        const QPointF point = next.toMap().value(DrawAction::kTouchPoint).toPointF();
        // The point goes from page to window to layer coordinates; the page test comes first, so
        // only a shown page is converted.
        if (reader->showsPage(pageNo)
            && m_layer.bounds().contains(
                m_layer.convertPointFrom(reader->pdfToWindow(pageNo, point), nullptr))) {
            if (t - m_lastVerifyTimestamp > kThrottleSeconds) {
                verifyBookVisible();
                m_lastVerifyTimestamp = t;
            }
            break;
        }
        // Inside the throttle the reader stays put and the ordinary short check follows.
        if (t - m_lastJumpTimestamp > kThrottleSeconds) {
            verifyBookVisible();
            scheduleCheck(kThrottleSeconds);
            m_lastJumpTimestamp = t;
            m_lastVerifyTimestamp = t;
            // The target is a square of 10 centred on the point: (100, 200) gives 95 to 105 across
            // and 195 to 205 down. The jump comes after the bookkeeping, so a start() or stop() it
            // might lead to is not overwritten, and the return keeps the short check below from
            // replacing the five-second one.
            reader->openLinkWithPdfPageNo(
                pageNo, QRectF(point.x() - kJumpRect / 2, point.y() - kJumpRect / 2, kJumpRect, kJumpRect));
            return;
        }
        break;
    }
    scheduleCheck(kCheckSeconds);
}

void SketchReplay::verifyBookVisible()
{
    const std::shared_ptr<DrawingHost> reader = m_bookViewController.lock();
    if (!reader)
        return;
    if (reader->notebookPaneAlone()) {
        // The delayed call holds the reader weakly, so one that closes within the 100 ms is
        // neither kept alive nor used.
        const std::weak_ptr<DrawingHost> weak = reader;
        fnd::DelayedCalls::cancel(this, kShowBothPanes, {});
        fnd::DelayedCalls::perform(this, kShowBothPanes, {}, kShowBothPanesMs, [weak] {
            if (const auto shown = weak.lock())
                shown->showBothPanes();
        });
    } else if (reader->cardEditorOpenOutsideReview()) {
        reader->closeCardEditor();
    }
}
