// Opening a book in the reader pane: the book's notebook (the first notebook that reads it when
// its own went away), the saved positions of the notebook's readers, a position handed over from
// another device, and the controls that follow whether a book is open.
#include "study/CvUIDetailViewController.h"

#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "study/CvUIBrowseBar.h"
#include "study/CvUIToolBar.h"
#include "sync/iCloudSyncManager.h"

#include <algorithm>

namespace {
// A saved reader's position (each key only when it was recorded).
BookLocation locationFromEntry(const QVariantMap &entry)
{
    BookLocation at;
    at.currpage = entry.value(QStringLiteral("currpage"));
    at.currpageoff = entry.value(QStringLiteral("currpageoff"));
    at.currpagepercent = entry.value(QStringLiteral("currpagepercent"));
    return at;
}
} // namespace

bool CvUIDetailViewController::goToItem(const QString &bookmd5, const QString &topicid, const QString &noteid)
{
    m_lastBookMd5 = bookmd5;
    m_lastTopicId = topicid;
    if (!m_bookViewController)
        setBookViewController(std::make_shared<BookViewController>());
    CvModelTool *tool = CvModelTool::sharedInstance();
    std::shared_ptr<CvBook> book = tool->getBookFromMd5(bookmd5);
    QString topic = topicid;
    // The book's current notebook went away: the first notebook that reads the book takes its place.
    if (book) {
        const QString current = book->string(attr::kCurrenttopicid);
        if (!tool->getTopicFromId(current)) {
            qWarning("err topic:%s", qPrintable(current));
            const QList<std::shared_ptr<CvTopic>> readers = tool->getTopicsOfBook(book->md5real());
            if (!readers.isEmpty()) {
                topic = readers.front()->topicid();
                book->setString(attr::kCurrenttopicid, topic);
                EditCommit::save();
            }
        }
    } else if (iCloudSyncManager *engine = m_cloudEngine ? m_cloudEngine() : nullptr) {
        // Not in the library: it may be the book of a notebook shared with the user.
        engine->checkDownload(topic);
    }
    const int count = int(m_bookViewControllers.size());
    const auto activeSlot
        = int(std::find(m_bookViewControllers.begin(), m_bookViewControllers.end(), m_bookViewController)
            - m_bookViewControllers.begin());
    // Side by side, each notebook remembers every reader's book and position.
    QVariantList locations;
    std::optional<BookLocation> location;
    std::shared_ptr<CvBook> opened = book;
    if (book && count > 1) {
        const std::optional<QVariantMap> status = tool->getUiStatus();
        const QVariantMap entry = status
            ? status->value(QStringLiteral("BookViewStatus")).toMap().value(topic).toMap()
            : QVariantMap();
        if (entry.contains(QStringLiteral("multiview_settings"))) {
            QList<double> shares;
            for (const QVariant &share : entry.value(QStringLiteral("multiview_settings")).toList())
                shares.append(share.toDouble());
            m_multiviewSettings = shares;
        }
        locations = entry.value(QStringLiteral("booklocations")).toList();
        const QVariant mine = locations.size() == count ? locations.at(activeSlot) : QVariant();
        if (mine.typeId() == QMetaType::QVariantMap) {
            const QVariantMap saved = mine.toMap();
            const QString savedMd5 = saved.value(QStringLiteral("md5")).toString();
            const bool elsewhere
                = std::any_of(locations.begin(), locations.end(), [&book](const QVariant &slot) {
                      return slot.typeId() == QMetaType::QVariantMap
                          && slot.toMap().value(QStringLiteral("md5")).toString() == book->md5real();
                  });
            if (savedMd5 == book->md5real()) {
                location = locationFromEntry(saved);
            } else if (elsewhere) {
                // The book was saved in another slot: this reader reopens its own saved book, and
                // the reader of that slot opens the requested one.
                if (const std::shared_ptr<CvBook> own = tool->getBookFromMd5(savedMd5))
                    opened = own;
                location = locationFromEntry(saved);
            }
        }
    }
    // A position handed over from another device is used once.
    if (book) {
        for (const QString &key : { bookmd5, book->md5real() }) {
            const auto handed = m_handoffBookLocationMap.find(key);
            if (handed == m_handoffBookLocationMap.end())
                continue;
            location = *handed;
            m_handoffBookLocationMap.erase(handed);
            break;
        }
    }
    m_bookViewController->setCurrentBook(opened && opened != book ? opened->md5real() : bookmd5, topic);
    m_bookViewController->openBook(opened, topic, noteid, location);
    // The other empty readers open what the notebook saved for their slots, else the same book.
    if (m_bookViewController->currBook() && count > 1) {
        for (int k = 0; k < count; ++k) {
            const std::shared_ptr<BookViewController> &reader = m_bookViewControllers.at(k);
            if (reader == m_bookViewController || reader->currBook())
                continue;
            const QVariant slot = locations.size() == count ? locations.at(k) : QVariant();
            if (slot.isValid() && slot.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap saved = slot.toMap();
            const std::shared_ptr<CvBook> savedBook = saved.isEmpty()
                ? nullptr
                : tool->getBookFromMd5(saved.value(QStringLiteral("md5")).toString());
            if (savedBook) {
                reader->setCurrentBook(savedBook->md5real(), topic);
                reader->openBook(savedBook, topic, {}, locationFromEntry(saved));
            } else {
                reader->setCurrentBook(bookmd5, topic);
                reader->openBook(book, topic, {}, std::nullopt);
            }
        }
    }
    fnd::NotificationCenter::defaultCenter().post(outline::kBookTopicSwitch, static_cast<const void *>(this));
    refreshBooksForTopic(topicid, bookmd5);
    initBookSearchBar();
    // The controls follow the book: without one there is no page to go to, no contents, no mark.
    const bool hasBook = m_bookViewController->currBook() != nullptr;
    if (m_bookHeaderView) {
        m_bookHeaderView->setHidden(false);
        refreshBookHeader();
    }
    m_toolBar->slider()->setHidden(!hasBook);
    m_toolBar->contentsButton()->setEnabled(hasBook);
    m_browseBar->bookmarkButton()->setEnabled(hasBook);
    return true;
}
