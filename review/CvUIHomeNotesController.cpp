// The notes list: its rows, its two modes, loading and searching. The flashcards menu, its commands
// and the badge are in CvUIHomeNotesControllerMenu.cpp.
#include "review/CvUIHomeNotesController.h"

#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CoachingCounters.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "base/views/UIButtonUIEx.h"
#include "model/ModelNotifications.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/Window.h"
#include "review/CalcReviewCountOperation.h"
#include "review/HomeNotesHost.h"
#include "review/ReviewNotifications.h"

#include <QCoreApplication>

#include <utility>

// Builds the notes pane's views, keeps its mode and sort in the user defaults, and turns search
// text into list loads. Typing and a hashtag notification arm a delayed load, while a picked
// suggestion, a mode toggle or a sort change loads at once; these paths meet in loadNotes, which
// builds the table's filter from the mode and the stored sort. setReviewMode stores the mode and
// changes the controls but loads nothing, so a caller wanting other rows calls loadNotes
// afterwards. The menu and the hashtag suggestions share one popover slot, and m_popoverKind tells
// which holds it.
const QString CvUIHomeNotesController::kDueNotesModeKey = QStringLiteral("corvane_duenotesmode");
const QString CvUIHomeNotesController::kReviewSortKey = QStringLiteral("corvane_currentreviewsort");

namespace {

constexpr qreal kDesignWidth = 468;
constexpr qreal kDesignHeight = 300;
constexpr qreal kSortReserve = 292;
constexpr qreal kSortReserveFrom = 700;
constexpr qreal kMaxSortWidth = 300;
constexpr qreal kSortHeight = 29;
constexpr qreal kButtonFontSize = 15;
constexpr qreal kSortFontSize = 13;
constexpr qreal kSideInset = 5;
constexpr double kPromptSeconds = 2.0;
constexpr double kPromptTimeout0 = 20.0;
constexpr double kPromptTimeout1 = 3600.0;

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

fnd::NotificationCenter &center()
{
    return fnd::NotificationCenter::defaultCenter();
}

} // namespace

CvUIHomeNotesController::CvUIHomeNotesController()
{
    CallTrace::record(QStringLiteral("CvUIHomeNotesController::init"));
}

