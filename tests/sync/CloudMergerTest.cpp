// The merge of fetched records into the store: three-way per attribute with the cache entry as the
// base, the rules of each record type, records of another database left alone, and the save after
// a batch (read back from a fresh context; a failed save rolls back and tells the user).
#include "sync/CloudMerger.h"

#include "base/JSONExtended.h"
#include "base/MD5Additions.h"
#include "model/CorvaneSchema.h"
#include "model/CvActivity.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvBookTag.h"
#include "model/CvMedia.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/StoreCoordinator.h"
#include "support/TestHome.h"
#include "sync/CloudRecordCache.h"
#include "sync/CloudRecordFormat.h"
#include "sync/CloudSettings.h"
#include "sync/LocalDifferences.h"

#include <gtest/gtest.h>

namespace {

using cloud::CloudDatabase;
using cloud::CloudRecordFormat;

// The signed-in user in the full form, name and server. Records created by this user carry
// CloudRecordFormat::kDefaultOwner instead; the tests expect the merger to turn that back into kMe
// when it fills in an author.
const QString kMe = QStringLiteral("me@http://127.0.0.1:5984");

// Moments counted in minutes from one fixed instant, so at(10) is 600000 ms after at(0) and
// at(-10) lies before it. UTC and a fixed start keep comparisons independent of the machine's
// clock and time zone. The LL suffix does the multiplication in 64 bits.
QDateTime at(int minutes)
{
    return QDateTime::fromMSecsSinceEpoch(1700000000000 + minutes * 60000LL, Qt::UTC);
}

// The comment list in the form a record's "notes" field has: JSON bytes of a list with one text
// comment. note() sets the same structure as a list, so the two can differ in their text alone.
QByteArray comments(const QString &text)
{
    return JSONExtended::jsonData(
        QVariantList { QVariantMap { { "type", CvBookNote::kTextNote }, { "text", text } } });
}

// Gives each test a new folder with a note store, a record cache and a defaults file, and a merger
// wired to them. The usual course is to make objects in m_notes, record the common base with
// synced(), call save(), alter the returned record, merge it, and read the result back through a
// second context.
class CloudMergerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = QString::fromStdString(vltest::makeTempDir("merge"));
        store::StoreError error;
        m_store = store::StoreCoordinator::open(
            CorvaneSchema::mainModel(), m_folder + "/Vellorances.sqlite", {}, &error);
        ASSERT_TRUE(m_store) << error.message.toStdString();
        m_notes = std::make_unique<store::Context>(m_store, store::Context::MergePolicy::StoreWins);
        auto opened = cloud::CloudRecordCache::open(m_folder);
        ASSERT_TRUE(opened.cache);
        m_cache = std::move(opened.cache);
        m_defaults = std::make_unique<fnd::UserDefaults>(m_folder + "/defaults.json");
        m_defaults->setObject(kMe, cloud::keys::kCurrentUser);
        // The merger gets the context and the cache through functions and the defaults as a bare
        // pointer; the fixture owns all three. Refreshing and telling the user are replaced by
        // lists, so a test can check what was asked for and how often.
        cloud::CloudMerger::Parts parts;
        parts.notes = [this] { return m_notes.get(); };
        parts.cache = [this] { return m_cache.get(); };
        parts.defaults = m_defaults.get();
        parts.currentUser = [] { return kMe; };
        parts.refresh = [this](const QString &topicid) { m_refreshed.append(topicid); };
        parts.tell = [this](const QString &key) { m_told.append(key); };
        m_merger = std::make_unique<cloud::CloudMerger>(parts);
    }

    // Makes an unsaved notebook in m_notes. Notebooks made without a second argument share the
    // book "b1", which the test of the empty default notebook depends on.
    std::shared_ptr<CvTopic> topic(const QString &id, const QString &book = "b1")
    {
        auto t = store::recordCast<CvTopic>(m_notes->insertNewObject("Topic"));
        t->setTopicid(id);
        t->setTitle("notebook " + id);
        t->setLocalbookmd5(book);
        t->setValue("date", at(0));
        return t;
    }
    // Makes an unsaved note whose values ("title 0", "comment 0", dated at(0)) serve as the common
    // base. A test that expects "title 0" after a merge is checking that the local title survived.
    std::shared_ptr<CvBookNote> note(const QString &id, const QString &topicid = "T")
    {
        auto n = store::recordCast<CvBookNote>(m_notes->insertNewObject("BookNote"));
        n->setNoteid(id);
        n->setTopicid(topicid);
        n->setNotetitle("title 0");
        n->setStartpos("1,2");
        n->setNotes({ QVariantMap { { "type", CvBookNote::kTextNote }, { "text", "comment 0" } } });
        n->setNote_date(at(0));
        n->setAuthor(kMe);
        n->updateMediaList();
        return n;
    }
    // Puts the record as it is now into the cache (as an upload would) and answers the cloud's copy.
    CloudRecord synced(const CvBookNote &n)
    {
        CloudRecord r = CloudRecordFormat::noteRecord(n, std::nullopt);
        // The version both sides know. A test has to give its altered copy another tag before
        // merging, because the merger skips a record whose tag equals the cached one.
        r.changeTag = "1-base";
        r.creatorUserRecordName = CloudRecordFormat::kDefaultOwner;
        // The entry is computed from the note as it stands now, so later edits to the note count
        // as local changes against this base. It stays pending in the cache until save() is
        // called.
        EXPECT_TRUE(
            m_cache->setRecord(r, CloudRecordFormat::noteEntry(n), n.noteid(), CloudDatabase::Private));
        return r;
    }
    // The same for a notebook: call it before altering the notebook or the returned record, or the
    // base already contains the change under test.
    CloudRecord synced(const CvTopic &t)
    {
        CloudRecord r = CloudRecordFormat::topicRecord(t, std::nullopt);
        r.changeTag = "1-base";
        r.creatorUserRecordName = CloudRecordFormat::kDefaultOwner;
        EXPECT_TRUE(
            m_cache->setRecord(r, CloudRecordFormat::topicEntry(t), t.topicid(), CloudDatabase::Private));
        return r;
    }
    // Writes the notes first, then the cache. A failed ASSERT leaves just this function, not the
    // test that called it, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void save()
    {
        store::StoreError error;
        ASSERT_TRUE(m_notes->save(&error)) << error.message.toStdString();
        ASSERT_TRUE(m_cache->save(&error)) << error.message.toStdString();
    }
    // The stored note, read from a context of its own.
    std::shared_ptr<CvBookNote> stored(const QString &id)
    {
        // A new context has none of the objects m_notes still holds, so what it answers was really
        // written. The next read replaces this context, so finish with one answer before asking
        // for another.
        m_readBack = std::make_unique<store::Context>(m_store, store::Context::MergePolicy::StoreWins);
        return CvModelTool::boundTo(*m_readBack)->getNoteFromId(id);
    }
    std::shared_ptr<CvTopic> storedTopic(const QString &id)
    {
        m_readBack = std::make_unique<store::Context>(m_store, store::Context::MergePolicy::StoreWins);
        return CvModelTool::boundTo(*m_readBack)->getTopicFromId(id);
    }
    // Reads the cache as it is in memory, pending changes included. "(none)" covers both a missing
    // entry and an entry without a record.
    QString cachedTag(const QString &name, CloudDatabase db = CloudDatabase::Private)
    {
        const auto entry = m_cache->recordForKey(name, db);
        return entry && entry->record ? entry->record->changeTag : QString("(none)");
    }

    QString m_folder;
    std::shared_ptr<store::StoreCoordinator> m_store;
    std::unique_ptr<store::Context> m_notes;
    std::unique_ptr<store::Context> m_readBack;
    std::unique_ptr<cloud::CloudRecordCache> m_cache;
    std::unique_ptr<fnd::UserDefaults> m_defaults;
    // Declared after the objects its functions and pointer reach: members are destroyed in reverse
    // order, so the merger goes first.
    std::unique_ptr<cloud::CloudMerger> m_merger;
    // One item per refresh call: the id of the notebook, or an empty string when everything is to
    // refresh.
    QStringList m_refreshed;
    QStringList m_told;
};

