// The note line's note list over one small store: two notebooks (T1 on books A and B, T2 on A), a
// tree with a note under two parents, a loop, a child id naming no note, hidden, merged and
// question notes, review rows; the filter grammar, the repairs, levels and the outline order.
#include "model/ModelTestSupport.h"

#include "model/CorvaneSchema.h"
#include "model/CvActivity.h"
#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "model/NoteListOrder.h"
#include "model/NoteListing.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"

#include <QTimeZone>

#include <climits>

namespace {

using modeltest::StoreTest;

// Repeating one letter makes two 32-character book ids whose order is plain: every character of
// kBookA is below kBookB's, so book A sorts first. The outline and book order expectations depend
// on that.
const QString kBookA = QString(32, QLatin1Char('a'));
const QString kBookB = QString(32, QLatin1Char('b'));
// The fixture's notes are dated 1 January 2025, well before this instant, so a note whose
// note_date equals the current time must have been rewritten by the code under test.
const QDateTime kNow(QDate(2025, 3, 4), QTime(10, 0), QTimeZone::utc());

// Keeps the order of the list, for the expectations about sequence. sortedIds() is its counterpart
// for expectations about membership alone.
QStringList ids(const NoteInfoList &list)
{
    QStringList out;
    for (const auto &entry : list)
        out.append(entry->note->noteid());
    return out;
}

QStringList sortedIds(const NoteInfoList &list)
{
    QStringList out = ids(list);
    out.sort();
    return out;
}

// Fills the store that the listing tests read. NoteLineListingTest derives from it, so a note
// added here changes the expected lists and counts of both fixtures.
class NoteListingTest : public StoreTest
{
protected:
    void SetUp() override
    {
        // The clock is fixed before the base fixture is set up, so its set-up already runs at kNow
        // and the review times below are relative to the same instant.
        fnd::Clock::setManual(kNow);
        StoreTest::SetUp();
        insert(QStringLiteral("Book"), { { "md5", kBookA } });
        insert(QStringLiteral("Book"), { { "md5", kBookB } });
        // Root order of T1: p2, p1, x; the other roots are not in it.
        topic("T1", { { "booklist", kBookB }, { "mindlinks", "p2|p1|x" } });
        // T2 names no extra book and inherits kBookA as its main book from topic().
        topic("T2", {});

        // Fetch order is insertion order. p1 lists c1 first, so p2 loses it; c2 lists its own
        // parent; ghost names no note; h1 is hidden and m1 merged into p1.
        note("p1", "T1", 1,
            { { "startpage", 3 }, { "startpos", "100,700" }, { "notetitle", "Apple pie" },
                { "mindlinks", "c1|c2|ghost|h1|m1" }, { "highlight_style", "tarnel-annotation03" } });
        note("p2", "T1", 2,
            { { "startpage", 5 }, { "startpos", "100,700" }, { "notetitle", "Pear" },
                { "mindlinks", "c1|c3" }, { "highlight_style", "tarnel-annotation05" } });
        note("c1", "T1", 3,
            { { "startpage", 4 }, { "startpos", "100,500" }, { "highlight_text", "apple core" },
                { "highlight_style", "tarnel-annotation13" } });
        // The only T1 note on book B. Its text holds an apostrophe, a percent sign, an underscore,
        // one real backslash (the literal escapes it) and two format directives, so a filter case
        // for each of these characters must find this note and no other.
        note("c2", "T1", 4,
            { { "bookmd5", kBookB }, { "startpage", 2 }, { "startpos", "10,10" }, { "mindlinks", "p1" },
                { "notes_text", "it's 50% of a_b back\\ %@ %d" } });
        // The word "pear" is only in the recognised text, so a filter on it proves that field is
        // searched. The title holds the colour token without a digit, which the filter must treat
        // as ordinary text.
        note("c3", "T1", 5,
            { { "startpage", 6 }, { "startpos", "100,700" }, { "recognize_text", "Pear drawing" },
                { "notetitle", "###COLOR chart" } });
        // INT_MIN sets only the sign bit of zindex, which is what hides the note. Its title
        // contains "Apple", so it would show up in the word filters if hiding failed. m1 does the
        // same for merged notes.
        note("h1", "T1", 6, { { "startpage", 3 }, { "notetitle", "Apple hidden" }, { "zindex", INT_MIN } });
        note("m1", "T1", 7, { { "startpage", 3 }, { "notetitle", "Apple merged" }, { "groupnoteid", "p1" } });
        // The null value replaces the book that note() fills in by default, which leaves u1 with
        // neither book nor page.
        note("u1", "T1", 8, { { "bookmd5", QVariant() }, { "notetitle", "loose" } });
        // Title and excerpt are two parts, so q1 counts as a flashcard without any child. That
        // separates it from p1 and p2, which have a title and children.
        note("q1", "T1", 9,
            { { "startpage", 1 }, { "startpos", "0,0" }, { "notetitle", "Capital?" },
                { "highlight_text", "Paris" } });
        // A loop of two: x lists y, y lists x.
        note("x", "T1", 10, { { "startpage", 8 }, { "startpos", "1,1" }, { "mindlinks", "y" } });
        note("y", "T1", 11, { { "startpage", 9 }, { "startpos", "1,1" }, { "mindlinks", "x" } });
        // Same page, 0.6 points apart: the older (nb) comes first although na is higher and left.
        note("na", "T1", 13, { { "startpage", 7 }, { "startpos", "10,500.6" } });
        // nb is inserted after na but dated a minute earlier (00:12 against 00:13). An order that
        // followed insertion instead of date would put na first.
        note("nb", "T1", 12, { { "startpage", 7 }, { "startpos", "300,500" } });
        note("t2a", "T2", 14, { { "startpage", 1 }, { "startpos", "1,1" }, { "notetitle", "Apple in T2" } });
        // Holds the book token as literal text, for the case where several notebooks are listed
        // and the token is not read as a book number.
        note("t2b", "T2", 15,
            { { "startpage", 2 }, { "startpos", "1,1" }, { "notetitle", "see ###BOOK1 ref" } });

        // c1 is due today, c3 only later.
        review("c1", kNow.addSecs(-3600));
        review("c3", kNow.addDays(3));
        // Saving leaves the main context without pending changes. The repair test relies on this
        // when it expects hasChanges() to be false after a filtered listing.
        ASSERT_TRUE(tool()->savedb());
    }
    void TearDown() override
    {
        StoreTest::TearDown();
        // The manual clock is shared by the whole process, so it is given back here; otherwise
        // later tests would run at a frozen time.
        fnd::Clock::setSystem();
    }

