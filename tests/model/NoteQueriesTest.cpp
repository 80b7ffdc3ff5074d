/*
 * Fills a small store with notes through the fixture's note() and checks which ids, counts or
 * records the model tool's queries give back. The tests cover text search, book identities, hidden
 * and bare notes, walks along child links, and page ranges with a percentage at both ends. A book
 * is named by 64 characters or by the first 32 of them, and the queries differ in which form they
 * accept, so many notes are stored under the short one on purpose. Child links are ids joined by
 * bars in mindlinks; they may repeat, dangle or form cycles, and the walks must still end.
 */
#include "QueryFixture.h"

namespace {

class NoteQueries : public modeltest::QueryFixture
{
};

} // namespace

TEST_F(NoteQueries, SearchMatchesEveryWordInAnyFieldLiterally)
{
    // The last argument ranks the notes in time, higher being newer. The searches below answer
    // newest first, so n3 comes before n1.
    note("n1", "T1", { { "bookmd5", kBookA }, { "notetitle", "Alpha cell" }, { "notes_text", "membrane" } },
        1);
    note("n2", "T1", { { "bookmd5", kBookA }, { "highlight_text", "alpha only" } }, 2);
    note("n3", "T1", { { "bookmd5", kBookA.left(32) }, { "recognize_text", "Ålpha MEMBRANE" } }, 3);
    note("n4", "T1", { { "notetitle", "alpha membrane" } }, 4); // no book: never found
    note("n5", "T1", { { "bookmd5", kBookC }, { "notetitle", "alpha membrane" } },
        5); // book not in the library
    note("n6", "T2", { { "bookmd5", kBookB }, { "notetitle", "alpha membrane" } }, 6); // hidden notebook
    // q1 and q2 hold the same words with and without the punctuation. A search that took the
    // quote, percent sign or backslash as syntax could also bring up q2, so finding q1 alone shows
    // that the characters are compared as they stand.
    note("q1", "T1", { { "bookmd5", kBookA }, { "notetitle", "say \"hi\" 100% a\\b it's" } }, 7);
    note("q2", "T1", { { "bookmd5", kBookA }, { "notetitle", "say hi 100 ab its" } }, 8);

    struct Case
    {
        const char *why;
        QString text;
        QString topic;
        bool noBook;
        QStringList expected;
    };
    const Case cases[] = {
        { "two words may lie in different fields; case and diacritics ignored; newest first",
            "alpha membrane", {}, false, { "n3", "n1" } },
        { "includingNoBook admits books outside the library, never notes without a book", "alpha membrane",
            "T1", true, { "n5", "n3", "n1" } },
        { "hidden notebooks are searched only when named", "alpha membrane", "T2", true, { "n6" } },
        { "empty text with a notebook and includingNoBook: every note with a book", "", "T1", true,
            { "q2", "q1", "n5", "n3", "n2", "n1" } },
        { "a double quote is matched literally", "\"hi\"", {}, false, { "q1" } },
        { "a percent sign is no wildcard", "100%", {}, false, { "q1" } },
        { "a backslash is no escape", "a\\b", {}, false, { "q1" } },
        { "an apostrophe neither breaks nor widens the query", "it's", {}, false, { "q1" } },
        { "a predicate fragment as a word finds nothing", "\") or (1 = 1", {}, false, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ids(tool()->searchNote(c.text, c.topic, 0, 0, c.noBook)), c.expected);
    }
    // The full answer is q2, q1, n5, n3, n2, n1. Offset 1 skips q2 and limit 2 keeps the next two.
    // The cases above pass 0 for both and get whole lists, so a limit of 0 sets no bound.
    EXPECT_EQ(ids(tool()->searchNote("", "T1", 1, 2, true)), (QStringList { "q1", "n5" }))
        << "offset and limit";
}

