// The notebook record: options, focus, hashes against independently computed values, the archived
// attribute form, the export name, sync mode changes and the books by number.
#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/UserDefaults.h"

#include "ModelTestSupport.h"

namespace {

const QString kMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kOther = QStringLiteral("fedcba9876543210fedcba9876543210");

// Neither override calls the base class, so a sync request is only recorded and the tests can
// count what a mode change set off.
struct RecordingDropbox : DropboxSyncManager
{
    void refreshSyncMode(const QString &topicId) override { refreshed.append(topicId); }
    void checkSync() override { ++checks; }
    QStringList refreshed;
    int checks = 0;
};

struct RecordingEvernote : EverNoteSyncManager
{
    void checkSync() override { ++checks; }
    int checks = 0;
};

class TopicRecordTest : public modeltest::StoreTest
{
protected:
    // The base SetUp comes first because it provides m_services. Cloud sync is switched off since
    // changeSyncMode() does far less when it is on; the one test of that case turns it on itself.
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        m_services->setDropboxSyncManager(&m_dropbox);
        m_services->setEvernoteSyncManager(&m_evernote);
        fnd::UserDefaults::standardUserDefaults().setBool(false, "corvane_useicloudsync");
    }
    std::shared_ptr<CvTopic> topic(const QVariantMap &values)
    {
        return store::recordCast<CvTopic>(insert("Topic", values));
    }
    std::shared_ptr<CvBookNote> note(const QVariantMap &values)
    {
        return store::recordCast<CvBookNote>(insert("BookNote", values));
    }
    RecordingDropbox m_dropbox;
    RecordingEvernote m_evernote;
};

// The 678 milliseconds are deliberate: a round trip that kept only whole seconds would not give
// this date back.
const QDateTime kDate = QDateTime::fromString("2024-01-02T03:04:05.678Z", Qt::ISODateWithMs);

// Fixed values, because the expected hashes were computed from them. Only lastvisit differs
// between runs, which works because the hashes leave it out.
QVariantMap sampleTopic()
{
    return { { "topicid", "TOPIC-1" }, { "title", "Biology" }, { "mindlinks", "n1|n2" },
        { "booklist", kOther }, { "localbookmd5", kMd5 }, { "privateforum", 1 }, { "date", kDate },
        { "syncmode", 2 }, { "hashtags", "#a" }, { "lastvisit", QDateTime::currentDateTimeUtc() },
        { "usn", 9 }, { "author", "me" } };
}

} // namespace

