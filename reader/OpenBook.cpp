// The open book's name, records and once per opening upload check (see OpenBook.h).
#include "reader/OpenBook.h"

#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/UserDefaults.h"
#include "reader/ReaderCloud.h"
#include "reader/ReaderHosts.h"

namespace {

// The delayed call's name: one pending check per reader, however often it is asked for.
const QByteArray kDelayCheckiCloud = QByteArrayLiteral("delayCheckiCloudSyncing");

bool boolDefault(const char *key)
{
    return fnd::UserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

} // namespace

OpenBook::OpenBook(const ReaderHosts &hosts, const void *owner)
    : m_hosts(hosts)
    , m_owner(owner)
{
}

void OpenBook::setName(const QString &md5, const QString &topicId)
{
    // Only the two names change: records, flags and the upload check keep their state until open()
    // or a close resets them.
    m_md5 = md5;
    m_topicId = topicId;
}

void OpenBook::open(const QString &topicId)
{
    m_uploadChecked = false;
    m_topicId = topicId;
    // A notebook whose record lacks a forumid, or holds an empty one, gives an empty string here,
    // so the flag comes out false.
    m_topicIsForum = !CvModelTool::sharedInstance()
                          ->getTopicInfoFromId(topicId, { QString(attr::kForumid) })
                          .value(QString(attr::kForumid))
                          .toString()
                          .isEmpty();
    m_forumMode = false;
}

void OpenBook::beginClose()
{
    // While the book record is held, notesMd5() still answers from it, so notes stored during
    // closing keep their identity.
    m_md5.clear();
    m_topicIsForum = false;
    m_uploadChecked = false;
}

void OpenBook::close()
{
    beginClose();
    m_book.reset();
    m_config.reset();
    m_topicId.clear();
    m_forumMode = false;
}

void OpenBook::setRecords(std::shared_ptr<CvBook> book, std::shared_ptr<CvBookConfig> config)
{
    m_book = std::move(book);
    m_config = std::move(config);
}

QString OpenBook::md5real() const
{
    return m_book ? m_book->md5real() : QString();
}

QString OpenBook::notesMd5() const
{
    return m_book ? m_book->md5real() : m_md5;
}

void OpenBook::checkUploadLater()
{
    if (m_uploadChecked)
        return;
    // The flag is set only when the check runs, so checkUpload() tests it again. The call captures
    // this but is filed under m_owner, whose cancelling must come before this part is destroyed.
    fnd::DelayedCalls::perform(m_owner, kDelayCheckiCloud, {}, kUploadCheckMs, [this] { checkUpload(); });
}

void OpenBook::checkUpload()
{
    if (m_uploadChecked)
        return;
    // Set before the conditions, so an opening without a record or a signed-in user also spends
    // its check; open() or beginClose() makes it due again.
    m_uploadChecked = true;
    if (!m_book || !boolDefault("corvane_useicloudsync") || boolDefault("corvane_disableautobooksync"))
        return;
    // The notebook is looked up when the check runs, and one that is not found does not block the
    // upload.
    const std::shared_ptr<CvTopic> topic = CvModelTool::sharedInstance()->getTopicFromId(m_topicId);
    if (topic && topic->syncmode().toInt() == 1)
        return;
    ReaderCloud *cloud = m_hosts.cloud;
    if (cloud && cloud->iCloudAuthenticated())
        cloud->iCloudSyncBook(m_book);
}
