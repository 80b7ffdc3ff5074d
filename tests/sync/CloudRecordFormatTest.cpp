// The wire format: record names, zones and authors; every record type through a document and
// back into a fresh store record; only changed keys on update; refused documents.
#include "sync/CloudRecordFormat.h"
#include "sync/CouchAccount.h"
#include "sync/CouchDocument.h"

#include "model/CorvaneSchema.h"
#include "model/CvActivity.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvBookTag.h"
#include "model/CvTopic.h"
#include "platform/foundation/PngImage.h"
#include "platform/store/StoreCoordinator.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QRectF>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using cloud::CloudDatabase;
using cloud::CloudRecordFormat;
using cloud::CouchDocument;

QDateTime utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

TEST(CouchAccount, APasswordCrossesTheNetworkOnlyEncrypted)
{
    struct Case
    {
        const char *typed;
        QString error; // a string key, or empty
        QString server; // the address kept
    };
    const Case cases[] = {
        { "https://couch.example.org", "", "https://couch.example.org:443" },
        { "https://couch.example.org:6984/some/path", "", "https://couch.example.org:6984" },
        { "http://127.0.0.1:5984", "", "http://127.0.0.1:5984" },
        { "http://localhost", "", "http://localhost:5984" },
        { "http://[::1]:6000", "", "http://[::1]:6000" },
        { "http://couch.example.org", "CloudAddressNeedsHttps", "" },
        { "couch.example.org", "CloudAddressNeedsHttps", "" },
        { "https://me:secret@couch.example.org", "CloudAddressHasPassword", "" },
        { "ftp://couch.example.org", "CloudAddressInvalid", "" },
        { "", "CloudAddressInvalid", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QString error = "unset";
        const QUrl server = cloud::CouchAccount::parseAddress(QString::fromUtf8(c.typed), &error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(server.isValid() ? server.toString() : QString(), c.server);
    }
    const cloud::CouchAccount account { QUrl("https://couch.example.org:443"), QString::fromUtf8("zoë"),
        "pw" };
    EXPECT_EQ(account.databaseName(), "userdb-7a6fc3ab") << "the UTF-8 bytes of the name in hexadecimal";
    EXPECT_EQ(account.recordName(), QString::fromUtf8("zoë@https://couch.example.org:443"));
}

TEST(CloudRecordFormat, NamesZonesAndAuthors)
{
    EXPECT_EQ(CloudRecordFormat::mediaRecordName("N1", "m5"), "N1|m5");
    EXPECT_EQ(CloudRecordFormat::splitMediaName("N1|x|m5"), std::make_pair(QString("N1"), QString("m5")))
        << "the note before the first bar, the md5 after the last";

    const QDateTime time = utc(1700000000123);
    EXPECT_EQ(CloudRecordFormat::reviewTimeKey(time), "1700000000.123");
    EXPECT_EQ(CloudRecordFormat::reviewTimeFromKey(CloudRecordFormat::reviewTimeKey(time)), time);

    const QString long64 = QString(64, 'a');
    EXPECT_FALSE(CloudRecordFormat::bookConfigIdentity(QString(32, 'a'))) << "an old 32-character name";
    EXPECT_EQ(CloudRecordFormat::bookConfigIdentity(long64), std::make_pair(long64, QString(32, 'a')));

    struct Zone
    {
        const char *why;
        QString forumid;
        CloudDatabase db;
        QString zone;
        QString owner;
    };
    const Zone zones[] = {
        { "an own notebook", {}, CloudDatabase::Private, "notebooks_zone", {} },
        { "a shared notebook's zone and owner", "z1:ann", CloudDatabase::Shared, "z1", "ann" },
        { "no colon: the shared database all the same", "z1", CloudDatabase::Shared, "notebooks_zone", {} },
    };
    for (const Zone &z : zones) {
        SCOPED_TRACE(z.why);
        const cloud::RecordZone zone = CloudRecordFormat::zoneOfNotebook(z.forumid);
        EXPECT_EQ(zone.database, z.db);
        EXPECT_EQ(zone.zoneName, z.zone);
        EXPECT_EQ(zone.ownerName, z.owner);
    }

    CloudRecord record;
    record.creatorUserRecordName = "__defaultOwner__";
    EXPECT_EQ(CloudRecordFormat::authorOf(record, "me@http://127.0.0.1:5984"), "me@http://127.0.0.1:5984");
    record.creatorUserRecordName = "ann@http://127.0.0.1:5984";
    EXPECT_EQ(CloudRecordFormat::authorOf(record, "me"), "ann@http://127.0.0.1:5984");
}

class RecordStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString folder = QString::fromStdString(vltest::makeTempDir("records"));
        store::StoreError error;
        auto coordinator = store::StoreCoordinator::open(
            CorvaneSchema::mainModel(), folder + "/Vellorances.sqlite", {}, &error);
        ASSERT_TRUE(coordinator) << error.message.toStdString();
        m_context = std::make_unique<store::Context>(coordinator, store::Context::MergePolicy::StoreWins);
    }
    template <class T> std::shared_ptr<T> make(const QString &entity)
    {
        return std::dynamic_pointer_cast<T>(m_context->insertNewObject(entity));
    }
    // The record written as a document, sent as JSON text and read back.
    static CloudRecord throughDocument(const CloudRecord &record)
    {
        QString error;
        const QJsonObject document = CouchDocument::toDocument(record, "op-1", &error);
        EXPECT_FALSE(document.isEmpty()) << error.toStdString();
        const CouchDocument::Read read = CouchDocument::fromJson(QJsonDocument(document).toJson());
        EXPECT_TRUE(read.record) << read.error.toStdString();
        return read.record.value_or(CloudRecord());
    }
    std::unique_ptr<store::Context> m_context;
};

