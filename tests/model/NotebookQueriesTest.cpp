/*
 * Checks how notebooks are found, listed, searched, created and deleted, and how a note leads to a
 * place in its book. The fixture builds seven notebooks that differ in book, visibility, sharing,
 * tags and title, and each has its own visit day, so a result's order can be checked as well as
 * its content. Tests call the model tool and compare ids, often through a table of cases. Where
 * the note service matters, a fake account is installed and posted notifications are collected.
 */
#include "QueryFixture.h"

#include "model/CvBook.h"
#include "model/CvMedia.h"
#include "model/EverNoteSyncManager.h"
#include "model/StoreQuery.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

// A note-service engine with a settable signed-in account.
class FakeNoteService : public EverNoteSyncManager
{
public:
    // An empty account means nobody is signed in, which is the state until a test sets one. Tests
    // change it between calls to act as another user.
    std::optional<QVariantMap> userInfo() const override { return account; }
    std::optional<QVariantMap> account;
};

// Collects the notifications of one name while alive.
class Posts
{
public:
    // The handler keeps a pointer to this object, so the object must stay in place while it is
    // registered.
    explicit Posts(const QString &name)
        : m_id(fnd::NotificationCenter::defaultCenter().addHandler(
            name, nullptr, [this](const fnd::Notification &n) { list << n.userInfo(); }))
    {
    }
    // Without this, a later notification would write into a destroyed list.
    ~Posts() { fnd::NotificationCenter::defaultCenter().removeObserverById(m_id); }
    // Declared before the observer id so that the list already exists when the constructor
    // registers the handler.
    QList<QVariantMap> list;

private:
    fnd::NotificationCenter::ObserverId m_id;
};

// Beside the shared fixture (T1 visible on book A in its long form, T2 hidden on book B): book A's
// notebooks in both widths, a received share, a notebook on a book outside the library, titles
// for the word search, and a tag tree whose child lists lead back to each other.
class NotebookQueries : public modeltest::QueryFixture
{
protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        // A fatal assertion in the base set-up only returns from that function. This stops here
        // instead of building on a half-made store.
        ASSERT_FALSE(HasFatalFailure());
        // The day equals the number in the id, so newest visit first means T7 down to T1.
        visit("T1", 1);
        visit("T2", 2);
        // Stored under the first 32 characters of book A's identity while T1 uses all 64, with
        // book B as an extra book. The title holds both "bio" and "chem" inside a single word.
        topic("T3", kBookA.left(32), {},
            { { "title", "Biochemistry notes" }, { "booklist", kBookB }, { "date", fnd::Clock::now() } });
        visit("T3", 3);
        topic("T4", kBookB, {}, { { "title", "chem BIO" }, { "taglist", "tagPhysics" } });
        visit("T4", 4);
        // Visible, and its title matches the word search, so only the missing library book can
        // keep it out.
        topic("T5", kBookC, {}, { { "title", "bio chem outside the library" } });
        visit("T5", 5);
        // Hidden but with a forum id, which is what sets a received share apart from the plainly
        // hidden T2.
        topic(
            "T6", kBookA, fnd::Clock::now(), { { "title", "Shared bio chem" }, { "forumid", "zone:owner" } });
        visit("T6", 6);
        // Holds the characters that mean something in quoted strings, wildcards and escapes, for
        // searches that must take them literally.
        topic("T7", kBookB, {}, { { "title", "say \"x\" 100% a\\b it's" } });
        visit("T7", 7);
        // Book A has settings without tags and book B is tagged Science, so tag searches reach
        // book B's notebooks and Uncategorized reaches book A's.
        insert("BookConfig", { { "md5", kBookA.left(32) }, { "md5long", kBookA } });
        insert("BookConfig", { { "md5", kBookB }, { "taglist", "tagScience" } });
        // Science -> Physics -> Science: a cycle as a sync from two devices can leave it.
        insert(
            "BookTag", { { "tagid", "tagScience" }, { "tagname", "Science" }, { "taglinks", "tagPhysics" } });
        insert(
            "BookTag", { { "tagid", "tagPhysics" }, { "tagname", "Physics" }, { "taglinks", "tagScience" } });
    }
    void TearDown() override
    {
        // The fake service is a local of the test body and is already destroyed by now, so the
        // pointer has to be cleared before the base tears down.
        m_services->setEvernoteSyncManager(nullptr);
        QueryFixture::TearDown();
    }

    // The notebook must already exist, because its record is looked up and changed in place.
    void visit(const QString &id, int day)
    {
        tool()->getTopicFromId(id)->setValue(
            "lastvisit", QDateTime(QDate(2025, 2, day), QTime(9, 0), QTimeZone::utc()));
    }
    // Values in the second argument win over the md5 given first.
    std::shared_ptr<CvBook> book(const QString &md5, const QVariantMap &more = {})
    {
        QVariantMap values { { "md5", md5 } };
        values.insert(more);
        return store::recordCast<CvBook>(insert("Book", values));
    }
    static QStringList topicIds(const QList<std::shared_ptr<CvTopic>> &topics)
    {
        QStringList out;
        for (const auto &t : topics)
            out.append(t->topicid());
        return out;
    }
    // For results whose order is not part of what is being checked.
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }
    int topicCount(const QString &format, const QVariantList &args = {})
    {
        return int(StoreQuery(main(), "Topic", format, args).count());
    }
};

} // namespace

