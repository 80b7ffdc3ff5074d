// The passes over the whole library between two stores: book settings and tags by usn with
// tombstones, which notebooks a pass syncs, and the notebooks metadata file.
#include "model/CvBookConfig.h"
#include "model/CvBookTag.h"
#include "model/CvSetting.h"
#include "sync/dropbox/TwoStores.h"

using vltest::TwoStores;

namespace {

// Two stores, A and B, share one synced folder, and the tests run the library-wide passes on each
// in turn. A change is saved in one store, its pass writes the shared JSON files, settle() comes
// before the other side reads them, and the other store is then checked. The helpers read those
// files back, or write them by hand to play the part of another computer. use() is called before a
// store is touched, since the saves go to the current one.
QVariantMap readJson(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and one that does not parse both give an empty map, so a later
    // look at a member finds nothing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return dropbox::SyncFiles::parseObject(file.readAll()).value_or(QVariantMap());
}

void writeJson(const QString &path, const QVariantMap &object)
{
    // Truncate drops the old content, so the object passed in becomes the whole file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(dropbox::SyncFiles::compactJson(object));
}

// Finds the entry by the hash it is stored under, here the long one, and gives an empty map when
// there is none.
QVariantMap bookEntry(const QVariantMap &info, const QString &md5)
{
    for (const QVariant &entry : info.value("VelloraBook").toList()) {
        if (entry.toMap().value("md5").toString() == md5)
            return entry.toMap();
    }
    return {};
}

} // namespace

TEST_F(TwoStores, BookSettingsAndTagsSettleByUsnAndDeletedTagsStayAsTombstones)
{
    // The short hash twice over, so its first 32 digits are the short hash again, which is what B
    // must work out for itself.
    const QString longId = QString(vltest::kBook).repeated(2);
    CvModelTool &tool = a->use();
    auto config
        = store::recordCast<CvBookConfig>(tool.managedObjectContext()->insertNewObject(entity::kBookConfig));
    config->setValue(attr::kMd5, vltest::kBook);
    config->setValue(attr::kMd5long, longId);
    config->setTitle("Only on A");
    auto tag = store::recordCast<CvBookTag>(tool.managedObjectContext()->insertNewObject(entity::kBookTag));
    tag->setTagid("TAG1");
    tag->setTagname("Physics");
    ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    a->library().syncAllBookTags();

    const QString tagsPath = m_shared + "/Vellorance/" + dropbox::SyncFiles::kBookTagsFile;
    QVariantMap info = readJson(tagsPath);
    const QVariantMap entry = bookEntry(info, longId);
    EXPECT_EQ(entry.value("title").toString(), "Only on A")
        << "a book only here is written under its md5real";
    EXPECT_EQ(entry.value("usn").toLongLong(), dropbox::SyncFiles::usnFromDate(fnd::Clock::now()))
        << "with a fresh usn";

    settle();
    b->library().syncAllBookTags();
    auto onB = b->use().getBookConfigFromMd5(longId, false);
    ASSERT_TRUE(onB);
    EXPECT_EQ(onB->value(attr::kMd5).toString(), vltest::kBook) << "the first 32 digits";
    EXPECT_EQ(onB->title(), "Only on A");
    ASSERT_TRUE(b->use().getBookTag("TAG1"));

    // A higher usn in the file wins, even over a title with none.
    QVariantList books = info.value("VelloraBook").toList();
    // The new entry has no title member at all and a usn 100 higher, so B must drop the title it
    // has just taken over.
    books[0] = QVariantMap { { "md5", longId }, { "usn", entry.value("usn").toLongLong() + 100 } };
    info.insert("VelloraBook", books);
    writeJson(tagsPath, info);
    settle();
    b->library().syncAllBookTags();
    EXPECT_TRUE(b->use().getBookConfigFromMd5(longId, false)->title().isEmpty());

    // A tag deleted on A stands in the file as deleted and goes on B.
    a->use().deleteBookTag("TAG1");
    ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    settle();
    a->library().syncAllBookTags();
    bool tombstone = false;
    // The tag has to be listed still, with its deleted mark; an entry that had simply gone would
    // not count.
    for (const QVariant &t : readJson(tagsPath).value("VelloraTag").toList())
        tombstone = tombstone || (t.toMap().value("tagid") == "TAG1" && t.toMap().value("deleted").toBool());
    EXPECT_TRUE(tombstone);
    EXPECT_FALSE(a->use().getSetting()->uistatus().contains("deltags")) << "cleared once the file is written";
    settle();
    b->library().syncAllBookTags();
    EXPECT_FALSE(b->use().getBookTag("TAG1"));
}