// Options are kept as JSON text in forumowner. Text that is not a JSON object reads as no options
// at all, which is distinct from an empty map.
TEST_F(TopicRecordTest, Options)
{
    struct Case
    {
        const char *why;
        QVariant json;
        std::optional<QVariantMap> options;
    };
    const Case cases[] = {
        { "no text", QVariant(), std::nullopt },
        { "invalid JSON reads as no options", "{\"FocusNoteId\":", std::nullopt },
        { "JSON that is no object", "[1,2]", std::nullopt },
        { "an object", "{\"HideHighlights\":1}", QVariantMap { { "HideHighlights", 1 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto t = topic({ { "forumowner", c.json } });
        EXPECT_EQ(t->options(), c.options);
    }
    auto t = topic({});
    EXPECT_TRUE(t->setOptions({}));
    EXPECT_EQ(t->optionsJson(), "{}");
    EXPECT_TRUE(t->setOptions({ { "AutoRepetition", 1 }, { "FocusNoteId", "N" } }));
    // QVariantMap keeps its keys sorted, so the text is the same whatever the order of insertion.
    EXPECT_EQ(t->optionsJson(), "{\"AutoRepetition\":1,\"FocusNoteId\":\"N\"}");
    EXPECT_FALSE(t->setOptions({ { "when", QDateTime::currentDateTimeUtc() } }))
        << "no JSON form: nothing changes";
    EXPECT_EQ(t->optionsJson(), "{\"AutoRepetition\":1,\"FocusNoteId\":\"N\"}");
}

// The focus note's own list is used only while that note exists. Until F is created, reads and
// writes fall back to the notebook's list; afterwards both go to F, and the notebook keeps "c".
TEST_F(TopicRecordTest, FocusNoteDecidesTheRootList)
{
    auto t
        = topic({ { "topicid", "T" }, { "mindlinks", "a|b" }, { "forumowner", "{\"FocusNoteId\":\"F\"}" } });
    EXPECT_EQ(t->focusMindlinks(), "a|b") << "the focus note does not exist";
    t->setFocusMindlinks("c");
    EXPECT_EQ(t->mindlinks(), "c");
    auto f = note({ { "noteid", "F" }, { "topicid", "T" }, { "mindlinks", "x|y" } });
    EXPECT_EQ(t->focusNote(), f);
    EXPECT_EQ(t->focusMindlinks(), "x|y");
    t->setFocusMindlinks("z");
    EXPECT_EQ(f->mindlinks(), "z");
    EXPECT_EQ(t->mindlinks(), "c");
}

TEST_F(TopicRecordTest, HashesMatchIndependentValues)
{
    // Golden values computed with Python's hashlib and zlib over the same text forms.
    auto t = topic(sampleTopic());
    EXPECT_EQ(t->contentHash(), "<7ab9e525 417713cc d12933c6 5e637cf1>");
    // Many of the values exceed 2147483647, the largest 32-bit signed number, hence the LL suffix.
    // Attributes that sampleTopic() does not set, such as taglist, count as 0 and are not left
    // out.
    const QVariantMap crc { { "topicid", 3661959390LL }, { "title", 2679696453LL }, { "date", 3760870093LL },
        { "localbookmd5", 3653770582LL }, { "booklist", 1587583951LL }, { "mindlinks", 809624652LL },
        { "taglist", 0 }, { "hashtags", 3102890770LL }, { "thumbnails", 0 }, { "evernoteid", 0 },
        { "forumowner", 0 }, { "privateforum", 2212294583LL } };
    const QVariantMap got = t->dictionaryOfDataCRC();
    // Comparing the key lists first catches extra attributes too, which the loop over the expected
    // keys would miss.
    EXPECT_EQ(got.keys(), crc.keys());
    for (auto it = crc.cbegin(); it != crc.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(got.value(it.key()).toLongLong(), it.value().toLongLong());
    }
    EXPECT_EQ(t->hashOfDataCRC(), "<fd7b8e2d 08488204 2af287de 2b889c8f>");

    QVariantMap later = sampleTopic();
    later["lastvisit"] = QDateTime::currentDateTimeUtc().addDays(3);
    later["topicid"] = "TOPIC-1";
    auto twin = topic(later);
    EXPECT_EQ(twin->contentHash(), t->contentHash()) << "the last visit is no content";
    EXPECT_EQ(twin->dictionaryOfDataCRC(), t->dictionaryOfDataCRC());
    // The counter-check: equal hashes for the twin mean something only if a change of content does
    // alter them.
    twin->setTitle("Zoology");
    EXPECT_NE(twin->contentHash(), t->contentHash());
}

TEST_F(TopicRecordTest, ArchivedFormRoundTrips)
{
    auto source = topic(sampleTopic());
    const QByteArray archive = source->jsonData();
    ASSERT_FALSE(archive.isEmpty());
    const QVariantMap decoded = fnd::ArchiveCodec::decode(archive).toMap();
    EXPECT_FALSE(decoded.contains("usn")) << "sync bookkeeping stays home";
    EXPECT_TRUE(decoded.contains("author"));

    // Starts with values of its own to show both rules: hashtags is content and gets replaced,
    // while usn and synchash describe this record's sync state and stay.
    auto target = topic({ { "hashtags", "#keep?" }, { "usn", 3 }, { "synchash", "<h>" } });
    ASSERT_TRUE(target->setJsonData(archive));
    EXPECT_EQ(target->title(), "Biology");
    EXPECT_EQ(target->value("date").toDateTime(), kDate);
    EXPECT_EQ(target->hashtags(), "#a");
    EXPECT_EQ(target->value("usn").toLongLong(), 3) << "bookkeeping is not restored";
    EXPECT_EQ(target->string("synchash"), "<h>");

    // A missing content attribute means nil in the source, so it clears the target. A missing usn,
    // by contrast, leaves the target's value alone.
    QVariantMap noTags = decoded;
    noTags.remove("hashtags");
    ASSERT_TRUE(target->setJsonData(fnd::ArchiveCodec::encode(noTags)));
    EXPECT_TRUE(target->isNil("hashtags")) << "a missing attribute is cleared";
}

// Restoring is all or nothing: after any refusal, the record must hold the values it had before.
TEST_F(TopicRecordTest, ForeignArchivesChangeNothing)
{
    auto t = topic(sampleTopic());
    const QVariantMap before = t->dictionaryWithValues();
    struct Case
    {
        const char *why;
        QByteArray bytes;
    };
    // The map is sorted, so booklist comes before syncmode. Code that set attributes one by one
    // would already have changed booklist when it reached the bad value.
    QVariantMap badType = fnd::ArchiveCodec::decode(t->jsonData()).toMap();
    badType["booklist"] = "changed before the refusal";
    badType["syncmode"] = "not a number";
    const Case cases[] = {
        { "no bytes", {} },
        { "not an archive", "bplist00garbage" },
        { "an archive of a list", fnd::ArchiveCodec::encode(QVariantList { 1, 2 }) },
        { "a value an attribute refuses", fnd::ArchiveCodec::encode(badType) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(t->setJsonData(c.bytes));
        EXPECT_EQ(t->dictionaryWithValues(), before);
    }
}

TEST_F(TopicRecordTest, ExportName)
{
    const QDateTime now = QDateTime::fromString("2021-06-07T08:09:10Z", Qt::ISODate);
    // Built in local time like the exported name, so the test holds in any time zone.
    const QString suffix = now.toLocalTime().toString("(yyyy-MM-dd-HH-mm-ss)");
    struct Case
    {
        const char *why;
        QVariant title;
        QString name;
    };
    // The 250-character limit applies to the title alone: 300 characters give 250 plus the 21 of
    // the suffix, 271 in all. Replacing an old suffix keeps the space in front of it.
    const Case cases[] = {
        { "an earlier date suffix is replaced", "Biology (2020-01-02-03-04-05)", "Biology " + suffix },
        { "a slash becomes a colon", "a/b", "a:b" + suffix },
        { "line breaks go, ends are trimmed", "  x\r\ny \n", "xy" + suffix },
        { "no title", QVariant(), suffix },
        { "300 characters keep 250", QString(300, u'q'), QString(250, u'q') + suffix },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(topic({ { "title", c.title } })->topicExportName(now), c.name);
    }
    EXPECT_EQ(suffix.size(), 21);
}

// Modes 1 and 0 leave the note's sync hash and its copy in place. Dropbox is told to refresh on
// the first change, but an immediate check follows only on the return to 0.
TEST_F(TopicRecordTest, SyncModeOutsideTheNoteServiceKeepsNoteSyncFields)
{
    auto t = topic({ { "topicid", "T" }, { "usn", 4 } });
    auto n = note({ { "noteid", "N" }, { "topicid", "T" }, { "synchash", "<h>" }, { "usn", 5 } });
    insert("BookNoteSync", { { "noteid", "N" }, { "topicid", "T" } });
    ASSERT_TRUE(tool()->savedb());
    ASSERT_TRUE(t->changeSyncMode(1));
    EXPECT_EQ(t->syncmode().toInt(), 1);
    EXPECT_EQ(n->synchash(), "<h>");
    EXPECT_NE(tool()->getNoteSyncFromId("N"), nullptr);
    EXPECT_EQ(m_dropbox.refreshed, QStringList { "T" });
    EXPECT_EQ(m_dropbox.checks, 0);
    ASSERT_TRUE(t->changeSyncMode(0));
    EXPECT_EQ(m_dropbox.checks, 1) << "back to the default mode syncs with Dropbox at once";
    EXPECT_EQ(m_evernote.checks, 0);
    EXPECT_FALSE(main()->hasChanges()) << "saved";
}

TEST_F(TopicRecordTest, BindingToTheNoteServiceResetsSyncState)
{
    auto t = topic({ { "topicid", "T" }, { "usn", 4 }, { "synchash", "<t>" }, { "author", "a" } });
    auto n = note({ { "noteid", "N" }, { "topicid", "T" }, { "synchash", "<h>" }, { "syncapphash", "<a>" },
        { "usn", 5 }, { "author", "a" } });
    // A note in another notebook, with a copy of its own, shows that the reset stays within the
    // notebook being changed.
    auto other = note({ { "noteid", "O" }, { "topicid", "U" }, { "synchash", "<o>" } });
    insert("BookNoteSync", { { "noteid", "N" }, { "topicid", "T" } });
    insert("BookNoteSync", { { "noteid", "O" }, { "topicid", "U" } });
    ASSERT_TRUE(tool()->savedb());
    ASSERT_TRUE(t->changeSyncMode(2));
    for (const char *key : { "synchash", "syncapphash", "usn", "author" })
        EXPECT_TRUE(n->isNil(key)) << key;
    EXPECT_EQ(other->synchash(), "<o>") << "other notebooks keep theirs";
    EXPECT_TRUE(t->isNil("synchash"));
    EXPECT_TRUE(t->isNil("usn"));
    EXPECT_TRUE(t->syncdirty());
    EXPECT_EQ(tool()->getNoteSyncFromId("N"), nullptr);
    EXPECT_NE(tool()->getNoteSyncFromId("O"), nullptr);
    EXPECT_EQ(m_dropbox.refreshed, QStringList { "T" });
    EXPECT_EQ(m_evernote.checks, 1);
    EXPECT_TRUE(t->changeSyncMode(2)) << "the same mode again does nothing";
    // Still one entry, so the repeated call returned true without telling Dropbox again.
    EXPECT_EQ(m_dropbox.refreshed.size(), 1);
}

// The same change to mode 2 as in the test before, but with cloud sync on: the note keeps its hash
// and neither manager is called.
TEST_F(TopicRecordTest, CloudSyncOnlyMarksTheNotebookDirty)
{
    fnd::UserDefaults::standardUserDefaults().setBool(true, "corvane_useicloudsync");
    auto t = topic({ { "topicid", "T" } });
    auto n = note({ { "noteid", "N" }, { "topicid", "T" }, { "synchash", "<h>" } });
    ASSERT_TRUE(tool()->savedb());
    ASSERT_TRUE(t->changeSyncMode(2));
    EXPECT_TRUE(t->syncdirty());
    EXPECT_EQ(n->synchash(), "<h>");
    EXPECT_TRUE(m_dropbox.refreshed.isEmpty());
    EXPECT_EQ(m_evernote.checks, 0);
}

// Number 0 is the main book from localbookmd5, and 1 onwards are the entries of booklist, split at
// "|". For T, 1 gives kOther, 2 gives "x", and 3 is past the end and gives an empty string.
TEST_F(TopicRecordTest, BookByNumber)
{
    // 32 + 32 characters make a 64-character identity. The library record ties it to the short
    // one, so number 0 returns the long form.
    const QString long64 = kMd5 + QString(32, u'a');
    insert("Book", { { "md5", kMd5 }, { "md5long", long64 }, { "file", "a.pdf" } });
    auto t = topic({ { "topicid", "T" }, { "localbookmd5", kMd5 }, { "booklist", kOther + "|x" } });
    auto bare = topic({ { "topicid", "U" }, { "localbookmd5", kOther } });
    struct Case
    {
        const char *why;
        const CvTopic *topic;
        int index;
        QString md5;
    };
    const Case cases[] = {
        { "a short main book of a library book with a long identity", t.get(), 0, long64 },
        { "an extra book without a library record", t.get(), 1, kOther },
        { "any other entry as written", t.get(), 2, "x" },
        { "beyond the list", t.get(), 3, QString() },
        { "negative", t.get(), -1, QString() },
        { "no extra-book list", bare.get(), 1, QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.topic->bookmd5FromIndex(c.index), c.md5);
    }
}