// An identity may be stored in 64 or 32 characters. Lookup by one book matches across the two
// widths, lookup by a list of books compares exactly, and both must keep hidden notebooks out
// unless shares are asked for.
TEST_F(NotebookQueries, NotebooksOfBooksByIdentity)
{
    struct Case
    {
        const char *why;
        QString md5;
        QStringList expected;
    };
    const Case byBook[] = {
        { "64 characters find the main book stored in either width; hidden notebooks stay out", kBookA,
            { "T1", "T3" } },
        { "32 characters find every main book that begins with them", kBookA.left(32), { "T1", "T3" } },
        { "a short-only book", kBookB, { "T4", "T7" } },
        { "the empty identity (the bookmark notebook's) matches nothing rather than everything", "", {} },
        { "a word with quotes is an identity like any other", "\" or 1=1", {} },
    };
    for (const Case &c : byBook) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(sorted(topicIds(tool()->getTopicsOfBook(c.md5))), c.expected);
    }

    using Scope = CvModelTool::TopicScope;
    EXPECT_EQ(topicIds(tool()->getTopicsOfBooks({ kBookA }, Scope::Visible)), QStringList { "T1" })
        << "identities compare exactly, without width matching";
    // Giving both widths finds both notebooks. T3 was visited on day 3 and T1 on day 1, which
    // fixes the order.
    EXPECT_EQ(topicIds(tool()->getTopicsOfBooks({ kBookA, kBookA.left(32) }, Scope::Visible)),
        (QStringList { "T3", "T1" }))
        << "newest visit first";
    EXPECT_EQ(topicIds(tool()->getTopicsOfBooks({ kBookA }, Scope::ReceivedShares)), QStringList { "T6" })
        << "forum mode: hidden notebooks received through a share";
    const auto rows = tool()->getTopicsOfBooksAsID({ kBookB }, Scope::Visible);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QVariantMap { { "topicid", "T7" } })) << "only the id";

    // T4 and T7 have the same book as their main book and are therefore not references to it.
    EXPECT_EQ(topicIds(tool()->getRefTopicsOfBook(kBookB)), QStringList { "T3" }) << "held as an extra book";
    EXPECT_TRUE(tool()->getRefTopicsOfBook(QString()).isEmpty());

    // From here on, the link between notebook and book comes from notes. T4 and T7 have book B as
    // their main book but now hold notes on book A.
    note("n1", "T4", { { "bookmd5", kBookA.left(32) } });
    note("n2", "T2", { { "bookmd5", kBookA } }); // hidden notebook
    note("n3", "T7", { { "bookmd5", kBookA.left(32) } });
    EXPECT_EQ(sorted(tool()->getRefTopicsOfBookList({ kBookA })), (QStringList { "T4", "T7" }))
        << "a 64-character identity also finds notes in the 32-character form; hidden notebooks stay out";
    EXPECT_TRUE(tool()->getRefTopicsOfBookList({ kBookC }).isEmpty());
}

