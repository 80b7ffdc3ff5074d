// The record cache: one entry per name and database, entries updated in place, the system fields
// of most records only, subtree removal within one database, and damaged files starting empty.
#include "sync/CloudRecordCache.h"

#include "model/CvCloudObject.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using cloud::CacheEntry;
using cloud::CloudDatabase;
using cloud::CloudRecordCache;

// A record with one ordinary field besides its system fields, so that a test can tell an entry
// kept whole from one reduced to its system fields.
CloudRecord recordOf(const QString &type, const QString &name, const QString &tag = "t1")
{
    CloudRecord record;
    record.recordType = type;
    record.recordName = name;
    record.zoneName = "notebooks_zone";
    record.changeTag = tag;
    record.fields = { { "title", "kept only when whole" } };
    return record;
}

// Each test works on a cache file in its own folder. put() changes the open cache only; a test
// that wants to see what reached the disk calls save() and then reopen().
class CloudRecordCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = QString::fromStdString(vltest::makeTempDir("cache"));
        reopen();
    }
    void reopen()
    {
        // Lets go of the old cache before the same file is opened again, so what is read next
        // comes from the disk and not from entries still in memory.
        m_cache.reset();
        CloudRecordCache::Opened opened = CloudRecordCache::open(m_folder);
        ASSERT_TRUE(opened.cache) << opened.error.message.toStdString();
        m_startedEmpty = opened.startedEmpty;
        m_cache = std::move(opened.cache);
    }
    // Stores an entry whose hash follows from its name ("h-T" for "T"). The same name therefore
    // has the same hash in every database, and tests tell the copies apart by tag or parent.
    void put(const QString &type, const QString &name, const QString &parent, CloudDatabase db,
        const QString &tag = "t1")
    {
        CacheEntry fields;
        fields.parentId = parent;
        fields.hash = "h-" + name;
        ASSERT_TRUE(m_cache->setRecord(recordOf(type, name, tag), fields, name, db));
    }
    QString m_folder;
    std::unique_ptr<CloudRecordCache> m_cache;
    bool m_startedEmpty = false;
};

