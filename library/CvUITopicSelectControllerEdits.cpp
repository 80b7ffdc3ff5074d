// The notebook chooser's edits: copying notes (or importing a map) into a chosen notebook, making
// a notebook, renaming, duplicating, merging and deleting notebooks. Every change is on disk when
// its call returns (EditCommit).
#include "library/CvUITopicSelectController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FUISegmentedControl.h"
#include "library/BookCloudHost.h"
#include "library/BookGridHost.h"
#include "library/CvTopicCollectionViewCell.h"
#include "library/CvTopicSelectTableViewCell.h"
#include "library/LibraryNotifications.h"
#include "library/NotebookListHost.h"
#include "library/NotebookPackageCopy.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"

#include <QCryptographicHash>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace {

constexpr qreal kMenuRowHeight = 80;
constexpr qreal kMenuWidth = 350;
constexpr int kReloadAfterRenameMs = 200;
constexpr double kFocusDelaySeconds = 0.8;
constexpr int kTitleAlert = 2;
constexpr int kShareAlert = 3;

const QString kTopicKey = QStringLiteral("topicid");

fnd::NotificationCenter &center()
{
    return fnd::NotificationCenter::defaultCenter();
}

} // namespace

// ---- Copying into a notebook ------------------------------------------------------------------------

void CvUITopicSelectController::chooseTopic(const QString &topicid)
{
    // Pending notes win over a pending map: with both set, the notes are copied and the import
    // address is left unread. An empty id changes nothing and leaves the pane open.
    if (topicid.isEmpty())
        return;
    const void *me = static_cast<const void *>(this);
    if (!m_notes.isEmpty()) {
        QStringList ids;
        {
            // The block ends the edit before any notification goes out, so observers that read the
            // store find the copies there. The target notebook is marked dirty even when
            // cloneNotes returns no ids.
            EditCommit edit(QStringLiteral("cloneNote"), { { kTopicKey, topicid } });
            ids = CvModelTool::sharedInstance()->cloneNotes(m_notes, topicid);
            edit.markTopicDirty(topicid);
            edit.commit();
        }
        center().post(notif::kDismissClone, me);
        // A copy into the notebook already open needs just a refresh of what is shown. For another
        // notebook the first copy is brought up through the digest view, and when no copy was made
        // the pane closes without opening anything.
        if (topicid == m_currentTopic) {
            center().post(notif::kRefreshAfterDBChange, me, { { kTopicKey, topicid } });
        } else if (!ids.isEmpty()) {
            const QVariantMap focus { { QStringLiteral("noteid"), ids.first() }, { kTopicKey, topicid },
                { QStringLiteral("noselect"), false }, { QStringLiteral("focus"), true },
                { QStringLiteral("delay"), kFocusDelaySeconds } };
            fnd::DelayedCalls::perform(me, "delayOpenBookDigest", {}, kOpenCopyDelayMs,
                [me, focus] { center().post(notif::kOpenBookDigestView, me, focus); });
        }
        return;
    }
    if (!m_importURL.isEmpty()) {
        if (m_listHost)
            m_listHost->importMindMap(m_importURL, topicid);
        center().post(notif::kDismissClone, me);
        center().post(notif::kRefreshAfterDBChange, me, { { kTopicKey, topicid } });
        if (m_gridHost && m_gridHost->studyDisplayMode() == StudyDisplayMode::DocumentOnly)
            m_gridHost->setStudyDisplayMode(StudyDisplayMode::SideBySide);
        center().post(notif::kChangeCurrentTopic, me, { { kTopicKey, topicid } });
        return;
    }
    // Nothing to copy: the pane closes all the same.
    center().post(notif::kDismissClone, me);
}

// ---- Making a notebook --------------------------------------------------------------------------------