// Follows one note through the three-way rule. Title: the cloud still has the base "title 0", so
// the local "my title" wins. Comment: the note still has the base "comment 0", so the cloud's text
// wins. Date: both sides moved it, to at(20) here and at(10) there, and the local one stays.
TEST_F(CloudMergerTest, AValueChangedOnEachSideKeepsBothAndMarksTheNotebook)
{
    topic("T");
    auto local = note("N1");
    ASSERT_NO_FATAL_FAILURE(save());
    CloudRecord remote = synced(*local);
    ASSERT_NO_FATAL_FAILURE(save());

    // These edits are not saved before the record arrives: the merge works on the live object, and
    // saveAndRefresh() writes the local and the fetched values together.
    local->setNotetitle("my title");
    local->setNote_date(at(20));
    remote.changeTag = "2-theirs";
    remote.fields.insert("notes", comments("their comment"));
    remote.fields.insert("note_date", at(10));

    // The answer is the very object m_notes already holds, which also shows that no second note
    // was made for the name.
    EXPECT_EQ(m_merger->mergeRecord(remote, CloudDatabase::Private), local);
    EXPECT_EQ(m_merger->state().fetchDirtyTopics, QSet<QString> { "T" }) << "the local title uploads again";
    ASSERT_TRUE(m_merger->saveAndRefresh());
    EXPECT_EQ(m_refreshed, QStringList { "T" }) << "one notebook touched: it alone is refreshed";

    const auto back = stored("N1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->notetitle(), "my title");
    EXPECT_EQ(back->getNoteText(), "their comment");
    EXPECT_EQ(back->note_date(), at(20)) << "the local date stays";
    EXPECT_EQ(cachedTag("N1"), "2-theirs") << "the cache holds the version just merged";
    // The entry must not take the hash of the merged note. If the two were equal, the local title
    // would look already uploaded, although the cloud has not seen it.
    EXPECT_NE(m_cache->recordForKey("N1", CloudDatabase::Private)->hash, back->hashOfDataCRC())
        << "the local title differs from the base at the next upload";

    // Emptied so that a mark left by the first merge cannot hide one set by the second. The record
    // now has a new title under the old tag, which shows that the tag decides whether a record is
    // read, not its content.
    m_merger->state().fetchDirtyTopics.clear();
    remote.fields.insert("notetitle", QString("their title"));
    EXPECT_FALSE(m_merger->mergeRecord(remote, CloudDatabase::Private)) << "the same change tag again";
    EXPECT_FALSE(m_notes->hasChanges());
    EXPECT_TRUE(m_merger->state().fetchDirtyTopics.isEmpty());
}

// A changed "startpos" or "endpos" puts the note's id into dirtyNoteLst; a changed title does not.
// The note itself has no local edits here, so each fetched value is taken whether or not the
// position moved.
TEST_F(CloudMergerTest, APositionMoveMarksTheNoteForItsSelectionToBeDrawnAgain)
{
    struct Case
    {
        const char *why;
        const char *key;
        QVariant value;
        bool moved;
    };
    const Case cases[] = {
        { "the start moved", "startpos", QString("5,6"), true },
        { "the end moved", "endpos", QString("9,9"), true },
        { "only the title changed", "notetitle", QString("new title"), false },
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The names P0, P1 and P2 give each case its own note, notebook and cache entry, so no
        // case merges against the base left by the one before.
        const QString id = QString("P%1").arg(i++);
        topic("T" + id);
        auto local = note(id, "T" + id);
        CloudRecord remote = synced(*local);
        ASSERT_NO_FATAL_FAILURE(save());
        remote.changeTag = "2";
        remote.fields.insert(c.key, c.value);
        m_merger->state().dirtyNoteLst.clear();
        ASSERT_EQ(m_merger->mergeRecord(remote, CloudDatabase::Private), local);
        EXPECT_EQ(local->value(c.key), c.value) << "unchanged here: the cloud's value is taken";
        EXPECT_EQ(m_merger->state().dirtyNoteLst.contains(id), c.moved);
    }
}

// Without a cache entry there is no base to tell who changed what, so the creator is looked at
// first and the date second. The local note is dated at(0). Another author's note wins even from
// at(-10); our own wins from at(10) but loses from at(-10), and then the notebook is marked so
// that the local version goes up.
TEST_F(CloudMergerTest, ANoteNeverSyncedHereIsReplacedByAnotherAuthorsAndMergedByDateWithOurs)
{
    struct Case
    {
        const char *why;
        QString creator;
        QDateTime remoteDate;
        QString title; // after the merge
        QString author;
        bool dirty; // the notebook uploads again
    };
    // The first and the last case have the same date and differ in the creator, which proves that
    // the date is not weighed for another author's note.
    const Case cases[] = {
        { "another author's note replaces ours", "other@http://127.0.0.1:5984", at(-10), "their title",
            "other@http://127.0.0.1:5984", false },
        { "our own, newer in the cloud: taken", CloudRecordFormat::kDefaultOwner, at(10), "their title", kMe,
            false },
        { "our own, older in the cloud: ours kept", CloudRecordFormat::kDefaultOwner, at(-10), "title 0", kMe,
            true },
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString id = QString("U%1").arg(i++);
        topic("T" + id);
        auto local = note(id, "T" + id);
        ASSERT_NO_FATAL_FAILURE(save());
        // Built directly from the note and not through synced(), which would write a cache entry
        // and turn this into a three-way merge.
        CloudRecord remote = CloudRecordFormat::noteRecord(*local, std::nullopt);
        remote.changeTag = "1";
        remote.creatorUserRecordName = c.creator;
        remote.fields.insert("notetitle", QString("their title"));
        remote.fields.insert("note_date", c.remoteDate);
        m_merger->state().fetchDirtyTopics.clear();
        // A note is answered in all three cases, also when the local values are kept, so the
        // return value does not say which side won.
        ASSERT_TRUE(m_merger->mergeRecord(remote, CloudDatabase::Private));
        ASSERT_TRUE(m_merger->saveAndRefresh());
        const auto back = stored(id);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->notetitle(), c.title);
        EXPECT_EQ(back->author(), c.author);
        EXPECT_EQ(m_merger->state().fetchDirtyTopics.contains("T" + id), c.dirty);
    }
}