TEST_F(TwoStores, ANotebookSyncsWhenItsUsnMovedByMoreThanTwoOrTheMetadataLetsIt)
{
    a->notebook("T1");
    a->note("N1", "T1", "one");
    a->passAll();
    settle();
    b->passAll();
    ASSERT_EQ(b->text("N1"), "one");
    a->note("N2", "T1", "two");
    a->passAll();
    settle();
    // The usn A left for T1 after adding N2, which B has not seen; the records below are set
    // relative to it.
    const qint64 remote = a->status("T1").value("usn").toLongLong();

    const auto recordUsn = [&](qint64 usn) {
        CvModelTool &tool = b->use();
        auto setting = tool.getSetting();
        // Sets what B believes it last synced and clears the dirty mark, so that only the distance
        // to the file's usn can cause a sync. With a remote usn of 1000, a record of 998 is two
        // behind and is skipped, while 997 is three behind and is synced.
        setting->setValue(attr::kLastlinksyninfo, QVariantMap { { "T1", usn } });
        tool.getTopicFromId("T1")->setSyncdirty(false);
        ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    };
    recordUsn(remote - 2);
    b->passAll();
    EXPECT_EQ(b->text("N2"), "<none>") << "two above: not synced";

    // The metadata binds the notebook elsewhere: skipped, and the local mode follows.
    const QString metaPath = m_shared + "/Vellorance/" + dropbox::SyncFiles::kTopicsMetaFile;
    writeJson(metaPath, QVariantMap { { "T1", QVariantMap { { "syncmode", 2 } } } });
    // Three behind would be enough by itself, so it is the metadata's mode 2 that keeps N2 away.
    recordUsn(remote - 3);
    settle();
    b->passAll();
    EXPECT_EQ(b->text("N2"), "<none>");
    EXPECT_EQ(b->use().getTopicFromId("T1")->syncmode().toInt(), 2);

    writeJson(metaPath, QVariantMap { { "T1", QVariantMap { { "topicid", "T1" } } } });
    settle();
    b->passAll();
    EXPECT_EQ(b->use().getTopicFromId("T1")->syncmode().toInt(), 0) << "a member without a mode clears it";
    // Recorded afresh, so that the last pass starts from a known distance of three and a clean
    // notebook, whatever the pass before it saved.
    recordUsn(remote - 3);
    b->passAll();
    EXPECT_EQ(b->text("N2"), "two") << "three above: synced";

    // A notebook deleted on A is marked in the metadata once; deltopics is then empty.
    CvModelTool &tool = a->use();
    // Only the list of deleted notebooks is filled; the pass works from that list.
    tool.getSetting()->appendDeletedTopic("T1");
    ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    a->passAll();
    EXPECT_TRUE(readJson(metaPath).value("T1").toMap().value("deleted").toBool());
    EXPECT_FALSE(a->use().getSetting()->uistatus().contains("deltopics"));
}

TEST_F(TwoStores, ALibraryFileThatDoesNotParseIsNeverWrittenOver)
{
    a->notebook("T1");
    a->note("N1", "T1", "one");
    const QString metaPath = m_shared + "/Vellorance/" + dropbox::SyncFiles::kTopicsMetaFile;
    const QString tagsPath = m_shared + "/Vellorance/" + dropbox::SyncFiles::kBookTagsFile;
    for (const QString &path : { metaPath, tagsPath }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // JSON cut off in the middle of a value, as a half-copied file would be.
        file.write("{\"T9\": {\"deleted\": tr");
    }
    CvModelTool &tool = a->use();
    // Gives the pass something it wants to write to the metadata; without a waiting deletion, an
    // unchanged file would prove little.
    tool.getSetting()->appendDeletedTopic("T9");
    ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    settle();
    a->passAll();
    for (const QString &path : { metaPath, tagsPath }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compared byte by byte, so even a rewrite with repaired or empty JSON would show.
        EXPECT_EQ(file.readAll(), QByteArray("{\"T9\": {\"deleted\": tr")) << path.toStdString();
    }
    // The list is cleared only when the deletion has reached the file, so here T9 must still be
    // waiting.
    EXPECT_TRUE(a->use().getSetting()->uistatus().contains("deltopics")) << "kept for a later pass";
}
