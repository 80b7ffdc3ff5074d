// The open book on its own: the name the pane gives survives the open that follows, an open reads
// whether its notebook is a discussion, closing takes the name first and the records and notebook
// last, the notes' identity is the record's md5real or the name while there is no record, and the
// upload of the book's file is asked of the cloud once per opening, half a second after it is due.
#include "reader/OpenBook.h"

#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"

#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvTopic.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Record.h"
#include "reader/ReaderCloud.h"
#include "reader/ReaderHosts.h"

#include <gtest/gtest.h>

namespace {

// The stored record and the name given to the book share this value, so after openRecord the name
// and the record point at the same book.
const QString kMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");

// Stands in for the cloud. It reports itself as authenticated, so when a test sees no upload the
// sign-in state cannot be the reason.
struct Cloud : ReaderCloud
{
    QString currentCloudUser() const override { return {}; }
    bool iCloudAuthenticated() const override { return true; }
    void iCloudSyncBook(const std::shared_ptr<CvBook> &book) override { uploaded << book; }
    // Requests in call order with repeats kept, so the size counts how often an upload was asked
    // for.
    QList<std::shared_ptr<CvBook>> uploaded;
};

class OpenBookTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // With a manual clock the delayed upload check fires only when a test advances the time,
        // which lets the tests probe one millisecond before it is due.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        // The standard defaults are shared by the whole process, so both settings are put in a
        // known state before each test.
        defaults().removeObjectForKey(QStringLiteral("corvane_disableautobooksync"));
        defaults().setBool(true, QStringLiteral("corvane_useicloudsync"));
        // Only the second notebook carries a forum id, and that is the difference topicIsForum has
        // to pick up.
        insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T1") } });
        insert(entity::kTopic,
            { { attr::kTopicid, QStringLiteral("F1") }, { attr::kForumid, QStringLiteral("forum") } });
        record = store::recordCast<CvBook>(
            insert(entity::kBook, { { attr::kMd5, kMd5 }, { attr::kFile, QStringLiteral("book.pdf") } }));
        ASSERT_TRUE(tool()->savedb());
        hosts.cloud = &cloud;
        book = std::make_unique<OpenBook>(hosts, this);
    }
    void TearDown() override
    {
        // Delayed calls are filed under the fixture's address, the owner handed to the book above.
        // They are cancelled first, because the book is destroyed on the next line.
        fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
        book.reset();
        record.reset();
        defaults().removeObjectForKey(QStringLiteral("corvane_useicloudsync"));
        // The clock is global too; left manual, it would stand still for later tests.
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    static fnd::UserDefaults &defaults() { return fnd::UserDefaults::standardUserDefaults(); }
    // Opens in the order name, notebook, records. The name can come first because open keeps it,
    // and the config record stays null.
    void openRecord(const QString &topicId)
    {
        book->setName(kMd5, QString());
        book->open(topicId);
        book->setRecords(record, nullptr);
    }

    vltest::FakeAppServices services;
    Cloud cloud;
    ReaderHosts hosts;
    std::shared_ptr<CvBook> record;
    // Declared last and so destroyed first, before the hosts and the cloud it was built on.
    std::unique_ptr<OpenBook> book;
};

} // namespace

TEST_F(OpenBookTest, AnOpenKeepsTheNameAndReadsWhetherItsNotebookIsADiscussion)
{
    // The name comes with one notebook and the open asks for another: the notebook is replaced
    // while the md5 stays.
    book->setName(kMd5, QStringLiteral("T1"));
    book->open(QStringLiteral("F1"));
    EXPECT_EQ(book->md5(), kMd5);
    EXPECT_EQ(book->topicId(), QStringLiteral("F1"));
    EXPECT_TRUE(book->topicIsForum());
    // The flag was true a moment ago, so this shows that each open reads it afresh.
    book->open(QStringLiteral("T1"));
    EXPECT_FALSE(book->topicIsForum());
    book->open(QStringLiteral("missing"));
    EXPECT_FALSE(book->topicIsForum()) << "a notebook without a record is no discussion";
}