// The notification handlers capture a bare this and do not test m_alive, so removing them here is
// what ends them. The popover's delegate is cleared before the dismissal, so closing it does not
// call back into a controller being destroyed. m_alive is the last member declared and so the
// first destroyed, which makes the weak copies in the other callbacks fail from then on.
CvUIHomeNotesController::~CvUIHomeNotesController()
{
    center().removeObserver(static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    if (m_popover) {
        m_popover->setDelegate(nullptr);
        m_popover->dismissPopoverAnimated(false);
    }
    if (m_searchBar)
        m_searchBar->setDelegate(nullptr);
}

// ---- Rows ------------------------------------------------------------------------------------------

std::shared_ptr<ui::Button> CvUIHomeNotesController::makeSideButton(bool alignRight)
{
    // Adds the button to m_lineView, which must already exist. The inset goes on the outer side
    // only: 5 points at the right for Clear, 5 at the left for the review button.
    auto button = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    button->titleLabel()->setFont(ui::Font::systemFont(kButtonFontSize));
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->setContentHorizontalAlignment(alignRight ? ui::Button::ContentHorizontalAlignment::Right
                                                     : ui::Button::ContentHorizontalAlignment::Left);
    button->setContentEdgeInsets(
        alignRight ? ui::EdgeInsets { 0, 0, 0, kSideInset } : ui::EdgeInsets { 0, kSideInset, 0, 0 });
    m_lineView->addSubview(button);
    return button;
}

// Creates the parts in order of need: the flashcards button before the search field that ends at
// its left edge, the line view before the buttons put in it. Theme and mode come last, since
// applyTheme and setReviewMode use the parts without null checks once the view is loaded.
void CvUIHomeNotesController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(0, 0, kDesignWidth, kDesignHeight));
    root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    setView(root);
    const std::weak_ptr<bool> alive = m_alive;

    m_hashtagBtn = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    m_hashtagBtn->setFrame(QRectF(kDesignWidth - 51, 0, kFirstRowHeight, kFirstRowHeight));
    m_hashtagBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    ui::ToolTip::setFor(*m_hashtagBtn, localized("MenuFlashcardsPlay"));
    m_hashtagBtn->addTarget(
        [this, alive](ui::Control &, ui::Event *) {
            if (alive.lock())
                editHashtags(m_hashtagBtn.get());
        },
        ui::ControlEventTouchUpInside);
    root->addSubview(m_hashtagBtn);

    m_searchBar
        = std::make_shared<ui::SearchBar>(QRectF(0, 0, m_hashtagBtn->frame().left(), kFirstRowHeight));
    m_searchBar->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_searchBar->setPlaceholder(localized("Search study notes"));
    // Put in before the delegate is set, so a text stored ahead of the view does not reach
    // searchBarTextDidChange as typing.
    m_searchBar->setText(m_searchText);
    m_searchBar->setDelegate(this);
    root->addSubview(m_searchBar);

    m_lineView = std::make_shared<ui::View>(QRectF(0, kFirstRowHeight, kDesignWidth, kSecondRowHeight));
    m_lineView->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    root->addSubview(m_lineView);
    m_reviewBtn = makeSideButton(false);
    m_reviewBtn->setFrame(QRectF(0, 1, kSideButtonWidth, kFirstRowHeight));
    m_reviewBtn->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin);
    m_reviewBtn->addTarget(
        [this, alive](ui::Control &, ui::Event *) {
            if (alive.lock())
                toggleReviewMode();
        },
        ui::ControlEventTouchUpInside);
    m_clearBtn = makeSideButton(true);
    m_clearBtn->setFrame(QRectF(kDesignWidth - kSideButtonWidth, 1, kSideButtonWidth, kFirstRowHeight));
    m_clearBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_clearBtn->setTitle(localized("Clear"), ui::ControlStateNormal);
    m_clearBtn->addTarget(
        [this, alive](ui::Control &, ui::Event *) {
            if (alive.lock())
                clearQueue();
        },
        ui::ControlEventTouchUpInside);
    m_sortSegment = std::make_shared<FUISegmentedControl>(
        QRectF((kDesignWidth - 208) / 2, (kSecondRowHeight - kSortHeight) / 2, 208, kSortHeight));
    m_sortSegment->setAutoresizingMask(
        ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin);
    m_sortSegment->setCornerRadius(5);
    m_sortSegment->setClipsToBounds(true);
    m_sortSegment->addTarget(
        [this, alive](ui::Control &, ui::Event *) {
            if (alive.lock())
                updateSort();
        },
        ui::ControlEventValueChanged);
    m_lineView->addSubview(m_sortSegment);
    m_line = std::make_shared<ui::View>(QRectF(0, kSecondRowHeight - 1, kDesignWidth, 1));
    m_line->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_lineView->addSubview(m_line);

    const qreal top = kFirstRowHeight + kSecondRowHeight;
    m_tableView = std::make_shared<DigestTableView>(QRectF(0, top, kDesignWidth, kDesignHeight - top));
    m_tableView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    root->addSubview(m_tableView);

    // Load.
    if (!defaults().objectForKey(kReviewSortKey).isValid())
        defaults().setInteger(1, kReviewSortKey);
    const void *self = static_cast<const void *>(this);
    center().addObserver(self, InterfaceTheme::kRefreshThemeName, nullptr,
        [this](const fnd::Notification &) { applyTheme(); });
    center().addObserver(
        self, notif::kInputSuggestion, nullptr, [this](const fnd::Notification &n) { InputSuggestion(n); });
    center().addObserver(self, notif::kUpdateHashtagSearch, nullptr,
        [this](const fnd::Notification &n) { UpdateHashtagSearch(n); });
    applyTheme();
    setReviewMode(defaults().boolForKey(kDueNotesModeKey));
}

// Ends by rebuilding the due badge, so refreshUI and a theme notification also pick up the host's
// current count.
void CvUIHomeNotesController::applyTheme()
{
    if (!isViewLoaded())
        return;
    const QColor ground = toQColor(InterfaceTheme::defaultNotebookColor());
    view()->setBackgroundColor(ground);
    m_lineView->setBackgroundColor(ground);
    m_searchBar->setBackgroundImage(FlatUIKit::imageWithColor(ground, 0));
    m_tableView->setBackgroundColor(ground);
    m_sortSegment->setSelectedFont(ui::Font::systemFont(kSortFontSize));
    m_sortSegment->setDeselectedFont(ui::Font::systemFont(kSortFontSize));
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    for (ui::Button *button : { m_clearBtn.get(), m_reviewBtn.get() }) {
        button->setTitleColor(tint, ui::ControlStateNormal);
        button->setTitleColor(FlatUIKit::mix(tint, Qt::white, 0.3), ui::ControlStateHighlighted);
    }
    m_line->setBackgroundColor(toQColor(InterfaceTheme::defaultOutlineSeparatorColor()));
    setSimpleImageForDarkBackground(*m_hashtagBtn, QStringLiteral("flashcards50"));
    refreshDueCount();
}

