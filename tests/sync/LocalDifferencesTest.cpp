// The local differences: which notebooks, notes and review rows differ from the record cache.
#include "sync/LocalDifferences.h"

#include "base/RecordHash.h"
#include "model/CorvaneSchema.h"
#include "platform/store/StoreCoordinator.h"
#include "support/TestHome.h"
#include "sync/CloudRecordCache.h"
#include "sync/CloudRecordFormat.h"

#include <gtest/gtest.h>

namespace {

using cloud::CloudDatabase;
using cloud::LocalDifferences;

QSet<QString> set(std::initializer_list<const char *> keys)
{
    QSet<QString> out;
    for (const char *k : keys)
        out.insert(k);
    return out;
}

// Holds a notes store and a record cache side by side in a fresh folder. The tests fill both by
// hand and compare them, with no service involved.
class LocalDifferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString folder = QString::fromStdString(vltest::makeTempDir("diff"));
        store::StoreError error;
        auto notes = store::StoreCoordinator::open(
            CorvaneSchema::mainModel(), folder + "/Vellorances.sqlite", {}, &error);
        ASSERT_TRUE(notes) << error.message.toStdString();
        m_notes = std::make_unique<store::Context>(notes, store::Context::MergePolicy::StoreWins);
        auto opened = cloud::CloudRecordCache::open(folder);
        ASSERT_TRUE(opened.cache);
        m_cache = std::move(opened.cache);
    }
    // Gives the notebook a book by default, as one without it is left out of the differences. The
    // given values are set last and can override the defaults.
    void topic(const QString &id, const QVariantMap &values)
    {
        auto record = m_notes->insertNewObject("Topic");
        record->setValue("topicid", id);
        record->setValue("localbookmd5", "b1");
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            record->setValue(it.key(), it.value());
    }
    // A note without links stores a null value, not an empty string. The date may be null too,
    // which one case below relies on.
    void note(const QString &id, const QVariant &date, const QString &links)
    {
        auto record = m_notes->insertNewObject("BookNote");
        record->setValue("noteid", id);
        record->setValue("topicid", "T");
        record->setValue("note_date", date);
        record->setValue("mindlinks", links.isEmpty() ? QVariant() : QVariant(links));
    }
    // Plays a record the server is known to hold. The parent ties a note to its notebook, and the
    // database matters because private and public entries are kept apart.
    void cached(const QString &type, const QString &name, const QString &parent, CloudDatabase db,
        const QDateTime &date = {}, const QByteArray &json = {})
    {
        CloudRecord record;
        record.recordType = type;
        record.recordName = name;
        cloud::CacheEntry fields;
        fields.parentId = parent;
        fields.date = date;
        fields.jsonData = json;
        ASSERT_TRUE(m_cache->setRecord(record, fields, name, db));
    }
    // The cached JSON holds a CRC-32 of the link string, or 0 when there are no links. The
    // checksum covers the order too, so "a|b" and "b|a" give different numbers.
    static QByteArray linksJson(const QString &links)
    {
        return QByteArray("{\"mindlinks\":")
            + QByteArray::number(links.isEmpty() ? 0 : crc32Of(links.toUtf8())) + "}";
    }
    std::unique_ptr<store::Context> m_notes;
    std::unique_ptr<cloud::CloudRecordCache> m_cache;
};