TEST_F(NoteQueries, IdentityWidthsAndCounts)
{
    // One note has the long identity and two have the short one, so the counts below tell an exact
    // match (1) from a match of either form (3).
    note("a1", "T1", { { "bookmd5", kBookA }, { "startpage", 3 }, { "highlight_text", "x" } });
    note("a2", "T1", { { "bookmd5", kBookA.left(32) }, { "startpage", 3 }, { "zindex", -1 } });
    note("a3", "T1",
        { { "bookmd5", kBookA.left(32) }, { "startpage", 1 },
            { "highlight_pic", QVariantMap { { "k", 1 } } } });
    note("b1", "T1", { { "bookmd5", kBookB }, { "startpage", 3 } });

    EXPECT_TRUE(tool()->hasNotes("T1", kBookA)) << "long identity also matches the short form";
    EXPECT_FALSE(tool()->hasNotes("T1", kBookA.left(31))) << "too short: no";
    EXPECT_FALSE(tool()->hasNotes(QString(), kBookA));
    EXPECT_TRUE(tool()->hasBook(kBookA.left(32)));
    EXPECT_TRUE(tool()->hasBook(kBookA));
    EXPECT_FALSE(tool()->hasBook(kBookC));
    EXPECT_FALSE(tool()->hasBook(QString()));
    EXPECT_EQ(tool()->getNoteCount("T1", kBookA), 1) << "exact identity only";
    // a1 and a2 are on page 3 of this book. a3 is on page 1, and b1 is on page 3 of another book.
    EXPECT_EQ(tool()->getNoteCountOfTopic("T1", kBookA, 3), 2);
    EXPECT_EQ(tool()->getHiddenNoteCountOfTopic("T1"), 1);
    // a1 qualifies by its excerpt text and a3 by its excerpt picture; a2 has neither. The size is
    // asserted first because the next check indexes the list.
    const auto highlighted = tool()->getHighlightedNoteIds("T1", kBookA);
    ASSERT_EQ(highlighted.size(), 2);
    EXPECT_EQ(highlighted[0].value("noteid").toString(), "a3") << "startpage ascending";

    EXPECT_EQ(ids(tool()->getTopicNotes("T1", { kBookA })).size(), 3)
        << "64 characters also find the 32 form";
    // Sorted because this check is about which notes are found, not their order.
    QStringList shortOnly = ids(tool()->getTopicNotes("T1", { kBookA.left(32) }));
    shortOnly.sort();
    EXPECT_EQ(shortOnly, (QStringList { "a2", "a3" })) << "32 characters do not find the 64 form";
}

TEST_F(NoteQueries, HighlightOnlyNotes)
{
    // An empty title and an empty link list count as absent. The notes titled, commented and
    // parent have one extra thing each (a title, a comment, a child), and that is enough to leave
    // them out of both answers.
    note("bare", "T1", { { "notetitle", "" }, { "mindlinks", "" }, { "zindex", 0 } });
    note("hiddenbare", "T1", { { "zindex", -5 } });
    note("titled", "T1", { { "notetitle", "t" }, { "zindex", 0 } });
    note("commented", "T1", { { "notes", QVariantList { QVariantMap { { "type", "TextNote" } } } } });
    note("parent", "T1", { { "mindlinks", "bare" } });
    EXPECT_EQ(ids(tool()->getHighlightOnlyNotes("T1", false)), QStringList { "bare" });
    EXPECT_EQ(ids(tool()->getHighlightOnlyNotes("T1", true)), QStringList { "hiddenbare" });
}

TEST_F(NoteQueries, SubtreeWalkVisitsEachNoteOnceAndEndsOnCycles)
{
    // The list holds a repeated id, an empty field and an id without a note; none of them may add
    // an entry to the answer.
    const auto root = note("r", "T1", { { "mindlinks", "c2|c1||c2|ghost" } });
    note("c1", "T1", { { "mindlinks", "g1|r" } }); // leads back to the root
    note("c2", "T1", { { "mindlinks", "g1" } }); // g1 listed by two parents
    note("g1", "T1", { { "mindlinks", "c2" } }); // and a cycle c2 -> g1 -> c2
    const auto leaf = note("leaf", "T1");

    // The walk goes depth first in link order: r, then c2 and its child g1, whose link back to c2
    // is already visited, then c1, whose links g1 and r are visited too. A breadth-first walk
    // would put c1 before g1.
    EXPECT_EQ(tool()->getAllChildnotesOfNote(root), (QStringList { "r", "c2", "g1", "c1" }));
    EXPECT_EQ(tool()->getAllChildnotesOfNote(leaf), QStringList { "leaf" }) << "a leaf answers its own id";
}

