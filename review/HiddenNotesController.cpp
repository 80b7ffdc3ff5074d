/*
 * Shows one notebook's hidden notes in a table and unhides either the chosen ones or all of them.
 * Both ways gather their notes and meet in unhideNotes(), which changes them inside one edit,
 * commits it, posts the refresh and calls the owner's close callback last. The left button has two
 * roles, picked by whether the table is editing, so a change of that state has to be followed by
 * updateBarButtons(). A repeating delayed call keeps the button in step with the selection from
 * viewWillAppear() until viewDidDisappear().
 */
#include "review/HiddenNotesController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/NavigationItem.h"

#include <QCoreApplication>

const QString HiddenNotesController::kNonAutohideTag = QStringLiteral("#vellorance_non_autohide");

HiddenNotesController::HiddenNotesController(const QString &topicid, std::function<void()> close)
    : m_currTopic(topicid)
    , m_close(std::move(close))
{
    setTitle(localized("Hidden notes"));
    navigationItem()->setTitle(localized("Hidden notes"));
    // The button actions hold a weak reference to m_alive, which dies with the controller. A bar
    // button that outlives it finds the lock empty and returns before touching `this`.
    const std::weak_ptr<bool> alive = m_alive;
    m_left = ui::BarButtonItem::withTitle(
        localized("Unhide all"), ui::BarButtonItem::Style::Plain, [this, alive](ui::BarButtonItem &) {
            if (!alive.lock())
                return;
            if (m_hiddenContentsView && m_hiddenContentsView->isEditing())
                unhide();
            else
                unhideall();
        });
    m_right = ui::BarButtonItem::withTitle(
        localized("Edit"), ui::BarButtonItem::Style::Plain, [this, alive](ui::BarButtonItem &) {
            if (alive.lock())
                edit();
        });
    navigationItem()->setLeftBarButtonItem(m_left);
    navigationItem()->setRightBarButtonItem(m_right);
}

HiddenNotesController::~HiddenNotesController()
{
    // Drops the pending button refresh, which is filed under this pointer.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void HiddenNotesController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(0, 0, 320, 480));
    setView(root);
    m_hiddenContentsView = std::make_shared<DigestTableView>(root->bounds());
    m_hiddenContentsView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_hiddenContentsView->setCurrTopic(m_currTopic);
    m_hiddenContentsView->setShowHidden(true);
    m_hiddenContentsView->setBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));
    root->addSubview(m_hiddenContentsView);
    m_hiddenContentsView->initTemplate();
}

// ---- Edit mode ----------------------------------------------------------------------------------

void HiddenNotesController::edit()
{
    // Asking for the view runs loadView() if it has not run yet; the table is null before that.
    view();
    m_hiddenContentsView->setEditing(!m_hiddenContentsView->isEditing(), true);
    updateBarButtons();
    m_hiddenContentsView->reloadData();
}

void HiddenNotesController::updateBarButtons()
{
    const bool editing = m_hiddenContentsView && m_hiddenContentsView->isEditing();
    m_right->setTitle(localized(editing ? "Done" : "Edit"));
    m_left->setTitle(localized(editing ? "Unhide" : "Unhide all"));
    refreshUnhideButton();
}

void HiddenNotesController::refreshUnhideButton()
{
    const bool editing = m_hiddenContentsView && m_hiddenContentsView->isEditing();
    // When not editing the button means "Unhide all" and stays enabled whatever is selected. When
    // editing with no row chosen it is disabled.
    m_left->setEnabled(!editing || !m_hiddenContentsView->indexPathsForSelectedRows().isEmpty());
}

void HiddenNotesController::viewWillAppear(bool)
{
    // Set before arming, because the delayed call stops the chain when it finds the flag false.
    m_timerRunning = true;
    armButtonRefresh();
}

void HiddenNotesController::viewWillLayoutSubviews()
{
    // The list fills the view under the navigation bar.
    m_hiddenContentsView->setFrame(view()->bounds());
}

void HiddenNotesController::viewDidDisappear(bool)
{
    m_timerRunning = false;
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "refreshUnhideButton", {});
}

// Each call fires once after 300 ms, refreshes the button and files the next one. A row chosen
// just after one refresh therefore enables "Unhide" at the next, about 300 ms later.
void HiddenNotesController::armButtonRefresh()
{
    const std::weak_ptr<bool> alive = m_alive;
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "refreshUnhideButton", {}, kButtonRefreshMs, [this, alive] {
            if (!alive.lock() || !m_timerRunning)
                return;
            refreshUnhideButton();
            armButtonRefresh();
        });
}

// ---- Unhiding -----------------------------------------------------------------------------------

void HiddenNotesController::unhide()
{
    if (!m_hiddenContentsView)
        return;
    unhideNotes(m_hiddenContentsView->selectedNotes());
}

void HiddenNotesController::unhideall()
{
    // Loads the table if needed, so its rows can be read below and unhideNotes() can reload it.
    view();
    QList<std::shared_ptr<CvBookNote>> notes;
    for (const auto &row : m_hiddenContentsView->infoLst())
        if (row && row->note)
            notes << row->note;
    unhideNotes(notes);
}

// Needs the table to exist, which both callers see to. An empty `notes` skips only the loop: the
// commit, the notification and the close callback still run.
void HiddenNotesController::unhideNotes(const QList<std::shared_ptr<CvBookNote>> &notes)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool)
        return;
    // 1. The list's own notebook names the change (not whichever notebook a reader has open).
    const QString topicid = m_currTopic;
    const bool autohide = tool->isHideHighlightsOfTopic(topicid);
    {
        // 2.
        EditCommit edit(QStringLiteral("hideMultiNotes"), { { QStringLiteral("topicid"), topicid } });
        // 3.
        for (const auto &note : notes) {
            // Bare means no title, no notes and no mind links. In an autohiding notebook such a
            // note gets the tag, while one with just a title is unhidden without it.
            const bool bare
                = note->notetitle().isEmpty() && note->notes().isEmpty() && note->mindlinks().isEmpty();
            if (autohide && bare)
                note->addHashtag(kNonAutohideTag);
            note->setHidden(false);
            note->setNote_date(fnd::Clock::now());
        }
        // 4.
        m_hiddenContentsView->loadBookNotes(nullptr, false);
        // 5.
        edit.markTopicDirty(topicid);
        // Commits before the notification below goes out, so panes that refresh on it read the
        // finished change.
        edit.commit();
    }
    // 6.
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange,
        static_cast<const void *>(isViewLoaded() ? view() : nullptr),
        { { QStringLiteral("topicid"), topicid } });
    // 7.
    if (m_close)
        m_close();
}