void CvUITopicSelectController::createNewNotebook(ui::View *sender)
{
    if (isPicker()) {
        createNewEmptyNotebook();
        return;
    }
    removePopover();
    auto menu = std::make_shared<CvUIMenuController>();
    menu->rowHeight = qint32(kMenuRowHeight);
    // The menu's closures hold the controller weakly, so a menu that outlives it does nothing when
    // tapped and does not keep it alive. shared_from_this needs this object to be owned by a
    // shared_ptr already.
    const std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // Builds one menu row from a title key and a member function. The outer lambda may capture by
    // reference since it is used up within this call; the stored Selector outlives the call and
    // therefore takes weak and run by value.
    const auto command = [&](const char *title, void (CvUITopicSelectController::*run)()) {
        return QVariantMap { { QStringLiteral("title"), localized(title) },
            { QStringLiteral("selector"),
                QVariant::fromValue(CvUIMenuController::Selector([weak, run](
                                                                     const QVariant &, const QVariant &) {
                    if (const auto chooser = std::static_pointer_cast<CvUITopicSelectController>(weak.lock()))
                        ((*chooser).*run)();
                })) } };
    };
    menu->commandTable
        = { command("CreateNotebookFromBook", &CvUITopicSelectController::createNotebookFromBook),
              command("CreateNotebookEmpty", &CvUITopicSelectController::createNewEmptyNotebook),
              command("CreateNotebookFromShareURL", &CvUITopicSelectController::createNotebookFromShareURL) };
    // The height follows the table, so a row added above needs no change here: three commands of
    // 80 points make a popover 350 wide and 240 high.
    const QSizeF size(kMenuWidth, kMenuRowHeight * menu->commandTable.size());
    menu->setPreferredContentSize(size);
    menu->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    CvUIPopoverController *popover = createPopover(menu);
    popover->setPopoverContentSize(size);
    if (view()->window())
        popover->presentPopoverFromRect(sender ? sender->convertRectTo(sender->bounds(), view()) : QRectF(),
            view(), ui::PopoverArrowDirectionUp | ui::PopoverArrowDirectionDown, true);
}

void CvUITopicSelectController::createNotebookFromBook()
{
    removePopover();
    center().post(notif::kOpenImportBookMenu, static_cast<const void *>(this));
}

namespace {

// A question with one text field, Cancel and OK: OK is enabled while `acceptable` holds for the
// text and hands the text to `done`.
std::shared_ptr<ui::AlertController> textQuestion(const char *title, const char *message, int tag,
    std::function<bool(const QString &)> acceptable, std::function<void(const QString &)> done)
{
    auto alert = ui::AlertController::alertControllerWithTitle(localized(title), localized(message));
    alert->setTag(tag);
    // Buttons are numbered in the order they are added, so Cancel is 0 and OK is 1, the index the
    // text handler waits for.
    alert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    alert->addTextField(ui::AlertController::TextFieldStyle::Plain);
    alert->setShouldEnableFirstOtherButtonHandler(
        [acceptable](ui::AlertController &shown) { return acceptable(shown.textFieldText(0)); });
    // The text is tested again on the way in, so an answer that arrives without the enabled OK
    // button is dropped too. value(0) gives an empty string when no text came, which acceptable
    // then judges.
    alert->setTextHandler([acceptable, done](int index, const QStringList &texts) {
        if (index == 1 && acceptable(texts.value(0)))
            done(texts.value(0));
    });
    return alert;
}

} // namespace

void CvUITopicSelectController::createNewEmptyNotebook()
{
    removePopover();
    const std::weak_ptr<ui::ViewController> weak = shared_from_this();
    showAlert(textQuestion(
        "InputNotebookTitle", "InputNotebookName", kTitleAlert,
        [](const QString &text) { return !text.isEmpty(); },
        [weak](const QString &text) {
            if (const auto chooser = std::static_pointer_cast<CvUITopicSelectController>(weak.lock()))
                chooser->makeEmptyNotebook(text);
        }));
}

void CvUITopicSelectController::createNotebookFromShareURL()
{
    removePopover();
    const std::weak_ptr<ui::ViewController> weak = shared_from_this();
    showAlert(textQuestion(
        "CreateNotebookFromShareURL", "InputShareURL", kShareAlert,
        [](const QString &text) {
            // QUrl accepts plain words as a relative address, so validity alone is too weak a
            // test: "notes" is valid but has neither scheme nor host and keeps OK disabled.
            const QUrl url(text);
            return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
        },
        [weak](const QString &text) {
            const auto chooser = std::static_pointer_cast<CvUITopicSelectController>(weak.lock());
            if (chooser && chooser->cloudHost())
                chooser->cloudHost()->acceptShareURL(text);
        }));
}

