/*
 * Pins the store schema down from two sides: the model in memory, by entity and attribute names
 * typed out here, and the SQLite file, by opening it directly or by first writing one with an
 * older model. The tests that need a file take main(), tool() and the store path from StoreTest.
 * Those about older stores write their file at that path before the first call of main() or
 * tool(), which then has to open it with the current model.
 */
#include "ModelTestSupport.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvEpubRange.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "platform/store/StoreModel.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

using store::FetchRequest;

TEST(Schema, MainModelHoldsEveryEntityIncludingUnusedOnes)
{
    const auto model = CorvaneSchema::mainModel();
    EXPECT_EQ(model->name(), "Corvane");
    QStringList names;
    for (const auto *e : model->entities())
        names << e->name();
    // Sorted because the lists are compared element by element and the order of the entities is
    // not under test. The attribute lists below are not sorted, so there the order counts.
    names.sort();
    EXPECT_EQ(names,
        (QStringList { "Activity", "Book", "BookComment", "BookConfig", "BookMark", "BookNote",
            "BookNoteSync", "BookTag", "EpubRange", "Media", "Setting", "Topic", "User" }));
    // An unknown entity name gives a null pointer, which is also why the cloud entity is asserted
    // before it is dereferenced below.
    EXPECT_FALSE(model->entity("CloudObject")) << "the cloud cache has a model and file of its own";
    const auto cloud = CorvaneSchema::cloudCacheModel();
    EXPECT_EQ(cloud->name(), "CloudCache");
    ASSERT_TRUE(cloud->entity("CloudObject"));
    EXPECT_EQ(cloud->entity("CloudObject")->attributeNames(),
        (QStringList { "objid", "type", "parentid", "synchash", "syncdate", "ckmeta", "ckjson", "publicdb",
            "shareddb" }));
}

TEST(Schema, EntitiesKeepTheColumnSpellingOfStoresOnDisk)
{
    // Stores, packages and backups already written name these columns; a renamed constant would
    // silently read every old value as nil. The spellings here are typed out on purpose.
    struct Case
    {
        const char *entity;
        QStringList attributes;
        const char *why;
    };
    // A new attribute has to be added here at the same position as in the model. Letter case
    // counts too: a "fontname" in BookConfig would fail.
    const Case kCases[] = {
        { "Topic",
            { "topicid", "title", "date", "lastvisit", "localbookmd5", "booklist", "mindlinks", "taglist",
                "hashtags", "thumbnails", "historydate", "syncmode", "syncdirty", "synchash", "usn", "author",
                "evernoteid", "exportevernoteid", "islink", "ischina", "delnotes", "forumid", "forumowner",
                "privateforum" },
            "notebooks" },
        { "BookNote",
            { "noteid", "topicid", "bookmd5", "startpage", "endpage", "startpos", "endpos", "highlight_text",
                "highlight_pic", "highlight_style", "zindex", "highlights", "notes", "highlight_date",
                "note_date", "media_list", "notes_text", "notetitle", "mindlinks", "mindpos", "mindclose",
                "groupnoteid", "evernoteid", "usn", "synchash", "syncapphash", "author", "recognize_text",
                "recognize_media" },
            "notes, with the snake-case columns" },
        { "Book",
            { "md5", "md5long", "file", "path", "author", "bookurl", "thumbnail", "currenttopicid",
                "lastvisit" },
            "books" },
        { "BookConfig",
            { "md5", "md5long", "title", "currpage", "currpageoff", "currpagepercent", "fontName",
                "fontScale", "taglist", "cloudurl", "synchash", "usn" },
            "book settings, with the camel-case columns" },
        { "BookTag", { "tagid", "tagname", "taglinks", "tagclose", "synchash", "usn" }, "tags" },
        { "Media", { "md5", "data", "thumbnail" }, "media" },
        { "Activity",
            { "action", "noteid", "topicid", "time", "visited", "info", "author", "newtext", "newmedia" },
            "review history" },
        { "BookNoteSync",
            { "noteid", "topicid", "evernoteid", "groupnoteid", "notetitle", "notes", "mindlinks", "mindpos",
                "startpage", "endpage", "startpos", "endpos", "highlight_style", "highlight_text",
                "highlight_pic", "highlights" },
            "sync copies" },
        { "Setting",
            { "lastsyncusn", "lastlinksyninfo", "lastpromptinfo", "uistatus", "lastbookmd5", "bookopening" },
            "settings" },
        { "EpubRange",
            { "bookmd5", "viewwidth", "viewheight", "fontsize", "fontname", "version", "rangedata" },
            "its fontname is lower case, unlike BookConfig's fontName" },
    };
    const auto model = CorvaneSchema::mainModel();
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const auto *entity = model->entity(QString::fromLatin1(c.entity));
        // Stops the whole test at the first missing entity, as the next line would dereference
        // null.
        ASSERT_TRUE(entity) << c.entity;
        EXPECT_EQ(entity->attributeNames(), c.attributes) << c.entity;
    }
}

