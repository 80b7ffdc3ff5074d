// The notes list's flashcards menu, the studies it starts in the notebook pane, the copy into a
// notebook, clearing the review queue and the due badge.
#include "review/CvUIHomeNotesController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/Window.h"
#include "review/CalcReviewCountOperation.h"
#include "review/DueCountBadge.h"
#include "review/HomeNotesHost.h"
#include "review/ReviewNotifications.h"

#include <QCoreApplication>

#include <functional>

namespace {

// Where the badge sits: right of the flashcards button's left edge, above its centre.
constexpr qreal kBadgeX = 20;
constexpr qreal kBadgeAboveCentre = 16;

// Uses the same test as loadNotes: 0 is Due, and any other stored value counts as Queue.
bool reviewsQueue()
{
    return fnd::UserDefaults::standardUserDefaults().integerForKey(CvUIHomeNotesController::kReviewSortKey)
        != 0;
}

} // namespace

// ---- The menu ---------------------------------------------------------------------------------------

int CvUIHomeNotesController::repetitionCount() const
{
    // Without a search text the whole due set is counted by fetching its notes. With one, the rows
    // already in the table are checked against the due ids by the same rule, so a due card outside
    // the list does not add to the count.
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool)
        return 0;
    const QVariantMap due = tool->getDueNotes(QString());
    if (searchText().trimmed().isEmpty() || !m_tableView)
        return CalcReviewCountOperation::countCards(*tool, due);
    int count = 0;
    for (const auto &row : m_tableView->infoLst()) {
        const CvBookNote *note = row ? row->note.get() : nullptr;
        if (note && due.contains(note->noteid()) && note->qaPartCount() >= 2 && !note->hidden())
            ++count;
    }
    return count;
}

void CvUIHomeNotesController::editHashtags(ui::View *sender)
{
    if (!isViewLoaded())
        return;
    if (!sender)
        sender = m_hashtagBtn.get();
    // 1.
    const int count = m_reviewMode ? 0 : repetitionCount();
    // 2.
    const std::weak_ptr<bool> alive = m_alive;
    // run and the weak token are copied into the selector, because it sits in the menu's table and
    // is called after editHashtags has returned.
    const auto item = [&](const QString &title, std::function<void()> run) {
        return QVariantMap { { QStringLiteral("title"), title },
            { QStringLiteral("selector"),
                QVariant::fromValue(
                    CvUIMenuController::Selector([alive, run](const QVariant &, const QVariant &) {
                        if (alive.lock())
                            run();
                    })) } };
    };
    QVariantList items;
    // The row is left out at zero and in review mode, where the count is not worked out at all.
    // With twelve cards the title ends in "(12)".
    if (!m_reviewMode && count > 0) {
        QVariantMap repetitionItem = item(
            localized("Spaced repetition") + QStringLiteral(" (%1)").arg(count), [this] { repetition(); });
        repetitionItem.insert(QStringLiteral("bold"), true);
        items << repetitionItem;
    }
    items << item(localized("Q/A"), [this] { study(); });
    items << item(localized("Review"), [this] { review(); });
    // Offered on every desktop width (the phone idiom alone leaves it out).
    items << item(localized("SelectMsg"), [this] { copyTo(m_hashtagBtn.get()); });
    QVariantMap queueItem = item(localized("Repetition queue"), [this] { toggleReviewMode(); });
    queueItem.insert(QStringLiteral("checked"), m_reviewMode);
    items << queueItem;
    if (!m_reviewMode)
        items << item(localized("ExportAnki"), [this] { stream(m_hashtagBtn.get()); });
    // 3.
    auto menu = std::make_shared<CvUIMenuController>();
    menu->rowHeight = qint32(kMenuRowHeight);
    menu->commandTable = items;
    // The height follows the rows built above: 4 in review mode give 240 points, 5 in the notes
    // mode give 300, and the spaced-repetition row makes it 6 and 360.
    const QSizeF size(kMenuWidth, kMenuRowHeight * items.size());
    menu->setPreferredContentSize(size);
    menu->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    auto popover = std::make_shared<CvUIPopoverController>(menu);
    popover->setPopoverContentSize(size);
    present(std::move(popover), PopoverKind::Menu, sender->convertRectTo(sender->bounds(), view()), view(),
        ui::PopoverArrowDirectionAny);
}

// ---- Studies in the notebook pane -------------------------------------------------------------------

QStringList CvUIHomeNotesController::allTopicIds()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool)
        return {};
    CvModelTool::TopicSearchOptions options;
    options.includingNoBook = true;
    QStringList topicids;
    for (const QVariantMap &topic : tool->searchTopicsAsID({}, {}, options))
        topicids << topic.value(QStringLiteral("topicid")).toString();
    return topicids;
}

QString CvUIHomeNotesController::studyText() const
{
    if (!m_reviewMode)
        return searchText();
    // With the text "cell" and Queue chosen this gives "cell #OnlyQueue#"; the list's own filter
    // in loadNotes carries #QA# as well.
    return searchText() + (reviewsQueue() ? reviewtext::kOnlyQueue : reviewtext::kOnlyDue);
}