// Makes the record and stores it, then fills it with the picker's waiting notes or map, and last
// makes it the current notebook. Returns the new id, or an empty string when there is no context,
// the record cannot be made or the commit does not store it; in those cases no notification is
// posted.
QString CvUITopicSelectController::makeEmptyNotebook(const QString &title)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool->managedObjectContext();
    const AppStoreServices *services = AppStoreServices::current();
    if (!context)
        return {};
    const QString topicid
        = services ? services->GetUUID() : QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The title's digest stands for a book: the notebook has none in the library.
    const QString bookmd5
        = QString::fromLatin1(QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Md5).toHex());
    {
        EditCommit edit;
        auto topic = store::recordCast<CvTopic>(context->insertNewObject(entity::kTopic));
        if (!topic)
            return {};
        // Date and last visit share one reading of the clock, so a new notebook counts as visited
        // at the moment it was made and can take its place in orders by visit.
        const QDateTime now = fnd::Clock::now();
        topic->setTopicid(topicid);
        topic->setTitle(title);
        topic->setLocalbookmd5(bookmd5);
        topic->setValue(attr::kDate, now);
        topic->setValue(attr::kLastvisit, now);
        topic->setSyncdirty(true);
        edit.markTopicDirty(topicid);
        if (!edit.commit().isStored())
            return {};
    }
    const void *me = static_cast<const void *>(this);
    center().post(notif::kSaveDatabase, me);
    center().post(notif::kRefreshHomeWebView, me);
    if (m_gridHost)
        m_gridHost->dismissGuidance();
    // As in chooseTopic, notes come before a map. A chooser that is not a picker skips both
    // branches and merely opens the new notebook.
    if (isPicker() && !m_notes.isEmpty()) {
        {
            EditCommit edit(QStringLiteral("cloneNote"), { { kTopicKey, topicid } });
            tool->cloneNotes(m_notes, topicid);
            edit.markTopicDirty(topicid);
            edit.commit();
        }
        center().post(notif::kDismissClone, me);
    } else if (isPicker() && !m_importURL.isEmpty()) {
        if (m_listHost)
            m_listHost->importMindMap(m_importURL, topicid);
        center().post(notif::kDismissClone, me);
        center().post(notif::kRefreshAfterDBChange, me, { { kTopicKey, topicid } });
        if (m_gridHost && m_gridHost->studyDisplayMode() == StudyDisplayMode::DocumentOnly)
            m_gridHost->setStudyDisplayMode(StudyDisplayMode::SideBySide);
    }
    // Posted last, when the copies or the imported map are in, so the notebook is opened with its
    // content. The digest goes along as the book key, matching localbookmd5 of the record.
    center().post(
        notif::kChangeCurrentTopic, me, { { kTopicKey, topicid }, { QStringLiteral("bookmd5"), bookmd5 } });
    return topicid;
}

// ---- Renaming -----------------------------------------------------------------------------------------

void CvUITopicSelectController::setTitle(const QString &title, const std::shared_ptr<CvTopic> &topic)
{
    if (!topic)
        return;
    // Qt treats a null string and an empty one as equal, so the null test is needed: it lets an
    // empty title be stored over a title that was never set, while an unchanged title causes no
    // edit.
    if (!topic->title().isNull() && topic->title() == title)
        return;
    {
        EditCommit edit;
        topic->setTitle(title);
        edit.markTopicDirty(topic->topicid());
    }
    const void *me = static_cast<const void *>(this);
    // The closure holds a bare this, so it has to be cancelled under the same key before the
    // controller goes away.
    fnd::DelayedCalls::perform(me, "reloadData", {}, kReloadAfterRenameMs, [this] {
        if (m_collectionView)
            m_collectionView->reloadData();
    });
    center().post(notif::kRefreshHomeWebView, me);
}

// Passes the rename on to the visible cell that shows the notebook. The item must hold a
// store::RecordPtr; a record of another type, such as a book, fails the cast and is ignored.
void CvUITopicSelectController::renameShelfItem(const QVariant &item)
{
    const auto topic = std::dynamic_pointer_cast<CvTopic>(item.value<store::RecordPtr>());
    if (!topic)
        return;
    const QString topicid = topic->topicid();
    if (showsGrid()) {
        for (ui::TableViewCell *visible : m_collectionView->visibleCells()) {
            auto *card = static_cast<CvTopicCollectionViewCell *>(visible);
            if (card->topic && card->topic->topicid() == topicid)
                card->renameNotebookTitle();
        }
    } else if (m_tableView) {
        for (ui::TableViewCell *visible : m_tableView->visibleCells()) {
            auto *row = static_cast<CvTopicSelectTableViewCell *>(visible);
            if (row->topic && row->topic->topicid() == topicid)
                row->renameNotebookTitle();
        }
    }
}

