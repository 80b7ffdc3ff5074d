// Book, book-settings, tag and cloud-cache records: the preferred identity, the change-detection
// hashes (golden values computed independently with Python's hashlib and zlib) and the archived
// cloud record.
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookTag.h"
#include "model/CvCloudObject.h"
#include "platform/store/StoreCoordinator.h"

#include "ModelTestSupport.h"

#include <QDir>

namespace {

// 32 hex digits, the width of an MD5. The tests double it where they need a long identity of 64
// digits.
const QString kMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");

class BookRecordsTest : public modeltest::StoreTest
{
protected:
    // Inserts through the fixture and casts the result. T must be the class that belongs to the
    // named entity, as nothing ties the two together at compile time.
    template <class T> std::shared_ptr<T> make(const QString &entity, const QVariantMap &values)
    {
        return store::recordCast<T>(insert(entity, values));
    }
};

} // namespace

TEST_F(BookRecordsTest, PreferredIdentity)
{
    struct Case
    {
        const char *why;
        QVariant md5long;
        QString real;
    };
    // An invalid QVariant stands for nil and makes md5real fall back to md5. The third row sets an
    // empty text, which is not nil, so there is no fallback and the answer is empty too.
    const Case cases[] = {
        { "no long identity", QVariant(), kMd5 },
        { "the long identity wins", kMd5 + kMd5, kMd5 + kMd5 },
        { "an empty long identity counts as set", QString(""), "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ((make<CvBook>("Book", { { "md5", kMd5 }, { "md5long", c.md5long } })->md5real()), c.real);
        EXPECT_EQ(
            (make<CvBookConfig>("BookConfig", { { "md5", kMd5 }, { "md5long", c.md5long } })->md5real()),
            c.real);
    }
}

TEST_F(BookRecordsTest, BookSettingsHashes)
{
    auto config = make<CvBookConfig>("BookConfig",
        { { "md5", kMd5 }, { "title", "Algebra" }, { "taglist", "t1|t2" }, { "fontName", "Georgia" },
            { "fontScale", 1.25 }, { "currpage", 7 } });
    EXPECT_EQ(config->contentHash(), "<c2d5b3f2 360ecc0d c3a84238 8bdebd8d>");
    // md5long was not given and still has an entry, 0, while fontName, fontScale and currpage have
    // none. The LL suffix keeps the values 64 bits wide, since a CRC-32 such as 3653770582 does
    // not fit a signed 32-bit integer.
    const QVariantMap crc { { "md5", 3653770582LL }, { "md5long", 0 }, { "taglist", 2210259735LL },
        { "title", 3369075970LL } };
    EXPECT_EQ(config->dictionaryOfDataCRC(), crc);
    EXPECT_EQ(config->hashOfDataCRC(), "<ae02d484 b492e273 3a09bcfd 708e69d9>");

    struct Change
    {
        const char *why;
        const char *key;
        QVariant value;
        bool content, crc;
    };
    // The two flags say whether the content hash and the CRC map must differ once the one value is
    // changed.
    const Change changes[] = {
        { "the reading position is no content", "currpage", 99, false, false },
        { "nor the position within the page", "currpagepercent", 0.5, false, false },
        { "the font counts for the content hash only", "fontName", "Times", true, false },
        { "the Dropbox place is bookkeeping", "cloudurl", "dropbox://x", false, false },
        { "the title counts for both", "title", "Geometry", true, true },
        { "the identity counts for the map", "md5long", kMd5 + kMd5, false, true },
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.why);
        // Each row works on a new copy of the values of config, so changes do not add up and a
        // difference can only come from c.key.
        auto other = make<CvBookConfig>("BookConfig", config->dictionaryWithValues());
        other->setValue(QLatin1String(c.key), c.value);
        // Comparing the inequality with the flag tests both directions: a field that should count
        // but does not fails the row, and so does one that counts but should not.
        EXPECT_EQ(other->contentHash() != config->contentHash(), c.content);
        EXPECT_EQ(other->dictionaryOfDataCRC() != config->dictionaryOfDataCRC(), c.crc);
    }

    // Neither the identity nor an empty title adds anything to the content hash, which agrees with
    // the md5long row above.
    auto empty = make<CvBookConfig>("BookConfig", { { "md5", kMd5 }, { "title", "" } });
    EXPECT_EQ(empty->contentHash(), "<aa7e9487 8e87d5c8 a7b86e62 8a11afe0>") << "\"version\" alone";
}