// Hands the host the search text and the notebook ids, not the listed rows. The menu can be closed
// from its own command because dismissPopover puts off the release.
void CvUIHomeNotesController::study()
{
    dismissPopover();
    if (m_host)
        m_host->studyInNotebookPane(studyText(), allTopicIds());
}

void CvUIHomeNotesController::review()
{
    dismissPopover();
    if (m_host)
        m_host->reviewInNotebookPane(studyText(), allTopicIds());
}

// Appends the due marker itself instead of using studyText, which would give the queue marker
// while the list shows Queue.
void CvUIHomeNotesController::repetition()
{
    dismissPopover();
    if (m_host)
        m_host->studyInNotebookPane(searchText() + reviewtext::kOnlyDue, allTopicIds());
}

// The search text goes out without a due or queue marker, so the mode does not narrow the export;
// the menu offers it in the notes mode alone.
void CvUIHomeNotesController::stream(ui::View *sender)
{
    dismissPopover();
    if (m_host)
        m_host->exportAnkiInNotebookPane(searchText(), allTopicIds(), sender ? sender : m_hashtagBtn.get());
}

// Copies shared pointers, so the notes handed over do not depend on the table keeping its rows.
// With no note listed the host is not asked at all. Falling back to the flashcards button works
// because loadView creates it before the table.
void CvUIHomeNotesController::copyTo(ui::View *sender)
{
    dismissPopover();
    if (!m_tableView || !m_host)
        return;
    QList<std::shared_ptr<CvBookNote>> notes;
    for (const auto &row : m_tableView->infoLst())
        if (row && row->note)
            notes << row->note;
    if (notes.isEmpty())
        return;
    if (!sender)
        sender = m_hashtagBtn.get();
    m_host->copyToNotebook(sender->convertRectTo(sender->bounds(), nullptr), notes);
}

// ---- Clearing the queue -------------------------------------------------------------------------

void CvUIHomeNotesController::clearQueue()
{
    auto alert = ui::AlertController::alertControllerWithTitle(QString(), localized("ClearWarning"));
    alert->addAction({ localized("YesButton"), ui::AlertController::ActionStyle::Default, {} });
    alert->addAction({ localized("NoButton"), ui::AlertController::ActionStyle::Cancel, {} });
    const std::weak_ptr<bool> alive = m_alive;
    // The actions carry no work of their own; this handler tells them apart by the order they were
    // added, 0 for Yes and 1 for No. Outside a window the alert is held in m_clearAlert but not
    // shown.
    alert->setTapHandler([this, alive](int index) {
        if (!alive.lock())
            return;
        m_clearAlert.reset();
        if (index == 0)
            clearListedCards();
    });
    m_clearAlert = alert;
    if (isViewLoaded() && view()->window())
        alert->showInWindow(view()->window());
}

// Clears the rows now listed, so a search narrows what leaves the queue. The clears share one
// edit, committed before the notifications go out: observers then find the new state, and a list
// reload they cause cannot disturb the loop over infoLst.
void CvUIHomeNotesController::clearListedCards()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool || !m_tableView)
        return;
    // 1.-3.
    {
        EditCommit edit(QStringLiteral("QuizClear"), {});
        for (const auto &row : m_tableView->infoLst())
            if (row && row->note)
                tool->clearDueOfNote(row->note->noteid());
        edit.commit();
    }
    // 4.
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = static_cast<const void *>(this);
    center.post(notif::kRefreshAfterDBChange, self, {});
    center.post(notif::kRecalcDueCount, self, {});
    center.post(notif::kBookMetaDirty, self, {});
    // 5.
    EditCommit::save();
}

// ---- The badge ------------------------------------------------------------------------------------

void CvUIHomeNotesController::refreshDueCount()
{
    // The old badge goes first, so a count of 0 or a missing host leaves none. In review mode the
    // new one is made but hidden, ready for setReviewMode to show.
    if (m_badge) {
        m_badge->removeFromSuperview();
        m_badge.reset();
    }
    const int count = m_host ? m_host->dueCount() : 0;
    if (count == 0 || !m_hashtagBtn || !m_hashtagBtn->superview())
        return;
    m_badge = makeDueCountBadge(count);
    m_badge->setHidden(m_reviewMode);
    // Added beside the button rather than inside it, so both frames share the coordinates
    // placeBadge works in.
    m_hashtagBtn->superview()->addSubview(m_badge);
    placeBadge();
}

void CvUIHomeNotesController::placeBadge()
{
    if (!m_badge || !m_hashtagBtn)
        return;
    const QRectF button = m_hashtagBtn->frame();
    QRectF frame = m_badge->frame();
    // Moves the badge and keeps its size. With the button at x 417, y 0 and 44 high, the corner
    // lands at x 437 and y 22 - 16 = 6.
    frame.moveTopLeft(QPointF(button.x() + kBadgeX, button.center().y() - kBadgeAboveCentre));
    m_badge->setFrame(frame);
}