// Adds nothing to StoreTest but a suite name: GoogleTest does not allow TEST and TEST_F in one
// suite, and "Schema" above uses TEST.
class SchemaStore : public modeltest::StoreTest
{
};

TEST_F(SchemaStore, StoreFileShowsTheEntitiesAndRecordClasses)
{
    ASSERT_TRUE(main());
    for (const auto *entity : CorvaneSchema::mainModel()->entities()) {
        SCOPED_TRACE(entity->name().toStdString());
        // The count has to query the entity's storage, so this covers every entity of the model in
        // a new store, also those no test here inserts.
        EXPECT_EQ(main()->count(FetchRequest(entity->name())), 0);
    }
    // The cast gives null when the record is of another class, so these lines check that the
    // entity name leads to the right record class.
    EXPECT_TRUE(store::recordCast<CvTopic>(main()->insertNewObject("Topic")));
    EXPECT_TRUE(store::recordCast<CvBookNote>(main()->insertNewObject("BookNote")));
    EXPECT_TRUE(store::recordCast<CvSetting>(main()->insertNewObject("Setting")));
    ASSERT_TRUE(tool()->savedb());

    // A second, read-only connection looks at the file itself and not at what the context holds in
    // memory. Without the create flag a missing file is an error rather than a new empty database.
    sqlite3 *db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(m_services->storePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &stmt, nullptr);
    QStringList tables;
    // The text pointer is valid only until the next step or finalize, so each name is copied into
    // a QString at once.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    // The statement goes first: sqlite3_close refuses with SQLITE_BUSY while one is still open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    for (const auto *entity : CorvaneSchema::mainModel()->entities())
        EXPECT_TRUE(tables.contains(entity->tableName())) << entity->name().toStdString();
}

TEST_F(SchemaStore, OlderStoreOpensWithNewAttributesNil)
{
    // A store written by a model with fewer attributes.
    QDir().mkpath(m_folder);
    {
        // Bears the name of the main model, so that the file passes for an earlier store of the
        // same model with only two attributes of Topic.
        auto old = std::make_shared<store::StoreModel>("Corvane");
        store::EntityDescription topic("Topic");
        topic.addAttribute("topicid", store::AttributeType::String);
        topic.addAttribute("title", store::AttributeType::String);
        old->addEntity(std::move(topic));
        store::StoreError error;
        auto coordinator = store::StoreCoordinator::open(old, m_services->storePath(), {}, &error);
        ASSERT_TRUE(coordinator) << error.message.toStdString();
        // Context and coordinator end with this block, before tool() opens the same file with the
        // full model.
        store::Context context(coordinator, store::Context::MergePolicy::StoreWins);
        auto t = context.insertNewObject("Topic");
        t->setValue("topicid", "T-old");
        t->setValue("title", "from an old version");
        ASSERT_TRUE(context.save());
    }
    auto topic = tool()->getTopicFromId("T-old");
    ASSERT_TRUE(topic) << "the older store opens";
    EXPECT_EQ(topic->title(), "from an old version");
    // An attribute the file never had must read as nil, an invalid QVariant, and not as an empty
    // text or false.
    EXPECT_FALSE(topic->value("hashtags").isValid());
    EXPECT_FALSE(topic->value("syncdirty").isValid());
}

