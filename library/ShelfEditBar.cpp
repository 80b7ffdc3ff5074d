/*
 * Turns the shelf's current selection into rename, category, manage, clone, merge and delete
 * actions. updateSelection keeps the selected records, and the button handlers read that list when
 * they run. Deleting passes through two alerts before deleteSelection walks the records, and the
 * helpers it calls leave their results in three flags that are read once the walk is over.
 * Callbacks that can outlive the bar hold a weak pointer to m_alive and do nothing once it has
 * expired.
 */
#include "library/ShelfEditBar.h"

#include "base/Localized.h"
#include "library/CvUITopicSelectController.h"
#include "library/LibraryNotifications.h"
#include "library/ShelfHost.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UbiquitousKeyValueStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/View.h"

const QString ShelfEditBar::kHiddenBooksKey = QStringLiteral("corvane_hiddenbookmd5s");

namespace {

// The notebooks tab, the only one with manage, clone and merge beside the others.
constexpr int kNotebooksTab = 2;
constexpr int kBooksTab = 1;
// Each top is 52 points below the last, the 44 of kButtonHeight plus a gap of 8: 44, 96, 148 and
// so on. A new button height needs new tops.
constexpr qreal kButtonTops[] = { 44, 96, 148, 200, 252, 304 };
const char *const kTitleKeys[] = { "RenameNotebook", "DeleteNotebook", "EditCategories", "ManageBoards",
    "CloneNotebook", "MergeNotebook" };

fnd::NotificationCenter &center()
{
    return fnd::NotificationCenter::defaultCenter();
}

} // namespace

ShelfEditBar::ShelfEditBar(const void *owner, std::function<ui::View *()> place,
    std::function<CvUITopicSelectController *()> chooser)
    : m_owner(owner)
    , m_place(std::move(place))
    , m_chooser(std::move(chooser))
{
}

ShelfEditBar::~ShelfEditBar()
{
    *m_alive = false;
    // The weak pointers still lock here, because m_alive goes only after this body. It is the
    // index -1 that keeps askAssociated's tap handler, should it run now, from deleting anything.
    if (m_alert && m_alert->isVisible())
        m_alert->dismissWithButtonIndex(-1);
}

ui::AlertController *ShelfEditBar::alert() const
{
    // m_alert stays set after its alert has closed, so visibility decides the answer.
    return m_alert && m_alert->isVisible() ? m_alert.get() : nullptr;
}

void ShelfEditBar::build(ui::View &pane, qreal width)
{
    // The order must match the Command enum, kTitleKeys and kButtonTops, since one index picks the
    // action, the title, the position and the m_buttons slot.
    const std::function<void()> actions[] = {
        [this] { renameItem(); },
        [this] { deleteItem(); },
        [this] { categoryItem(); },
        [this] { manageItem(); },
        [this] { coverItem(); },
        [this] { mergeItem(); },
    };
    for (int i = 0; i < kCommands; ++i) {
        auto button = ui::Button::buttonWithType(ui::Button::ButtonType::System);
        button->setFrame(QRectF(0, kButtonTops[i], width, kButtonHeight));
        button->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
        button->setTitle(localized(kTitleKeys[i]), ui::ControlStateNormal);
        button->setEnabled(false);
        button->addTarget(
            [action = actions[i]](ui::Control &, ui::Event *) { action(); }, ui::ControlEventTouchUpInside);
        pane.addSubview(button);
        m_buttons[i] = button;
    }
}

void ShelfEditBar::open(int homeIndex)
{
    // build must have run before this, as the buttons are used below without a null check.
    m_homeIndex = homeIndex;
    updateSelection({});
    m_buttons[kManage]->setTitle(
        localized(homeIndex == kBooksTab ? "ManageBoards" : "ManageReferences"), ui::ControlStateNormal);
    const bool notebooks = homeIndex == kNotebooksTab;
    for (Command c : { kManage, kCover, kMerge })
        m_buttons[c]->setHidden(!notebooks);
}

void ShelfEditBar::updateSelection(const QVariantList &selection)
{
    // The list is refilled even when no buttons exist yet. Entries that hold no record are
    // dropped, so three entries with one null count as two and still enable merge.
    m_selItems.clear();
    for (const QVariant &item : selection)
        if (const auto record = item.value<store::RecordPtr>())
            m_selItems.append(record);
    const qsizetype n = m_selItems.size();
    // build fills the slots from kRename upwards, so a null first slot means that no button has
    // been made.
    if (!m_buttons[kRename])
        return;
    m_buttons[kDelete]->setEnabled(n >= 1);
    m_buttons[kCategory]->setEnabled(n >= 1);
    m_buttons[kRename]->setEnabled(n == 1);
    m_buttons[kManage]->setEnabled(n == 1);
    m_buttons[kCover]->setEnabled(n == 1);
    m_buttons[kMerge]->setEnabled(n >= 2);
}