// ---- Duplicating, merging, deleting --------------------------------------------------------------------

QList<std::shared_ptr<CvTopic>> CvUITopicSelectController::selectedCellTopics() const
{
    // The table is asked first, and the grid just when the table yields nothing, so the two
    // selections are never mixed. Selected paths without a cell, or with a cell that has no
    // notebook, add nothing.
    QList<std::shared_ptr<CvTopic>> topics;
    if (m_tableView) {
        for (const ui::IndexPath &path : m_tableView->indexPathsForSelectedRows())
            if (const auto *row
                = static_cast<CvTopicSelectTableViewCell *>(m_tableView->cellForRowAtIndexPath(path)))
                if (row->topic)
                    topics.append(row->topic);
    }
    if (topics.isEmpty() && m_collectionView) {
        for (const ui::IndexPath &path : m_collectionView->indexPathsForSelectedItems())
            if (const auto *card
                = static_cast<CvTopicCollectionViewCell *>(m_collectionView->cellForItemAtIndexPath(path)))
                if (card->topic)
                    topics.append(card->topic);
    }
    return topics;
}

void CvUITopicSelectController::cloneCurrent()
{
    const QList<std::shared_ptr<CvTopic>> selected = selectedCellTopics();
    if (selected.isEmpty())
        return;
    const std::shared_ptr<CvTopic> &topic = selected.first();
    if (!copyNotebookThroughPackage(topic->topicid(), topic->topicExportName())) {
        auto alert
            = ui::AlertController::alertControllerWithTitle(QString(), localized("CloneNotebookFailed"));
        alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
        showAlert(alert);
        return;
    }
    const void *me = static_cast<const void *>(this);
    center().post(notif::kSaveDatabase, me);
    center().post(notif::kRefreshHomeWebView, me);
}

// Copies the most recently visited notebook whole and adds the books, notes and root notes of the
// others to that copy; the sources stay as they are until askMergeQuestions gets its answer. With
// one notebook selected the loop does not run and the result is a plain copy.
void CvUITopicSelectController::mergeCurrent()
{
    QList<std::shared_ptr<CvTopic>> sources = selectedCellTopics();
    if (sources.isEmpty())
        return;
    std::stable_sort(sources.begin(), sources.end(), [](const auto &a, const auto &b) {
        return a->value(attr::kLastvisit).toDateTime() > b->value(attr::kLastvisit).toDateTime();
    });
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvTopic> &base = sources.first();
    const std::shared_ptr<CvTopic> merged
        = copyNotebookThroughPackage(base->topicid(), base->topicExportName());
    if (!merged) {
        auto alert
            = ui::AlertController::alertControllerWithTitle(QString(), localized("CloneNotebookFailed"));
        alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
        showAlert(alert);
        return;
    }
    const QString mergedId = merged->topicid();
    // Starts from the copy's own root notes and grows with each source, so every write of the
    // links below holds all roots gathered so far.
    QStringList roots = CvModelTool::mindlinksToArray(merged->mindlinks());
    for (qsizetype n = 1; n < sources.size(); ++n) {
        const std::shared_ptr<CvTopic> &other = sources.at(n);
        EditCommit edit;
        // The main book and the further books, the latter kept as one string with | between them:
        // "a||b" gives a and b, as empty parts are skipped. Books without a configuration are not
        // added.
        QStringList books { other->localbookmd5() };
        books += other->booklist().split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (const QString &md5 : std::as_const(books))
            if (!md5.isEmpty() && tool->getBookConfigFromMd5(md5, false))
                tool->addBook(md5, mergedId);
        // Copies get new ids, so the other notebook's root ids mean nothing in the merged one. The
        // map leads from an old id to its copies: with R1 mapped to C7, root R1 is appended as C7,
        // and a root without a copy is left out.
        CvModelTool::NoteCloneMap map;
        tool->cloneNotes(tool->getTopicNotes(other->topicid()), mergedId, map);
        for (const QString &root : CvModelTool::mindlinksToArray(other->mindlinks())) {
            const QStringList copies = map.value(root);
            if (!copies.isEmpty() && !copies.first().isEmpty())
                roots.append(copies.first());
        }
        merged->setMindlinks(CvModelTool::arrayToMindlinks(roots));
        edit.markTopicDirty(mergedId);
    }
    center().post(notif::kRefreshHomeWebView, static_cast<const void *>(this));
    askMergeQuestions(sources, mergedId);
}