TEST_F(OpenBookTest, ClosingTakesTheNameFirstAndTheRecordsAndNotebookLast)
{
    openRecord(QStringLiteral("F1"));
    // Set away from its initial state before closing, so the last check can tell a kept flag from
    // a reset one.
    book->setEpub(true);
    book->beginClose();
    EXPECT_TRUE(book->md5().isEmpty());
    EXPECT_FALSE(book->topicIsForum());
    EXPECT_EQ(book->book(), record) << "the tools ending over the pages still store into this book";
    EXPECT_EQ(book->topicId(), QStringLiteral("F1"));
    // The name is already empty here, so the notes' identity can only come from the record that is
    // still held.
    EXPECT_EQ(book->notesMd5(), record->md5real());
    book->close();
    EXPECT_EQ(book->book(), nullptr);
    EXPECT_EQ(book->config(), nullptr);
    EXPECT_TRUE(book->topicId().isEmpty());
    EXPECT_TRUE(book->notesMd5().isEmpty());
    EXPECT_TRUE(book->isEpub()) << "the EPUB document's flag is not the opening's";
}

TEST_F(OpenBookTest, NotesNameTheRecordsMd5realOrTheNameWhileThereIsNoRecord)
{
    // A name that differs from the record's md5 keeps the two sources apart: without a record
    // notesMd5 falls back to the name, while md5real stays empty.
    book->setName(QStringLiteral("asked-for"), QStringLiteral("T1"));
    EXPECT_EQ(book->notesMd5(), QStringLiteral("asked-for"));
    EXPECT_TRUE(book->md5real().isEmpty());
    book->setBook(record);
    EXPECT_EQ(book->notesMd5(), record->md5real());
    EXPECT_EQ(book->md5real(), record->md5real());
}

TEST_F(OpenBookTest, TheUploadIsAskedOncePerOpeningHalfASecondAfterItIsDue)
{
    openRecord(QStringLiteral("T1"));
    // Two requests before the check is due must still end in a single upload.
    book->checkUploadLater();
    book->checkUploadLater();
    fnd::Clock::advance(OpenBook::kUploadCheckMs - 1);
    EXPECT_TRUE(cloud.uploaded.isEmpty());
    EXPECT_FALSE(book->uploadChecked());
    fnd::Clock::advance(1);
    EXPECT_EQ(cloud.uploaded, (QList<std::shared_ptr<CvBook>> { record }));
    // Tries both ways in, the delayed and the direct one, then waits a full delay so that a second
    // upload would have had time to show.
    book->checkUploadLater();
    book->checkUpload();
    fnd::Clock::advance(OpenBook::kUploadCheckMs);
    EXPECT_EQ(cloud.uploaded.size(), 1) << "not asked again in the same opening";

    // The same record is opened again, so the count of 2 shows that the limit belongs to the
    // opening and not to the book.
    book->close();
    openRecord(QStringLiteral("T1"));
    book->checkUpload();
    EXPECT_EQ(cloud.uploaded.size(), 2) << "a new opening asks again";
}

TEST_F(OpenBookTest, ANotebookKeptOutOfTheUploadOrABookWithoutRecordUploadsNothing)
{
    const auto topic = CvModelTool::sharedInstance()->getTopicFromId(QStringLiteral("T1"));
    ASSERT_TRUE(topic);
    // Set before the opening, on the notebook it will use. The check then counts as done although
    // it uploads nothing.
    topic->setValue(attr::kSyncmode, 1);
    openRecord(QStringLiteral("T1"));
    book->checkUpload();
    EXPECT_TRUE(book->uploadChecked());
    book->close();
    // This time the name and notebook are set but no record is, and F1 was given no sync mode, so
    // the absent record is what holds the upload back.
    book->setName(kMd5, QString());
    book->open(QStringLiteral("F1"));
    book->checkUpload();
    EXPECT_TRUE(cloud.uploaded.isEmpty());
}