TEST_F(NoteQueries, FirstBookMarkNoteSearchesDepthFirstAndEnds)
{
    const auto root = note("r", "T1", { { "mindlinks", "a|b" } });
    note("a", "T1", { { "mindlinks", "a1|r" } });
    note("a1", "T1", { { "mindlinks", "a" } });
    note("b", "T1", { { "startpos", "1,2" } });
    // The branch r, a, a1 has no position and leads back to a and r. The search must leave it and
    // go on to b, the one note here with a startpos.
    EXPECT_EQ(tool()->getFirstBookMarkNote(root)->noteid(), "b");
    const auto loop = note("x", "T1", { { "mindlinks", "y" } });
    note("y", "T1", { { "mindlinks", "x" } });
    EXPECT_EQ(tool()->getFirstBookMarkNote(loop), nullptr) << "a cycle without positions ends with nil";
}

TEST_F(NoteQueries, PageRangeDropsNotesOutsideTheEndPercentages)
{
    // The percentage is the field after the second bar, here 0.10, which lies below the start of
    // 0.3 on page 2.
    note("s-low", "T1", { { "bookmd5", kBookA }, { "startpage", 2 }, { "startpos", "/a/b|0|0.10" } });
    note("s-two", "T1",
        { { "bookmd5", kBookA }, { "startpage", 2 }, { "startpos", "1,2" } }); // counts as 0.01
    note("s-in", "T1", { { "bookmd5", kBookA.left(32) }, { "startpage", 2 }, { "startpos", "x|y|0.5" } });
    // Pages strictly between the two ends are taken whole, so this note needs no startpos.
    note("mid", "T1", { { "bookmd5", kBookA }, { "startpage", 3 } });
    note("e-in", "T1", { { "bookmd5", kBookA }, { "startpage", 4 }, { "startpos", "x|y|0.2" } });
    note("e-out", "T1", { { "bookmd5", kBookA }, { "startpage", 4 }, { "startpos", "x|y|0.9" } });
    QStringList got = tool()->getNotesOfTopic("T1", kBookA, 2, 0.3, 4, 0.5);
    got.sort();
    EXPECT_EQ(got, (QStringList { "e-in", "mid", "s-in" }));
}

