/*
 * Checks how tags are put on notebooks and books, looked up, searched and deleted, using a small
 * tag tree that contains a cycle. SetUp adds tags, settings, a third notebook and visit dates to
 * the data of QueryFixture, and the tests start from there. Parents point down to their sub-tags
 * through the "|" separated taglinks, while items name their tags in taglist. A book's tags are
 * kept in its settings, so edits and lookups for books pass through those. The helpers reduce
 * records and rows to lists of ids, which are compared in answer order or sorted.
 */
#include "QueryFixture.h"

#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookTag.h"
#include "model/CvSetting.h"
#include "model/StoreQuery.h"

namespace {

// Tag tree: Reading -> {Art -> {Art history -> Reading (a cycle)}, Biology}; Lonely stands alone.
// No id is a part of another: membership in the lists is tested by substring, as sync peers do.
// Book A (long identity) carries Art and its sub-tag Art history, book B Biology; settings without
// a library book: one untagged by the empty text, one by nil, one naming a tag that no longer
// exists. Notebooks: T1 under Art history, T2 (hidden) under Biology, T3 under Reading.
class BookTags : public modeltest::QueryFixture
{
protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        // A fatal failure in the base SetUp only leaves that function. Without this check the
        // lines below would go on and use notebooks and books that may not exist.
        ASSERT_FALSE(HasFatalFailure());
        tag("tR", "Reading", "tA|tB");
        tag("tA", "Art", "tH");
        tag("tH", "Art history", "tR");
        tag("tB", "Biology", "");
        tag("tLone", "Lonely", QVariant());
        // Book A gets both widths, the first 32 digits as md5 and the whole as md5long.
        config(kBookA.left(32), "tA|tH", kBookA);
        config(kBookB, "tB");
        config(QString(32, QLatin1Char('c')), "");
        config(QString(32, QLatin1Char('d')), QVariant());
        config(QString(32, QLatin1Char('e')), "tGone");
        tool()->getTopicFromId("T1")->setValue("taglist", "tH");
        tool()->getTopicFromId("T2")->setValue("taglist", "tB");
        topic("T3", kBookC, {}, { { "taglist", "tR" } });
        // The visits are a day apart, with B the later one, so newest first means B before A.
        book(kBookA)->setValue("lastvisit", QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()));
        book(kBookB)->setValue("lastvisit", QDateTime(QDate(2025, 1, 2), QTime(0, 0), QTimeZone::utc()));
    }

    // links is a QVariant so that a tag can have an empty list, like tB, or nil, like tLone.
    void tag(const QString &id, const QString &name, const QVariant &links)
    {
        insert("BookTag", { { "tagid", id }, { "tagname", name }, { "taglinks", links } });
    }
    void config(const QString &md5, const QVariant &taglist, const QString &md5long = {})
    {
        QVariantMap values { { "md5", md5 }, { "taglist", taglist } };
        // Left out when not given, so that md5long stays nil and is not stored as an empty text.
        if (!md5long.isNull())
            values.insert("md5long", md5long);
        insert("BookConfig", values);
    }
    std::shared_ptr<CvBook> book(const QString &md5) { return tool()->getBookFromMd5(md5); }
    // Looks without making settings, so a check cannot create what it is checking. The result is
    // used directly, so settings must exist for the identity.
    QVariant taglistOf(const QString &md5)
    {
        return tool()->getBookConfigFromMd5(md5, false)->value("taglist");
    }
    QVariant taglinksOf(const QString &id) { return tool()->getBookTag(id)->value("taglinks"); }
    // The ids of deleted tags, in the order in which the deletions were recorded.
    QStringList deltags()
    {
        const QVariantList list = tool()->getSetting()->uistatus().value("deltags").toList();
        QStringList out;
        for (const QVariant &v : list)
            out << v.toString();
        return out;
    }

    // Keeps the order of the records, so a test can check the order of an answer; where it is
    // open, the result goes through sorted.
    template <class T> static QStringList keys(const QList<std::shared_ptr<T>> &records, const char *key)
    {
        QStringList out;
        for (const auto &r : records)
            out << r->value(QLatin1String(key)).toString();
        return out;
    }
    static QStringList keys(const QList<QVariantMap> &rows, const char *key)
    {
        QStringList out;
        for (const auto &r : rows)
            out << r.value(QLatin1String(key)).toString();
        return out;
    }
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }
};

} // namespace

