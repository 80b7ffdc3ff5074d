/*
 * Runs the study board, which joins the reader pane, the notebook pane, the note line and the open
 * card editor. loadTopic points the panes at a notebook, announces its title, advertises it as a
 * user activity and asks the sync engine for its participants; goRoot() winds the same things down
 * for the library. Notebook pane positions leave for another device through userActivityEntries
 * and arrive through setScrollPosOfTopic, with the UI status as the store between. The panes hold
 * plain pointers to the board's host objects, so these are handed back on a change of pane and on
 * destruction.
 */
#include "study/CvUIRidovezuzeController.h"

#include "base/InterfaceTheme.h"
#include "base/JSONExtended.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "base/views/UIButtonUIEx.h"
#include "library/CvUIBookShelfViewController.h"
#include "library/CvUIHashtagViewController.h"
#include "model/AppStoreServices.h"
#include "model/AsyncTaskManager.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "notes/NoteTitleEditView.h"
#include "notes/NotesNotifications.h"
#include "notes/SpeechManager.h"
#include "notes/comments/AudioRecViewController2.h"
#include "notes/comments/CvAudioPlayer.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/UserActivity.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "reader/PageBookmarks.h"
#include "reader/PositionHistory.h"
#include "study/CvUIDetailViewController.h"
#include "study/NotebookFlashcards.h"
#include "study/StudyNotifications.h"
#include "sync/iCloudSyncManager.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace {
// The bar's back button: as tall as the bar, at least as wide as its picture.
constexpr QSizeF kRootButtonSize(44, 40);
// The notebook pane's positions: per notebook in the UI status, and as handed to another device.
const QString kDigestStatusKey = QStringLiteral("DigestViewScrollPos");
const QString kMapStatusKey = QStringLiteral("MindMapScrollPosEx");
// Differs from the status key in the case of its first letter alone, and map keys are case
// sensitive, so the two cannot stand in for each other.
const QString kDigestExchangeKey = QStringLiteral("digestViewScrollPos");
const QString kMapExchangeKey = QStringLiteral("mindMapScrollPos");
const QString kSizeKey = QStringLiteral("size");
const QString kScaleKey = QStringLiteral("scale");

} // namespace

CvUIRidovezuzeController::CvUIRidovezuzeController()
    : fSearchViewController(std::make_shared<NoteSearchViewController>())
{
    // The pane gets plain pointers to the host and the title editor, both owned by this board; the
    // destructor takes them back because the pane is shared and may live longer.
    fSearchViewController->setHost(m_notebookPaneHost.get());
    m_outlineTitleEditing = std::make_unique<NoteTitleEditing>();
    fSearchViewController->setTitleEditor(m_outlineTitleEditing.get());
    // The newest board becomes the current one. The destructor clears the entry only if it still
    // names this board, so a later board is not unset by an earlier one going away.
    StudyWorkspaceState::setCurrent(this);
    observeRouting();
    observeResearch();
    // The notebook pane's share of the board as the user left it.
    const double ratio
        = fnd::UserDefaults::standardUserDefaults().doubleForKey(QStringLiteral("corvane_boardpanelratio"));
    // A ratio never stored reads as 0, which keeps the member's default.
    if (ratio > 0)
        m_boardPanelRatio = ratio;
    observeDueCounts();
    observePictures();
}

CvUIRidovezuzeController::~CvUIRidovezuzeController()
{
    // Gives the reader pane's hosts back while they still exist; the pane is shared and may
    // outlive the board.
    setDetailController(nullptr);
    // If another host has been set on the notebook pane since, it and its title editor are left
    // alone.
    if (fSearchViewController && fSearchViewController->host() == m_notebookPaneHost.get()) {
        fSearchViewController->setHost(nullptr);
        fSearchViewController->setTitleEditor(nullptr);
    }
    if (m_popover)
        m_popover->setDelegate(nullptr);
    if (m_pageAlert)
        m_pageAlert->setTextHandler({});
    // Observers and delayed calls are registered under this, so both are dropped under the same
    // key before the members go.
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    if (StudyWorkspaceState::current() == this)
        StudyWorkspaceState::setCurrent(nullptr);
}

