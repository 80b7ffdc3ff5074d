// The book switcher's catalogue: the library's other books that have notebooks, found by the
// notebook search, one entry per book, the book of the latest visit first, loaded in steps.
#include "base/BookIdentity.h"
#include "library/CvUIBookSwitchController.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/store/ObjectId.h"
#include "platform/store/Record.h"
#include "platform/uikit/TableView.h"

#include <QHash>
#include <algorithm>

namespace {

const QString kLocalbookmd5 = QStringLiteral("localbookmd5");
const QString kLastvisit = QStringLiteral("lastvisit");
const QString kTopicid = QStringLiteral("topicid");
const QString kObjectID = QStringLiteral("objectID");
const QByteArray kLoadStepAction = "loadTopicsObjects";

QDateTime epoch()
{
    return QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
}

} // namespace

void CvUIBookSwitchController::loadTopics(const QString &text)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // 1. The books not offered: the notebook's own (under both widths), or in rebind mode the source.
    QStringList excluded;
    const auto exclude = [&](const QString &md5) {
        if (md5.isEmpty())
            return;
        excluded.append(md5);
        if (const auto book = tool->getBookFromMd5(md5)) {
            excluded.append(book->md5());
            excluded.append(book->md5real());
        }
    };
    if (m_reconnectMode) {
        exclude(m_reconnectSourceBookmd5);
    } else if (m_topic) {
        exclude(m_topic->localbookmd5());
        for (const QString &md5 : m_refBookList)
            exclude(md5);
    }
    const auto isExcluded = [&excluded](const QString &md5) {
        return std::any_of(
            excluded.cbegin(), excluded.cend(), [&md5](const QString &x) { return isEqualToMd5(x, md5); });
    };

    // 2. The matching notebooks, by book.
    CvModelTool::TopicSearchOptions options;
    options.includingNoBook = false;
    options.includingForum = false;
    options.includingHidden = true;
    QList<QVariantMap> found = tool->searchTopicsAsID(text, QString(), options);
    std::stable_sort(found.begin(), found.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return a.value(kLocalbookmd5).toString() < b.value(kLocalbookmd5).toString();
    });
    QList<QVariantMap> list;
    for (const QVariantMap &entry : found) {
        if (!isExcluded(entry.value(kLocalbookmd5).toString()))
            list.append(entry);
    }
    // 3. One string per book: a run of neighbours naming the same book takes its last entry's.
    for (qsizetype i = list.size() - 2; i >= 0; --i) {
        const QString next = list.at(i + 1).value(kLocalbookmd5).toString();
        if (isEqualToMd5(list.at(i).value(kLocalbookmd5).toString(), next))
            list[i].insert(kLocalbookmd5, next);
    }
    // 4. The latest visit of each book; the shown notebook's main book counts as now.
    const QDateTime now = fnd::Clock::now();
    const QString mainBook = m_topic ? m_topic->localbookmd5() : QString();
    const auto visitOf = [&](const QVariantMap &entry) {
        if (entry.value(kTopicid).toString() == m_currentTopic && !m_currentTopic.isEmpty())
            return now;
        const QDateTime visit = entry.value(kLastvisit).toDateTime();
        return visit.isValid() ? visit : epoch();
    };
    QHash<QString, QDateTime> latest;
    for (const QVariantMap &entry : list) {
        const QString book = entry.value(kLocalbookmd5).toString();
        const QDateTime visit = isEqualToMd5(book, mainBook) ? now : visitOf(entry);
        if (!latest.contains(book) || latest.value(book) < visit)
            latest.insert(book, visit);
    }
    // 5. The later book first, and in a book the later visit first.
    std::stable_sort(list.begin(), list.end(), [&](const QVariantMap &a, const QVariantMap &b) {
        const QString bookA = a.value(kLocalbookmd5).toString();
        const QString bookB = b.value(kLocalbookmd5).toString();
        if (bookA != bookB) {
            const QDateTime la = latest.value(bookA);
            const QDateTime lb = latest.value(bookB);
            if (la != lb)
                return la > lb;
            return bookA < bookB;
        }
        return visitOf(a) > visitOf(b);
    });

    // 6. A fresh start: the loading under way stops.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kLoadStepAction, {});
    m_pending = list;
    m_next = 0;
    m_collected.clear();
    m_addedSincePublish = 0;
    m_lastBook = list.isEmpty() ? QString() : list.first().value(kLocalbookmd5).toString();
    m_lastTopicOff = 0;
    m_lastTopicCount = 0;
    m_books.clear();
    m_topics.clear();
    reloadData();
    loadTopicsObjects();
}

void CvUIBookSwitchController::publishCollected()
{
    m_topics = m_collected;
    m_addedSincePublish = 0;
    if ((m_editMode || m_reconnectMode) && m_tableView)
        reloadData();
}

void CvUIBookSwitchController::loadTopicsObjects()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    while (m_next < m_pending.size()) {
        const QVariantMap entry = m_pending.at(m_next);
        const QString book = entry.value(kLocalbookmd5).toString();
        if (!isEqualToMd5(book, m_lastBook)) {
            // The group of the last book is complete.
            if (m_lastTopicCount > 0)
                m_books.append(
                    { m_lastBook, m_lastTopicOff, m_lastTopicCount, tool->getBookFromMd5(m_lastBook) });
            m_lastTopicOff += m_lastTopicCount;
            m_lastTopicCount = 0;
            m_lastBook = book;
            if (m_addedSincePublish > kLoadStep) {
                publishCollected();
                fnd::DelayedCalls::perform(static_cast<const void *>(this), kLoadStepAction, {}, kLoadStepMs,
                    [this] { loadTopicsObjects(); });
                return;
            }
        }
        const auto record = tool->getObjectByID(entry.value(kObjectID).value<store::ObjectId>());
        if (!record) {
            // Gone since the search: skipped.
            m_pending.removeAt(m_next);
            continue;
        }
        m_collected.append(record);
        ++m_lastTopicCount;
        ++m_addedSincePublish;
        ++m_next;
    }
    if (m_lastTopicCount > 0) {
        m_books.append({ m_lastBook, m_lastTopicOff, m_lastTopicCount, tool->getBookFromMd5(m_lastBook) });
        m_lastTopicOff += m_lastTopicCount;
        m_lastTopicCount = 0;
    }
    // Also when the last book's notebooks are gone: the books closed since the last step show.
    publishCollected();
}