// The ID variants return plain maps for lists that don't need full records, and objectID is the
// way back from such a row to its record.
TEST_F(NotebookQueries, LibraryListAndSearch)
{
    EXPECT_EQ(topicIds(tool()->getTopics()), (QStringList { "T7", "T4", "T3", "T1" }))
        << "visible notebooks on library books, newest visit first";
    const auto listRows = tool()->getTopicsAsID();
    ASSERT_EQ(listRows.size(), 4);
    EXPECT_EQ(
        sorted(listRows[0].keys()), (QStringList { "lastvisit", "localbookmd5", "objectID", "topicid" }));
    const auto byId = tool()->getObjectByID(listRows[0].value("objectID").value<store::ObjectId>());
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->value("topicid").toString(), "T7") << "objectID names the record";

    using Options = CvModelTool::TopicSearchOptions;
    // Expected ids are compared in order, so each case checks the newest-first sorting too.
    struct Case
    {
        const char *why;
        QString text;
        QString tag;
        Options options;
        QStringList expected;
    };
    // The fixture decides each result. For "bio chem", T3 and T4 match in any case and word order,
    // T5 has no library book and T6 is hidden. For "sci", no title matches, but the tag Science
    // does, which brings in T7 and T4 through book B.
    const Case cases[] = {
        { "empty text, no tag: every visible notebook on a library book", "", {}, {},
            { "T7", "T4", "T3", "T1" } },
        { "every word in the title, any case; books outside the library and hidden notebooks stay out",
            "bio chem", {}, {}, { "T4", "T3" } },
        { "a tag name holding the text adds the notebooks of its books, sub-tags included (through the "
          "cycle)",
            "sci", {}, {}, { "T7", "T4" } },
        { "a tag: the notebooks of its books and its sub-tags' books", "", "tagPhysics", {}, { "T7", "T4" } },
        { "Uncategorized with the items' own tags: untagged notebooks on untagged books", "", "Uncategorized",
            { .includingNoBook = true }, { "T3", "T1" } },
        { "no book bound: every visible notebook that has a main book", "", {}, { .includingNoBook = true },
            { "T7", "T5", "T4", "T3", "T1" } },
        { "hidden notebooks on library books too", "", {}, { .includingHidden = true },
            { "T7", "T6", "T4", "T3", "T2", "T1" } },
        { "received shares join the visible ones", "", {}, { .includingForum = true },
            { "T7", "T6", "T4", "T3", "T1" } },
        { "a quote in a word is matched literally", "\"x\"", {}, {}, { "T7" } },
        { "a percent sign is no wildcard", "100%", {}, {}, { "T7" } },
        { "a backslash is no escape", "a\\b", {}, {}, { "T7" } },
        { "an apostrophe neither breaks nor widens the query", "it's", {}, {}, { "T7" } },
        { "a predicate fragment as text finds nothing", "\") or (1 = 1", {}, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(topicIds(tool()->searchTopics(c.text, c.tag, c.options)), c.expected);
    }
    // The second row is T3, since T4 was visited later. T3 has a date and an extra book, so those
    // keys appear, while its unset forum id does not.
    const auto rows = tool()->searchTopicsAsID("bio chem", {}, {});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(sorted(rows[1].keys()),
        (QStringList { "booklist", "date", "lastvisit", "localbookmd5", "objectID", "title", "topicid" }))
        << "the eight keys, nil values (forumid here) left out";
}

// Runs through the choices in order: an existing notebook on the main book, one bound to the
// signed-in account, and a newly made one when the only candidate belongs to someone else.
TEST_F(NotebookQueries, MyTopicOfBook)
{
    FakeNoteService service;
    service.account = QVariantMap { { "username", "me" }, { "ischina", false } };
    m_services->setEvernoteSyncManager(&service);
    Posts dirty("TopicSetDirty");
    const QString kD = QString(32, QLatin1Char('d'));
    const QString kE = QString(32, QLatin1Char('e'));
    const QString kF = QString(32, QLatin1Char('f'));
    auto bookA = store::recordCast<CvBook>(StoreQuery(main(), "Book", "md5long = %@", { kBookA }).first());
    // T1 has to take over this cover when it is chosen, which the thumbnail count below checks.
    bookA->setValue("thumbnail", QVariantMap { { "png", QByteArray("cover") } });
    auto bookD = book(kD, { { "file", "Otherwise.pdf" } });
    auto bookE = book(kE, { { "file", "Mine.pdf" } });
    auto bookF = book(kF, { { "file", "Extra.pdf" } });
    // TD and TE are both bound to the note service and differ in author, so only the account can
    // explain why one is accepted and the other is not.
    topic("TD", kD, {}, { { "syncmode", 2 }, { "author", "other" } });
    topic("TE", kE, {}, { { "syncmode", 2 }, { "author", "me" }, { "ischina", false } });
    topic("TF", kBookB, {}, { { "booklist", kBookB + "|" + kF } });

    EXPECT_EQ(tool()->getMyTopicOfBook(bookA), "T1") << "the user's notebook on the main book";
    EXPECT_EQ(tool()->getTopicFromId("T1")->listValue("thumbnails").size(), 1) << "gets the book's cover";
    EXPECT_EQ(tool()->getMyTopicOfBook(bookE), "TE") << "bound to the signed-in account";

    const QString made = tool()->getMyTopicOfBook(bookD);
    ASSERT_FALSE(made.isEmpty());
    EXPECT_NE(made, "TD") << "another account's notebook is not the user's";
    const auto fresh = tool()->getTopicFromId(made);
    ASSERT_TRUE(fresh);
    // The new title is the default prefix followed by the book's file name without its extension,
    // so "Otherwise.pdf" gives "Otherwise".
    EXPECT_EQ(fresh->title(), "DefaultTopicPrefixOtherwise");
    EXPECT_TRUE(fresh->isNil("historydate")) << "visible";
    EXPECT_TRUE(fresh->syncdirty());
    // The collector has been listening since before the first call, so a single post also shows
    // that finding T1 and TE did not mark anything dirty.
    ASSERT_EQ(dirty.list.size(), 1);
    EXPECT_EQ(dirty.list[0].value("topicid").toString(), made);

    // An account is identified by name and service region together. Only the region changes here,
    // and that is enough to reject TE.
    service.account = QVariantMap { { "username", "me" }, { "ischina", true } };
    EXPECT_NE(tool()->getMyTopicOfBook(bookE), "TE")
        << "the same name on the other service region is not the user";
}