// An entry in the cache without a note in the store means the note was deleted here after a sync.
// That is what tells this record from one that is new to this device, which would be created.
TEST_F(CloudMergerTest, WhatIsDeletedOrFilteredHereIsNotMadeAgain)
{
    topic("T");
    auto gone = note("GONE");
    CloudRecord remote = synced(*gone);
    ASSERT_NO_FATAL_FAILURE(save());
    m_notes->deleteObject(gone);
    ASSERT_NO_FATAL_FAILURE(save());
    remote.changeTag = "2";
    remote.fields.insert("notetitle", QString("changed elsewhere"));
    EXPECT_FALSE(m_merger->mergeRecord(remote, CloudDatabase::Private));
    // Although mergeRecord answered nothing, the batch is still saved, because the cache entry has
    // moved on to tag "2".
    ASSERT_TRUE(m_merger->saveAndRefresh());
    EXPECT_FALSE(stored("GONE")) << "deleted here since the last sync: not made again";
    EXPECT_EQ(cachedTag("GONE"), "2") << "its cache entry follows the cloud";

    // Three records belong to the filtered notebook "F" in different ways: the note through its
    // topicid, the notebook through its own name, and the media through the topicid copied from
    // the note.
    m_defaults->setObject(QStringList { "F" }, cloud::keys::kFilteredTopics);
    CloudRecord filteredNote;
    filteredNote.recordType = "BookNote";
    filteredNote.recordName = "FN";
    filteredNote.changeTag = "1";
    filteredNote.fields = { { "topicid", "F" }, { "notetitle", "x" } };
    CloudRecord filteredTopic = filteredNote;
    filteredTopic.recordType = "Topic";
    filteredTopic.recordName = "F";
    CloudRecord filteredMedia = filteredNote;
    filteredMedia.recordType = "Media";
    filteredMedia.recordName = "FN|abc";
    for (const CloudRecord &r : { filteredNote, filteredTopic, filteredMedia }) {
        SCOPED_TRACE(r.recordType.toStdString());
        EXPECT_FALSE(m_merger->mergeRecord(r, CloudDatabase::Private));
        EXPECT_FALSE(m_notes->hasChanges());
        // An entry without an object reads as "deleted here", as the first half of the test shows.
        // Caching a filtered record would therefore keep it from being created once the filter is
        // lifted.
        EXPECT_EQ(cachedTag(r.recordName), "(none)") << "skipped in the cache too";
    }
}