TEST_F(BookTags, AddAndRemoveEditTheListsOfEveryKindOfItem)
{
    struct Case
    {
        const char *why;
        bool add;
        QVariant before;
        QVariant after; // invalid: nil
    };
    // Adding a tag that is already there leaves the text alone, empty entries included. A real
    // addition rewrites it: "a||b" becomes "a|b|tX". Removing rewrites it even when the tag is
    // absent, and a list that ends up without entries becomes nil, not the empty text.
    const Case cases[] = {
        { "adding to the empty text gives exactly the id", true, "", "tX" },
        { "adding to nil gives exactly the id", true, QVariant(), "tX" },
        { "an item that has the tag stays unchanged", true, "a||tX", "a||tX" },
        { "adding drops empty entries", true, "a||b", "a|b|tX" },
        { "a tag held twice loses only its first entry", false, "tX|a|tX", "a|tX" },
        { "removing from nil does nothing", false, QVariant(), QVariant() },
        { "removing an absent tag still normalises the list", false, "a||b", "a|b" },
        { "removing the only tag leaves nil", false, "tX", QVariant() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto topic = tool()->getTopicFromId("T1");
        const auto config = tool()->getBookConfigFromMd5(kBookB);
        const auto item = tool()->getBookTag("tLone"); // not an item: ignored
        topic->setValue("taglist", c.before);
        config->setValue("taglist", c.before);
        // One call handles a mixed list. The notebook and the settings start with the same text
        // and must end with the same text, while the tag record among them must not gain a
        // taglist.
        const QList<store::RecordPtr> items { topic, config, item };
        if (c.add)
            tool()->addTag("tX", items);
        else
            tool()->removeTag("tX", items);
        EXPECT_EQ(topic->value("taglist"), c.after) << "notebook";
        EXPECT_EQ(config->value("taglist"), c.after) << "book settings";
        EXPECT_FALSE(tool()->getBookTag("tLone")->value("taglist").isValid());
    }

    // A book is tagged through its settings, which are made when missing.
    const QString kNew = QString(32, QLatin1Char('9'));
    insert("Book", { { "md5", kNew } });
    ASSERT_FALSE(tool()->getBookConfigFromMd5(kNew, false));
    tool()->addTag("tB", { book(kNew) });
    ASSERT_TRUE(tool()->getBookConfigFromMd5(kNew, false));
    EXPECT_EQ(taglistOf(kNew), QVariant("tB"));
    EXPECT_EQ(keys(tool()->getBookTags(book(kNew)), "tagid"), QStringList { "tB" });
}

TEST_F(BookTags, LookupsOfOneTag)
{
    EXPECT_EQ(tool()->getBookTags().size(), 5);
    EXPECT_FALSE(tool()->getBookTag("tGone"));
    EXPECT_FALSE(tool()->getBookTag(QString()));
    EXPECT_EQ(tool()->getParentBookTag("tH")->tagid(), "tA");
    EXPECT_FALSE(tool()->getParentBookTag("tLone")) << "a root tag";
    // The cycle gives even the top tag a parent: tH lists tR in its taglinks.
    EXPECT_EQ(keys(tool()->getTagLinkers("tR"), "tagid"), QStringList { "tH" });
    EXPECT_EQ(sorted(keys(tool()->getBookTags(book(kBookA)), "tagid")), (QStringList { "tA", "tH" }));
    // T1 itself has only tH; tA comes from the settings of its main book. Both sources name tH,
    // yet it is returned once.
    EXPECT_EQ(sorted(keys(tool()->getTopicTags(tool()->getTopicFromId("T1")), "tagid")),
        (QStringList { "tA", "tH" }))
        << "the notebook's own tags and its main book's";
    // Only the tag itself counts here, not its sub-tags. T2 is found although it is hidden.
    EXPECT_EQ(keys(tool()->getTopicsByTagAsID("tB"), "topicid"), QStringList { "T2" });
}

TEST_F(BookTags, TagsWithTheirSubtagsEndOnCycles)
{
    struct Case
    {
        const char *why;
        QString tag;
        QStringList configs; // md5 of the settings, in answer order
        QStringList topics; // in answer order
    };
    const QString a = kBookA.left(32);
    // The notebook order shows a walk that finishes one branch before the next. From tR it visits
    // tR, tA, tH and tB, giving T3, T1, T2; from tH it visits tH, tR, tA and tB, giving T1, T3,
    // T2. A tag already visited ends its branch.
    const Case cases[] = {
        { "the root: each book once although it carries a tag and its sub-tag; the cycle back to the root "
          "ends",
            "tR", { a, kBookB }, { "T3", "T1", "T2" } },
        { "a tag inside the cycle reaches its ancestors' items through it", "tH", { a, kBookB },
            { "T1", "T3", "T2" } },
        { "a leaf", "tB", { kBookB }, { "T2" } },
        { "no tag: nil or empty lists only, not a deleted tag's id", "Uncategorized",
            { QString(32, QLatin1Char('c')), QString(32, QLatin1Char('d')) }, {} },
        { "an unknown tag has no items", "tGone", {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QStringList configs = keys(tool()->getAllBookConfigsByTag(c.tag), "md5");
        // The order of untagged settings is left open, so that row is compared sorted. Its
        // notebooks are checked after the loop.
        EXPECT_EQ(c.tag == "Uncategorized" ? sorted(configs) : configs, c.configs);
        if (c.tag == "Uncategorized")
            continue;
        EXPECT_EQ(keys(tool()->getAllTopicsByTag(c.tag), "topicid"), c.topics);
        EXPECT_EQ(keys(tool()->getAllTopicsByTagAsID(c.tag), "topicid"), c.topics);
    }
    EXPECT_EQ(sorted(keys(tool()->getAllTopicsByTag("Uncategorized"), "topicid")), QStringList {})
        << "every notebook of the fixture is tagged";

    EXPECT_EQ(keys(tool()->getAllBooksByTag("tR"), "md5"), (QStringList { kBookB, a }))
        << "newest visit first, once";
    // Book B is reached from tA by way of tH, tR and tB. Its row has no md5long key, as that value
    // is nil.
    EXPECT_EQ(tool()->getAllBooksByTagAsID("tA"),
        (QList<QVariantMap> { { { "md5", kBookB } }, { { "md5", a }, { "md5long", kBookA } } }))
        << "identities only, nil left out";
    EXPECT_TRUE(tool()->getAllBooksByTag("tGone").isEmpty());

    // The rows passed in are the starting tags and belong to the answer themselves. A row without
    // taglinks, as in the next check, gives just its own id.
    EXPECT_EQ(sorted(tool()->getAllSubtags({ { { "tagid", "tA" }, { "taglinks", "tH" } } })),
        (QStringList { "tA", "tB", "tH", "tR" }))
        << "descendants through the cycle, each once";
    EXPECT_EQ(tool()->getAllSubtags({ { { "tagid", "tLone" } } }), QStringList { "tLone" });
}

TEST_F(BookTags, SearchesByTagName)
{
    const QString a = kBookA.left(32);
    struct Case
    {
        const char *why;
        QString name;
        // No value means that the search is not limited to certain books.
        std::optional<QStringList> books;
        QStringList md5s;
        QStringList topics;
    };
    // "ART" matches Art and Art history, and from there the cycle leads on to Reading and Biology,
    // so items of all four tags turn up. In the second row kBookC is given but not expected: tR is
    // on its notebook T3, not on settings made here for the book.
    const Case cases[] = {
        { "a name part, any case: the tags, their sub-tags and both widths of their books", "ART",
            std::nullopt, { a, kBookA, kBookB }, { "T1", "T2", "T3" } },
        { "kept to the given books", "art", QStringList { kBookB, kBookC }, { kBookB },
            { "T1", "T2", "T3" } },
        { "a leaf tag", "biol", std::nullopt, { kBookB }, { "T2" } },
        { "no tag of that name", "chemistry", std::nullopt, {}, {} },
        { "a quote or a percent sign is matched literally", "\"%", std::nullopt, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The expected identities are sorted too, as the table lists them by book; the notebook
        // ids already stand in sorted order there.
        EXPECT_EQ(sorted(tool()->searchBookmd5sByTagName(c.name, c.books)), sorted(c.md5s));
        EXPECT_EQ(sorted(tool()->searchTopicidsByTagName(c.name)), c.topics);
    }
}

TEST_F(BookTags, DeletingTagsClearsEveryReferenceAndRecordsTheDeletion)
{
    // The id is taken out of both kinds of list: "tA|tH" in the settings of book A becomes "tH",
    // and "tA|tB" in the links of tR becomes "tB".
    tool()->deleteBookTag("tA");
    EXPECT_FALSE(tool()->getBookTag("tA"));
    EXPECT_EQ(taglistOf(kBookA), QVariant("tH"));
    EXPECT_EQ(taglinksOf("tR"), QVariant("tB"));
    EXPECT_TRUE(tool()->getBookTag("tH")) << "a sub-tag stays, now a root tag";
    EXPECT_FALSE(tool()->getParentBookTag("tH"));
    EXPECT_EQ(deltags(), QStringList { "tA" });

    // There is no such tag record, but the id is still cleared from the settings that name it.
    tool()->deleteBookTag("tGone");
    EXPECT_FALSE(taglistOf(QString(32, QLatin1Char('e'))).isValid()) << "a stale id is cleared";
    EXPECT_EQ(deltags(), QStringList { "tA" }) << "nothing recorded without a record";

    // tH -> tR -> tB: the deepest first; the list leading back to tH ends the walk.
    tool()->deleteBookTagTree("tH");
    // tA comes from the first deletion above; the tree adds the other three behind it.
    EXPECT_EQ(deltags(), (QStringList { "tA", "tB", "tR", "tH" }));
    EXPECT_EQ(keys(tool()->getBookTags(), "tagid"), QStringList { "tLone" });
    for (const QString &md5 : { kBookA, kBookB })
        EXPECT_FALSE(taglistOf(md5).isValid()) << qPrintable(md5);
    for (const char *id : { "T1", "T2", "T3" })
        EXPECT_FALSE(tool()->getTopicFromId(QString::fromLatin1(id))->value("taglist").isValid()) << id;
    EXPECT_TRUE(tool()->savedb());
}

TEST_F(BookTags, DetachingFromParents)
{
    tag("tDup", "Dup", "tB|tLone|tB");
    // Goes through all parents and takes one entry from each: "tA|tB" of tR becomes "tA". The tag
    // tB itself is not deleted.
    tool()->removeAllTagLinkers("tB");
    EXPECT_EQ(taglinksOf("tR"), QVariant("tA"));
    EXPECT_EQ(taglinksOf("tDup"), QVariant("tLone|tB")) << "the first entry only";
    tool()->removeAllTagLinkers("tH");
    EXPECT_FALSE(taglinksOf("tA").isValid()) << "an emptied list is nil";
}
