/*
 * Carries files from the documents folder into the library and gets covers for the new books. A
 * folder change goes to LibraryRefresh, which calls populate(); the outcome of the pass reaches
 * populateDidFinish() on the main thread, which starts a list of book info jobs. PDF results are
 * stored at once, while EPUB results wait in a queue that two delayed calls and m_loadingCover
 * move on one cover at a time. Callbacks that may come late hold a weak copy of m_alive and do
 * nothing once the scanner is gone. installCoverView() has to run before EPUB covers can load.
 */
#include "app/RootLibraryScanner.h"

#include "app/AppNotifications.h"
#include "base/Localized.h"
#include "epub/EPubWebView.h"
#include "guides/CvCoachTaskManager.h"
#include "library/BookInfoLoader.h"
#include "library/LibraryPopulate.h"
#include "library/LibraryRefresh.h"
#include "model/AppStoreServices.h"
#include "model/AsyncTaskManager.h"
#include "model/EditCommit.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/services/FolderWatch.h"
#include "platform/uikit/View.h"

#include <QImage>
#include <QPainter>

namespace {

constexpr int kCoverQueueStepMs = 100;
constexpr int kCoverDrawDelayMs = 500;
const QSize kEpubCoverSize(116, 160);
constexpr int kRepairSaveDelayMs = 200; // a repaired book's notebook is saved this much later
// 768 wide from x = -778, the view ends at x = -10, ten points short of the root's left edge.
const QRectF kCoverViewFrame(-778, 0, 768, 1024); // off screen, left of the root view

} // namespace

RootLibraryScanner::RootLibraryScanner(const void *owner, Hooks hooks)
    : m_owner(owner)
    , m_hooks(std::move(hooks))
{
    LibraryRefresh::Hooks refresh;
    refresh.populate = [this](bool inBackground) { populate(inBackground); };
    refresh.savedbWaiting = [this] { savedbWaiting(); };
    // Taken from m_hooks, because the constructor's parameter has already been moved from.
    refresh.libraryShows = m_hooks.libraryShows;
    refresh.showWait = m_hooks.showWait;
    m_refresh = std::make_unique<LibraryRefresh>(owner, std::move(refresh));
}

RootLibraryScanner::~RootLibraryScanner()
{
    // These calls are named on the owner, which outlives the scanner, and their closures hold a
    // plain pointer to the scanner, so they must be cancelled here. The cover view is shared with
    // the root view and may also live on, so it has to let go of the delegate that dies with this
    // object.
    fnd::DelayedCalls::cancel(m_owner, "refreshLoadingTimer", {});
    fnd::DelayedCalls::cancel(m_owner, "finishLoadingThumbnail", {});
    if (m_coverView)
        m_coverView->setControllerThatObserves(nullptr);
}

void RootLibraryScanner::installCoverView(ui::View &rootView)
{
    // The cover view's owner hears only the end of its loads.
    class CoverDelegate : public EPubWebViewDelegate
    {
    public:
        explicit CoverDelegate(RootLibraryScanner &scanner)
            : m_scanner(scanner)
        {
        }
        // The success flag is ignored on purpose of the queue: a failed load takes the same path
        // to coverDrawn(), which clears m_loadingCover. Without that the covers behind it would
        // wait forever.
        void webViewLoadedWithSuccess(EPubWebView &, bool) override
        {
            fnd::DelayedCalls::perform(m_scanner.m_owner, "finishLoadingThumbnail", {}, kCoverDrawDelayMs,
                [s = &m_scanner] { s->finishLoadingThumbnail(); });
        }

    private:
        RootLibraryScanner &m_scanner;
    };
    m_coverDelegate = std::make_unique<CoverDelegate>(*this);
    m_coverView = std::make_shared<EPubWebView>(kCoverViewFrame);
    m_coverView->setControllerThatObserves(m_coverDelegate.get());
    rootView.insertSubview(m_coverView, 0);
    // A new view has nothing loading, so the queue and the flag start afresh with it; covers still
    // queued for an earlier view are dropped.
    m_coverQueue.clear();
    m_loadingCover = false;
}

void RootLibraryScanner::monitorDocDir(const QDateTime &startTime)
{
    // Set before the watch exists, so that even its first change is judged against the right start
    // time.
    m_refresh->setAppStartTime(startTime);
    const QString folder = fnd::StandardFolders::documentsFolder();
    qInfo("%s", qUtf8Printable(folder));
    m_watch = std::make_unique<services::FolderWatch>(folder);
    // What changed is not passed on: the change only asks for a refresh, and a pass looks at the
    // folder itself.
    m_watch->setHandler([this](const services::FolderWatch::Change &) { m_refresh->folderChanged(); });
}