TEST_F(BookRecordsTest, TagHashes)
{
    auto tag = make<CvBookTag>("BookTag",
        { { "tagid", "T1" }, { "tagname", "Physics" }, { "taglinks", "a|b" }, { "tagclose", true },
            { "usn", 3 } });
    EXPECT_EQ(tag->contentHash(), "<cb7d530e dad366b1 bddfd8fe 3c56a47d>");
    // tagclose and usn are set on the record but have no entry in the map.
    const QVariantMap crc { { "tagid", 1408727187LL }, { "tagname", 3907203064LL },
        { "taglinks", 570016490LL } };
    EXPECT_EQ(tag->dictionaryOfDataCRC(), crc);
    EXPECT_EQ(tag->hashOfDataCRC(), "<78f6efba 5615c591 0fb04c77 cefb42d4>");
    // Taken beforehand because setValue changes this same record in place.
    const QString before = tag->contentHash();
    tag->setValue("tagclose", false);
    EXPECT_EQ(tag->contentHash(), before) << "folding is no change";
    EXPECT_EQ(tag->dictionaryOfDataCRC(), crc);
}

TEST_F(BookRecordsTest, CloudRecordsKeepWhatTheirTypeNeeds)
{
    store::StoreError error;
    // The cache file cannot be created while its folder is missing.
    QDir().mkpath(m_folder);
    auto coordinator = store::StoreCoordinator::open(
        CorvaneSchema::cloudCacheModel(), m_folder + "/cache.sqlite", {}, &error);
    ASSERT_TRUE(coordinator) << qPrintable(error.message);
    store::Context context(coordinator, store::Context::MergePolicy::InMemoryWins);

    CloudRecord record;
    record.recordName = "R1";
    record.zoneName = "notebooks_zone";
    record.changeTag = "tag-7";
    record.creationDate = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
    record.fields = { { "title", "Biology" }, { "count", 3 } };

    struct Case
    {
        const char *why;
        QString recordType;
        QString entryType;
        bool share;
        bool keepsFields;
    };
    // A share goes by two names, "cloudkit.share" on the record and "Share" on the entry, hence
    // the two type columns.
    const Case cases[] = {
        { "a notebook-book link is kept whole", "TopicBookLink", "TopicBookLink", false, true },
        { "a share is kept whole and read back as a share", "cloudkit.share", "Share", true, true },
        { "any other record keeps its system fields only", "BookNote", "BookNote", false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto entry = store::recordCast<CvCloudObject>(context.insertNewObject("CloudObject"));
        ASSERT_TRUE(entry);
        entry->setType(c.entryType);
        // A copy, so that the type and share flag of one row do not reach the next.
        CloudRecord r = record;
        r.recordType = c.recordType;
        r.isShare = c.share;
        ASSERT_TRUE(entry->setCkrecord(r));
        const std::optional<CloudRecord> back = entry->ckrecord();
        ASSERT_TRUE(back);
        // The system fields must come back in each row, including the one that drops its other
        // fields.
        EXPECT_EQ(back->changeTag, "tag-7");
        EXPECT_EQ(back->recordName, "R1");
        EXPECT_EQ(back->creationDate, record.creationDate);
        EXPECT_EQ(back->isShare, c.share);
        // Only whether fields came back is compared, not their values.
        EXPECT_EQ(back->fields.isEmpty(), !c.keepsFields);
    }
    // Bytes that cannot be decoded give no record, and such an entry must not keep the context
    // from saving.
    auto foreign = store::recordCast<CvCloudObject>(context.insertNewObject("CloudObject"));
    foreign->setValue("ckmeta", QByteArray("not an archive"));
    EXPECT_FALSE(foreign->ckrecord());
    EXPECT_TRUE(context.save(&error)) << qPrintable(error.message);
}