// The key is the name together with the database. Four puts for "T" leave three entries: the
// second private one replaces "own" with "own-2", while the public and shared ones stay beside it.
TEST_F(CloudRecordCacheTest, EntriesByNameAndDatabase)
{
    put("Topic", "T", {}, CloudDatabase::Private, "own");
    put("Topic", "T", {}, CloudDatabase::Public, "public");
    put("Topic", "T", "zone:owner", CloudDatabase::Shared, "shared");
    put("Topic", "T", {}, CloudDatabase::Private, "own-2"); // updates in place
    ASSERT_TRUE(m_cache->save());
    reopen();

    struct Case
    {
        const char *why;
        CloudDatabase db;
        QString tag;
        QString parent;
    };
    const Case cases[] = {
        { "the own entry, updated in place", CloudDatabase::Private, "own-2", {} },
        { "the public copy lives beside it", CloudDatabase::Public, "public", {} },
        { "another user's record never stands for the own one", CloudDatabase::Shared, "shared",
            "zone:owner" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<CacheEntry> entry = m_cache->recordForKey("T", c.db);
        ASSERT_TRUE(entry);
        ASSERT_TRUE(entry->record);
        EXPECT_EQ(entry->record->changeTag, c.tag);
        EXPECT_EQ(entry->parentId, c.parent);
        EXPECT_EQ(entry->hash, "h-T");
        // Comparing with an empty text would accept both null and "". Here the two entries without
        // a parent must read back as null, and the shared one, with "zone:owner", must not.
        EXPECT_TRUE(entry->parentId.isNull() == c.parent.isEmpty()) << "an absent value stays absent";
    }
    store::FetchRequest all("CloudObject");
    EXPECT_EQ(m_cache->context().count(all), 3) << "one entry per database, no second own one";
}

// All records start with the same title field. After a reload the share still has it, while the
// note is left with system fields such as its change tag.
TEST_F(CloudRecordCacheTest, WhatEachTypeKeeps)
{
    CloudRecord share = recordOf("cloudkit.share", "S");
    share.isShare = true;
    ASSERT_TRUE(m_cache->setRecord(share, {}, "S", CloudDatabase::Private));
    put("BookNote", "N", "T", CloudDatabase::Private);
    put("TopicBookLink", "T|md5", "T", CloudDatabase::Private);
    ASSERT_TRUE(m_cache->save());
    reopen();

    const auto shareEntry = m_cache->recordForKey("S", CloudDatabase::Private);
    ASSERT_TRUE(shareEntry && shareEntry->record);
    EXPECT_TRUE(shareEntry->record->isShare);
    EXPECT_FALSE(shareEntry->record->fields.isEmpty()) << "a share is kept whole";
    const auto note = m_cache->recordForKey("N", CloudDatabase::Private);
    ASSERT_TRUE(note && note->record);
    EXPECT_TRUE(note->record->fields.isEmpty()) << "a note keeps its system fields only";
    EXPECT_EQ(note->record->changeTag, "t1");

    EXPECT_EQ(
        m_cache->recordsForParentId("T", "TopicBookLink", CloudDatabase::Private), QStringList { "T|md5" });
    // Note "N" and link "T|md5" both have the parent "T", so a count of 1 shows that the type is
    // part of the question too.
    EXPECT_EQ(m_cache->recordsCountForParentId("T", "BookNote", CloudDatabase::Private), 1);
    EXPECT_TRUE(m_cache->recordsForParentId("nobody", "BookNote", CloudDatabase::Private).isEmpty());
    EXPECT_TRUE(m_cache->recordsForParentId("T", "BookNote", CloudDatabase::Public).isEmpty());
    EXPECT_FALSE(m_cache->recordForKey("missing", CloudDatabase::Private));
    // Answers the entries whose names are not in the list: with "N" listed nothing is left, and an
    // empty list excludes nothing, so the one note comes back.
    EXPECT_TRUE(m_cache->recordsNotInKeys({ "N" }, "BookNote", CloudDatabase::Private).isEmpty());
    const auto others = m_cache->recordsNotInKeys({}, "BookNote", CloudDatabase::Private);
    ASSERT_EQ(others.size(), 1);
    EXPECT_EQ(others.first()->objid(), "N");
}

// The private tree is T, then N1 and N2, then N1|m below N1. Removal goes down both levels but
// spares T itself. N1|m has the parent "N1" in the public database too, so the database must be
// checked at each level and not just for the direct children.
TEST_F(CloudRecordCacheTest, SubtreeRemovalStaysInItsDatabase)
{
    put("Topic", "T", {}, CloudDatabase::Private);
    put("BookNote", "N1", "T", CloudDatabase::Private);
    put("BookNote", "N2", "T", CloudDatabase::Private);
    put("Media", "N1|m", "N1", CloudDatabase::Private);
    put("BookNote", "N1", "T", CloudDatabase::Public);
    put("Media", "N1|m", "N1", CloudDatabase::Public); // a grandchild in the other database
    m_cache->removeRecordsForParentId("T", CloudDatabase::Private);
    ASSERT_TRUE(m_cache->save());
    reopen();

    EXPECT_TRUE(m_cache->recordForKey("T", CloudDatabase::Private)) << "the parent's own entry stays";
    EXPECT_FALSE(m_cache->recordForKey("N1", CloudDatabase::Private));
    EXPECT_FALSE(m_cache->recordForKey("N2", CloudDatabase::Private));
    EXPECT_FALSE(m_cache->recordForKey("N1|m", CloudDatabase::Private));
    EXPECT_TRUE(m_cache->recordForKey("N1", CloudDatabase::Public));
    EXPECT_TRUE(m_cache->recordForKey("N1|m", CloudDatabase::Public)) << "the public grandchild is kept";

    // Three entries are left at this point, the private T and the public N1 and N1|m; removeAll()
    // clears both databases.
    ASSERT_TRUE(m_cache->removeAll());
    ASSERT_TRUE(m_cache->save());
    EXPECT_EQ(m_cache->context().count(store::FetchRequest("CloudObject")), 0);
}

TEST_F(CloudRecordCacheTest, DamagedFilesStartEmpty)
{
    put("Topic", "T", {}, CloudDatabase::Private);
    ASSERT_TRUE(m_cache->save());
    // Closed first, because the file is read as a whole here and overwritten below.
    m_cache.reset();
    const QString path = QDir(m_folder).filePath(CloudRecordCache::kFileName);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();

    struct Case
    {
        const char *why;
        QByteArray bytes;
    };
    // The first file lacks a database header. The second begins like a good one but ends too
    // early: a store of 40960 bytes would be cut to 20580, which is in the middle of a page.
    const Case cases[] = {
        { "garbage is not a database", QByteArray(4096, 'x') },
        { "a truncated store is damaged", good.left(good.size() / 2 + 100) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The empty suffix stands for the main file. The -wal and -shm files must go as well,
        // since SQLite could otherwise apply what the old store left there to the bytes written
        // below.
        for (const char *suffix : { "", "-wal", "-shm" })
            QFile::remove(path + suffix);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        reopen();
        EXPECT_TRUE(m_startedEmpty);
        EXPECT_FALSE(m_cache->recordForKey("T", CloudDatabase::Private));
        EXPECT_TRUE(QFile::exists(path + ".bad")) << "the damaged file is kept aside, not deleted";
        put("Topic", "T2", {}, CloudDatabase::Private);
        EXPECT_TRUE(m_cache->save()) << "the fresh cache works";
        // Releases the file before the next case removes and rewrites it.
        m_cache.reset();
    }
}

} // namespace