void RootLibraryScanner::populate(bool inBackground)
{
    // The folder and the tag are read here, before any thread switch, and travel with the pass as
    // copies, so the root's hook is not called from the background.
    LibraryPopulate::Request request { fnd::StandardFolders::documentsFolder(), m_hooks.currentTag() };
    // The hooks never wait for another thread: a pass may hold the pass lock while the main
    // thread waits for it.
    LibraryPopulate::Hooks hooks;
    // Captures the shared table and not the scanner, so a background pass can still use it after
    // the scanner is gone.
    hooks.fetchPendingTopicId
        = [pending = m_pending](const QString &identity) { return pending->fetchPendingTopicId(identity); };
    hooks.fileAdded = [] {
        // The count is read and then written, so it is kept to the main thread, whichever thread
        // the pass runs on.
        fnd::MainThread::runOrPost([] {
            CvCoachTaskManager &coach = CvCoachTaskManager::sharedInstance();
            coach.setTaskAddFileCount(coach.taskAddFileCount() + 1);
        });
    };
    hooks.scheduleSave = [] { fnd::DelayedCalls::after(kRepairSaveDelayMs, [] { EditCommit::save(); }); };

    AppStoreServices *store = AppStoreServices::current();
    AsyncTaskManager *tasks = store ? store->asyncTaskManager() : nullptr;
    // Without a store or a task manager, a background request also runs here and returns only when
    // the pass is over.
    if (!inBackground || !tasks) {
        const LibraryPopulate::Outcome outcome = LibraryPopulate::run(request, hooks);
        // A pass that did not scan has no outcome to act on, so the open book, the cover list and
        // the home page stay as they are.
        if (outcome.scanned)
            populateDidFinish(outcome);
        return;
    }
    // The background context reads the store file: what the main thread changed must be in it.
    EditCommit::save();
    std::weak_ptr<int> alive = m_alive;
    tasks->performBlock([tasks, alive, self = this, request, hooks] {
        const LibraryPopulate::Outcome outcome = LibraryPopulate::run(request, hooks);
        if (!outcome.scanned)
            return;
        // The guard is checked on the main thread, where the scanner also lives and dies, so it
        // cannot vanish between the check and the call. Until then the block only carries the
        // pointer and does not use it.
        tasks->performBlockOnMain([alive, self, outcome] {
            if (alive.lock())
                self->populateDidFinish(outcome);
        });
    });
}

QString RootLibraryScanner::refusalMessage(const QList<LibraryPopulate::Clash> &clashes)
{
    QStringList paragraphs;
    // Both values go into one arg() call, so a file name that itself contains "%2" is not filled
    // in a second time.
    for (const LibraryPopulate::Clash &clash : clashes)
        paragraphs << localized("BookIdentityClash").arg(clash.file, clash.bookTitle);
    return paragraphs.join(QStringLiteral("\n\n"));
}

void RootLibraryScanner::populateDidFinish(const LibraryPopulate::Outcome &outcome)
{
    const QVariantList &bookInfoRequest = outcome.bookInfoRequest;
    // 1.
    m_hooks.attachOpenBook();
    // 2.
    if (m_loader) {
        // Ends the running list even when this pass asks for no covers.
        m_loader->cancel();
        m_loader.reset();
    }
    // 3-4.
    m_hooks.refreshHomePage();
    if (!bookInfoRequest.isEmpty()) {
        asyncLoadBookInfo(bookInfoRequest);
        EditCommit::save();
        fnd::NotificationCenter::defaultCenter().post(notif::kRefreshHomeWebView, m_owner);
    }
    QList<LibraryPopulate::Clash> untold;
    for (const LibraryPopulate::Clash &clash : outcome.clashes) {
        // The key joins name and identity, so a different file put under a name already told is
        // told again, while the same file stays quiet on later passes.
        const QString key = clash.file + QLatin1Char('/') + clash.identity;
        if (!m_toldRefusals.contains(key)) {
            m_toldRefusals.insert(key);
            untold << clash;
        }
    }
    if (!untold.isEmpty()) {
        // One line a file for the log, whatever the alert can show.
        for (const LibraryPopulate::Clash &clash : std::as_const(untold))
            qInfo("library: %s refused: it begins like %s but is another file", qPrintable(clash.file),
                qPrintable(clash.bookFile));
        if (m_hooks.showRefusal)
            m_hooks.showRefusal(refusalMessage(untold));
    }
}

void RootLibraryScanner::savedbWaiting()
{
    EditCommit::save();
    m_hooks.stopWait();
}

