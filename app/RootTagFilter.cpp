/*
 * Keeps one filter value and, when switchTag() changes it, updates the tags button, the stored
 * default and whichever of library or workspace is showing. Two other entry points fill a tag tree
 * and show it in the root's shared popover: the shelf's own tree in edit mode, and the chooser's
 * tree in selecting mode for given books or notebooks. The upkeep requests take a separate path,
 * through delayed calls keyed to this object and then onto the reader pane's queue.
 */
#include "app/RootTagFilter.h"

#include "app/RootLibrary.h"
#include "app/RootLibraryPage.h"
#include "app/RootPanes.h"
#include "app/RootPopoverSlot.h"
#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUIPopoverController.h"
#include "library/CommentTagOperation.h"
#include "library/CvBookTagTableView.h"
#include "library/CvBookTagViewController.h"
#include "library/CvUIBookShelfViewController.h"
#include "library/CvUITopicSelectController.h"
#include "library/HashtagUpdateOperation.h"
#include "model/CvBook.h"
#include "model/CvBookTag.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/View.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

const QString RootTagFilter::kUncategorized = QStringLiteral("Uncategorized");
const QString RootTagFilter::kCurrentTagKey = QStringLiteral("corvane_currenttag");
const QString RootTagFilter::kTagKey = QStringLiteral("tag");
const QString RootTagFilter::kUncategorizedKey = QStringLiteral("uncategorized");
const QString RootTagFilter::kBookKey = QStringLiteral("book");
const QString RootTagFilter::kItemsKey = QStringLiteral("items");
const QString RootTagFilter::kSenderKey = QStringLiteral("sender");

namespace {

// Null both when the key is missing and when its record is not a tag, so callers treat the two
// alike as no tag.
std::shared_ptr<CvBookTag> tagOf(const QVariantMap &info)
{
    return std::dynamic_pointer_cast<CvBookTag>(info.value(RootTagFilter::kTagKey).value<store::RecordPtr>());
}

} // namespace

RootTagFilter::RootTagFilter(RootPanes &panes, RootLibrary &library, RootPopoverSlot &popovers)
    : m_panes(panes)
    , m_library(library)
    , m_popovers(popovers)
{
}

RootTagFilter::~RootTagFilter()
{
    // Pending delayed calls capture this object, and the slot may still hold a popover that has it
    // as delegate; both ties are cut before the members go.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    m_popovers.forgetDelegate(this);
}

void RootTagFilter::setChooser(std::shared_ptr<CvBookTagViewController> chooser)
{
    m_chooser = std::move(chooser);
    // A null chooser is accepted; shelfEditTags() then does nothing.
    if (m_chooser)
        m_chooser->tagsView()->setHost(this);
}

void RootTagFilter::showTags(ui::View *sender)
{
    CvUIBookShelfViewController *shelf = m_panes.shelfPane();
    if (!shelf || !shelf->fTagsController || !m_panes.rootViewController().isViewLoaded())
        return;
    ui::View *rootView = m_panes.rootViewController().view();
    // Without a sender the popover points at an empty rectangle at the root view's origin.
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), rootView) : QRectF();
    dismissPopover();
    const std::shared_ptr<CvBookTagViewController> &tags = shelf->fTagsController;
    CvBookTagTableView *tree = tags->tagsView();
    // The tree belongs to the shelf and is reused, so host, mode and book selection are set again
    // at each opening. No selection (nullopt) is a different state from an empty list of books.
    tree->setHost(this);
    tree->setTagsSelecting(false);
    tree->setSelectedBooks(std::nullopt);
    tags->view();
    tags->enableEditMode();
    // Has to come before the height is worked out, which counts the loaded rows.
    tree->loadTags();
    auto popover = std::make_shared<CvUIPopoverController>(tags);
    // The tree works while it shows: its counts, its name editor and its swipes run on delays.
    if (popover->popover())
        popover->popover()->setHoldsDelayedCalls(false);
    // The two fixed rows, the tags and the bar; never taller than the window leaves room for.
    const qreal rows = kPopoverRowHeight * (tree->infoLst().size() + 2) + CvBookTagViewController::kBarHeight;
    // Five tags ask for 50 x 7 points plus the bar. A root view 768 high caps that at 648, and one
    // less than 320 high still allows 200, the height of four rows.
    const qreal height
        = std::min(rows, std::max<qreal>(kPopoverRowHeight * 4, rootView->bounds().height() - 120));
    popover->setPopoverPreferContentSize(QSizeF(kPopoverWidth, height));
    popover->setDelegate(this);
    tags->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBookPageColor()));
    m_popovers.present(std::move(popover), anchor, rootView, ui::PopoverArrowDirectionAny);
}

void RootTagFilter::setCurrentTag(const QString &tag)
{
    m_currentTag = tag;
    refreshTagButton();
}

void RootTagFilter::refreshTagButton()
{
    // The filter is already stored at this point, so a missing button costs only the title.
    if (!m_library.libraryPage().tagsButton())
        return;
    QString name;
    if (!m_currentTag.isEmpty() && m_currentTag != kUncategorized) {
        if (CvModelTool *tool = CvModelTool::sharedInstance())
            if (const auto tag = tool->getBookTag(m_currentTag))
                name = tag->tagname();
    }
    // A tag whose own name is empty also ends up with the title for all books.
    if (name.isEmpty())
        name = localized("ViewAllBooks");
    m_library.libraryPage().tagsButton()->setTitle(name, ui::ControlStateNormal);
}

void RootTagFilter::dismissPopover()
{
    m_popovers.dismiss(RootPopoverSlot::Animation::None);
}