// The counts of many ranges from one pass are the sizes of the single-range answers.
TEST_F(NoteQueries, RangeCountsInOnePassMatchTheSingleRangeAnswers)
{
    note("s-low", "T1", { { "bookmd5", kBookA }, { "startpage", 2 }, { "startpos", "/a/b|0|0.10" } });
    note("s-two", "T1", { { "bookmd5", kBookA }, { "startpage", 2 }, { "startpos", "1,2" } });
    note("s-in", "T1", { { "bookmd5", kBookA.left(32) }, { "startpage", 2 }, { "startpos", "x|y|0.5" } });
    // With a single bar the 0.9 is not read as a percentage: the note is missing from the range
    // that starts at 0.3 and present in the one that starts at 0.
    note("s-one-bar", "T1", { { "bookmd5", kBookA }, { "startpage", 2 }, { "startpos", "x|0.9" } });
    note("mid", "T1", { { "bookmd5", kBookA }, { "startpage", 3 } });
    note("e-zero", "T1", { { "bookmd5", kBookA }, { "startpage", 4 }, { "startpos", "x|y|0" } });
    note("e-in", "T1", { { "bookmd5", kBookA }, { "startpage", 4 }, { "startpos", "x|y|0.2" } });
    note("e-out", "T1", { { "bookmd5", kBookA }, { "startpage", 4 }, { "startpos", "x|y|0.9" } });
    note("e-pdf", "T1", { { "bookmd5", kBookA }, { "startpage", 4 }, { "startpos", "100,200" } });
    note("zero", "T1", { { "bookmd5", kBookA }, { "startpage", 0 } });
    note("far", "T1", { { "bookmd5", kBookA }, { "startpage", 999999 } });
    note("no-page", "T1", { { "bookmd5", kBookA } });
    note("other-book", "T1", { { "bookmd5", kBookB }, { "startpage", 3 } });
    note("other-notebook", "T2", { { "bookmd5", kBookA }, { "startpage", 3 } });
    struct Case
    {
        const char *why;
        CvModelTool::NoteRange range;
        int count;
    };
    // The first range counts s-in, mid, e-zero, e-in and e-pdf, which makes 5. The second takes
    // the four notes of page 2, then mid and e-zero, because an end of 0 on page 4 still admits a
    // place of exactly 0. The wide range adds up to 1 + 4 + 1 + 4 + 1 = 11 for pages 0, 2, 3, 4
    // and 999999.
    const Case cases[] = {
        { "places on both end pages", { 2, 0.3, 4, 0.5 }, 5 },
        { "a contents row: from its page up to the next row's page", { 2, 0, 4, 0 }, 6 },
        { "both rows on one page: only a place of exactly 0", { 4, 0, 4, 0 }, 1 },
        { "a range that runs backwards", { 4, 0, 2, 0 }, 0 },
        { "page 0 is a page; notes without one are in no range", { 0, 0, 1000000, 0 }, 11 },
        { "a page in the middle", { 3, 0, 3, 1 }, 1 },
        { "past the last note", { 1000000, 0, 2000000, 0 }, 0 },
    };
    QList<CvModelTool::NoteRange> ranges;
    for (const Case &c : cases)
        ranges.append(c.range);
    // Counts are matched to ranges by position, so an empty or backward range must still yield its
    // 0 instead of being left out.
    const QList<int> counts = tool()->getNoteCountsOfTopic("T1", kBookA, ranges);
    ASSERT_EQ(counts.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.why);
        EXPECT_EQ(counts[qsizetype(i)], c.count);
        EXPECT_EQ(tool()
                      ->getNotesOfTopic("T1", kBookA, c.range.startPage, c.range.startPercent,
                          c.range.endPage, c.range.endPercent)
                      .size(),
            c.count);
    }
}

// Many words run up to the bound; past it the search says it cannot run instead of answering
// "nothing matched".
TEST_F(NoteQueries, SearchOfManyWordsRunsUpToTheBoundAndReportsPastIt)
{
    // n1 has both words and n2 lacks beta, so n2 would turn up if the search dropped that word.
    note("n1", "T1", { { "bookmd5", kBookA }, { "notetitle", "alpha beta" } }, 1);
    note("n2", "T1", { { "bookmd5", kBookA }, { "notetitle", "alpha" } }, 2);
    struct Case
    {
        int words;
        QStringList expected;
        bool refused;
        const char *why;
    };
    const Case kCases[] = {
        { 1, { "n1" }, false, "one word" },
        { 85, { "n1" }, false, "answered nothing and no error before" },
        { 1000, { "n1" }, false, "a thousand words" },
        { CvModelTool::kMaxSearchWords, { "n1" }, false, "the bound itself" },
        { CvModelTool::kMaxSearchWords + 1, {}, true, "one word past the bound" },
        { 20000, {}, true, "crashed with a stack overflow before" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // beta comes first and the rest alternate between alpha and ALPHA. Since case is ignored,
        // n1 matches however long the list grows, and an empty answer can come only from the
        // refusal.
        QStringList words { "beta" };
        while (words.size() < c.words)
            words.append(words.size() % 2 ? "alpha" : "ALPHA");
        // Declared inside the loop so that a refusal in one case cannot show up as an error in the
        // next.
        store::StoreError error;
        EXPECT_EQ(ids(tool()->searchNote(words.join(' '), "T1", 0, 0, true, &error)), c.expected);
        EXPECT_EQ(error.isError(), c.refused) << error.message.toStdString();
    }
}