// Both records have the names of objects that exist here but arrive from the shared database with
// another zone owner. Matching by name alone would overwrite the user's own note and notebook.
TEST_F(CloudMergerTest, ARecordOfAnotherDatabaseLeavesTheOwnOneOfThatNameAlone)
{
    auto own = topic("T");
    auto mine = note("N1");
    ASSERT_NO_FATAL_FAILURE(save());

    // Copied from the own note so that the name is the same; the zone, its owner, the creator and
    // the title are then changed. Nothing is cached for the name in either database.
    CloudRecord foreignNote = CloudRecordFormat::noteRecord(*mine, std::nullopt);
    foreignNote.zoneName = "notebooks_zone";
    foreignNote.zoneOwnerName = "mallory@http://127.0.0.1:5984";
    foreignNote.changeTag = "1";
    foreignNote.creatorUserRecordName = "mallory@http://127.0.0.1:5984";
    foreignNote.fields.insert("notetitle", QString("overwritten"));
    CloudRecord foreignTopic = CloudRecordFormat::topicRecord(*own, std::nullopt);
    foreignTopic.zoneName = foreignNote.zoneName;
    foreignTopic.zoneOwnerName = foreignNote.zoneOwnerName;
    foreignTopic.changeTag = "1";
    foreignTopic.fields.insert("title", QString("overwritten"));
    foreignTopic.fields.insert("optionsJson", QString(R"({"publicCloud":true})"));

    EXPECT_FALSE(m_merger->mergeRecord(foreignNote, CloudDatabase::Shared));
    EXPECT_FALSE(m_merger->mergeRecord(foreignTopic, CloudDatabase::Shared));
    ASSERT_TRUE(m_merger->saveAndRefresh());
    EXPECT_EQ(stored("N1")->notetitle(), "title 0");
    EXPECT_EQ(stored("N1")->author(), kMe);
    const auto back = storedTopic("T");
    EXPECT_EQ(back->title(), "notebook T");
    EXPECT_TRUE(back->string("forumid").isEmpty()) << "the own notebook does not move to their zone";
    EXPECT_FALSE(back->options()) << "their record switches nothing on";
}

