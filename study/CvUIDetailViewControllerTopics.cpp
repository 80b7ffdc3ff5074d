// The reader pane's commands on notebooks: switching the workspace to another notebook and book
// (ChangeCurrentTopic), the book a notebook opens with, the switchers of a notebook's books and of
// a book's notebooks, copying one note into another notebook and opening the notebook chooser in
// the clone pane.
#include "study/CvUIDetailViewController.h"

#include "base/BookIdentity.h"
#include "base/InterfaceTheme.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "library/CvUIBookSwitchController.h"
#include "library/CvUICloneController.h"
#include "library/CvUITopicSelectController.h"
#include "library/CvUIUserSwitchController.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationBarStyle.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/DictionaryLookUp.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderNotifications.h"
#include "study/StudyNotifications.h"

#include <QCoreApplication>

namespace {
QString key(const char *name)
{
    return QString::fromLatin1(name);
}
constexpr double kHudSeconds = 1.0;
// These names identify pending delayed calls on this controller. Callers that cancel by name
// before scheduling again restart the wait, so a burst of requests ends in one run.
const QByteArray kClearNotebookCache = "clearNotebookCache";
constexpr int kClearNotebookCacheMs = 500;
const QByteArray kDelaySaveDb = "delaySaveDb";
constexpr int kDelaySaveDbMs = 500;
const QByteArray kLoadTopicsForSelect = "loadTopicsForSelect";
constexpr int kLoadTopicsForSelectMs = 100;

// A switcher works while it shows, and the store is saved under it (delaySaveDb): delayed calls
// go on while its popover is open.
void keepTimeRunning(CvUIPopoverController &popover)
{
    if (ui::Popover *shown = popover.popover())
        shown->setHoldsDelayedCalls(false);
}
} // namespace

void CvUIDetailViewController::closePopoverTopicSwitch()
{
    // The field is emptied before the dismissal starts, so a call that comes back here meanwhile
    // finds nothing to close. The local reference keeps the popover alive through
    // dismissPopoverAnimated, and releaseLater is handed it so that the last reference need not
    // fall in the middle of the dismissal.
    if (const std::shared_ptr<CvUIPopoverController> popover = std::exchange(m_popoverTopicSwitch, nullptr)) {
        popover->dismissPopoverAnimated(true);
        CvUIPopoverController::releaseLater(popover);
    }
}

void CvUIDetailViewController::observeTopicCommands()
{
    // The observer is registered under this and its lambda holds a bare this, so it must be
    // removed under the same key before the controller goes away.
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        notif::kChangeCurrentTopic, nullptr,
        [this](const fnd::Notification &n) { ChangeCurrentTopic(n.userInfo()); });
}

// Picks the notebook's main book if the library has it, else the first listed book with a record.
// With main book A missing and a book list of "B|C" where just C is in the library, the answer is
// C's md5real, taken from the record and not from the list.
QString CvUIDetailViewController::getOpenBookOfTopic(const CvTopic &topic)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString main = topic.localbookmd5();
    if (tool->hasBook(main))
        return main;
    for (const QString &md5 : topic.booklist().split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (const std::shared_ptr<CvBook> book = tool->getBookFromMd5(md5))
            return book->md5real();
    }
    // Not in the library: opening it is the shell's concern (it tells the user).
    return main;
}

