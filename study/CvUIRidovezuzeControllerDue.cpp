// The study board's count of due flashcards (the review button's badge), the sync of review
// changes, and the plan of review reminders it hands to the application shell.
#include "study/CvUIRidovezuzeController.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "model/AppStoreServices.h"
#include "model/AsyncTaskManager.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/LocalTimeZone.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "review/CalcReviewCountOperation.h"
#include "study/CvUIDetailViewController.h"
#include "study/ReviewReminderPlan.h"
#include "study/StudyNotifications.h"

namespace {

// The scheduling key shared by the cancel and the perform in repetitionDirty. Both must use it
// with the same target, or a pending sync would not be found and would still fire.
const QByteArray kDelaySyncRepetition = QByteArrayLiteral("delaySyncRepetition");
constexpr int kDelaySyncRepetitionMs = 10000;
constexpr qreal kBadgeTintShare = 0.85;
constexpr qreal kBadgeScale = 0.8;

} // namespace

// The observer blocks hold a bare this, so the registrations made under self must not outlive the
// controller.
void CvUIRidovezuzeController::observeDueCounts()
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = this;
    center.addObserver(
        self, notif::kRecalcDueCount, nullptr, [this](const fnd::Notification &) { recalcDueCount(); });
    center.addObserver(
        self, notif::kRepetitionDirty, nullptr, [this](const fnd::Notification &) { repetitionDirty(); });
    center.addObserver(self, notif::kUpdateRepetitionNotifications, nullptr,
        [this](const fnd::Notification &) { updateRepetitionNotifications(); });
}

void CvUIRidovezuzeController::setDueCount(int count)
{
    m_dueCount = count;
    refreshDueCount();
}

// Saves first, then queues the count. The result comes back through setDueCount, so the badge
// keeps its old number until the operation has finished.
void CvUIRidovezuzeController::recalcDueCount()
{
    // The count is made from the store file: the ratings must be on it. A failed save is told;
    // the badge then counts what is stored.
    EditCommit::save();
    // The search queue belongs to the detail controller. Without one the save above has still been
    // made, but no count is started.
    if (!m_detailController)
        return;
    const QString topicid = fSearchViewController ? fSearchViewController->currTopic() : QString();
    // The operation can finish after the controller is gone. The block therefore tests this token
    // before it touches this.
    const std::weak_ptr<bool> alive = m_alive;
    m_detailController->queue_search().addOperation(
        std::make_shared<CalcReviewCountOperation>(topicid, [this, alive](int count) {
            if (alive.lock())
                setDueCount(count);
        }));
}

// Replaces the badge instead of changing it, and does nothing while m_badge is null. At a count of
// zero the old badge leaves the screen but stays in m_badge, so a later count above zero still
// passes this test.
void CvUIRidovezuzeController::refreshDueCount()
{
    if (!m_badge || !m_reviewBtn)
        return;
    m_badge->removeFromSuperview();
    if (m_dueCount == 0)
        return;
    m_badge = std::make_shared<ui::BadgeView>();
    ui::BadgeViewStyle style;
    style.text = Qt::white;
    style.inset
        = FlatUIKit::mix(toQColor(InterfaceTheme::defaultTintColor()), QColor(Qt::black), kBadgeTintShare);
    style.framed = false;
    style.frame = Qt::white;
    style.shining = false;
    style.scale = kBadgeScale;
    m_badge->setStyle(style);
    m_badge->setText(QString::number(m_dueCount));
    m_badge->sizeToFit();
    const QRectF review = m_reviewBtn->frame();
    // The frame is in the coordinates of the button's superview, where the badge is added below.
    // With a button at y 10, height 40 and an offset of -5, the badge's top is 10 + 20 - 5 = 25.
    // Its size comes from sizeToFit, which must have run before.
    m_badge->setFrame(QRectF(QPointF(review.x() + m_style.badgeOffset.x(),
                                 review.y() + review.height() / 2 + m_style.badgeOffset.y()),
        m_badge->frame().size()));
    m_badge->setUserInteractionEnabled(false);
    if (ui::View *bar = m_reviewBtn->superview())
        bar->addSubview(m_badge);
}

// Restarts the ten-second wait at each change, so a burst ends in one sync. Changes at 0, 4 and 9
// seconds give a single post at 19 seconds.
void CvUIRidovezuzeController::repetitionDirty()
{
    const void *self = this;
    fnd::DelayedCalls::cancel(self, kDelaySyncRepetition, {});
    fnd::DelayedCalls::perform(
        self, kDelaySyncRepetition, {}, kDelaySyncRepetitionMs, [this] { delaySyncRepetition(); });
}

void CvUIRidovezuzeController::delaySyncRepetition()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kBookMetaDirty, static_cast<const void *>(this));
}

// Reads the notes and builds the plan in a task block, then posts it from the main block.
void CvUIRidovezuzeController::updateRepetitionNotifications()
{
    AppStoreServices *services = AppStoreServices::current();
    AsyncTaskManager *tasks = services ? services->asyncTaskManager() : nullptr;
    if (!tasks)
        return;
    const std::weak_ptr<bool> alive = m_alive;
    tasks->performBlock([this, tasks, alive] {
        store::StoreError error;
        const auto rows = CvModelTool::sharedInstance()->getNotificationNotes(QString(), &error);
        // Leaving before the post matters: a failed read must not be handed on as a plan without
        // reminders.
        if (error.isError()) {
            qWarning("review reminders left as they were: %s", qPrintable(error.message));
            return;
        }
        const QVariantMap plan = ReviewReminderPlan::build(rows, fnd::LocalTimeZone::zone());
        // The outer block does not use this; the token is tested here, just before the controller
        // is named as the sender.
        tasks->performBlockOnMain([this, alive, plan] {
            if (alive.lock())
                fnd::NotificationCenter::defaultCenter().post(notif::kUpdateUserNotifications,
                    static_cast<const void *>(this), { { QStringLiteral("notifyMap"), plan } });
        });
    });
}