void CvUIHomeNotesController::viewWillAppear(bool)
{
    applyTheme();
    layoutRows();
    setReviewMode(defaults().boolForKey(kDueNotesModeKey));
    const std::weak_ptr<bool> alive = m_alive;
    // The row is looked up when the delayed call runs, not when it is scheduled. It is then
    // forgotten, so a later appearance does not scroll back to it unless it has been set again.
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "delayFocus", {}, kFocusDelayMs, [this, alive] {
            if (!alive.lock() || !m_tableView)
                return;
            if (const auto path = m_tableView->selIndexPath())
                m_tableView->scrollToRowAtIndexPath(*path, ui::TableView::ScrollPosition::Middle, false);
            m_tableView->setSelIndexPath(std::nullopt);
        });
}

void CvUIHomeNotesController::viewWillDisappear(bool)
{
    dismissPopover();
}

void CvUIHomeNotesController::viewWillLayoutSubviews()
{
    layoutRows();
}

// Centres the sort control in the width left after a reserve. At 468 points the reserve is 292 *
// 468 / 700, about 195, leaving about 273; at 700 it is the full 292, and the 408 left are cut to
// 300. Both forms of the reserve agree at 700, so the width does not jump there. The badge is
// placed again because the flashcards button moves with the right edge.
void CvUIHomeNotesController::layoutRows()
{
    if (!isViewLoaded())
        return;
    const qreal width = view()->bounds().width();
    const qreal reserve = width >= kSortReserveFrom ? kSortReserve : kSortReserve * width / kSortReserveFrom;
    const qreal sortWidth = qMax<qreal>(0, qMin(kMaxSortWidth, width - reserve));
    QRectF sort = m_sortSegment->frame();
    // setX moves the left edge and holds the right one, which changes the width, so setWidth has
    // to follow it.
    sort.setX((width - sortWidth) / 2);
    sort.setWidth(sortWidth);
    m_sortSegment->setFrame(sort);
    placeBadge();
}

// ---- Modes ----------------------------------------------------------------------------------------

void CvUIHomeNotesController::setReviewMode(bool on)
{
    // The mode is stored even before the view loads; loadView reads it back and sets up the
    // controls then.
    m_reviewMode = on;
    defaults().setBool(on, kDueNotesModeKey);
    if (!isViewLoaded())
        return;
    // The modes have two and three segments, so these are built anew before an index is selected.
    // Each mode keeps its index under its own key, so switching back finds the earlier choice: a
    // stored 1 means Queue in review mode and the title sort in the notes mode.
    m_sortSegment->removeAllSegments();
    const QStringList titles = on
        ? QStringList { localized("Due"), localized("Queue") }
        : QStringList { localized("ModifiedDate"), localized("TitleHighlight"), localized("CreateDate") };
    for (int i = 0; i < titles.size(); ++i)
        m_sortSegment->insertSegmentWithTitle(titles[i], i);
    m_sortSegment->setSelectedSegmentIndex(
        int(defaults().integerForKey(on ? kReviewSortKey : DigestTableView::kCurrentNoteSortKey)));
    m_clearBtn->setHidden(!on);
    m_tableView->setSortType(on ? 2 : 1);
    if (m_badge)
        m_badge->setHidden(on);
    m_reviewBtn->setHidden(!on);
    m_reviewBtn->setTitle(localized(on ? "Close" : "Due"), ui::ControlStateNormal);
}

// The mode changes before the load because loadNotes picks its filter by it. The empty text is put
// in without arming a delayed load, so the direct call does the loading.
void CvUIHomeNotesController::toggleReviewMode()
{
    dismissPopover();
    setReviewMode(!m_reviewMode);
    setSearchText(QString());
    loadNotes(QString());
}

// The index is stored before the load: in review mode loadNotes reads it back from the defaults to
// choose between due and queued cards.
void CvUIHomeNotesController::updateSort()
{
    const int index = m_sortSegment ? m_sortSegment->selectedSegmentIndex() : 0;
    defaults().setInteger(index, m_reviewMode ? kReviewSortKey : DigestTableView::kCurrentNoteSortKey);
    loadNotes(searchText());
}

// ---- Loading ----------------------------------------------------------------------------------------