void ShelfEditBar::renameItem()
{
    if (m_selItems.isEmpty())
        return;
    center().post(notif::kRenameShelfItem, m_owner,
        { { QStringLiteral("item"), QVariant::fromValue(m_selItems.first()) } });
}

void ShelfEditBar::categoryItem()
{
    QVariantList items;
    for (const auto &record : std::as_const(m_selItems))
        items.append(QVariant::fromValue(record));
    // The button is cast to ui::View * before it is wrapped because a QVariant remembers the exact
    // pointer type, and a receiver asking for a ui::View * must find that one.
    center().post(notif::kShelfEditTags, m_owner,
        { { QStringLiteral("items"), items },
            { QStringLiteral("sender"),
                QVariant::fromValue(static_cast<ui::View *>(m_buttons[kCategory].get())) } });
}

void ShelfEditBar::manageItem()
{
    if (m_selItems.isEmpty() || !m_host)
        return;
    ui::View *sender = m_buttons[kManage].get();
    // The tab tells which record type to expect. The cast gives null for the other type, and then
    // nothing opens.
    if (m_homeIndex == kNotebooksTab) {
        if (const auto topic = std::dynamic_pointer_cast<CvTopic>(m_selItems.first()))
            m_host->popTopicList(sender, topic->topicid());
    } else if (const auto book = std::dynamic_pointer_cast<CvBook>(m_selItems.first())) {
        m_host->userSwitch(sender, book);
    }
}

void ShelfEditBar::coverItem()
{
    // The selection is not handed over: the chooser clones what it holds as current itself.
    // mergeItem works the same way.
    if (CvUITopicSelectController *chooser = m_chooser ? m_chooser() : nullptr)
        chooser->cloneCurrent();
}

void ShelfEditBar::mergeItem()
{
    if (CvUITopicSelectController *chooser = m_chooser ? m_chooser() : nullptr)
        chooser->mergeCurrent();
}

void ShelfEditBar::show(const std::shared_ptr<ui::AlertController> &alert)
{
    ui::View *place = m_place ? m_place() : nullptr;
    // The alert is kept even when there is no window to show it in. It replaces the previous one,
    // so alert() and the destructor deal with the latest alert only.
    m_alert = alert;
    if (place && place->window())
        alert->showInWindow(place->window());
}

void ShelfEditBar::deleteItem()
{
    if (m_selItems.isEmpty())
        return;
    auto alert = ui::AlertController::alertControllerWithTitle(
        localized("DeleteBookAlertTitle"), localized("DeleteBookSetAlertMsg"));
    alert->setTag(1);
    alert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    std::weak_ptr<bool> alive = m_alive;
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, [this, alive] {
                          if (!alive.lock())
                              return;
                          // The second question follows once the first alert has gone.
                          fnd::DelayedCalls::after(0, [this, alive] {
                              // Checked a second time because the bar can be destroyed between the
                              // click and this delayed call.
                              if (alive.lock())
                                  askAssociated();
                          });
                      } });
    show(alert);
}

void ShelfEditBar::askAssociated()
{
    // The selection may have been emptied since the first question, so it is tested again.
    if (m_selItems.isEmpty())
        return;
    // The first record alone decides the wording; deleteSelection looks at the type of each record
    // for itself.
    const bool book = bool(std::dynamic_pointer_cast<CvBook>(m_selItems.first()));
    auto alert = ui::AlertController::alertControllerWithTitle(QString(),
        localized(
            book ? "Do you want to delete associated notebooks" : "Do you want to delete associated books"));
    // Both answers delete the selection; only Yes takes the associated items along. Escape keeps
    // them (No).
    alert->addAction({ localized("NoButton"), ui::AlertController::ActionStyle::Default, {} });
    // The handler below goes by position: No was added first and is 0, Yes is 1. Swapping the two
    // calls would swap their meaning.
    alert->addAction({ localized("YesButton"), ui::AlertController::ActionStyle::Default, {} });
    std::weak_ptr<bool> alive = m_alive;
    alert->setTapHandler([this, alive](int index) {
        if (alive.lock() && index >= 0)
            deleteSelection(index == 1);
    });
    show(alert);
}

bool ShelfEditBar::refusesOpen(const std::shared_ptr<CvBook> &book, const std::shared_ptr<CvTopic> &topic)
{
    // Callers pass a book or a topic and null for the other. Without a host nothing counts as
    // open.
    const bool open = m_host
        && ((book && m_host->isBookOpen(book->md5real()))
            || (topic && m_host->isNotebookOpen(topic->topicid())));
    if (open)
        m_refused = true;
    return open;
}