// Takes this board's hosts off the old pane, then puts them on the new one; null just detaches.
// The pane receives the board itself as a weak reference, which exists only when a shared_ptr owns
// the board, so a board held otherwise hands over its hosts but not itself.
void CvUIRidovezuzeController::setDetailController(std::shared_ptr<CvUIDetailViewController> pane)
{
    // Only a host that is still this board's is removed; one set by another board since stays in
    // place.
    if (m_detailController && m_detailController->fNoteLineController
        && m_detailController->fNoteLineController->noteEditHost() == m_noteEditHost.get())
        m_detailController->fNoteLineController->setNoteEditHost(nullptr);
    if (m_detailController && m_detailController->hashtagController
        && m_detailController->hashtagController->host() == m_hashtagEditorHost.get())
        m_detailController->hashtagController->setHost(nullptr);
    // The old pane may be destroyed by this assignment, so its hosts had to be taken off above.
    m_detailController = std::move(pane);
    if (m_detailController && m_detailController->fNoteLineController)
        m_detailController->fNoteLineController->setNoteEditHost(m_noteEditHost.get());
    if (m_detailController && m_detailController->hashtagController)
        m_detailController->hashtagController->setHost(m_hashtagEditorHost.get());
    // The pane's navigation bar follows this board and sends it its root, home and books commands.
    if (m_detailController)
        if (const auto self = weak_from_this().lock())
            m_detailController->setStudyBoard(std::static_pointer_cast<CvUIRidovezuzeController>(self));
}

void CvUIRidovezuzeController::viewDidLoadRootButton()
{
    // The back button to the library: the "back50" picture and the word "Library".
    m_rootBtn = ui::Button::buttonWithType(ui::Button::ButtonType::System);
    setSimpleImage(*m_rootBtn, QStringLiteral("back50"));
    m_rootBtn->setTitle(QCoreApplication::translate("Localizable", "MenuGoLibrary"), ui::ControlStateNormal);
    // Measured after the picture and title are set, since both count towards the size. A fit of 60
    // gives a button 76 wide; a fit of 20 gives 36, which is raised to 44.
    const QSizeF fits
        = m_rootBtn->sizeThatFits(QSizeF(kRootButtonSize.width() * 4, kRootButtonSize.height()));
    m_rootBtn->setFrame(QRectF(
        QPointF(0, 0), QSizeF(qMax(kRootButtonSize.width(), fits.width() + 16), kRootButtonSize.height())));
    m_rootBtn->setBackgroundColor(toQColor(InterfaceTheme::defaultBookHeaderColor()));
    m_rootBtn->setAutoresizingMask(
        ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleBottomMargin);
    // The cast picks the overload that calls the library-return handler, not goRoot() without
    // arguments, which winds the board down.
    m_rootBtn->addTarget([this](ui::Control &, ui::Event *) { goRoot(static_cast<const void *>(this)); },
        ui::ControlEventTouchUpInside);
    // At the bar's left end; its word takes the export button's place.
    m_studyNavigationBar->addSubview(m_rootBtn);
}

// Winds the board down in a fixed order: review, activity and sound first, then the reader pane,
// then the note line. It does not call the library-return handler; that is the other overload's
// work.
void CvUIRidovezuzeController::goRoot()
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // 1. A card in review ends its review.
    const NoteLineViewController *noteLine
        = m_detailController ? m_detailController->fNoteLineController.get() : nullptr;
    // An open card outside review is left to the note line's reset at the end.
    if (NoteEditView *editor = openNoteEditor(); editor && noteLine && noteLine->reviewMode() != 0)
        editor->closeNoteEdit();
    // 2. The library advertises nothing; speech and sound stop.
    if (m_userActivityStarter)
        m_userActivityStarter({}, {});
    if (SpeechManager::sharedInstance().speaking())
        SpeechManager::sharedInstance().stopSpeech();
    if (!CvAudioPlayer::sharedInstance().currentPlay().isEmpty())
        CvAudioPlayer::sharedInstance().stopPlay();
    // 3.
    center.post(notif::kStopWebDownload, static_cast<const void *>(this));
    center.post(notif::kUpdateTopicTitle, static_cast<const void *>(this));
    // 5. The reader pane keeps its layout; its document records where it was and closes.
    if (m_detailController) {
        // Saved before setMultiViewCount and closeBook below change the very arrangement that is
        // being stored.
        m_detailController->saveBookViewStatus();
        if (const std::shared_ptr<BookViewController> reader = m_detailController->fBookViewController()) {
            // The position has to be recorded while the document is still open.
            reader->positionHistory().addCurrToAnchorHistory();
            reader->setFiltedUserIdLst(std::nullopt);
            // Back to a single reader, the state loadTopic looks for before it applies the next
            // notebook's own arrangement.
            m_detailController->setMultiViewCount(1);
            reader->closeBook();
            reader->setBlurMode(false);
        }
    }
    // 6. The note line forgets its notes and closes an open card.
    center.post(notif::kResetNoteline, static_cast<const void *>(this));
}