void RootTagFilter::switchTag(const QVariantMap &info)
{
    // 1.
    dismissPopover();
    // 2. "uncategorized" matters only without a tag.
    const std::shared_ptr<CvBookTag> tag = tagOf(info);
    const bool uncategorized = info.value(kUncategorizedKey).toBool();
    // The steps below read m_currentTag, not the request, so the filter has to be stored before
    // them.
    setCurrentTag(tag ? tag->tagid() : (uncategorized ? kUncategorized : QString()));
    // 3-4.
    QString display = tag ? tag->tagname() : QString();
    if (display.isEmpty())
        display = uncategorized ? localized("Uncategorized") : localized("ViewAllBooks");
    // Stays null while the root's view is not loaded, so that a mere message does not load it.
    QRectF frame;
    if (m_panes.rootViewController().isViewLoaded())
        frame = m_panes.rootViewController().view()->convertRectTo(
            m_panes.rootViewController().view()->bounds(), nullptr);
    fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD,
        static_cast<const void *>(&m_panes.rootViewController()),
        { { QStringLiteral("message"), localized("SwitchTag").replace(QLatin1String("%@"), display) },
            { QStringLiteral("duration"), kSwitchMessageSeconds }, { QStringLiteral("frame"), frame } });
    // 5.
    const bool libraryShows = !m_panes.workspacePane() || m_panes.workspacePane()->view()->isHidden();
    // 6.
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    // Setting a filter refreshes the library page, while clearing it populates the library anew.
    // With the workspace in front only the stored default changes here.
    if (!m_currentTag.isEmpty()) {
        defaults.setObject(m_currentTag, kCurrentTagKey);
        if (libraryShows)
            m_library.refreshWebView();
    } else {
        defaults.removeObjectForKey(kCurrentTagKey);
        if (libraryShows)
            m_library.populate(false);
    }
    // 7.
    CvUIBookShelfViewController *shelf = m_panes.shelfPane();
    if (!shelf)
        return;
    // Only the side in view is brought up to date: the shelf's home and tag tree, or else the
    // notebook chooser, which sorts its list again and retitles its own tags button.
    if (libraryShows) {
        shelf->refreshHome();
        if (shelf->fTagsController)
            shelf->fTagsController->tagsView()->refreshSelection();
    } else if (shelf->fTopicsController) {
        shelf->fTopicsController->updateSort();
        shelf->fTopicsController->refreshTagButton();
    }
}

void RootTagFilter::shelfEditTags(const QVariantMap &info)
{
    if (!m_chooser || !m_panes.rootViewController().isViewLoaded())
        return;
    ui::View *rootView = m_panes.rootViewController().view();
    // 1.
    auto *sender = info.value(kSenderKey).value<ui::View *>();
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), rootView) : QRectF();
    // 2. The styling call of the touch interface has no effect on either popover mode.
    dismissPopover();
    auto popover = std::make_shared<CvUIPopoverController>(m_chooser);
    // 3. `items` wins over `book`; of the items only books and notebooks count.
    CvBookTagTableView *tree = m_chooser->tagsView();
    tree->setTagsSelecting(true);
    tree->setSelectedBooks(std::nullopt);
    std::optional<QList<std::shared_ptr<CvRecord>>> selection;
    // An `items` list without a usable record still gives an empty selection rather than none.
    // Without `items`, a missing or wrongly typed `book` leaves the tree at nullopt.
    if (info.contains(kItemsKey)) {
        selection.emplace();
        for (const QVariant &v : info.value(kItemsKey).toList()) {
            const store::RecordPtr record = v.value<store::RecordPtr>();
            if (std::dynamic_pointer_cast<CvBook>(record) || std::dynamic_pointer_cast<CvTopic>(record))
                selection->append(std::static_pointer_cast<CvRecord>(record));
        }
    } else if (const auto book
        = std::dynamic_pointer_cast<CvBook>(info.value(kBookKey).value<store::RecordPtr>())) {
        selection = QList<std::shared_ptr<CvRecord>> { book };
    }
    if (selection)
        tree->setSelectedBooks(selection);
    // 4.
    tree->loadTags();
    // The order matters: mode and selection are set before the load, and the rows have to exist
    // before their marks are refreshed.
    tree->refreshSelection();
    // 5.
    const qreal height = kPopoverRowHeight * tree->infoLst().size() + kPopoverExtraHeight;
    // Three rows give 50 x 3 + 94 = 244 points.
    popover->setPopoverPreferContentSize(QSizeF(kPopoverWidth, height));
    popover->setDelegate(this);
    // 6.
    m_chooser->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBookPageColor()));
    // 7. Any arrow direction.
    m_popovers.present(std::move(popover), anchor, rootView, ui::PopoverArrowDirectionAny);
}

void RootTagFilter::updateHashtags()
{
    // Each request cancels the waiting one and starts a new wait, so a burst runs once, 500 ms
    // after its last request: requests at 0, 200 and 400 ms lead to one run at 900 ms. The name is
    // part of the key, so this job and the comment upgrade do not cancel each other.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "delayUpdateHashTag", {});
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayUpdateHashTag", {}, kCoalesceMs,
        [this] { delayUpdateHashTag(); });
}

void RootTagFilter::upgradeComments()
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "delayUpgradeComments", {});
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayUpgradeComments", {}, kCoalesceMs,
        [this] { delayUpgradeComments(); });
}

void RootTagFilter::delayUpdateHashTag()
{
    // Without a reader pane the request is dropped, not kept for later.
    if (m_panes.readerPane())
        m_panes.readerPane()->queue().addOperation(std::make_shared<HashtagUpdateOperation>());
}

void RootTagFilter::delayUpgradeComments()
{
    if (m_panes.readerPane())
        m_panes.readerPane()->queue().addOperation(std::make_shared<CommentTagOperation>());
}