// The notebook is unchanged since its base, so the title and the layout (1 here, 2 in the cloud)
// come from the record. Two settings belong to this device and survive: syncmode and the
// publicCloud option.
TEST_F(CloudMergerTest, ANotebookTakesContentButNotTheLocalChoices)
{
    auto local = topic("T");
    local->setOptions({ { "publicCloud", true }, { "layout", 1 } });
    local->setValue("syncmode", 1);
    ASSERT_NO_FATAL_FAILURE(save());
    CloudRecord remote = synced(*local);
    ASSERT_NO_FATAL_FAILURE(save());
    remote.changeTag = "2";
    remote.fields.insert("title", QString("their title"));
    // The option text leaves publicCloud out. Options therefore have to be merged key by key:
    // replacing the whole map would bring layout 2 but lose the local publicCloud.
    remote.fields.insert("optionsJson", QString(R"({"layout":2})"));

    ASSERT_EQ(m_merger->mergeRecord(remote, CloudDatabase::Private), local);
    ASSERT_TRUE(m_merger->saveAndRefresh());
    const auto back = storedTopic("T");
    EXPECT_EQ(back->title(), "their title");
    const QVariantMap options = back->options().value_or(QVariantMap());
    EXPECT_EQ(options.value("layout").toInt(), 2);
    EXPECT_EQ(options.value("publicCloud"), QVariant(true)) << "the public copy stays the owner's choice";
    EXPECT_EQ(back->syncmode().toInt(), 1) << "kept out of uploads as the user chose";
}