// Book F is merely an extra book of TF. The call answers TF but also leaves a hidden notebook with
// F as its main book, and repeated calls must not pile up more of them.
TEST_F(NotebookQueries, MyTopicOfBookReusesHistoryNotebook)
{
    const QString kF = QString(32, QLatin1Char('f'));
    auto bookF = book(kF, { { "file", "Extra.pdf" } });
    topic("TF", kBookB, {}, { { "booklist", kBookB + "|" + kF } });
    // TF itself cannot be counted by this, as it is visible and its main book is B.
    const QString hiddenOfF = QStringLiteral("localbookmd5 = %@ and historydate != nil");

    for (int call = 1; call <= 3; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(tool()->getMyTopicOfBook(bookF), "TF") << "held only as an extra book: that notebook";
        EXPECT_EQ(topicCount(hiddenOfF, { kF }), 1)
            << "one hidden notebook of the book, made once, reused after";
    }
    // The calls above found a record that was not explicitly saved. After saving, the same lookup
    // has to find it again and not add a second one.
    ASSERT_TRUE(tool()->savedb());
    EXPECT_EQ(tool()->getMyTopicOfBook(bookF), "TF");
    EXPECT_EQ(topicCount(hiddenOfF, { kF }), 1) << "also once saved";
}

// The bookmark notebook is made on first use under a fixed id, so asking again must return it and
// not create another.
TEST_F(NotebookQueries, BookmarkNotebook)
{
    const QString kId = QStringLiteral("B8A3326A-A857-4C43-9C5D-FF49131DAE4A");
    const auto first = tool()->getBookmarkTopic();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->topicid(), kId);
    EXPECT_EQ(first->title(), "BOOKMARKS");
    EXPECT_FALSE(first->isNil("historydate")) << "hidden";
    EXPECT_EQ(first->localbookmd5(), "") << "the empty text, not nil";
    EXPECT_FALSE(main()->hasChanges()) << "saved";
    // Compares pointers, so an equal but separate record would fail.
    EXPECT_EQ(tool()->getBookmarkTopic(), first) << "the same record on the second call";

    // Only b1 qualifies: b2 has no start page, b3 is on another book and b4 lies in an ordinary
    // notebook.
    note("b1", kId, { { "bookmd5", kBookB }, { "startpage", 7 } });
    note("b2", kId, { { "bookmd5", kBookB } });
    note("b3", kId, { { "bookmd5", kBookA }, { "startpage", 2 } });
    note("b4", "T1", { { "bookmd5", kBookB }, { "startpage", 9 } });
    EXPECT_EQ(tool()->getBookmarkedPagesOfBook(kBookB), QList<int> { 7 })
        << "pages of that book's bookmarks only";
    // b3 is stored under the 64-character form, and here, unlike in getTopicsOfBook(), the
    // 32-character form does not find it.
    EXPECT_TRUE(tool()->getBookmarkedPagesOfBook(kBookA.left(32)).isEmpty()) << "exact identity";
}