void CvUIRidovezuzeController::goRoot(const void *)
{
    if (m_libraryReturn)
        m_libraryReturn();
}

void CvUIRidovezuzeController::undo(const void *)
{
    // The popover is closed even when there turns out to be nothing to undo; redo does the same.
    dismissPopover(false);
    if (m_detailController && m_detailController->canUndo())
        m_detailController->undo();
}

void CvUIRidovezuzeController::redo(const void *)
{
    dismissPopover(false);
    if (m_detailController && m_detailController->canRedo())
        m_detailController->redo();
}

// ---- The open card editor's keys -----------------------------------------------------------------

NoteEditView *CvUIRidovezuzeController::openNoteEditor() const
{
    // Null when the pane, the note line or an open card is missing. The pointer is borrowed from
    // the note line, so callers use it at once and do not keep it.
    const NoteLineViewController *noteLine
        = m_detailController ? m_detailController->fNoteLineController.get() : nullptr;
    return noteLine ? noteLine->noteEditView() : nullptr;
}

void CvUIRidovezuzeController::setRecorder(std::shared_ptr<AudioRecViewController2> recorder)
{
    if (recorder == m_recorder)
        return;
    // Setting the recorder already in place returned above, so a running one is not interrupted.
    // The field is emptied before the old recorder resigns, so code called from there finds none.
    // Its view is removed only if loaded, as asking for it would create it.
    if (const std::shared_ptr<AudioRecViewController2> old = std::exchange(m_recorder, nullptr)) {
        old->resignActive();
        if (old->isViewLoaded())
            old->view()->removeFromSuperview();
    }
    m_recorder = std::move(recorder);
    if (!m_recorder)
        return;
    ui::Layer *layer = m_recorder->view()->layer();
    layer->setShadowColor(Qt::black);
    layer->setShadowOpacity(0.5);
    layer->setShadowRadius(5);
    layer->setShadowOffset(QSizeF(2, 2));
    view()->addSubview(m_recorder->sharedView());
}

void CvUIRidovezuzeController::willAnimateRotationToInterfaceOrientation(int, double)
{
    // Side by side leaves no room for the note line in the new orientation either.
    checkBookViewSize();
}

CvUIDragProcess *CvUIRidovezuzeController::checkDragging(const QVariantMap &info)
{
    // Without a handler the answer is null, meaning no drag process.
    return m_dragAnswer ? m_dragAnswer(info) : nullptr;
}

void CvUIRidovezuzeController::exitDragging(const QVariantMap &) { }

bool CvUIRidovezuzeController::performDragOperation(const QVariantMap &)
{
    return false;
}