void CvUIHomeNotesController::loadNotes(const QString &text)
{
    // 1.
    if (!m_tableView)
        return;
    // 2.
    QString filter = text;
    // The marker goes to the table and stays out of the search field. With the text "cell" and a
    // stored sort of 0 the filter is "cell #OnlyDue# #QA#"; with 1 it is "cell #OnlyQueue# #QA#".
    if (m_reviewMode)
        filter += defaults().integerForKey(kReviewSortKey) != 0 ? reviewtext::kOnlyQueueCards
                                                                : reviewtext::kOnlyDueCards;
    // 3.
    m_tableView->setSearchText(filter);
    if (!m_inited) {
        m_tableView->initTemplate();
        m_inited = true;
    } else {
        m_tableView->loadBookNotes(nullptr, false);
    }
    // 4. The coach prompt: how the rows fold.
    if (m_tableView->infoLst().isEmpty() || CoachingCounters::countOf(CoachingTask::OutlinePinch) > 2)
        return;
    // Reached only with rows listed and the task counted at most twice. A fold scale above 1 picks
    // the pinch picture and prompt 00, while 1 or less picks pinchout and 01.
    const bool folds = m_tableView->foldScale() > 1;
    center().post(notif::kShowHUD, static_cast<const void *>(this),
        { { QStringLiteral("message"), localized("OutlinePinchPrompt") },
            { QStringLiteral("frame"), m_tableView->convertRectTo(m_tableView->bounds(), nullptr) },
            { QStringLiteral("image"),
                QVariant::fromValue(
                    ui::Image::imageNamed(folds ? QStringLiteral("pinch") : QStringLiteral("pinchout"))) },
            { QStringLiteral("duration"), kPromptSeconds },
            { QStringLiteral("prompt_timeout0"), kPromptTimeout0 },
            { QStringLiteral("prompt_timeout1"), kPromptTimeout1 },
            { QStringLiteral("prompt_name"),
                folds ? QStringLiteral("OutlinePinchPrompt00") : QStringLiteral("OutlinePinchPrompt01") } });
}

// Leaves alone a table that has not been through its first load. The mode and the search text
// stay, so a later loadNotes(searchText()) lists the same selection again.
void CvUIHomeNotesController::clear()
{
    dismissPopover();
    if (m_tableView && m_inited)
        m_tableView->loadBookNotes(nullptr, true);
}

void CvUIHomeNotesController::refreshTagButton()
{
    if (isViewLoaded())
        setSimpleImageForDarkBackground(*m_hashtagBtn, QStringLiteral("flashcards50"));
}

void CvUIHomeNotesController::refreshUI()
{
    applyTheme();
}

// ---- Searching ------------------------------------------------------------------------------------

QString CvUIHomeNotesController::searchText() const
{
    // Typing changes the field but not m_searchText, which holds the last text set by code, so the
    // field is asked as soon as it exists.
    return m_searchBar ? m_searchBar->text() : m_searchText;
}

void CvUIHomeNotesController::setSearchText(const QString &text)
{
    m_searchText = text;
    if (!m_searchBar)
        return;
    // A text put in by the list itself is no typing: it neither offers hashtags nor arms a load.
    const bool typing = std::exchange(m_typing, false);
    m_searchBar->setText(text);
    // Goes back to the earlier value rather than to true, so a nested call does not end the outer
    // call's silence too soon.
    m_typing = typing;
}

// Each call drops the waiting load and starts the 400 ms again: changes at 0, 100 and 200 ms give
// one load at 600 ms. The text is read when the timer fires, so the latest one is used. The name
// "loadNotes" and the empty argument must match in cancel, in perform and in InputSuggestion.
void CvUIHomeNotesController::armLoad()
{
    const void *self = static_cast<const void *>(this);
    const std::weak_ptr<bool> alive = m_alive;
    fnd::DelayedCalls::cancel(self, "loadNotes", {});
    fnd::DelayedCalls::perform(self, "loadNotes", {}, kSearchDelayMs, [this, alive] {
        if (alive.lock())
            loadNotes(searchText());
    });
}

void CvUIHomeNotesController::searchBarTextDidChange(ui::SearchBar *, const QString &)
{
    if (!m_typing)
        return;
    checkSuggestion();
    armLoad();
}

void CvUIHomeNotesController::searchBarTextDidBeginEditing(ui::SearchBar *)
{
    checkSuggestion();
}