// A set historydate means hidden, a nil one visible. When "NEW" arrives for book "b1", "EMPTY"
// becomes hidden because it has no notes, while "USED" stays visible. The bookmark notebook starts
// hidden, and a fetched change to its title must not bring it back.
TEST_F(CloudMergerTest, ANewNotebookHidesTheEmptyDefaultOneAndTheBookmarkNotebookStaysHidden)
{
    auto empty = topic("EMPTY");
    auto used = topic("USED");
    // The returned note is not needed: the context holds it, and this one note is what sets "USED"
    // apart from "EMPTY".
    note("UN", "USED");
    auto bookmark = topic(cloud::LocalDifferences::kBookmarkTopicId);
    bookmark->setValue("historydate", at(0));
    ASSERT_NO_FATAL_FAILURE(save());
    // Gives the bookmark notebook a base, so its record is later merged as a change to a known
    // notebook, unlike "NEW", which has no entry and is created.
    CloudRecord bookmarkRecord = synced(*bookmark);
    ASSERT_NO_FATAL_FAILURE(save());

    CloudRecord arriving;
    arriving.recordType = "Topic";
    arriving.recordName = "NEW";
    arriving.changeTag = "1";
    arriving.creatorUserRecordName = CloudRecordFormat::kDefaultOwner;
    // The book is the one topic() uses by default, which places the new notebook beside "EMPTY"
    // and "USED". The option asks for a public copy, to show that a notebook is created without
    // it.
    arriving.fields = { { "title", QString("from the cloud") }, { "localbookmd5", QString("b1") },
        { "date", at(5) }, { "optionsJson", QString(R"({"publicCloud":true})") } };
    ASSERT_TRUE(m_merger->mergeRecord(arriving, CloudDatabase::Private));
    bookmarkRecord.changeTag = "2";
    bookmarkRecord.fields.insert("title", QString("bookmarks renamed"));
    ASSERT_TRUE(m_merger->mergeRecord(bookmarkRecord, CloudDatabase::Private));
    ASSERT_TRUE(m_merger->saveAndRefresh());
    EXPECT_EQ(m_refreshed, QStringList { "" }) << "two notebooks touched: everything refreshes";

    const auto fresh = storedTopic("NEW");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->string("author"), kMe);
    EXPECT_FALSE(fresh->options().value_or(QVariantMap()).contains("publicCloud"))
        << "a notebook arrives without the public copy";
    EXPECT_TRUE(fresh->isNil("historydate"));
    EXPECT_FALSE(fresh->isNil("lastvisit"));
    EXPECT_FALSE(storedTopic("EMPTY")->isNil("historydate")) << "the empty default notebook is hidden";
    EXPECT_TRUE(storedTopic("USED")->isNil("historydate")) << "one with notes stays";
    const auto marks = storedTopic(cloud::LocalDifferences::kBookmarkTopicId);
    EXPECT_EQ(marks->title(), "bookmarks renamed");
    EXPECT_FALSE(marks->isNil("historydate")) << "the bookmark notebook stays hidden";
}