// Works out notebook and book, puts the current reader in order, and then asks for the opening by
// posting kOpenBookByInfo; it opens nothing itself. The early returns come before
// storeReadingPlaces, so a refused or needless switch closes the switcher popover and leaves the
// reader as it was.
void CvUIDetailViewController::ChangeCurrentTopic(const QVariantMap &info)
{
    // 1.
    closePopoverTopicSwitch();
    // 2. Without a notebook there is nothing to switch to; an unknown one is not opened either.
    const QString topicid = info.value(key("topicid")).toString();
    if (topicid.isEmpty())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvTopic> topic = tool->getTopicFromId(topicid);
    if (!topic)
        return;
    // 3. The book: the one asked for, else the one the notebook's saved layout showed active,
    // else the notebook's own.
    QString bookmd5 = info.value(key("bookmd5")).toString();
    if (bookmd5.isEmpty()) {
        // The saved layout is nested: BookViewStatus, then the notebook id, then booklocations and
        // bookindex. With two locations and a bookindex of 1, the second location's md5 is taken.
        // A missing level gives an empty map, so no separate test is needed on the way down.
        const QVariantMap entry = tool->getUiStatus()
                                      .value_or(QVariantMap())
                                      .value(key("BookViewStatus"))
                                      .toMap()
                                      .value(topicid)
                                      .toMap();
        const QVariantList locations = entry.value(key("booklocations")).toList();
        // A missing bookindex converts to 0, which would look like the first book; ok tells the
        // two apart.
        bool ok = false;
        const int index = entry.value(key("bookindex")).toInt(&ok);
        // An index outside the list, or an entry that is not a map, leaves bookmd5 empty, and the
        // notebook's own book is used below.
        if (ok && index >= 0 && index < locations.size()
            && locations.at(index).metaType().id() == QMetaType::QVariantMap)
            bookmd5 = locations.at(index).toMap().value(key("md5")).toString();
        if (bookmd5.isEmpty())
            bookmd5 = getOpenBookOfTopic(*topic);
    }
    // 4. Already shown.
    const std::shared_ptr<BookViewController> reader = m_bookViewController;
    // A missing reader or a reader without a book counts as nothing shown, so the switch goes on.
    // Notebook and book must both match to stop here: the same book under another notebook is
    // still a switch.
    const std::shared_ptr<CvBook> shown = reader ? reader->currBook() : nullptr;
    if (shown && shown->string(attr::kCurrenttopicid) == topicid && isEqualToMd5(shown->md5real(), bookmd5))
        return;
    // 5. The reader's place in the book it leaves is stored first.
    storeReadingPlaces();
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // Cancelling first restarts the 500 ms, so several quick switches clear the cache once, after
    // the last. The pane is held weakly: if it is gone by then, the call does nothing.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kClearNotebookCache, {});
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kClearNotebookCache, {},
        kClearNotebookCacheMs, [pane = m_notebookPane] {
            if (const std::shared_ptr<NoteSearchViewController> notebook = pane.lock())
                notebook->clearCache();
        });
    // nullopt means no list at all, which is not the same as an empty one; the user ids set for
    // the notebook being left are not carried into the next.
    if (reader)
        reader->setFiltedUserIdLst(std::nullopt);
    // Posted before step 6 asks about an open card editor, so that test comes after the note
    // line's reset.
    center.post(notif::kResetNoteline, static_cast<const void *>(this));
    // Must come before kOpenBookByInfo: the current position still belongs to the old book here.
    if (reader)
        reader->positionHistory().addCurrToAnchorHistory();
    // 6. Not over a card being edited.
    if (!fNoteLineController->noteEditView()) {
        const ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
        center.post(notif::kShowHUD, static_cast<const void *>(this),
            { { key("message"), QCoreApplication::translate("Localizable", "SwitchBook") },
                { key("duration"), kHudSeconds }, { key("frame"), window ? window->bounds() : QRectF() } });
    }
    // 7.
    center.post(notif::kOpenBookByInfo, static_cast<const void *>(this),
        { { key("bookmd5"), bookmd5 }, { key("topicid"), topicid } });
}

// Copies the note in the store, commits, tells the panes and shows how many notes were made. The
// result is the first of the new ids looked up again, or null for missing input or an empty copy;
// in the latter case the message still appears, with a count of 0.
std::shared_ptr<CvBookNote> CvUIDetailViewController::cloneNote(
    const std::shared_ptr<CvBookNote> &note, const QString &topicid)
{
    closePopoverTopicSwitch();
    if (!note || topicid.isEmpty())
        return nullptr;
    CvModelTool *tool = CvModelTool::sharedInstance();
    // The edit spans the copy: the target notebook is marked and the commit made after the notes
    // exist. The source notebook is not marked here.
    EditCommit edit;
    const QStringList ids = tool->cloneNote(note, topicid);
    edit.markTopicDirty(topicid);
    edit.commit();
    // first() must not be called on an empty list, hence the test.
    const std::shared_ptr<CvBookNote> copy = ids.isEmpty() ? nullptr : tool->getNoteFromId(ids.first());
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // Told after the commit, so panes that reload on this find the new notes in the store. The
    // copy passed along may be null.
    EditCommit::tellPanes({ StoreChange::Notebook, topicid, copy }, static_cast<const void *>(this));
    const ui::View *root = isViewLoaded() ? view() : nullptr;
    // The translated text carries a printf-style %d, which QString::arg does not fill, so the
    // number is put in by replacing the text.
    center.post(notif::kShowHUD, static_cast<const void *>(this),
        { { key("message"),
              QCoreApplication::translate("Localizable", "CopyNoteMsg")
                  .replace(key("%d"), QString::number(ids.size())) },
            { key("duration"), kHudSeconds },
            { key("frame"), root ? root->convertRectTo(root->bounds(), nullptr) : QRectF() } });
    return copy;
}

