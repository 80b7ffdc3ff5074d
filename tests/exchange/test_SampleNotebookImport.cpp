// The sample books and notebooks of a new profile: the files in the documents folder, the notebooks
// and their fields in the store, the version keys, and the notebooks of earlier sample versions.
#include "model/ModelTestSupport.h"
#include "support/FakeCoachingCounters.h"

#include "base/BookIdentity.h"
#include "exchange/BookImport.h"
#include "exchange/SampleNotebookHost.h"
#include "exchange/SampleNotebookImport.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvTopic.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"

#include <QDir>
#include <QFile>

namespace {

class PendingTable : public SampleNotebookHost
{
public:
    void topicSetPending(const QString &bookmd5, const QString &topicId) override
    {
        // Inserting replaces an earlier entry, so a book has at most one pending notebook.
        pending.insert(bookmd5, topicId);
    }
    QMap<QString, QString> pending;
};

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

class SampleImportTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // The standard defaults are shared by the whole process, so without this a version written
        // by one test would decide what the next one installs.
        for (const char *key :
            { "corvane_sampleversion", "corvane_startversion", "corvane_userguideversion" })
            defaults().removeObjectForKey(QString::fromLatin1(key));
        library = fnd::StandardFolders::documentsFolder();
        QDir(library).removeRecursively();
        library = fnd::StandardFolders::documentsFolder();
    }
    QList<std::shared_ptr<CvTopic>> samples()
    {
        QList<std::shared_ptr<CvTopic>> out;
        for (const auto &record : main()->fetchObjects(store::FetchRequest(entity::kTopic)))
            if (const auto topic = store::recordCast<CvTopic>(record);
                topic && topic->title().startsWith("Ridovezuze"))
                out << topic;
        // Sorted so that a position here can be compared with the same position in kNotebookTitles
        // and sampleBookIdentities; those tables have to stay in title order for that.
        std::sort(
            out.begin(), out.end(), [](const auto &a, const auto &b) { return a->title() < b->title(); });
        return out;
    }

    QString library;
    PendingTable host;
};

TEST_F(SampleImportTest, AFirstLaunchInstallsBothBooksAndNotebooksOnce)
{
    SampleNotebookImport::checkImportSampleNotebooks(&host);
    EXPECT_EQ(defaults().stringForKey("corvane_startversion"), "1.0.0");
    EXPECT_EQ(defaults().stringForKey("corvane_sampleversion"), "1.6.1");
    // The listing goes by name, so the EPUB comes first, while the identities below have the PDF
    // at 0 and the EPUB at 1.
    EXPECT_EQ(QDir(library).entryList(QDir::Files, QDir::Name),
        (QStringList { "SampleEPUB_Instapaper-ReadLater.epub", "SamplePDF_NoteTakingSkills.pdf" }));
    const QStringList identities = SampleNotebookImport::sampleBookIdentities();
    // Fatal, because the next lines read positions 0 and 1.
    ASSERT_EQ(identities.size(), 2);
    // Hashes the installed file itself: exchanging a sample book without updating the table fails
    // here.
    EXPECT_EQ(BookFileMD5(library + "/SamplePDF_NoteTakingSkills.pdf"), identities.at(0))
        << "the table names the files we ship";
    EXPECT_EQ(BookFileMD5(library + "/SampleEPUB_Instapaper-ReadLater.epub"), identities.at(1));

    const auto notebooks = samples();
    ASSERT_EQ(notebooks.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notebooks.at(i)->title(), SampleNotebookImport::kNotebookTitles.at(i));
        EXPECT_EQ(notebooks.at(i)->value(attr::kSyncmode).toInt(), 1) << "kept out of the iCloud upload";
        EXPECT_TRUE(notebooks.at(i)->isNil(attr::kAuthor));
        EXPECT_EQ(notebooks.at(i)->localbookmd5(), identities.at(i));
        EXPECT_EQ(host.pending.value(identities.at(i)), notebooks.at(i)->topicid())
            << "the library's rebuild gives the book this notebook";
        EXPECT_FALSE(tool()->getTopicNotes(notebooks.at(i)->topicid()).isEmpty());
    }
    // A second launch installs nothing: a sample the user removed stays removed.
    QFile::remove(library + "/SamplePDF_NoteTakingSkills.pdf");
    // With the file deleted and the table emptied, a second installation would show in both
    // places.
    host.pending.clear();
    SampleNotebookImport::checkImportSampleNotebooks(&host);
    EXPECT_FALSE(QFile::exists(library + "/SamplePDF_NoteTakingSkills.pdf"));
    EXPECT_TRUE(host.pending.isEmpty());
    EXPECT_EQ(defaults().stringForKey("corvane_startversion"), "1.0.0");
}