// Closes suggestions, which belong to the editing, and leaves an open flashcards menu alone.
void CvUIHomeNotesController::searchBarTextDidEndEditing(ui::SearchBar *)
{
    if (m_popoverKind == PopoverKind::Suggestions)
        dismissPopover();
}

// Gives up the focus and starts no search, since typing has already armed the load.
void CvUIHomeNotesController::searchBarSearchButtonClicked(ui::SearchBar *bar)
{
    if (bar)
        bar->resignFirstResponder();
}

void CvUIHomeNotesController::searchBarCancelButtonClicked(ui::SearchBar *bar)
{
    if (bar)
        bar->resignFirstResponder();
}

// setSearchText is silent towards the typing handler, so the load has to be armed here.
void CvUIHomeNotesController::UpdateHashtagSearch(const fnd::Notification &notice)
{
    setSearchText(notice.value(QStringLiteral("hashtagString")).toString());
    armLoad();
}

void CvUIHomeNotesController::checkSuggestion()
{
    if (!m_host || !m_searchBar)
        return;
    const QString typed = searchText();
    QStringList tags;
    // An empty text is contained in every tag, so focusing an empty field offers them all.
    // Otherwise the whole field text has to occur in the tag, whatever the case: "bio" finds
    // "#Biology".
    for (const QString &tag : m_host->libraryHashtags())
        if (tag.contains(typed, Qt::CaseInsensitive))
            tags << tag;
    std::sort(tags.begin(), tags.end(),
        [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    // No matching tag and a host that returns no list are treated alike: suggestions already
    // showing are closed, while a menu stays.
    const std::shared_ptr<ui::ViewController> list
        = tags.isEmpty() ? nullptr : m_host->hashtagSuggestions(tags);
    if (!list) {
        if (m_popoverKind == PopoverKind::Suggestions)
            dismissPopover();
        return;
    }
    if (m_popover)
        return;
    auto popover = std::make_shared<CvUIPopoverController>(list);
    popover->setPopoverPreferContentSize(QSizeF(kSuggestionWidth, kSuggestionRowHeight * tags.size()));
    // The field under the list goes on taking typing and clicks.
    popover->popover()->setHoldsDelayedCalls(false);
    popover->setPassthroughViews({ m_searchBar });
    present(std::move(popover), PopoverKind::Suggestions, m_searchBar->frame(), view(),
        ui::PopoverArrowDirectionUp);
}

void CvUIHomeNotesController::InputSuggestion(const fnd::Notification &notice)
{
    // Offered to another field unless this list shows its suggestions.
    if (!m_popover || m_popoverKind != PopoverKind::Suggestions)
        return;
    dismissPopover();
    setSearchText(notice.value(QStringLiteral("text")).toString());
    // A load armed by typing before the pick would repeat the one below, so it is dropped first.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "loadNotes", {});
    loadNotes(searchText());
}

// ---- Popovers -------------------------------------------------------------------------------------

void CvUIHomeNotesController::present(std::shared_ptr<CvUIPopoverController> popover, PopoverKind kind,
    const QRectF &rect, ui::View *in, unsigned arrows)
{
    // dismissPopover clears both the pointer and the kind, so it has to run before they are set;
    // this also keeps the pane to one popover at a time. Outside a window the new popover is held
    // but not presented.
    dismissPopover();
    m_popover = std::move(popover);
    m_popoverKind = kind;
    m_popover->setDelegate(this);
    if (in && in->window())
        m_popover->presentPopoverFromRect(rect, in, arrows, true);
}

// m_popover is emptied and the delegate cleared before closing, so a nested call finds nothing and
// popoverControllerDidDismissPopover does not run for it. A menu command can get here from inside
// its own popover, so the reference goes to releaseLater instead of being dropped on the spot.
void CvUIHomeNotesController::dismissPopover()
{
    m_popoverKind = PopoverKind::None;
    if (const auto popover = std::exchange(m_popover, nullptr)) {
        popover->setDelegate(nullptr);
        popover->dismissPopoverAnimated(false);
        CvUIPopoverController::releaseLater(popover);
    }
}

// Handles a popover that closes other than through dismissPopover. One that has already been
// replaced is ignored, so it cannot clear its successor's state. The popover is the caller here,
// hence releaseLater again.
void CvUIHomeNotesController::popoverControllerDidDismissPopover(CvUIPopoverController &popover)
{
    if (m_popover.get() != &popover)
        return;
    popover.setDelegate(nullptr);
    CvUIPopoverController::releaseLater(std::exchange(m_popover, nullptr));
    m_popoverKind = PopoverKind::None;
}