TEST_F(LocalDifferencesTest, NotebooksNotesAndReviewRows)
{
    const QDateTime d1 = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    const QDateTime d2 = d1.addSecs(60);
    // Notebooks.
    topic("never-uploaded", { { "syncdirty", false } });
    topic("dirty-cached", { { "syncdirty", true } });
    topic("clean-cached", {});
    topic("kept-out", { { "syncdirty", true }, { "syncmode", 1 } });
    topic("history", { { "syncdirty", true }, { "historydate", d1 } });
    topic("linked", { { "syncdirty", true }, { "islink", true } });
    // Has a history date like the notebook "history" above, yet is expected among the changes:
    // this one identifier is exempt from that exclusion.
    topic(LocalDifferences::kBookmarkTopicId, { { "syncdirty", true }, { "historydate", d1 } });
    topic("public-only", {});
    auto noBook = m_notes->insertNewObject("Topic");
    noBook->setValue("topicid", "no-book");
    noBook->setValue("syncdirty", true);
    cached("Topic", "dirty-cached", {}, CloudDatabase::Private);
    cached("Topic", "clean-cached", {}, CloudDatabase::Private);
    // No local notebook goes with this entry, so it must turn up neither as new nor as changed.
    cached("Topic", "deleted-locally", {}, CloudDatabase::Private);
    cached("Topic", "public-only", {}, CloudDatabase::Public);

    const cloud::ChangeSets topics = LocalDifferences::topics(*m_notes, m_cache->context());
    // New means no entry in the private cache. The dirty mark plays no part, as "never-uploaded"
    // has it off, and a public entry does not count.
    EXPECT_EQ(topics.newSet, set({ "never-uploaded", "public-only" }));
    // The bookmark notebook counts as changed even though it has no cache entry at all.
    EXPECT_EQ(topics.changeSet, (QSet<QString> { "dirty-cached", LocalDifferences::kBookmarkTopicId }));

    // Notes of notebook T.
    note("new", d1, {});
    note("same", d1, "a|b");
    note("new-date", d2, {});
    note("reordered", d1, "b|a");
    note("no-date-same", QVariant(), "a");
    note("no-json", d1, {});
    cached("BookNote", "same", "T", CloudDatabase::Private, d1, linksJson("a|b"));
    cached("BookNote", "new-date", "T", CloudDatabase::Private, d1, linksJson({}));
    cached("BookNote", "reordered", "T", CloudDatabase::Private, d1, linksJson("a|b"));
    // The dates differ, but the local one is null and the links match, so the note counts as
    // unchanged.
    cached("BookNote", "no-date-same", "T", CloudDatabase::Private, d2, linksJson("a"));
    // An entry without JSON gives nothing to compare the links with, so the note counts as changed
    // although the dates agree.
    cached("BookNote", "no-json", "T", CloudDatabase::Private, d1);
    // Cached with JSON but missing locally: expected in both the changed and the removed set. The
    // next entry has no JSON and is expected only among the removed.
    cached("BookNote", "gone", "T", CloudDatabase::Private, d1, linksJson({}));
    cached("BookNote", "gone-plain", "T", CloudDatabase::Private, d1);
    // The second entry for "same", with date d2 against the local d1. It makes the note changed
    // for the public database while it stays unchanged for the private one.
    cached("BookNote", "same", "T", CloudDatabase::Public, d2, linksJson("a|b"));

    struct Case
    {
        const char *why;
        CloudDatabase db;
        QSet<QString> added, changed, removed;
    };
    const Case cases[] = {
        { "own database: dates, child order and missing maps decide", CloudDatabase::Private, set({ "new" }),
            set({ "new-date", "reordered", "no-json", "gone" }), set({ "gone", "gone-plain" }) },
        { "the public copy has its own entries", CloudDatabase::Public,
            set({ "new", "new-date", "reordered", "no-date-same", "no-json" }), set({ "same" }), {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const cloud::ChangeSets notes = LocalDifferences::notesOf("T", c.db, *m_notes, m_cache->context());
        EXPECT_EQ(notes.newSet, c.added);
        EXPECT_EQ(notes.changeSet, c.changed);
        EXPECT_EQ(notes.delSet, c.removed);
    }

    // Review rows, known on either side.
    for (qint64 ms : { 1700000000123LL, 1700000000456LL, 1700000000789LL }) {
        // A review row is known by its time, written as seconds with a fraction: 1700000000123 ms
        // becomes "1700000000.123".
        auto row = m_notes->insertNewObject("Activity");
        row->setValue("action", "SpacedRepetition");
        row->setValue("time", QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    }
    cached("SpacedRepetition", "1700000000.456", {}, CloudDatabase::Private);
    cached("SpacedRepetition", "1700000000.789", {}, CloudDatabase::Public);
    cached("SpacedRepetition", "1600000000.5", {}, CloudDatabase::Private);
    const cloud::ChangeSets reviews = LocalDifferences::reviews(*m_notes, m_cache->context());
    // The row ending in .456 is cached as private and the one in .789 as public, and either is
    // enough to be known. That leaves .123 as new.
    EXPECT_EQ(reviews.newSet, set({ "1700000000.123" }));
    // The only cached review whose time matches no local row.
    EXPECT_EQ(reviews.delSet, set({ "1600000000.5" }));
}

} // namespace