// The rect is not used, since the chooser appears in the clone pane and not at a spot on the page.
// The chooser is filled first and the clone pane presented last; without a clone pane or a window
// root the method stops after the filling.
void CvUIDetailViewController::selectTopicOnRect(
    const QRectF &, const QString &topicid, const QVariantList &notes, const QString &importURL)
{
    // The active reader leaves its editing; the store is saved before the copy starts.
    leaveEditingAndSaveSoon();
    const std::shared_ptr<CvUITopicSelectController> chooser = topicSelectController;
    if (!chooser)
        return;
    // The chooser starts at the notebook and its main book.
    const std::shared_ptr<CvTopic> topic = CvModelTool::sharedInstance()->getTopicFromId(topicid);
    // Values of another type and null notes are dropped, and the title below counts what is left:
    // three values with one null among them read as 2.
    QList<std::shared_ptr<CvBookNote>> copied;
    for (const QVariant &value : notes) {
        if (const auto note = value.value<std::shared_ptr<CvBookNote>>())
            copied << note;
    }
    chooser->setCurrentTopic(topicid);
    chooser->setSearchText(QString());
    // Drops whatever the chooser still has pending, including anything the two setters above may
    // have started, before it gets its new contents. The load below is scheduled on this
    // controller instead, so this does not cancel it.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(chooser.get()));
    chooser->setBooks(topic ? QVariantList { QVariantMap { { key("offset"), 0 }, { key("count"), 1 },
                          { key("localbookmd5"), topic->localbookmd5() } } }
                            : QVariantList());
    chooser->setNotes(copied);
    chooser->setImportURL(importURL);
    chooser->setTopicInfoList(
        topic ? QVariantList { QVariantMap { { key("topicid"), topicid } } } : QVariantList());
    // By the time the load runs, the setters above have given the chooser its notebook, books and
    // notes. The weak reference turns the call into nothing if the chooser is gone.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kLoadTopicsForSelect, {},
        kLoadTopicsForSelectMs, [weak = std::weak_ptr<CvUITopicSelectController>(chooser)] {
            if (const auto list = weak.lock())
                list->loadTopics(QString());
        });
    // The clone pane, titled for the job, over the window's root.
    const ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
    ui::ViewController *root = window ? window->rootViewController() : nullptr;
    if (!cloneController || !root)
        return;
    // Asking for the view loads it, before the title label is used.
    cloneController->view();
    cloneController->setHolderController(root);
    cloneController->titleLabel()->setText(importURL.isEmpty()
            ? QCoreApplication::translate("Localizable", "CloneNotesTitle")
                  .replace(key("%d"), QString::number(copied.size()))
            : QCoreApplication::translate("Localizable", "ImportNotesTitle"));
    // The controller being presented is the clone pane, so the chooser's appearance hook is called
    // by hand.
    chooser->viewWillAppear(false);
    root->presentViewController(cloneController, true);
}

// ---- The switchers -------------------------------------------------------------------------------

void CvUIDetailViewController::leaveEditingAndSaveSoon()
{
    if (m_bookViewController) {
        m_bookViewController->closeHighlightEdit();
        m_bookViewController->dictionary().dismissReference();
    }
    // Two calls 300 ms apart save once, 500 ms after the second. Without a reader the save is
    // still scheduled. The lambda holds a bare this, so a pending call has to be cancelled before
    // the controller goes away.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kDelaySaveDb, {});
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), kDelaySaveDb, {}, kDelaySaveDbMs, [this] { delaySaveDb(); });
}