void RootLibraryScanner::asyncLoadBookInfo(const QVariantList &jobs)
{
    if (m_loader)
        m_loader->cancel();
    std::weak_ptr<int> alive = m_alive;
    // Wraps a hook so that it gets the scanner as its first argument, and turns the call into
    // nothing once m_alive is gone.
    const auto guarded = [alive, self = this](auto fn) {
        return [alive, self, fn](auto &&...args) {
            if (alive.lock())
                fn(*self, args...);
        };
    };
    BookInfoLoader::Hooks hooks;
    hooks.setBookOpening
        = guarded([](RootLibraryScanner &s, const QString &md5) { s.m_hooks.setBookOpening(md5); });
    hooks.loadPdfInfo
        = guarded([](RootLibraryScanner &s, const QVariantMap &result) { s.loadPdfInfo(result); });
    hooks.loadEpubInfo
        = guarded([](RootLibraryScanner &s, const QVariantMap &result) { s.loadEpubInfo(result); });
    // The list ends itself only while it is the current one (a newer list has replaced it else).
    const quint64 generation = ++m_loaderGeneration;
    hooks.finished = guarded([generation](RootLibraryScanner &s) { s.closeAsyncLoadBookInfo(generation); });
    m_loader = std::make_unique<BookInfoLoader>(jobs, m_passwords, std::move(hooks));
    m_loader->start();
}

void RootLibraryScanner::closeAsyncLoadBookInfo(quint64 generation)
{
    // The number can match with no loader present: populateDidFinish() drops a list without
    // advancing the counter.
    if (m_loader && generation == m_loaderGeneration)
        m_loader.reset();
}

void RootLibraryScanner::loadPdfInfo(const QVariantMap &result)
{
    // The result already holds the picture, so a PDF cover needs neither the queue nor the
    // off-screen view.
    BookInfoLoader::storeResult(
        result, BookInfoLoader::halfSize(result.value(QStringLiteral("image")).value<QImage>()), m_owner);
}

void RootLibraryScanner::loadEpubInfo(const QVariantMap &result)
{
    m_coverQueue << result;
    fnd::DelayedCalls::perform(
        m_owner, "refreshLoadingTimer", {}, kCoverQueueStepMs, [this] { refreshLoadingTimer(); });
}

void RootLibraryScanner::refreshLoadingTimer()
{
    // Leaving early loses nothing while a cover loads, as coverDrawn() schedules this step again.
    if (m_loadingCover || m_coverQueue.isEmpty() || !m_coverView)
        return;
    // The head is only read here. It stays in the queue until coverDrawn() takes it out and stores
    // the picture under its entry.
    const QVariantMap head = m_coverQueue.first().toMap();
    m_coverView->clear();
    m_coverView->setBookFolder(head.value(QStringLiteral("folder")).toString());
    m_coverView->loadUrl(head.value(QStringLiteral("cover")).toString(), 1);
    // Setting this after loadUrl() is early enough: even a load that ends at once reaches
    // finishLoadingThumbnail() only through the 500 ms delay.
    m_loadingCover = true;
}

void RootLibraryScanner::finishLoadingThumbnail()
{
    // The queue may have been emptied during the load, by installCoverView() for one. The null
    // picture then stores nothing but still frees the flag.
    if (m_coverQueue.isEmpty() || !m_coverView) {
        coverDrawn(QImage());
        return;
    }
    std::weak_ptr<int> alive = m_alive;
    m_coverView->settledPicture(kEpubCoverSize, [alive, self = this](const QImage &picture) {
        if (alive.lock())
            self->coverDrawn(picture);
    });
}

void RootLibraryScanner::coverDrawn(const QImage &picture)
{
    if (!m_coverQueue.isEmpty()) {
        // A view that showed nothing gives a white cover, as a page without a picture would.
        QImage cover(kEpubCoverSize, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so the fill is needed even when a picture follows;
        // it also shows through any transparent parts.
        cover.fill(Qt::white);
        if (!picture.isNull()) {
            QPainter painter(&cover);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // The picture is stretched to the full 116 x 160, whatever its own proportions.
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(kEpubCoverSize)), picture);
        }
        BookInfoLoader::storeResult(m_coverQueue.takeFirst().toMap(), cover, m_owner);
    }
    m_loadingCover = false;
    // Goes on to the next cover. With an empty queue that step returns at once, and the chain
    // rests until loadEpubInfo() adds an entry.
    fnd::DelayedCalls::perform(
        m_owner, "refreshLoadingTimer", {}, kCoverQueueStepMs, [this] { refreshLoadingTimer(); });
}