void ShelfEditBar::deleteSelection(bool withAssociated)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool)
        return;
    // The flags describe one run, so results of an earlier deletion must not trigger posts or the
    // alert again.
    m_booksDeleted = m_populate = m_refused = false;
    tool->setDeleteLockFlag(true);
    {
        // The edit ends at the closing brace of this block, thus before the lock flag is cleared
        // and before observers are notified.
        EditCommit edit;
        for (const auto &record : std::as_const(m_selItems)) {
            if (const auto book = std::dynamic_pointer_cast<CvBook>(record))
                deleteBook(book, withAssociated);
            else if (const auto topic = std::dynamic_pointer_cast<CvTopic>(record))
                deleteTopic(topic, withAssociated);
        }
    }
    tool->setDeleteLockFlag(false);
    if (m_booksDeleted) {
        // Cancelling first restarts the delay, so deletions at 0 ms and 300 ms lead to one post at
        // 800 ms. The callback captures a copy of the owner pointer and never touches the bar.
        fnd::DelayedCalls::cancel(m_owner, "updateBooks", {});
        const void *owner = m_owner;
        fnd::DelayedCalls::perform(m_owner, "updateBooks", {}, kUpdateBooksDelayMs,
            [owner] { center().post(notif::kUpdateBooks, owner); });
    }
    center().post(notif::kUpdateHashtags, m_owner);
    if (m_populate)
        center().post(notif::kPopulateShelf, m_owner);
    center().post(notif::kRefreshHomeWebView, m_owner);
    // However many items were refused, the user gets a single alert, after the others have been
    // deleted.
    if (m_refused) {
        auto alert
            = ui::AlertController::alertControllerWithTitle(QString(), localized("CannotDeleteCurrent"));
        alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Cancel, {} });
        show(alert);
    }
}

void ShelfEditBar::dropBook(const std::shared_ptr<CvBook> &book)
{
    // deleteTopic comes here directly with associated books, so the check is needed although
    // deleteBook has already made it for its own book.
    if (refusesOpen(book, nullptr))
        return;
    // Read before the deletion, since the host needs the file name afterwards.
    const QString file = book->file();
    CvModelTool::sharedInstance()->deleteBookByMd5(book->md5real());
    if (m_host)
        m_host->removeLocalCacheOfBook(file);
}

void ShelfEditBar::deleteBook(const std::shared_ptr<CvBook> &book, bool withAssociated)
{
    // Refusing here, before the loop, keeps the notebooks of an open book as well.
    if (refusesOpen(book, nullptr))
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (withAssociated) {
        const auto setting = tool->getSetting();
        for (const auto &topic :
            tool->getAssociatedTopicsOfBook(book->md5real()).value_or(QList<std::shared_ptr<CvTopic>>())) {
            // An open notebook is passed over; the remaining ones and the book itself still go.
            if (!topic || refusesOpen(nullptr, topic))
                continue;
            const QString topicid = topic->topicid();
            if (setting)
                setting->appendDeletedTopic(topicid);
            tool->deleteTopic(topicid);
            if (m_host)
                m_host->removeLocalCacheOfTopic(topicid);
        }
    }
    dropBook(book);
    m_booksDeleted = true;
}

void ShelfEditBar::deleteTopic(const std::shared_ptr<CvTopic> &topic, bool withAssociated)
{
    const QString topicid = topic->topicid();
    if (topicid.isEmpty() || refusesOpen(nullptr, topic))
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    // A book that is open stays, but that does not stop the notebook's own deletion.
    if (withAssociated)
        for (const auto &book : tool->getAssociatedBooksOfTopic(topicid))
            if (book)
                dropBook(book);
    if (const auto setting = tool->getSetting())
        setting->appendDeletedTopic(topicid);
    const QString mainBook = topic->localbookmd5();
    // Counted while the notebook is still stored, so 1 means it is the book's last. Counted after
    // the deletion, a book with two notebooks would give 1 and ask for a rebuild it does not need.
    if (tool->getTopicsOfBook(mainBook).size() == 1)
        m_populate = true;
    tool->deleteTopic(topicid);
    if (!mainBook.isEmpty())
        hideMainBook(mainBook);
    if (m_host)
        m_host->removeLocalCacheOfTopic(topicid);
}

void ShelfEditBar::hideMainBook(const QString &md5)
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    const QByteArray stored = defaults.dataForKey(kHiddenBooksKey);
    // A missing value, or one that does not decode to a list, gives an empty list to start from.
    QVariantList hidden = stored.isEmpty() ? QVariantList() : fnd::ArchiveCodec::decode(stored).toList();
    // An md5 already listed ends the call without writing to either store.
    if (hidden.contains(QVariant(md5)))
        return;
    hidden.append(md5);
    const QByteArray archive = fnd::ArchiveCodec::encode(hidden);
    defaults.setObject(archive, kHiddenBooksKey);
    defaults.synchronize();
    fnd::UbiquitousKeyValueStore &cloud = fnd::UbiquitousKeyValueStore::defaultStore();
    // The cloud store gets the same bytes as the user default, so both hold the same list after a
    // change.
    cloud.setData(archive, kHiddenBooksKey);
    cloud.synchronize();
}