TEST_F(SchemaStore, CloudCacheLivesInItsOwnFile)
{
    QDir().mkpath(m_folder);
    const QString path = m_folder + "/" + CorvaneSchema::kCloudStoreFileName;
    store::StoreError error;
    auto cloud = store::StoreCoordinator::open(CorvaneSchema::cloudCacheModel(), path, {}, &error);
    ASSERT_TRUE(cloud) << error.message.toStdString();
    // Works on a coordinator of its own, so nothing here passes through main() or tool().
    store::Context context(cloud, store::Context::MergePolicy::StoreWins);
    auto entry = context.insertNewObject("CloudObject");
    entry->setValue("objid", "N1");
    entry->setValue("ckmeta", QByteArray("\x01\x02", 2));
    ASSERT_TRUE(context.save());
    EXPECT_TRUE(QFileInfo::exists(path));

    // The main store refuses the cloud cache file: another model.
    auto wrong = store::StoreCoordinator::open(CorvaneSchema::mainModel(), path, {}, &error);
    // The file is still open through `cloud`, so a null result alone could have another cause; the
    // error code shows that the model was the reason.
    EXPECT_FALSE(wrong);
    EXPECT_EQ(error.code, store::StoreError::Code::WrongModel);
}

TEST_F(SchemaStore, AStoreThatKeptTheRangeVersionAsAnIntegerOpensAndKeepsItsRows)
{
    // The page-range cache once declared its layout version a 32-bit integer (1.7 became 1).
    QDir().mkpath(m_folder);
    {
        auto old = std::make_shared<store::StoreModel>("Corvane");
        store::EntityDescription range("EpubRange");
        range.addAttribute("bookmd5", store::AttributeType::String, true);
        // The one difference that matters: the type query at the end expects this attribute as a
        // double.
        range.addAttribute("version", store::AttributeType::Integer32);
        old->addEntity(std::move(range));
        store::StoreError error;
        auto coordinator = store::StoreCoordinator::open(old, m_services->storePath(), {}, &error);
        ASSERT_TRUE(coordinator) << error.message.toStdString();
        store::Context context(coordinator, store::Context::MergePolicy::StoreWins);
        auto r = context.insertNewObject("EpubRange");
        r->setValue("bookmd5", "B-old");
        // The whole number an integer column could hold; it has to come back as 1.0 after the
        // change of type.
        r->setValue("version", 1);
        ASSERT_TRUE(context.save());
    }
    ASSERT_TRUE(main()) << "the older store opens";
    const auto rows = main()->fetchObjects(FetchRequest("EpubRange"));
    ASSERT_EQ(rows.size(), 1);
    auto range = store::recordCast<CvEpubRange>(rows.first());
    ASSERT_TRUE(range);
    EXPECT_EQ(range->bookmd5(), "B-old");
    EXPECT_EQ(range->version(), 1.0);
    // A fraction shows that the attribute is now really stored as a double: kept as an integer,
    // 1.7 would come back as 1.
    range->setVersion(1.7);
    // Saved first, so that the value can be read back through reopened() and not just from the
    // record it was set on.
    ASSERT_TRUE(tool()->savedb());
    const auto again = reopened()->fetchObjects(FetchRequest("EpubRange"));
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.first()->value("version").toDouble(), 1.7);

    sqlite3 *db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(m_services->storePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    // The file also records attribute types in a table. Opening the store has to bring that entry
    // up to date along with the values, so the test reads it straight from SQLite.
    sqlite3_prepare_v2(db,
        "SELECT type FROM vl_store_attributes WHERE entity = 'EpubRange' AND name = 'version'", -1, &stmt,
        nullptr);
    // A column may be read only while the statement stands on a row, so a missing entry ends the
    // test here.
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), "double");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