    // Gives a notebook the main book kBookA and its id as title. Entries in "more" replace these
    // defaults, because inserting one map into another overwrites equal keys.
    void topic(const QString &id, const QVariantMap &more)
    {
        QVariantMap values { { "topicid", id }, { "localbookmd5", kBookA }, { "title", id } };
        values.insert(more);
        insert(QStringLiteral("Topic"), values);
    }
    // Both dates of the note are set to "minute" minutes after midnight on 1 January 2025, so a
    // larger number means a newer note: minute 12 is 00:12. Entries in "more" replace the
    // defaults, and a null value there clears one.
    void note(const QString &id, const QString &topicId, int minute, const QVariantMap &more)
    {
        const QDateTime at = QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(60 * minute);
        QVariantMap values { { "noteid", id }, { "topicid", topicId }, { "bookmd5", kBookA }, { "zindex", 0 },
            { "highlight_date", at }, { "note_date", at } };
        values.insert(more);
        insert(QStringLiteral("BookNote"), values);
    }
    // The review row belongs to notebook T1 whatever the note is, so a note of another notebook
    // would need its own row.
    void review(const QString &noteId, const QDateTime &time)
    {
        insert(QStringLiteral("Activity"),
            { { "action", CvActivity::kSpacedRepetition }, { "topicid", "T1" }, { "noteid", noteId },
                { "time", time } });
    }
    // The note must exist, as the result is dereferenced unchecked. tool() is asked anew on each
    // call, so the helper can also be used after makeServices().
    QString mindlinks(const QString &noteId) { return tool()->getNoteFromId(noteId)->mindlinks(); }
};

TEST_F(NoteListingTest, FilterGrammarListsTheMatchingNotes)
{
    // In the flashcard case x is left out because its child y is its only part. c3 is left out as
    // well, which shows that recognised text beside a title does not count as a second part. For
    // book 0, c2 is missing because it lies on book B, and u1 because it has no book.
    const struct
    {
        QStringList topics;
        QString filter;
        QStringList listed;
        const char *why;
    } kCases[] = {
        { { "T1" }, "apple|pear", { "c1", "c3", "p1", "p2" },
            "alternatives: title, excerpt and recognised text; hidden and merged notes never" },
        { { "T1" }, "apple pie", { "p1" }, "every word must hold" },
        { { "T1" }, "APPLE\npie ", { "p1" }, "words split at any white space, case ignored" },
        { { "T1" }, "#QA#", { "p1", "p2", "q1" }, "flashcards: more than one part (children count)" },
        { { "T1" }, "#QA# apple|pear", { "p1", "p2" }, "a token and a word together" },
        { { "T1" }, "#OnlyDue#", { "c1" }, "review due by the end of today" },
        { { "T1" }, "#OnlyQueue#", { "c1", "c3" }, "any pending review" },
        { { "T1" }, "#OnlyQueue# pear", { "c3" }, "review rows and a word" },
        { { "T1" }, "###BOOK1", { "c2" }, "book 1: the notebook's first extra book" },
        { { "T1" }, "###BOOK0|###BOOK99", { "c1", "c3", "na", "nb", "p1", "p2", "q1", "x", "y" },
            "book 0 the main book; a book that does not exist adds nothing" },
        { { "T1" }, "###BOOK99", {},
            "a book that does not exist matches nothing, not the notes without one" },
        { { "T1", "T2" }, "###BOOK1", { "t2b" }, "several notebooks: the token is searched as text" },
        { { "T1" }, "###COLOR3", { "c1", "p1" }, "colour digit: the style's last character" },
        { { "T1" }, "###COLOR", { "c3" }, "eight characters: searched as text" },
        { { "T1" }, "it\"s", { "c2" }, "a double quote is searched as an apostrophe" },
        { { "T1" }, "%@", { "c2" }, "a format directive is a literal word" },
        { { "T1" }, "%d", { "c2" }, "a number directive is a literal word" },
        { { "T1" }, "50%", { "c2" }, "percent is no wildcard" },
        { { "T1" }, "5_%", {}, "neither underscore nor percent is a wildcard" },
        { { "T1" }, "a_b", { "c2" }, "underscore is a literal character" },
        { { "T1" }, "back\\", { "c2" }, "a trailing backslash escapes nothing" },
        { { "T1" }, "it's", { "c2" }, "an apostrophe ends no quoted text" },
        { { "T1", "T2" }, "apple", { "c1", "p1", "t2a" }, "several notebooks" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // The expected ids are copied and sorted so that both sides compare as sets. The order of
        // a listing has its own test.
        QStringList expected = c.listed;
        expected.sort();
        EXPECT_EQ(sortedIds(NoteListing::listNotesInTopics(c.topics, c.filter)), expected)
            << qPrintable(c.filter);
    }
}

// Runs the same notebook through the "#QA#" filter and through no filter, so a note missing from
// the first list but present in the second was dropped for its parts and not for some other
// reason.
TEST_F(NoteListingTest, StudyingOffersTheNotesWithAQuestionAndAnAnswerAndBrowsingOffersEveryNote)
{
    // A notebook of its own keeps the fixture's flashcards p1, p2 and q1 out of the expected
    // lists.
    topic("T3", {});
    const QVariantList comment { QVariantMap { { "type", "TextNote" }, { "text", "why?" } } };
    const struct
    {
        const char *id;
        // In these cases the zindex bits from 16 upwards choose the part that asks: 2 << 16 the
        // passage, 3 << 16 the comment. The hidden card combines such a choice with the sign bit,
        // so hiding must win although the card has both a question and an answer.
        QVariantMap more;
        bool studied; // offered when studying ("#QA#"); browsing offers every listed note
        const char *why;
    } kCases[] = {
        { "excerpt", { { "highlight_text", "a passage" } }, false, "a passage alone asks nothing" },
        { "title", { { "notetitle", "a title" } }, false, "a title alone has no answer" },
        { "titled", { { "notetitle", "Who?" }, { "highlight_text", "a passage" } }, true,
            "the title asks, the passage answers" },
        { "passageAsks",
            { { "notetitle", "Who?" }, { "highlight_text", "a passage" }, { "zindex", 2 << 16 } }, true,
            "the passage chosen as the question" },
        { "commented", { { "highlight_text", "a passage" }, { "notes", comment } }, true,
            "a comment under the passage" },
        { "commentAsks", { { "highlight_text", "a passage" }, { "notes", comment }, { "zindex", 3 << 16 } },
            true, "the comment chosen as the question" },
        { "picture",
            { { "highlight_pic", QVariantMap { { "uiImage", QByteArray("png") } } }, { "notes", comment } },
            true, "a picture passage counts as a part" },
        { "staleQuestion", { { "highlight_text", "a passage" }, { "zindex", 3 << 16 } }, false,
            "a chosen comment that is gone leaves nothing to ask" },
        { "child", { { "highlight_text", "a passage" }, { "mindlinks", "excerpt" } }, true,
            "child notes answer" },
        { "hiddenCard",
            { { "notetitle", "Who?" }, { "highlight_text", "a passage" }, { "zindex", INT_MIN | (2 << 16) } },
            false, "a hidden note is never offered" },
    };
    int minute = 100;
    for (const auto &c : kCases)
        note(QString::fromLatin1(c.id), "T3", ++minute, c.more);
    ASSERT_TRUE(tool()->savedb());
    QStringList studied, browsed;
    for (const auto &c : kCases) {
        if (c.studied)
            studied << QString::fromLatin1(c.id);
        // The id itself marks the hidden case, so a further hidden note in the table needs an id
        // that starts with "hidden" or the browsing list will expect it.
        if (!QString::fromLatin1(c.id).startsWith("hidden"))
            browsed << QString::fromLatin1(c.id);
    }
    studied.sort();
    browsed.sort();
    const QStringList study = sortedIds(NoteListing::listNotesInTopics({ "T3" }, "#QA#"));
    const QStringList browse = sortedIds(NoteListing::listNotesInTopics({ "T3" }, {}));
    // Each case is checked by itself first, so a failure names its reason. The comparison of the
    // whole lists afterwards also catches ids that no case mentions.
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(study.contains(QString::fromLatin1(c.id)), c.studied) << c.id;
    }
    EXPECT_EQ(study, studied);
    EXPECT_EQ(browse, browsed) << "browsing the cards offers every note but the hidden one";
}

// Checks the sequence of the whole outline first, then the links that each entry carries: level,
// parent, index in the parent and index of the notebook.
TEST_F(NoteListingTest, ListsInOutlineOrderWithLevels)
{
    // T1 holds thirteen notes; h1 and m1 drop out, which leaves the eleven listed here. p2 comes
    // before p1 although p1 has the lower page, because the notebook's root order goes before the
    // page.
    const NoteInfoList list = NoteListing::listNotesInTopics({ "T1" }, {});
    // Unordered roots first (u1 without a page before the paged ones, nb before na by date
    // within a point, q1 on page 1 before them), then the root order p2, p1, x with children in
    // their parents' child order.
    EXPECT_EQ(ids(list), QStringList({ "u1", "q1", "nb", "na", "p2", "c3", "p1", "c1", "c2", "x", "y" }));
    // getNoteLevel() needs a map from note id to entry. The list must stay alive beside it in any
    // case, since parent and minInfo are weak links.
    QHash<QString, std::shared_ptr<NoteInfo>> byId;
    for (const auto &entry : list)
        byId.insert(entry->note->noteid(), entry);
    const struct
    {
        const char *id;
        int level;
        const char *parent;
        // The position of the id in the parent's stored child list, with -1 standing for no value.
        // c3 has 1 because p2 stores "c1|c3": losing c1 to p1 does not move c3 to 0.
        int parentIndex;
        const char *why;
    } kCases[] = {
        { "p1", 0, nullptr, -1, "a root" },
        { "c1", 1, "p1", 0, "under the first parent in fetch order" },
        { "c2", 1, "p1", 1, "its own child link to p1 does not make a loop" },
        { "c3", 1, "p2", 1, "index counted over the whole stored list" },
        { "y", 1, "x", 0, "a loop of two keeps the first link" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // A missing id gives a null pointer here, so the assertion has to come before the entry is
        // used.
        const auto entry = byId.value(c.id);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->level, c.level);
        // The level is worked out again from the map and must agree with the one stored in the
        // entry.
        EXPECT_EQ(NoteListing::getNoteLevel(c.id, byId), c.level);
        const auto parent = entry->parentNote.lock();
        EXPECT_EQ(parent ? parent->note->noteid() : QString(), c.parent ? QString(c.parent) : QString());
        EXPECT_EQ(entry->parentIndex.value_or(-1), c.parentIndex);
        // Only one notebook was asked for, so each entry carries position 0 in that request.
        EXPECT_EQ(entry->topicIndex.value_or(-1), 0);
    }
    // minInfo points to the entry of the subtree that comes first in book order. Under p1 these
    // are p1 (book A, page 3), c1 (book A, page 4) and c2 (book B, page 2), so p1 is its own
    // minimum.
    EXPECT_EQ(byId.value("p1")->minInfo.lock()->note->noteid(), "p1")
        << "the book decides before the page: c2 on page 2 of book B comes after p1";
    EXPECT_TRUE(byId.value("u1")->minInfo.expired()) << "a subtree without a page";
}

// Listing also mends the child lists it reads. This follows the mended values from the context
// through the save and back.
TEST_F(NoteListingTest, RepairsAreWrittenWithoutSavingAndStoredByTheNextSave)
{
    // A mended note gets the current time as its note_date. Moving on a day makes that time differ
    // from anything the fixture wrote.
    fnd::Clock::setManual(kNow.addDays(1));
    // The filtered listing must run before the full one. Only p1 matches "pie", so its children
    // are absent from the result, and treating them as gone would damage the stored lists. After
    // the full listing there would be changes anyway and the check would prove nothing.
    NoteListing::listNotesInTopics({ "T1" }, QStringLiteral("pie"));
    EXPECT_FALSE(main()->hasChanges()) << "children filtered out stay in their parents' lists";
    NoteListing::listNotesInTopics({ "T1" }, {});
    const struct
    {
        const char *id;
        QString links;
        // Whether note_date must have moved to the current time. False is checked too, so a
        // listing that rewrites an unchanged note fails.
        bool dated;
        const char *why;
    } kCases[] = {
        { "p2", "c3", true, "a second parent loses the child" },
        { "c2", "", true, "a note listing its own ancestor loses that id" },
        { "y", "", true, "the closing link of a loop is dropped" },
        { "p1", "c1|c2|ghost|h1|m1", false, "ids naming no note, hidden or merged notes stay" },
        { "x", "y", false, "the first link of a loop stays" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        const auto note = tool()->getNoteFromId(c.id);
        EXPECT_EQ(note->mindlinks(), c.links.isEmpty() ? QString() : c.links);
        EXPECT_EQ(note->note_date() == fnd::Clock::now(), c.dated);
    }
    EXPECT_TRUE(main()->hasChanges()) << "written to the main context, not saved";
    ASSERT_TRUE(tool()->savedb());
    // The child lists are read again after this, so the values no longer come from the note
    // pointers used in the loop above.
    makeServices();
    EXPECT_EQ(mindlinks("p2"), "c3");
    EXPECT_EQ(mindlinks("p1"), "c1|c2|ghost|h1|m1");
}

TEST_F(NoteListingTest, SeveralNotebooksComeInTheAskedOrder)
{
    // The request names T2 first, so its match t2a leads although T1 has more. Within T1 the child
    // c1 follows its parent p1.
    const NoteInfoList list = NoteListing::listNotesInTopics({ "T2", "T1" }, "apple");
    EXPECT_EQ(ids(list), QStringList({ "t2a", "p1", "c1" })) << "by the asked order, then the tree";
}

TEST_F(NoteListingTest, SeveralNotebooksStopAtAThousandNotes)
{
    // T2 then holds these notes plus t2a and t2b, which is the limit plus two. No save follows, so
    // the listing must also count notes that are still pending.
    for (int i = 0; i < NoteListing::kMultiNotebookLimit; ++i)
        note(QStringLiteral("bulk%1").arg(i), "T2", 30, {});
    EXPECT_EQ(NoteListing::listNotesInTopics({ "T1", "T2" }, {}).size(), NoteListing::kMultiNotebookLimit);
    EXPECT_EQ(NoteListing::listNotesInTopics({ "T2" }, {}).size(), NoteListing::kMultiNotebookLimit + 2)
        << "one notebook has no limit";
}

// Compares keys in pairs, without building a list, so each rule of the book order is seen alone.
TEST_F(NoteListingTest, BookOrder)
{
    // Stores a note and returns its sort key. Page 0 and an empty position stand for null values.
    // The minute sets the age, and in many cases the newer note is the one expected first, so
    // falling back to the date would be noticed.
    const auto key
        = [this](const QString &id, int page, const QString &pos, int minute, const QString &book = kBookA) {
              note(id, "T3", minute,
                  { { "bookmd5", book }, { "startpage", page ? QVariant(page) : QVariant() },
                      { "startpos", pos.isEmpty() ? QVariant() : QVariant(pos) } });
              return NoteListOrder::keyOf(*tool()->getNoteFromId(id));
          };
    // Copies a key and changes nothing but its date. Two stored notes would differ in their ids,
    // and the id would decide before the date is reached.
    const auto later = [](NoteListOrder::BookKey key) {
        key.date = key.date.addSecs(60);
        return key;
    };
    const NoteListOrder::BookKey d1 = key("d1", 5, "5,5", 1);
    const struct
    {
        NoteListOrder::BookKey a, b;
        // The exact result of bookOrder(a, b): -1 puts a first, 1 puts b first. For a1 and b1 the
        // heights 500.6 and 500 differ by less than a point, so the dates decide; b1 is a minute
        // older and the result is 1. For n1 and n2 there is no page, so the greater id n2 goes
        // first and the result is again 1.
        int order;
        const char *why;
    } kCases[] = {
        { key("a1", 7, "10,500.6", 2), key("b1", 7, "300,500", 1), 1, "y within a point: the older first" },
        { key("a2", 7, "300,600", 2), key("b2", 7, "10,500", 1), -1, "the higher y first" },
        { key("a3", 7, "10,500.5", 2), key("b3", 7, "300,500.5", 1), -1, "same y: the smaller x first" },
        { key("a4", 3, "1,1", 2), key("b4", 4, "1,1", 1), -1, "the lower page first" },
        { key("a5", 9, "1,1", 2, kBookA), key("b5", 1, "1,1", 1, kBookB), -1, "the book first" },
        { key("a6", 9, "1,1", 1, kBookA), key("b6", 1, "1,1", 2, kBookA + kBookB), 1,
            "identities compared over the shorter length" },
        { key("n1", 0, "", 1), key("n2", 0, "", 2), 1, "no page: the greater id first" },
        { key("n4", 0, "", 2), key("n3", 0, "", 1), -1, "no page: the greater id first, not the older" },
        { key("a7", 5, "", 1), key("b7", 5, "9,9", 2), 1, "a position missing: the greater id first" },
        { key("a8", 5, "/4/2|x|0.5", 1), key("b8", 5, "/4/2|x|0.3", 2), 1, "EPUB: the third field first" },
        { key("a9", 5, "/4/10[3]|2", 2), key("b9", 5, "/4/10[3]|9", 1), -1, "EPUB: bracketed numbers" },
        { key("c1x", 5, "/4/10[3]|2abc", 1), key("c2x", 5, "/4/10[3]|2xyz", 2), 1,
            "EPUB: equal bracketed numbers tie (the greater id first)" },
        { key("c3x", 5, "/4/3", 2), key("c4x", 5, "/4/5", 1), -1, "EPUB: the first differing character" },
        { d1, later(d1), -1, "everything equal: the older first" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(NoteListOrder::bookOrder(c.a, c.b), c.order);
        // Swapping the arguments must flip the sign. A sort that uses the comparison needs both
        // directions to agree.
        EXPECT_EQ(NoteListOrder::bookOrder(c.b, c.a), -c.order);
    }
}

// ---- The controller: choosing the notebooks and relisting on store events ----------------------

class NoteLineListingTest : public NoteListingTest
{
protected:
    void SetUp() override
    {
        NoteListingTest::SetUp();
        line = std::make_shared<NoteLineViewController>();
        // The pane is a callback that returns a copy of "choice" each time it is called, so a test
        // changes the selected notebooks by assigning to "choice" and then triggering a new
        // listing.
        line->setNotebookPane([this] { return choice; });
        choice.currTopic = QStringLiteral("T1");
    }
    void TearDown() override
    {
        // The controller goes first because it listens for store events and holds listed notes,
        // while the base class is about to take the store down.
        line.reset();
        NoteListingTest::TearDown();
    }
    // "nil" stands for a list that was never made or was forgotten. An empty result means a
    // listing ran and found nothing.
    QStringList listed() const
    {
        return line->noteInfoLst() ? ids(*line->noteInfoLst()) : QStringList { "nil" };
    }
    static void post(const QString &name) { fnd::NotificationCenter::defaultCenter().post(name); }

    NoteLineViewController::NotebookChoice choice;
    std::shared_ptr<NoteLineViewController> line;
};

TEST_F(NoteLineListingTest, NothingIsListedBeforeTheListIsAskedFor)
{
    // Both store events arrive while no list exists, and neither may create one. The filter set
    // afterwards is only remembered until checkNoteInfoLst() asks for the list.
    post(notif::kRefreshAfterDBChange);
    post(notif::kReloadDigestNotes);
    line->setSearchFilter(QStringLiteral("pear"));
    EXPECT_EQ(listed(), QStringList { "nil" });
    line->checkNoteInfoLst();
    EXPECT_EQ(listed(), QStringList({ "p2", "c3" })) << "the first listing uses the kept filter";
}

TEST_F(NoteLineListingTest, ChoosingTheNotebooks)
{
    line->checkNoteInfoLst();
    ASSERT_EQ(line->noteInfoLst()->size(), 11) << "the current notebook";
    // Up to here topicList was left unset and currTopic decided. Once assigned, its notebooks are
    // listed in its own order, which puts t2a before the T1 notes.
    choice.topicList = QStringList { "T2", "T1" };
    line->setSearchFilter(QStringLiteral("apple"));
    EXPECT_EQ(listed(), QStringList({ "t2a", "p1", "c1" })) << "the notebooks shown together";
    choice.topicList = QStringList {};
    // The filter is cleared here, yet the earlier matches must remain. An empty topicList
    // therefore differs from an unset one, which would list the current notebook.
    line->setSearchFilter(QString());
    EXPECT_EQ(listed(), QStringList({ "t2a", "p1", "c1" })) << "an empty choice keeps the list";
}

TEST_F(NoteLineListingTest, TheFilterIsKeptAcrossANotebookReload)
{
    line->checkNoteInfoLst();
    line->setSearchFilter(QStringLiteral("pear"));
    // The second entry is c3, whose parent is p2. Holding the shared pointer keeps this entry
    // alive past the reload, so its link can still be examined once the list has been replaced.
    const auto oldChild = line->noteInfoLst()->at(1);
    ASSERT_FALSE(oldChild->parentNote.expired());
    // The card editor opens over the reader pane that holds the column.
    auto pane = std::make_shared<ui::View>(QRectF(0, 0, 1000, 800));
    pane->addSubview(line->sharedView());
    post(notif::kPopupEditNote);
    ASSERT_TRUE(line->noteEditView());
    note("p3", "T1", 20, { { "startpage", 20 }, { "startpos", "1,1" }, { "notetitle", "pear two" } });
    post(notif::kReloadDigestNotes);
    // p3 leads in spite of its page 20: it is not in T1's root order, and roots outside that order
    // come before p2.
    EXPECT_EQ(listed(), QStringList({ "p3", "p2", "c3" }));
    EXPECT_EQ(ids(line->noteEditView()->noteInfoLst()), listed()) << "the open editor gets the new list";
    EXPECT_TRUE(oldChild->parentNote.expired()) << "entries of the old list lose their links";

    // Forgetting drops the list and the filter together, so the reload that follows has nothing to
    // refresh.
    line->forgetNoteList();
    post(notif::kReloadDigestNotes);
    EXPECT_EQ(listed(), QStringList { "nil" }) << "a forgotten list stays forgotten";
    EXPECT_TRUE(line->searchFilter().isNull());
    // The pane still holds the column's view, but the controller is gone. The post below would
    // call into a destroyed object if an observer had stayed registered.
    line.reset();
    post(notif::kReloadDigestNotes); // nobody is left to hear it
}

TEST_F(NoteLineListingTest, AStoreChangeDuringAReviewOnlyMarksTheListDirty)
{
    line->checkNoteInfoLst();
    line->setReviewMode(true);
    note("p3", "T1", 20, { { "notetitle", "new" } });
    // In review mode this event only sets the flag, so p3 stays out of the list although it is
    // already in the store.
    post(notif::kRefreshAfterDBChange);
    EXPECT_TRUE(line->dbDirtyInReview());
    EXPECT_FALSE(listed().contains("p3"));
    post(notif::kReloadDigestNotes);
    EXPECT_TRUE(listed().contains("p3")) << "a notebook reload lists also during a review";

    line->setReviewMode(false);
    // The flag is cleared by hand, so finding it false after the next event shows that this event
    // relisted instead of marking.
    line->setDbDirtyInReview(false);
    note("p4", "T1", 21, { { "notetitle", "newer" } });
    post(notif::kRefreshAfterDBChange);
    EXPECT_FALSE(line->dbDirtyInReview());
    EXPECT_TRUE(listed().contains("p4"));
}

// The two entries are built by hand because a listing breaks such loops before it sets the
// parents. The links are weak, so the loop does not keep the entries alive.
TEST_F(NoteLineListingTest, ALevelMapWhoseParentsLoopStillAnswers)
{
    auto a = std::make_shared<NoteInfo>();
    auto b = std::make_shared<NoteInfo>();
    a->parentNote = b;
    b->parentNote = a;
    const QHash<QString, std::shared_ptr<NoteInfo>> map { { "a", a }, { "b", b } };
    // The answer may not exceed the number of entries in the map. A walk without that bound would
    // circle between a and b and never return.
    EXPECT_LE(line->getNoteLevel("a", map), 2);
    // An unknown id gives 0, the same level as a root.
    EXPECT_EQ(line->getNoteLevel("missing", map), 0);
}

} // namespace