// Three kinds of record in one batch. A tag that is unchanged since its base takes the cloud's
// values, a review row is overwritten by the record for the same time, and media are added when
// new but never replaced.
TEST_F(CloudMergerTest, TagsAndReviewRowsTakeTheCloudsValuesAndMediaAreNeverReplaced)
{
    auto tag = store::recordCast<CvBookTag>(m_notes->insertNewObject("BookTag"));
    tag->setTagid("G1");
    tag->setTagname("Physics");
    // Set here so that the merge can be seen to clear it: the test expects nil afterwards, not the
    // old true.
    tag->setValue("tagclose", true);
    auto row = store::recordCast<CvActivity>(m_notes->insertNewObject("Activity"));
    // A review row is identified by its time, not by an id: the test finds it again through at(3),
    // and a record whose name is not a time is refused in the bad input test.
    row->setValue("action", CvActivity::kSpacedRepetition);
    row->setValue("time", at(3));
    row->setValue("info", QString(R"({"ivl":1})"));
    row->setValue("noteid", QString("N1"));
    const QByteArray kept = "bytes we have";
    CvModelTool::boundTo(*m_notes)->setMedia(kept, DataMD5Hex(kept));
    ASSERT_NO_FATAL_FAILURE(save());
    CloudRecord tagRecord = CloudRecordFormat::bookTagRecord(*tag, std::nullopt);
    ASSERT_TRUE(
        m_cache->setRecord(tagRecord, CloudRecordFormat::bookTagEntry(*tag), "G1", CloudDatabase::Private));
    ASSERT_NO_FATAL_FAILURE(save());

    tagRecord.changeTag = "2";
    tagRecord.fields.insert("tagname", QString("Physik"));
    CloudRecord review = CloudRecordFormat::reviewRecord(*row, std::nullopt);
    review.changeTag = "1";
    review.fields.insert("info", QString(R"({"ivl":6})"));
    review.fields.insert("visited", 1);
    const QByteArray other = "other bytes";
    // The three media records hold the same bytes and differ in the hash after the bar of their
    // name. The first names media already stored, the second names the bytes it carries, and the
    // third names something else. Only the second may add anything to the store.
    CloudRecord sameMedia;
    sameMedia.recordType = "Media";
    sameMedia.recordName = "N1|" + DataMD5Hex(kept);
    sameMedia.changeTag = "1";
    sameMedia.fields = { { "topicid", QString("T") }, { "data", other } };
    CloudRecord newMedia = sameMedia;
    newMedia.recordName = "N1|" + DataMD5Hex(other);
    CloudRecord badMedia = sameMedia;
    badMedia.recordName = "N1|" + DataMD5Hex("what the name says");

    m_merger->mergeRecord(tagRecord, CloudDatabase::Private);
    m_merger->mergeRecord(review, CloudDatabase::Private);
    // Media answer nothing even when they are stored, so the return value cannot be used to see
    // whether bytes arrived; the lookups below do that.
    for (const CloudRecord &media : { sameMedia, newMedia, badMedia })
        EXPECT_FALSE(m_merger->mergeRecord(media, CloudDatabase::Private));
    EXPECT_TRUE(m_merger->state().hasBookTagsDirty);
    EXPECT_TRUE(m_merger->state().hasRepetitionDirty);
    ASSERT_TRUE(m_merger->saveAndRefresh());

    m_readBack = std::make_unique<store::Context>(m_store, store::Context::MergePolicy::StoreWins);
    const auto tool = CvModelTool::boundTo(*m_readBack);
    const auto backTag = tool->getBookTag("G1");
    EXPECT_EQ(backTag->tagname(), "Physik");
    EXPECT_TRUE(backTag->isNil("tagclose")) << "an unchanged tag takes every attribute";
    const auto backRow = tool->getSpacedRepetitionByDate(at(3));
    ASSERT_TRUE(backRow);
    EXPECT_EQ(backRow->info(), R"({"ivl":6})");
    EXPECT_TRUE(backRow->visited());
    EXPECT_EQ(tool->getMediaFromHash(DataMD5Hex(kept)), kept) << "existing media is never replaced";
    EXPECT_EQ(tool->getMediaFromHash(DataMD5Hex(other)), other);
    EXPECT_TRUE(tool->getMediaFromHash(DataMD5Hex("what the name says")).isEmpty())
        << "bytes that are not the named media are not stored";
    // The entry takes the hash from the record's name, not from the bytes that came, and is
    // written although the bytes were refused.
    EXPECT_EQ(m_cache->recordForKey(badMedia.recordName, CloudDatabase::Private)->hash,
        DataMD5Hex("what the name says"))
        << "cached all the same: the version is not read again";
}