void CvUIRidovezuzeController::loadTopic(const QString &topicid, const QString &bookmd5)
{
    if (topicid.isEmpty())
        return;
    // A reader pane back at one reader takes the notebook's own arrangement of readers; their
    // books open with the book (goToItem).
    if (m_detailController && m_detailController->bookViewControllerCount() <= 1)
        m_detailController->loadBookViewStatusFromTopicId(topicid);
    // (note line listing) The notebook pane shows the loaded notebook; the note line and its card
    // editor list their notes from the notebook it shows.
    if (fSearchViewController) {
        // Nothing of one notebook's views is reused for another.
        NoteSearchViewController &notebook = *fSearchViewController;
        // Compared before setCurrTopic overwrites the old id. The map is closed while the pane
        // still stands on the old notebook; the cache is cleared and the view status updated once
        // the new notebook and book are both set.
        const bool switched = notebook.currTopic() != topicid;
        if (switched)
            notebook.closeMap();
        notebook.setCurrTopic(topicid);
        notebook.setCurrBook(bookmd5);
        if (switched) {
            notebook.clearCache();
            notebook.updateViewStatus();
        }
    }
    const auto topic = CvModelTool::sharedInstance()->getTopicFromId(topicid);
    // Not the same test as switched: that one asks what the notebook pane shows, this one what the
    // board loaded last. Loading the same notebook again keeps the participants and does not fetch
    // them anew.
    const bool changed = topicid != m_loadedTopicId;
    if (changed) {
        m_loadedTopicId = topicid;
        m_userGroup.clear();
    }
    const QString title = topic ? topic->title() : QString();
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // An unknown notebook or an empty title is announced without a title entry, not with an empty
    // one.
    if (title.isEmpty())
        center.post(notif::kUpdateTopicTitle, static_cast<const void *>(this));
    else
        center.post(notif::kUpdateTopicTitle, static_cast<const void *>(this),
            { { QStringLiteral("title"), title } });
    // The stored display mode applies from the first notebook on.
    if (isViewLoaded())
        setDisplayMode(m_displayMode);
    QVariantMap info { { QStringLiteral("topicid"), topicid } };
    if (!bookmd5.isEmpty())
        info.insert(QStringLiteral("bookmd5"), bookmd5);
    startUserActivity(info, title);
    if (const std::shared_ptr<CvUIBookShelfViewController> shelf = m_bookShelf.lock())
        shelf->clearTopics();
    // The condition groups as changed and m_cloudEngine together, so the engine is asked for only
    // on a new notebook and with a provider set.
    if (iCloudSyncManager *engine = changed && m_cloudEngine ? m_cloudEngine() : nullptr) {
        // The answer may arrive after the board is gone. The lambda's this is used only while the
        // m_alive token can still be locked, and the notebook id travels along so that
        // takeParticipants can tell a late answer.
        const std::weak_ptr<bool> alive = m_alive;
        engine->fetchShareParticipants(topicid, [this, alive, topicid](const QVariantList &participants) {
            if (alive.lock())
                takeParticipants(topicid, participants);
        });
    }
    recalcDueCount();
}