std::shared_ptr<CvTopic> fillTopic(const std::shared_ptr<CvTopic> &topic)
{
    topic->setTopicid("T1");
    topic->setTitle("Cells");
    topic->setValue("date", utc(1700000000000));
    topic->setLocalbookmd5("b1");
    topic->setMindlinks("N1|N2");
    topic->setHashtags("#a #b");
    topic->setMapStyle(1);
    topic->setOptionsJson("{\"publicCloud\":true}");
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray("rest");
    topic->setValue("thumbnails", QVariantList { QVariant::fromValue(fnd::PngImage(png)) });
    return topic;
}

TEST_F(RecordStore, EveryTypeThroughADocumentAndBack)
{
    auto topic = fillTopic(make<CvTopic>("Topic"));
    auto note = make<CvBookNote>("BookNote");
    note->setNoteid("N1");
    note->setTopicid("T1");
    note->setBookmd5("b1");
    note->setNotetitle("Mitosis");
    note->setStartpage(4);
    note->setStartpos("{1,2}");
    note->setHighlight_pic({ { "rect", QRectF(1, 2, 3, 4) }, { "paint", "m5" } });
    note->setHighlights({ QVariantMap { { "page", 4 } } });
    note->setNotes({ QVariantMap { { "type", "text" }, { "text", "hello" } } });
    note->setNote_date(utc(1700000000456));
    note->setMindclose(true);
    note->setZindex(-7);
    auto config = make<CvBookConfig>("BookConfig");
    config->setValue("md5", QString(32, 'c'));
    config->setValue("md5long", QString(32, 'c') + QString(32, 'd'));
    config->setTitle("Biology");
    config->setValue("taglist", "t1|t2");
    auto tag = make<CvBookTag>("BookTag");
    tag->setTagid("tg");
    tag->setTagname("Science");
    tag->setTaglinks("tg2");
    auto row = make<CvActivity>("Activity");
    row->setValue("action", "SpacedRepetition");
    row->setValue("noteid", "N1");
    row->setValue("topicid", "T1");
    row->setValue("info", "{\"ef\":2.5}");
    row->setValue("visited", true);
    row->setValue("time", utc(1700000000789));

    struct Case
    {
        const char *why;
        CloudRecord sent;
        std::function<QStringList(const CloudRecord &)> apply; // into a fresh record
        std::function<bool()> same;
        std::shared_ptr<CvRecord> fresh;
    };
    auto topic2 = make<CvTopic>("Topic");
    auto note2 = make<CvBookNote>("BookNote");
    auto config2 = make<CvBookConfig>("BookConfig");
    auto tag2 = make<CvBookTag>("BookTag");
    auto row2 = make<CvActivity>("Activity");
    const auto sameValues = [](const CvRecord &a, const CvRecord &b, const QStringList &keys) {
        for (const QString &key : keys) {
            EXPECT_EQ(a.value(key), b.value(key)) << key.toStdString();
            if (a.value(key) != b.value(key))
                return false;
        }
        return true;
    };
    const Case cases[] = {
        { "a notebook: map style and options under their record keys, pictures as PNG data",
            CloudRecordFormat::topicRecord(*topic, std::nullopt),
            [&](const CloudRecord &r) { return CloudRecordFormat::apply(r, *topic2); },
            [&] {
                return sameValues(*topic, *topic2,
                           { "title", "date", "localbookmd5", "mindlinks", "hashtags", "privateforum",
                               "forumowner" })
                    && topic2->value("thumbnails").toList().size() == 1;
            },
            topic2 },
        { "a note: dictionaries and lists as JSON bytes, dates to the millisecond",
            CloudRecordFormat::noteRecord(*note, std::nullopt),
            [&](const CloudRecord &r) { return CloudRecordFormat::apply(r, *note2); },
            [&] {
                return sameValues(*note, *note2,
                    { "topicid", "bookmd5", "notetitle", "startpage", "startpos", "highlight_pic",
                        "highlights", "notes", "note_date", "mindclose", "zindex" });
            },
            note2 },
        { "book settings under the long identity", CloudRecordFormat::bookConfigRecord(*config, std::nullopt),
            [&](const CloudRecord &r) { return CloudRecordFormat::apply(r, *config2); },
            [&] {
                return sameValues(*config, *config2, { "title", "taglist" });
            },
            config2 },
        { "a book tag", CloudRecordFormat::bookTagRecord(*tag, std::nullopt),
            [&](const CloudRecord &r) { return CloudRecordFormat::apply(r, *tag2); },
            [&] {
                return sameValues(*tag, *tag2, { "tagname", "taglinks" });
            },
            tag2 },
        { "a review row named by its time", CloudRecordFormat::reviewRecord(*row, std::nullopt),
            [&](const CloudRecord &r) { return CloudRecordFormat::apply(r, *row2); },
            [&] {
                return sameValues(*row, *row2, { "noteid", "topicid", "info", "visited", "time" });
            },
            row2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const CloudRecord back = throughDocument(c.sent);
        EXPECT_EQ(back.recordName, c.sent.recordName);
        EXPECT_EQ(back.recordType, c.sent.recordType);
        EXPECT_EQ(back.parentName, c.sent.parentName);
        EXPECT_EQ(c.apply(back), QStringList()) << "every key read back";
        EXPECT_TRUE(c.same());
    }
    EXPECT_EQ(cases[1].sent.parentName, "T1") << "a note belongs to its notebook";
    EXPECT_EQ(cases[2].sent.recordName, QString(32, 'c') + QString(32, 'd'));
    EXPECT_EQ(cases[4].sent.recordName, "1700000000.789");

    const CloudRecord media
        = throughDocument(CloudRecordFormat::mediaRecord("N1", "m5", "T1", {}, std::nullopt));
    EXPECT_EQ(media.recordName, "N1|m5");
    EXPECT_EQ(media.parentName, "N1");
    EXPECT_EQ(media.fields.value("topicid"), "T1");
    const CloudRecord link = throughDocument(CloudRecordFormat::bookLinkRecord(
        "T1", "z:ann", "b1", "a:b.pdf", "http://x/b1", utc(1700000009000), std::nullopt));
    EXPECT_EQ(link.recordName, "T1|b1");
    EXPECT_EQ(link.fields.value("date").toDateTime(), utc(1700000009000));
}

TEST_F(RecordStore, AnUpdateSendsOnlyTheChangedKeys)
{
    auto topic = fillTopic(make<CvTopic>("Topic"));
    auto config = make<CvBookConfig>("BookConfig");
    config->setValue("md5", QString(32, 'c'));
    config->setTitle("Biology");
    auto cachedOf = [](const cloud::CacheEntry &entry, const QString &tag) {
        cloud::CacheEntry cached = entry;
        CloudRecord system;
        system.changeTag = tag;
        cached.record = system;
        return cached;
    };
    const auto topicCached = cachedOf(CloudRecordFormat::topicEntry(*topic), "2-t");
    const auto configCached = cachedOf(CloudRecordFormat::bookConfigEntry(*config), "5-c");

    struct Case
    {
        const char *why;
        std::function<void()> change;
        std::function<CloudRecord()> record;
        QStringList keys;
    };
    const Case cases[] = {
        { "nothing changed: no key", [] {},
            [&] { return CloudRecordFormat::topicRecord(*topic, topicCached); }, {} },
        { "the map style travels as mapStyle", [&] { topic->setMapStyle(0); },
            [&] { return CloudRecordFormat::topicRecord(*topic, topicCached); }, { "mapStyle" } },
        { "options and title", [&] { topic->setOptionsJson("{}"), topic->setTitle("Tissues"); },
            [&] { return CloudRecordFormat::topicRecord(*topic, topicCached); },
            { "mapStyle", "optionsJson", "title" } },
        { "a cleared key is sent to clear it", [&] { topic->setValue("hashtags", QVariant()); },
            [&] { return CloudRecordFormat::topicRecord(*topic, topicCached); },
            { "hashtags", "mapStyle", "optionsJson", "title" } },
        { "book settings always send both keys", [] {},
            [&] { return CloudRecordFormat::bookConfigRecord(*config, configCached); },
            { "taglist", "title" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        c.change();
        const CloudRecord record = c.record();
        QStringList keys = record.fields.keys();
        keys.sort();
        EXPECT_EQ(keys, c.keys);
        EXPECT_FALSE(record.changeTag.isEmpty()) << "sent with the cached change tag";
    }
    EXPECT_FALSE(CloudRecordFormat::topicRecord(*topic, topicCached).fields.value("hashtags").isValid());
}

// The child process of the test below prints the hash of the same notebook.
TEST_F(RecordStore, CrcMapHashIsTheSameInAnotherProcess)
{
    auto topic = fillTopic(make<CvTopic>("Topic"));
    const QString hash = topic->hashOfDataCRC();
    if (qEnvironmentVariableIsSet("VL_PRINT_CRC_HASH")) {
        std::printf("hash=%s\n", qPrintable(hash));
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VL_PRINT_CRC_HASH", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
        { "--gtest_filter=RecordStore.CrcMapHashIsTheSameInAnotherProcess" });
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const qsizetype at = out.indexOf("hash=");
    ASSERT_GE(at, 0) << out.toStdString();
    EXPECT_EQ(out.mid(at + 5, hash.size()), hash);
    EXPECT_FALSE(hash.isEmpty());
}

TEST(CouchDocument, BadDocumentsAreRefused)
{
    struct Case
    {
        const char *why;
        QByteArray json;
    };
    const Case cases[] = {
        { "not JSON", "<html>502</html>" },
        { "not an object", "[1,2]" },
        { "no name", R"({"type":"Topic"})" },
        { "no type", R"({"_id":"T"})" },
        { "a type that is not text", R"({"_id":"T","type":7})" },
        { "values not an object", R"({"_id":"T","type":"Topic","values":[]})" },
        { "a date that is not a number", R"({"_id":"T","type":"Topic","values":{"date":{"$date":"x"}}})" },
        { "bytes that are not base64", R"({"_id":"T","type":"Topic","values":{"b":{"$bytes":"%%%"}}})" },
        { "an unknown object form", R"({"_id":"T","type":"Topic","values":{"v":{"a":1}}})" },
        { "nested lists", R"({"_id":"T","type":"Topic","values":{"v":[[1]]}})" },
        { "a parent that is not text", R"({"_id":"T","type":"Topic","parent":{}})" },
        { "larger than the limit",
            "{\"_id\":\"T\",\"type\":\"Topic\",\"values\":{\"v\":\""
                + QByteArray(CouchDocument::kMaxDocumentBytes, 'a') + "\"}}" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const CouchDocument::Read read = CouchDocument::fromJson(c.json);
        EXPECT_FALSE(read.record);
        EXPECT_FALSE(read.error.isEmpty());
    }
    const CouchDocument::Read deleted
        = CouchDocument::fromJson(R"({"_id":"T","_rev":"2-a","_deleted":true})");
    ASSERT_TRUE(deleted.record);
    EXPECT_TRUE(deleted.deleted);
    EXPECT_EQ(deleted.record->recordName, "T");
}

} // namespace