TEST_F(SampleImportTest, AnOlderVersionRemovesTheEarlierSampleNotebooksAndMovesTheirBooks)
{
    // The book's current notebook is the one about to be removed, so it must be pointed at another
    // notebook that uses the same book.
    insert(entity::kBook,
        { { attr::kMd5, QString(32, 'e') }, { attr::kFile, "Old.pdf" }, { attr::kCurrenttopicid, "OLD" } });
    // The earlier sample is known by its kEvernoteid, not by its title. The notebook after it
    // lacks that id and has to survive.
    insert(entity::kTopic,
        { { attr::kTopicid, "OLD" }, { attr::kTitle, "Old sample" },
            { attr::kEvernoteid, SampleNotebookImport::kEarlierSampleIds.at(2) },
            { attr::kLocalbookmd5, QString(32, 'e') } });
    insert(entity::kTopic,
        { { attr::kTopicid, "MINE" }, { attr::kTitle, "Mine" }, { attr::kLocalbookmd5, QString(32, 'e') } });
    ASSERT_TRUE(tool()->savedb());
    // Older than the 1.6.1 that a finished import writes, so the import runs again. That a version
    // is stored at all also marks this as no first start.
    defaults().setObject("1.2.0", "corvane_sampleversion");
    SampleNotebookImport::checkImportSampleNotebooks(&host);
    EXPECT_FALSE(tool()->getTopicFromId("OLD"));
    EXPECT_EQ(tool()->getBookFromMd5(QString(32, 'e'))->string(attr::kCurrenttopicid), "MINE");
    // The removal does not replace the installation: both current samples are there afterwards.
    EXPECT_EQ(samples().size(), 2);
    EXPECT_FALSE(defaults().objectForKey("corvane_startversion").isValid()) << "not a first start";
    // On disk: the removal and the move were saved.
    EXPECT_FALSE(topicOnDisk("OLD"));
    EXPECT_EQ(onDisk("Book", "md5", QString(32, 'e'))->value(attr::kCurrenttopicid).toString(), "MINE");
}

TEST_F(SampleImportTest, TheUserGuideVersionOnlyEverRises)
{
    struct Case
    {
        // An invalid value stands for a key that is not set; the loop then removes the key instead
        // of storing it.
        QVariant stored;
        double after;
        const char *why;
    };
    // The result is the larger of the stored version and 2.2. The first case already leaves the
    // sample version behind, so the later two also show that the guide's version is raised when no
    // samples are left to install.
    const Case kCases[] = {
        { QVariant(), 2.2, "unset counts as 0" },
        { 1.5, 2.2, "a smaller version becomes 2.2" },
        { 3.0, 3.0, "a larger one stays" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        if (c.stored.isValid())
            defaults().setObject(c.stored, "corvane_userguideversion");
        else
            defaults().removeObjectForKey("corvane_userguideversion");
        SampleNotebookImport::checkImportSampleNotebooks(&host);
        EXPECT_DOUBLE_EQ(defaults().objectForKey("corvane_userguideversion").toDouble(), c.after);
    }
}

TEST_F(SampleImportTest, ImportingAShippedSampleBookIsNotAFileTheUserAdded)
{
    // Created before the import so that it is in place when a counter might be raised.
    vltest::FakeCoachingCounters coaching;
    const QString outside = QString::fromStdString(vltest::makeTempDir("sample"));
    // Copied under another name, so the book can be recognised only by its content.
    ASSERT_TRUE(QFile::copy(":/samples/SamplePDF_NoteTakingSkills.pdf", outside + "/Skills.pdf"));
    // A null result would mean that no book came in, and then the zero count below would prove
    // nothing.
    ASSERT_FALSE(BookImport::importBook(
        outside + "/Skills.pdf", {}, { {}, SampleNotebookImport::sampleBookIdentities() })
                     .isNull());
    EXPECT_EQ(coaching.count(CoachingTask::AddFile), 0);
}

} // namespace