void CvUITopicSelectController::askMergeQuestions(
    const QList<std::shared_ptr<CvTopic>> &sources, const QString &merged)
{
    const std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // Built first but asked second: it is handed to the tap handler of the keep question below. It
    // holds an id and a weak pointer, so neither the notebook nor the controller is kept alive by
    // a question still waiting.
    const auto askCloud = [weak, merged] {
        const auto chooser = std::static_pointer_cast<CvUITopicSelectController>(weak.lock());
        if (!chooser)
            return;
        auto alert = ui::AlertController::alertControllerWithTitle(QString(), localized("MergeCloudPrompt"));
        alert->addAction({ localized("NoButton"), ui::AlertController::ActionStyle::Cancel, {} });
        alert->addAction({ localized("YesButton"), ui::AlertController::ActionStyle::Default, {} });
        // Yes is 1; No is 0, and any lower index counts as No as well. Yes clears the sync mode of
        // the merged notebook, which is fetched again by id and may be gone by then.
        alert->setTapHandler([merged](int index) {
            if (index <= 0)
                return;
            const auto topic = CvModelTool::sharedInstance()->getTopicFromId(merged);
            if (!topic)
                return;
            EditCommit edit;
            topic->setValue(attr::kSyncmode, QVariant());
            edit.markTopicDirty(merged);
        });
        chooser->showAlert(alert);
    };
    auto alert = ui::AlertController::alertControllerWithTitle(QString(), localized("MergeKeepPrompt"));
    // Escape answers Yes (keep): only the explicit No deletes the sources.
    alert->addAction({ localized("NoButton"), ui::AlertController::ActionStyle::Default, {} });
    alert->addAction({ localized("YesButton"), ui::AlertController::ActionStyle::Cancel, {} });
    // The sources are captured by value and keep their records referenced while the alert is open.
    // deleteTopic still refuses a notebook that is open, so No can leave that one in place.
    alert->setTapHandler([weak, sources, askCloud](int index) {
        const auto chooser = std::static_pointer_cast<CvUITopicSelectController>(weak.lock());
        if (index == 0 && chooser) {
            for (const auto &source : sources)
                chooser->deleteTopic(source);
        }
        // The second question follows once the first alert has gone.
        fnd::DelayedCalls::after(0, askCloud);
    });
    showAlert(alert);
}

void CvUITopicSelectController::deleteTopic(const std::shared_ptr<CvTopic> &topic)
{
    if (!topic)
        return;
    const QString topicid = topic->topicid();
    // The workspace never writes into a deleted notebook.
    if (m_listHost && m_listHost->isNotebookOpen(topicid)) {
        auto alert
            = ui::AlertController::alertControllerWithTitle(QString(), localized("CannotDeleteCurrent"));
        alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
        showAlert(alert);
        return;
    }
    CvModelTool *tool = CvModelTool::sharedInstance();
    const void *me = static_cast<const void *>(this);
    // Counted while the notebook is still in the store: one then means that it is the last
    // notebook of its book.
    if (tool->getTopicsOfBook(topic->localbookmd5()).size() == 1)
        center().post(notif::kPopulateShelf, me);
    {
        // The note of the deletion in the settings and the deletion itself belong to one edit, so
        // they are stored together.
        EditCommit edit;
        if (const auto setting = tool->getSetting())
            setting->appendDeletedTopic(topicid);
        tool->deleteTopic(topicid);
    }
    if (m_cloudHost)
        m_cloudHost->removeLocalCacheOfTopic(topicid);
    center().post(notif::kSaveDatabase, me);
    center().post(notif::kRefreshHomeWebView, me);
    loadTopics(searchText());
}
