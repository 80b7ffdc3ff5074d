#include "app/RootBookOpening.h"

#include "app/CvUIWebView.h"
#include "app/RootLibrary.h"
#include "app/RootLibraryPage.h"
#include "app/RootLibraryScanner.h"
#include "app/RootPanes.h"
#include "library/CvUIBookShelfViewController.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvModelTool.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "reader/PositionHistory.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

const QString RootBookOpening::kLastBookKey = QStringLiteral("corvane_lastbookmd5");
const QString RootBookOpening::kLastTopicKey = QStringLiteral("corvane_lasttopicid");

namespace {

const QString kBookMd5 = QStringLiteral("bookmd5");
const QString kTopicId = QStringLiteral("topicid");
const QString kNoteId = QStringLiteral("noteid");
const QString kPage = QStringLiteral("page");
const QString kPagePercent = QStringLiteral("pagepercent");
const QString kPageOff = QStringLiteral("pageoff");
const QString kClearHis = QStringLiteral("clearhis");
const QString kDelayTime = QStringLiteral("delaytime");

} // namespace

RootBookOpening::RootBookOpening(RootPanes &panes, RootLibrary &library, const RootLibraryScanner &scanner)
    : m_panes(panes)
    , m_library(library)
    , m_scanner(scanner)
{
}

RootBookOpening::~RootBookOpening()
{
    cancelPending();
}

void RootBookOpening::cancelPending()
{
    if (m_pending)
        fnd::DelayedCalls::cancelById(m_pending);
    m_pending = 0;
}

void RootBookOpening::delayOpenBook(const QVariantMap &info)
{
    cancelPending();
    const int delayMs
        = info.contains(kDelayTime) ? int(info.value(kDelayTime).toDouble() * kDelayUnitMs) : kDefaultDelayMs;
    m_pending = fnd::DelayedCalls::after(qMax(0, delayMs), [this, info] {
        m_pending = 0;
        openBook(info);
    });
}

void RootBookOpening::openBook(const QVariantMap &info)
{
    const QString bookmd5 = info.value(kBookMd5).toString();
    CvModelTool *tool = CvModelTool::sharedInstance();
    // 1. The settings record is made only for a book the library has: an unknown identity must
    //    not leave an orphan settings row behind.
    const std::shared_ptr<CvBook> book = tool ? tool->getBookFromMd5(bookmd5) : nullptr;
    const std::shared_ptr<CvBookConfig> config = book ? tool->getBookConfigFromMd5(bookmd5) : nullptr;

    // 2. A reserved notebook (sample import) wins unless a note is named: the reservation is kept
    //    for the request that comes without one.
    QString topicid = info.value(kTopicId).toString();
    if (!info.contains(kNoteId)) {
        const QString reserved = m_scanner.fetchPendingTopicId(bookmd5);
        if (!reserved.isEmpty())
            topicid = reserved;
    }
    if (book) {
        if (!topicid.isEmpty())
            book->setString(attr::kCurrenttopicid, topicid);
        else
            topicid = book->string(attr::kCurrenttopicid);
    }

    // 3. The book shown so far keeps its place (it may be this one, whose place the request then
    //    sets). "pageoff" applies after "pagepercent", which clears it.
    if (m_panes.readerPane())
        m_panes.readerPane()->storeReadingPlaces();
    if (config) {
        if (info.contains(kPage))
            config->setValue(attr::kCurrpage, info.value(kPage).toInt());
        if (info.contains(kPagePercent)) {
            config->setValue(attr::kCurrpagepercent, info.value(kPagePercent).toDouble());
            config->clear(attr::kCurrpageoff);
        }
        if (info.contains(kPageOff))
            config->setValue(attr::kCurrpageoff, info.value(kPageOff).toDouble());
    }

    // 4.
    if (info.value(kClearHis).toBool() && m_panes.readerPane()) {
        if (auto reader = m_panes.readerPane()->fBookViewController())
            reader->positionHistory().clearAnchorHistory();
    }
    // 5.
    cancelPending();
    if (m_library.libraryPage().webView())
        m_library.libraryPage().webView()->stopLoading();
    // 6.
    if (m_panes.workspacePane())
        m_panes.workspacePane()->loadTopic(topicid, bookmd5);
    // 7.
    m_library.setBookOpening(bookmd5);
    // 8-9.
    const QString noteid = info.value(kNoteId).toString();
    const bool handed = m_panes.readerPane() && m_panes.readerPane()->goToItem(bookmd5, topicid, noteid);
    if (handed) {
        fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
        defaults.setObject(bookmd5, kLastBookKey);
        if (topicid.isEmpty())
            defaults.removeObjectForKey(kLastTopicKey);
        else
            defaults.setObject(topicid, kLastTopicKey);
        defaults.synchronize();
        if (m_panes.workspacePane() && m_panes.workspacePane()->view()->isHidden())
            flipToWorkspace();
    }
    // 10.
    m_library.setBookOpening(QString());
}

void RootBookOpening::flipToWorkspace()
{
    std::weak_ptr<ui::View> study = m_panes.workspacePane()->sharedView();
    std::weak_ptr<ui::View> shelf
        = m_panes.shelfPane() ? m_panes.shelfPane()->sharedView() : std::shared_ptr<ui::View>();
    // The home web view is a native widget, which shows above every view drawn by the tree: the
    // workspace covers it only once it is hidden.
    if (m_library.libraryPage().webView())
        m_library.libraryPage().webView()->setHidden(true);
    ui::View::animate(
        kFlipDuration,
        [study, shelf] {
            if (auto v = study.lock())
                v->setHidden(false);
            if (auto v = shelf.lock())
                v->setClipsToBounds(true);
        },
        // Under the shown workspace the shelf is out of sight: it leaves the screen until the way
        // back to the library shows it again.
        [study, shelf](bool) {
            const auto shown = study.lock();
            if (auto v = shelf.lock(); v && shown && !shown->isHidden())
                v->setHidden(true);
        });
    // On screen: the workspace starts saving by its idle rule.
    m_panes.workspacePane()->viewDidAppear(false);
}
