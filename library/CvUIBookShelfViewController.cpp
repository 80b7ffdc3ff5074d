#include "library/CvUIBookShelfViewController.h"

#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/views/FileIntakeNotifications.h"
#include "base/views/FlatUIKit.h"
#include "library/BookGridHeader.h"
#include "library/BookGridHost.h"
#include "library/CvUITopicSelectController.h"
#include "library/CvUITopicSwitchController.h"
#include "library/ShelfBackup.h"
#include "library/ShelfNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/View.h"

namespace {

constexpr int kBooksPage = 1;

// The shelf's view spans the whole root, over the library page and its bar, and draws nothing of
// its own: a touch that meets none of its lists belongs to what is drawn beneath it.
class ShelfView : public ui::View
{
public:
    using View::View;
    View *hitTest(const QPointF &point, const ui::Event *event) override
    {
        View *hit = View::hitTest(point, event);
        return hit == this ? nullptr : hit;
    }
};

} // namespace

CvUIBookShelfViewController::CvUIBookShelfViewController()
    : m_backup(std::make_unique<ShelfBackup>(static_cast<const void *>(this),
        [this]() -> ui::View * { return isViewLoaded() ? view()->superview() : nullptr; }))
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::init"));
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = static_cast<const void *>(this);
    center.addObserver(self, InterfaceTheme::kRefreshThemeName, nullptr,
        [this](const fnd::Notification &) { refreshTheme(); });
    center.addObserver(self, notif::kBackupDB, nullptr, [this](const fnd::Notification &n) {
        m_backup->backupDB(n.userInfo().value(QStringLiteral("fileName")).toString());
    });
    center.addObserver(self, notif::kRestoreDB, nullptr, [this](const fnd::Notification &n) {
        m_backup->restoreDB(n.userInfo().value(QStringLiteral("fileName")).toString());
    });
}

void CvUIBookShelfViewController::setHost(ShelfHost *host)
{
    m_host = host;
    m_backup->setHost(host);
}

CvUIBookShelfViewController::~CvUIBookShelfViewController()
{
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
}

void CvUIBookShelfViewController::loadView()
{
    setView(std::make_shared<ShelfView>());
}

CvUIDragProcess *CvUIBookShelfViewController::checkDragging(const QVariantMap &info)
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::checkDragging"));
    return m_dragAnswer ? m_dragAnswer(info) : nullptr;
}

void CvUIBookShelfViewController::exitDragging(const QVariantMap &)
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::exitDragging"));
}

bool CvUIBookShelfViewController::performDragOperation(const QVariantMap &)
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::performDragOperation"));
    return false;
}

void CvUIBookShelfViewController::refreshHome()
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::refreshHome"));
    if (m_homeIndex != kBooksPage || !fBooksController)
        return;
    CvUITopicSwitchController &books = *fBooksController;
    // The notebook of the book open in the reader counts as current; a search is let go.
    const BookGridHost *host = books.gridHost();
    books.setCurrentTopic(host ? host->openBookTopic() : QString());
    books.view();
    BookGridHeader *header = books.header();
    if (header)
        header->searchBar()->setText(QString());
    books.cancelPendingSteps();
    // The theme's colours.
    const QColor background = toQColor(InterfaceTheme::defaultBackgroundColor());
    const QColor notebook = toQColor(InterfaceTheme::defaultNotebookColor());
    books.view()->setBackgroundColor(background);
    if (books.collectionView())
        books.collectionView()->setBackgroundColor(notebook);
    if (header) {
        header->searchBar()->setSearchFieldBackgroundColor(notebook);
        header->searchBar()->setBackgroundImage(FlatUIKit::imageWithColor(background, QSizeF(1, 1)));
        header->lineView()->setBackgroundColor(notebook);
    }
    books.loadTopics(QString());
}

void CvUIBookShelfViewController::refreshTheme()
{
    refreshHome();
    if (fBooksController && fBooksController->isViewLoaded())
        fBooksController->refreshUI();
}

void CvUIBookShelfViewController::clearTopics()
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::clearTopics"));
    if (fBooksController)
        fBooksController->clear();
    if (fTopicsController && fTopicsController->isViewLoaded())
        fTopicsController->view()->removeFromSuperview();
}

void CvUIBookShelfViewController::goBook()
{
    if (!fBooksController)
        return;
    m_homeIndex = kBooksPage;
    ui::View *books = fBooksController->view();
    if (books->superview() != view()) {
        books->setFrame(m_panel);
        fBooksController->beginAppearanceTransition(true, false);
        view()->addSubview(fBooksController->sharedView());
        fBooksController->endAppearanceTransition();
    }
    fBooksController->setForumListMode(false);
    fBooksController->loadTopics(QString());
}

void CvUIBookShelfViewController::setPanel(const QRectF &panel)
{
    m_panel = panel;
    if (fBooksController && fBooksController->isViewLoaded()
        && fBooksController->view()->superview() == view())
        fBooksController->view()->setFrame(panel);
}

bool CvUIBookShelfViewController::canProcessKeyDown(const QString &command, unsigned flags, bool *) const
{
    return command == notif::kBackupDB && flags == 0;
}

void CvUIBookShelfViewController::keyDown(const QString &, unsigned)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kBackupDB, static_cast<const void *>(this),
        { { QStringLiteral("fileName"), ShelfBackup::temporaryBackupPath() } });
}