// Runs damaged or odd records through one merger and saves them as one batch, so a record that is
// refused must not spoil the save of the others. The merged column says whether an object is
// answered, not whether the record was complete.
TEST_F(CloudMergerTest, BadInputFromTheServerIsHandledWithoutACrash)
{
    topic("T");
    struct Case
    {
        const char *why;
        CloudRecord record;
        bool merged;
    };
    // Just the topicid has the right form; the title is a number, the date is text and the
    // comments are not bytes. The note is still created, with topicid "T" and an empty title. The
    // other records start as copies of this one.
    CloudRecord wrongTypes;
    wrongTypes.recordType = "BookNote";
    wrongTypes.recordName = "W1";
    wrongTypes.changeTag = "1";
    wrongTypes.fields = { { "topicid", QString("T") }, { "notetitle", 42 }, { "note_date", QString("soon") },
        { "notes", QString("not json bytes") }, { "startpage", QString("x") } };
    CloudRecord noKeys = wrongTypes;
    // A name of its own is needed: the copy has the same tag as "W1" and would be skipped as
    // already merged under that name.
    noKeys.recordName = "W2";
    noKeys.fields.clear();
    CloudRecord barless = wrongTypes;
    barless.recordType = "Media";
    barless.recordName = "nobar";
    barless.fields = { { "data", 7 } };
    // Book settings are accepted under a 64-character name and refused under a 32-character one,
    // which also gets no cache entry. The accepted one is found again by its full name, while its
    // md5 holds 32 characters.
    CloudRecord shortConfig = wrongTypes;
    shortConfig.recordType = "BookConfig";
    shortConfig.recordName = QString(32, 'a');
    shortConfig.fields = { { "title", QString("old writer") } };
    CloudRecord longConfig = shortConfig;
    longConfig.recordName = QString(64, 'b');
    CloudRecord unknown = wrongTypes;
    unknown.recordType = "Mystery";
    CloudRecord badReview = wrongTypes;
    badReview.recordType = "SpacedRepetition";
    badReview.recordName = "not a time";
    const Case cases[] = {
        { "values of the wrong form are skipped", wrongTypes, true },
        { "a record without keys", noKeys, true },
        { "a media name without a bar", barless, false },
        { "a 32-character book settings name", shortConfig, false },
        { "a 64-character book settings name", longConfig, true },
        { "an unknown type", unknown, false },
        { "a review name that is not a time", badReview, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(bool(m_merger->mergeRecord(c.record, CloudDatabase::Private)), c.merged);
    }
    ASSERT_TRUE(m_merger->saveAndRefresh());
    const auto wrong = stored("W1");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->topicid(), "T");
    EXPECT_TRUE(wrong->notetitle().isEmpty());
    EXPECT_EQ(cachedTag(QString(32, 'a')), "(none)");
    m_readBack = std::make_unique<store::Context>(m_store, store::Context::MergePolicy::StoreWins);
    const auto config = CvModelTool::boundTo(*m_readBack)->getBookConfigFromMd5(QString(64, 'b'), false);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->md5(), QString(32, 'b'));
    EXPECT_EQ(config->string("title"), "old writer");
}

// The notes and the cache must fail together. If the cache kept tag "1" while the note was lost,
// the next fetch would take the record for already merged and the note would not appear here.
TEST_F(CloudMergerTest, AFailedSaveRollsBackTellsTheUserAndLeavesTheCacheAsItWas)
{
    topic("T");
    ASSERT_NO_FATAL_FAILURE(save());
    CloudRecord arriving;
    arriving.recordType = "BookNote";
    arriving.recordName = "LATE";
    arriving.changeTag = "1";
    arriving.fields = { { "topicid", QString("T") }, { "notetitle", QString("from the cloud") } };
    ASSERT_TRUE(m_merger->mergeRecord(arriving, CloudDatabase::Private));
    // Fails the statement that ends the transaction, after the rows have been written, so the
    // store has to undo real work. The injector sits on the note store; the cache has a store of
    // its own.
    m_store->setFaultInjector([](const QByteArray &sql) { return sql.startsWith("COMMIT"); });
    EXPECT_FALSE(m_merger->saveAndRefresh());
    m_store->setFaultInjector(nullptr);
    EXPECT_EQ(m_told, QStringList { "CloudMergeNotSaved" });
    // The new note must also leave the context, or the next successful save would write it without
    // its cache entry.
    EXPECT_FALSE(m_notes->hasChanges());
    EXPECT_FALSE(m_cache->hasChanges());
    EXPECT_EQ(cachedTag("LATE"), "(none)") << "so the next fetch merges it again";
    EXPECT_FALSE(stored("LATE"));

    // The same record with the same tag is accepted, which is possible only because the first
    // attempt left no entry in the cache.
    ASSERT_TRUE(m_merger->mergeRecord(arriving, CloudDatabase::Private)) << "merged again next time";
    ASSERT_TRUE(m_merger->saveAndRefresh());
    EXPECT_TRUE(stored("LATE"));
}

} // namespace