// Joins the first character of each word in its own case: "Study group Two" gives "SgT". A blank
// name gives an empty string, which the caller replaces.
QString CvUIRidovezuzeController::shortUseNameOf(const QString &name)
{
    QString initials;
    for (const QString &word : name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        initials.append(word.front());
    return initials;
}

void CvUIRidovezuzeController::takeParticipants(const QString &topicid, const QVariantList &participants)
{
    // A late answer for a notebook left meanwhile, or a share of one, changes nothing.
    if (topicid != m_loadedTopicId || participants.size() < 2)
        return;
    QHash<QString, int> seen;
    for (const QVariant &participant : participants) {
        QVariantMap entry = participant.toMap();
        QString initials = shortUseNameOf(entry.value(QStringLiteral("name")).toString());
        if (initials.isEmpty())
            initials = QStringLiteral("NN");
        // A count starts at 0 on first use, so the first "AB" stays "AB" and the second becomes
        // "AB(2)". Nameless participants are numbered the same way: "NN", "NN(2)". The numbers
        // follow the order of the answer.
        const int n = ++seen[initials];
        entry.insert(
            QStringLiteral("shortName"), n == 1 ? initials : QStringLiteral("%1(%2)").arg(initials).arg(n));
        // Keyed by participant id, so a repeated answer replaces entries. The group was emptied in
        // loadTopic when the notebook changed.
        m_userGroup.insert(entry.value(QStringLiteral("id")).toString(), entry);
    }
    // The notebook pane marks the notes of the participants it now knows.
    const auto reader = m_detailController ? m_detailController->fBookViewController() : nullptr;
    if (fSearchViewController && !m_userGroup.isEmpty() && reader && !reader->currTopicId().isEmpty())
        fSearchViewController->refreshUserGroupDisplay();
}

// ---- Hand-off of the open notebook ---------------------------------------------------------------

void CvUIRidovezuzeController::startUserActivity(const QVariantMap &userInfo, const QString &title)
{
    if (m_userActivityStarter)
        m_userActivityStarter(userInfo, title);
}

// Decides for the digest and the map position separately: the live one if the pane shows this
// notebook and reports it, else the one stored in the UI status. The board's size goes along
// because the receiver needs it to adapt the zoom.
QVariantMap CvUIRidovezuzeController::scrollPosOfTopic(const QString &topicid) const
{
    // The pane's live positions count only for the notebook it shows.
    QVariantMap live;
    if (fSearchViewController && fSearchViewController->currTopic() == topicid)
        live = fSearchViewController->scrollPos();
    const QVariantMap status = CvModelTool::sharedInstance()->getUiStatus().value_or(QVariantMap());
    QVariantMap positions;
    const auto take = [&](const QString &exchangeKey, const QString &statusKey) {
        if (live.contains(exchangeKey)) {
            positions.insert(exchangeKey, live.value(exchangeKey));
            return;
        }
        // A position that was never stored is left out, and setScrollPosOfTopic on the other side
        // then keeps what it has.
        const QVariant stored = status.value(statusKey).toMap().value(topicid);
        if (stored.isValid() && !stored.isNull())
            positions.insert(exchangeKey, stored);
    };
    take(kDigestExchangeKey, kDigestStatusKey);
    take(kMapExchangeKey, kMapStatusKey);
    // The view is asked for only when loaded, so reading positions does not create it. An unloaded
    // board sends an invalid size, which the receiver takes as a sign not to scale.
    positions.insert(kSizeKey,
        isViewLoaded() ? const_cast<CvUIRidovezuzeController *>(this)->view()->bounds().size() : QSizeF());
    return positions;
}

void CvUIRidovezuzeController::refreshUserActivity()
{
    if (m_userActivityRefresher)
        m_userActivityRefresher();
}

// Reads the whole UI status, changes this notebook's two positions and writes it back, so other
// notebooks' positions and unrelated entries survive.
void CvUIRidovezuzeController::setScrollPosOfTopic(const QString &topicid, const QVariantMap &scrollPos)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    QVariantMap status = tool->getUiStatus().value_or(QVariantMap());
    QVariantMap digestPositions = status.value(kDigestStatusKey).toMap();
    QVariantMap mapPositions = status.value(kMapStatusKey).toMap();
    QVariantMap map = scrollPos.value(kMapExchangeKey).toMap();
    // The zoom changes with the square root of the ratio of the two screens' areas.
    const QSizeF sent = scrollPos.value(kSizeKey).toSizeF();
    const QSizeF here
        = isViewLoaded() ? const_cast<CvUIRidovezuzeController *>(this)->view()->bounds().size() : QSizeF();
    // Sent from 800 by 600 and shown at 1600 by 1200, the area is four times as large, so a scale
    // of 1.5 becomes 3. Without a usable size on either side the scale stays as sent; the test
    // also keeps the division away from zero.
    if (sent.width() > 0 && sent.height() > 0 && !here.isEmpty()) {
        const double scale = map.value(kScaleKey).toDouble();
        map.insert(kScaleKey,
            float(scale * std::sqrt((here.width() * here.height()) / (sent.width() * sent.height()))));
    }
    if (scrollPos.contains(kDigestExchangeKey))
        digestPositions.insert(topicid, scrollPos.value(kDigestExchangeKey));
    // Asks the received positions and not the local map, which may have gained a scale above
    // although no map position was sent.
    if (scrollPos.contains(kMapExchangeKey))
        mapPositions.insert(topicid, map);
    status.insert(kDigestStatusKey, digestPositions);
    status.insert(kMapStatusKey, mapPositions);
    tool->setUiStatus(status);
}

void CvUIRidovezuzeController::updateUserActivityState(services::UserActivity &activity)
{
    // Off the main thread the activity is filled later, so it must still be there then.
    const std::shared_ptr<services::UserActivity> kept = activity.weak_from_this().lock();
    // The plain pointer serves an activity that no shared_ptr owns, for which kept is empty. That
    // is enough on the main thread, while the caller still holds the activity; elsewhere such an
    // activity is refused below.
    services::UserActivity *target = &activity;
    const std::weak_ptr<bool> alive = m_alive;
    // May run later, so it first checks that the board still exists. The entries are gathered
    // completely before the activity is touched: if that throws, the error is logged and the
    // activity keeps what it had.
    auto fill = [this, alive, kept, target] {
        if (!alive.lock())
            return;
        QVariantMap entries;
        try {
            entries = userActivityEntries();
        } catch (const std::exception &e) {
            qWarning("UserActivity: %s", e.what());
            return;
        }
        target->addUserInfoEntries(entries);
    };
    if (!kept && !fnd::MainThread::isMainThread())
        return; // nothing keeps the activity alive until the main thread runs
    // Goes through the app's task manager when there is one, else straight to the main thread
    // helper. The entries read view and reader state, which belongs to the main thread.
    AppStoreServices *services = AppStoreServices::current();
    if (AsyncTaskManager *tasks = services ? services->asyncTaskManager() : nullptr)
        tasks->performBlockOnMain(std::move(fill));
    else
        fnd::MainThread::runOrPost(std::move(fill));
}