// Deleting a notebook has to take its notes, their last-synced copies and their review rows along,
// but media only when no remaining note lists them.
TEST_F(NotebookQueries, DeleteTopic)
{
    const QString shared = QString(32, QLatin1Char('1'));
    const QString own = QString(32, QLatin1Char('2'));
    insert("Media", { { "md5", shared }, { "data", QByteArray("a") } });
    insert("Media", { { "md5", own }, { "data", QByteArray("b") } });
    note("d1", "T3", { { "media_list", shared + "-" + own + "-" } });
    note("d2", "T3", {});
    // This note in T1 is what keeps the shared media alive, since both notes of T3 go.
    note("keep", "T1", { { "media_list", shared + "-" } });
    insert("BookNoteSync", { { "noteid", "d1" }, { "topicid", "T3" } });
    insert("Activity",
        { { "action", "SpacedRepetition" }, { "noteid", "d2" }, { "topicid", "T3" },
            { "time", fnd::Clock::now() } });
    // Both are bound to the note service and differ only in the link mark, so that mark alone
    // decides whether the service is told.
    topic("TB", kBookB, {}, { { "evernoteid", "guid-1" }, { "syncmode", 2 } });
    topic("TL", kBookB, {}, { { "evernoteid", "guid-2" }, { "syncmode", 2 }, { "islink", true } });
    Posts removed("DeleteTopicFromEvernote");

    tool()->deleteTopic("T3");
    EXPECT_FALSE(tool()->hasTopic("T3"));
    EXPECT_TRUE(tool()->getTopicNotes("T3").isEmpty());
    EXPECT_TRUE(tool()->hasMedia(shared)) << "a note of another notebook still lists it";
    EXPECT_FALSE(tool()->hasMedia(own)) << "only the deleted notes listed it";
    EXPECT_FALSE(tool()->getNoteSyncFromId("d1")) << "last-synced copies go";
    EXPECT_TRUE(tool()->getDueNotes(QString()).isEmpty()) << "a deleted notebook's notes are due nowhere";
    EXPECT_TRUE(removed.list.isEmpty()) << "not bound to the note service";

    struct Case
    {
        const char *why;
        QString id;
        QStringList posted;
    };
    // TL is still deleted locally, and just the notification is held back.
    const Case cases[] = {
        { "bound to the note service: the service is told", "TB", { "guid-1" } },
        { "a notebook shared with the user by another account is not removed there", "TL", {} },
        { "an unknown id changes and posts nothing", "missing", {} },
        { "nil changes and posts nothing", QString(), {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        removed.list.clear();
        const int before = topicCount("TRUEPREDICATE");
        tool()->deleteTopic(c.id);
        QStringList posted;
        for (const auto &info : removed.list)
            posted << info.value("notebookGuid").toString();
        EXPECT_EQ(posted, c.posted);
        // Ids starting with T exist and lose one record each. "missing" and the null id do not
        // start with T, so the count must stay the same.
        EXPECT_EQ(topicCount("TRUEPREDICATE"), before - (c.id.startsWith("T") ? 1 : 0));
    }
    // The pending deletions must also be accepted when written to the store.
    EXPECT_TRUE(tool()->savedb());
}

// Searches from a note for the nearest one with a start page, through merge links and child lists.
// The links contain loops, so the search has to remember where it has been or it would not end.
TEST_F(NotebookQueries, FirstNoteOnBook)
{
    // From root the search goes to a and a1, both of which lead only to notes already seen, then
    // to b and on to b1, which has page 4.
    note("root", "T1", { { "mindlinks", "a|b" } });
    note("a", "T1", { { "mindlinks", "a1|root" } }); // leads back to the root
    note("a1", "T1", { { "mindlinks", "a" } }); // and to its parent
    note("b", "T1", { { "mindlinks", "b1" } });
    note("b1", "T1", { { "startpage", 4 } });
    note("merged", "T1",
        { { "notes", QVariantList { QVariantMap { { "type", "LinkNote" }, { "noteid", "b1" } } } } });
    // Both its merge link and its first child name a note that does not exist. Neither may end the
    // search before b is tried.
    note("dangling", "T1",
        { { "notes", QVariantList { QVariantMap { { "type", "LinkNote" }, { "noteid", "gone" } } } },
            { "mindlinks", "gone|b" } });
    // Two notes that only name each other and have no page, so the search must run out and return
    // nothing.
    note("loop", "T1", { { "mindlinks", "loop2" } });
    note("loop2", "T1", { { "mindlinks", "loop" } });

    struct Case
    {
        const char *why;
        QString start;
        QString expected;
    };
    const Case cases[] = {
        { "a note with a start page is its own answer", "b1", "b1" },
        { "the second child answers when the first subtree, with its cycles, has none", "root", "b1" },
        { "a merge link to a stored note answers", "merged", "b1" },
        { "a link to a missing note falls through to the children", "dangling", "b1" },
        { "a cycle without a book location ends with none", "loop", QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto found = tool()->getFirstNoteOnBook(tool()->getNoteFromId(c.start));
        // A null result is turned into an empty id so that one comparison serves the cases with
        // and without an answer.
        EXPECT_EQ(found ? found->noteid() : QString(), c.expected);
    }
    EXPECT_FALSE(tool()->getFirstNoteOnBook(nullptr));
}