void CvUIDetailViewController::delaySaveDb()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kSaveDatabase, static_cast<const void *>(this));
}

void CvUIDetailViewController::popTopicList(ui::View *sender)
{
    popTopicList(sender, m_bookViewController ? m_bookViewController->currTopicId() : QString(),
        ui::PopoverArrowDirectionUp);
}

void CvUIDetailViewController::popTopicList(ui::View *sender, const QString &topicid, unsigned directions)
{
    // 1. The notebook's extra books.
    const std::shared_ptr<CvTopic> topic = CvModelTool::sharedInstance()->getTopicFromId(topicid);
    // An empty book list or an unknown notebook gives an empty list. The main book is in it only
    // if the notebook's list names it too.
    m_refBooksOfCurrentTopic
        = topic ? topic->booklist().split(QLatin1Char('|'), Qt::SkipEmptyParts) : QStringList();
    // 2.
    leaveEditingAndSaveSoon();
    // One switcher is reused for each opening. The old popover is therefore closed and the
    // switcher's view taken out of it before a new navigation controller receives it.
    const std::shared_ptr<CvUIBookSwitchController> switcher = bookSwitchController;
    closePopoverTopicSwitch();
    if (!switcher || !isViewLoaded())
        return;
    // 4. Fresh for this notebook, out of the popover it showed in last.
    switcher->view()->removeFromSuperview();
    switcher->setSearchText(QString());
    switcher->setCurrentTopic(topicid);
    switcher->view()->setBackgroundColor(Qt::transparent);
    // 3. The switcher under a navigation bar of the book header's colour.
    auto navigation = std::make_shared<ui::NavigationController>(switcher);
    ui::NavigationBar *bar = navigation->navigationBar();
    // The style is read, changed in one field and written back, so the bar's other style settings
    // stay as they were.
    ui::NavigationBarStyle barStyle = bar->style();
    barStyle.background = toQColor(InterfaceTheme::defaultBookHeaderColor());
    bar->setStyle(barStyle);
    bar->setTintColor(toQColor(InterfaceTheme::defaultTintColor()));
    // The list starts below the bar, its first header in sight.
    bar->setTranslucent(false);
    // 5.
    if (!view()->window())
        return;
    // Kept in the field shared with userSwitch, so at most one of the two switchers is held open
    // and closePopoverTopicSwitch closes either.
    m_popoverTopicSwitch = std::make_shared<CvUIPopoverController>(navigation);
    keepTimeRunning(*m_popoverTopicSwitch);
    m_popoverTopicSwitch->setDelegate(this);
    m_popoverTopicSwitch->presentPopoverFromRect(anchorRect(sender), view(), directions, true);
}

void CvUIDetailViewController::userSwitch(ui::View *sender)
{
    userSwitch(sender, m_bookViewController ? m_bookViewController->currBook() : nullptr);
}

void CvUIDetailViewController::userSwitch(ui::View *sender, const std::shared_ptr<CvBook> &book)
{
    const std::shared_ptr<CvUIUserSwitchController> list = fUserSwitchController;
    if (!list || !book || !isViewLoaded())
        return;
    // The list controller is reused, so its modes and holder are set on each opening and not taken
    // from the last use.
    list->setEditMode(true);
    list->setImportNotesMode(false);
    list->setHolderController(nullptr);
    // Must come before the rows are counted: topics and refTopics are read for this book. Three
    // own and two reference notebooks make five row heights plus the fixed chrome.
    list->updateDB(book->md5real());
    const qreal rows = qreal(list->topics().size() + list->refTopics().size());
    const QSizeF size(
        m_style.notebookListWidth, rows * m_style.notebookListRowHeight + m_style.notebookListChrome);
    closePopoverTopicSwitch();
    if (!view()->window())
        return;
    m_popoverTopicSwitch = std::make_shared<CvUIPopoverController>(list);
    keepTimeRunning(*m_popoverTopicSwitch);
    m_popoverTopicSwitch->setPopoverPreferContentSize(size);
    m_popoverTopicSwitch->setDelegate(this);
    m_popoverTopicSwitch->presentPopoverFromRect(
        anchorRect(sender), view(), ui::PopoverArrowDirectionLeft, true);
}