QVariantMap CvUIRidovezuzeController::userActivityEntries() const
{
    QVariantMap entries;
    // Null and invalid values are left out, so a reader of the entries sees a missing key and not
    // an empty value.
    const auto put = [&entries](const QString &key, const QVariant &value) {
        if (value.isValid() && !value.isNull())
            entries.insert(key, value);
    };
    const std::shared_ptr<BookViewController> reader
        = m_detailController ? m_detailController->fBookViewController() : nullptr;
    const QString topicid = reader ? reader->currTopicId() : QString();
    if (!topicid.isEmpty())
        put(QStringLiteral("topicid"), topicid);
    // The reader's document, by its record when the library holds one.
    const std::shared_ptr<CvBook> book = reader ? reader->currBook() : nullptr;
    // The record's md5real comes first, then the id the reader itself reports, for a document
    // without a record. Without a reader the string is empty and the notebook pane's book is used
    // instead.
    const QString readerBook = book ? book->md5real() : reader ? reader->currentBookMd5() : QString();
    const QString paneBook = fSearchViewController ? fSearchViewController->currBook() : QString();
    if (!readerBook.isEmpty())
        put(QStringLiteral("bookmd5"), readerBook);
    else if (!paneBook.isEmpty())
        put(QStringLiteral("bookmd5"), paneBook);
    // A non-empty readerBook implies a reader, so the pointer needs no test of its own here.
    if (!readerBook.isEmpty()) {
        put(QStringLiteral("currpage"), reader->currPage());
        put(QStringLiteral("currpagepercent"), reader->currPagePercent());
    }
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (const std::shared_ptr<CvBookNote> note
        = topicid.isEmpty() ? nullptr : tool->getNewestNoteFrom(topicid)) {
        put(QStringLiteral("notedate"), note->note_date());
        put(QStringLiteral("notehash"), note->hashOfDataCRCNoDate());
        put(QStringLiteral("noteid"), note->noteid());
    }
    put(QStringLiteral("displaymode"), int(m_displayMode));
    // A board whose view is not loaded reports false, since its width is not known.
    put(QStringLiteral("narrowdisplay"),
        isViewLoaded()
            && const_cast<CvUIRidovezuzeController *>(this)->view()->bounds().size().width() < kNarrowWidth);
    put(QStringLiteral("scrollpos"), JSONExtended::jsonData(scrollPosOfTopic(topicid)));
    if (const NoteEditView *editor = openNoteEditor()) {
        const QString editing = editor->editingNoteId();
        if (!editing.isEmpty())
            put(QStringLiteral("editingnoteid"), editing);
    }
    const std::shared_ptr<CvTopic> topic = topicid.isEmpty() ? nullptr : tool->getTopicFromId(topicid);
    if (topic && !topic->string(QStringLiteral("forumid")).isEmpty())
        put(QStringLiteral("sharetopic"), true);
    // The main book first, then the listed ones, each as often as the notebook names it.
    QStringList books;
    if (topic) {
        // The split keeps empty parts, and the loop drops them along with books the library lacks.
        // A main book A with the list "B||A" gives A, B, A when both are present.
        const QStringList candidates
            = QStringList { topic->localbookmd5() } + topic->booklist().split(QLatin1Char('|'));
        for (const QString &md5 : candidates) {
            if (!md5.isEmpty() && tool->getBookFromMd5(md5))
                books << md5;
        }
    }
    // Inserted directly and not through put, so the key is there even when the list is empty.
    entries.insert(QStringLiteral("booklist"), books);
    return entries;
}
