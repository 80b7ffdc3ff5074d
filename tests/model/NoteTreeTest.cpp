/*
 * Checks the text form of child lists, the store calls that rewrite them, the order of notes by
 * position in a document, and the text that holds a node's place and size on the map. A parent's
 * children and a notebook's roots are both kept in a "mindlinks" text of ids joined by "|", so
 * most tree tests set such a text, make one call and read the text back. The order tests work on
 * keys alone, without a store. Several tests also tell a nil list from an empty one, because the
 * calls differ in which of the two they leave behind.
 */
#include "QueryFixture.h"

#include "model/NotePositionOrder.h"

#include <algorithm>
#include <random>

using fnd::Clock;

namespace {

class NoteTree : public modeltest::QueryFixture
{
protected:
    // Looks the note up anew each time, so a check sees what the store hands out now. The id must
    // exist, as the result is used without a null check.
    QString links(const QString &id) { return tool()->getNoteFromId(id)->string("mindlinks"); }
    // string() is not enough to tell nil from an empty text, so the tests that care ask for nil
    // separately.
    bool linksNil(const QString &id) { return tool()->getNoteFromId(id)->isNil("mindlinks"); }
    QString roots(const QString &topicId) { return tool()->getTopicFromId(topicId)->string("mindlinks"); }
};

} // namespace

TEST(ChildLists, TextAndArrayForms)
{
    // The text splits into a, b, a, "", c and "". The second a and the second empty entry are
    // repeats and go, while the first empty one stays in the array.
    EXPECT_EQ(CvModelTool::mindlinksToArray("a|b|a||c|"), (QStringList { "a", "b", "", "c" }))
        << "later duplicates go, one empty entry stays";
    // Empty entries are dropped on the way back, so text, array and text again need not give the
    // same text.
    EXPECT_EQ(CvModelTool::arrayToMindlinks({ "a", "b", "", "c" }), "a|b|c");
    EXPECT_TRUE(CvModelTool::mindlinksToArray(QString()).isEmpty());
    // A null text gives no entries, but an empty text gives one empty entry. Going back, a list
    // with nothing but empty entries becomes null, not "".
    EXPECT_EQ(CvModelTool::mindlinksToArray(""), QStringList { "" });
    EXPECT_TRUE(CvModelTool::arrayToMindlinks({}).isNull());
    EXPECT_TRUE(CvModelTool::arrayToMindlinks({ "" }).isNull());
}

TEST_F(NoteTree, RemoveAllMindLinkersStampsEveryRewrittenParent)
{
    note("p1", "T1", { { "mindlinks", "z|x" } });
    note("p2", "T1", { { "mindlinks", "z|x|x" } });
    note("p3", "T1", { { "mindlinks", "z" } });
    note("other", "T1", { { "mindlinks", "x" } });
    // Moves the clock on, so that a parent stamped by the next call can be told from one that was
    // left alone.
    Clock::advance(60000);
    tool()->removeAllMindLinkers("z");
    EXPECT_EQ(links("p1"), "x");
    EXPECT_EQ(links("p2"), "x") << "normalised as well";
    EXPECT_TRUE(linksNil("p3")) << "only child: the list becomes nil";
    EXPECT_EQ(tool()->getNoteFromId("p1")->dateValue("note_date"), Clock::now());
    EXPECT_NE(tool()->getNoteFromId("other")->dateValue("note_date"), Clock::now()) << "untouched";
}

TEST_F(NoteTree, ReplaceMovesTheNewNoteIntoTheOldPlace)
{
    // N starts as a root. After the replacement it must be listed just once, in O's place, or it
    // would have two places in the tree.
    tool()->getTopicFromId("T1")->setString("mindlinks", "N|P");
    note("P", "T1", { { "mindlinks", "a|O|b" } });
    note("O", "T1");
    note("N", "T1");
    tool()->replaceAllMindLinkers("O", "N");
    EXPECT_EQ(links("P"), "a|N|b");
    EXPECT_EQ(roots("T1"), "P") << "N leaves the root list";
}

TEST_F(NoteTree, InsertAfterSiblingMovesAnEarlierCopy)
{
    const auto parent = note("P", "T1", { { "mindlinks", "X|a|S|b" } });
    const auto x = note("X", "T1");
    const auto s = note("S", "T1");
    // X stands before S in the same list. Its old entry goes first and it is then put after S, so
    // "X|a|S|b" becomes "a|S|X|b" with no second X.
    tool()->insertNewNote(x, s);
    EXPECT_EQ(links("P"), "a|S|X|b");
    const auto root = note("R", "T1");
    tool()->getTopicFromId("T1")->setString("mindlinks", "R|P");
    const auto y = note("Y", "T1");
    tool()->insertNewNote(y, root);
    EXPECT_EQ(roots("T1"), "R|Y|P") << "a root sibling: the notebook's list";
    // This sibling has no parent and is not in the root list. Y still leaves its old place between
    // R and P before it goes to the end.
    tool()->insertNewNote(y, note("lost", "T1"));
    EXPECT_EQ(roots("T1"), "R|P|Y") << "sibling not listed: appended";
}

TEST_F(NoteTree, UpdateTopicMindlinksBuildsRootsInDocumentOrder)
{
    // PDF page 2 at y 500 comes before y 200; page 1 first; "kid" is a child, not a root.
    note("low", "T1", { { "bookmd5", kBookA }, { "startpage", 2 }, { "startpos", "10,200" } }, 1);
    note("high", "T1", { { "bookmd5", kBookA }, { "startpage", 2 }, { "startpos", "10,500" } }, 2);
    note("first", "T1",
        { { "bookmd5", kBookA }, { "startpage", 1 }, { "startpos", "10,10" }, { "mindlinks", "kid" } }, 3);
    note("kid", "T1", { { "bookmd5", kBookA }, { "startpage", 9 }, { "startpos", "1,1" } }, 4);
    // A root without a position takes the position of its first positioned descendant.
    note("group", "T1", { { "mindlinks", "inner" } }, 5);
    // Its y of 300 on page 2 stands for the whole group, which puts "group" between "high" at 500
    // and "low" at 200.
    note("inner", "T1", { { "bookmd5", kBookA }, { "startpage", 2 }, { "startpos", "10,300" } }, 6);
    note("elsewhere", "T1", { { "bookmd5", kBookC }, { "startpage", 1 }, { "startpos", "1,1" } }, 7);
    const auto fresh
        = note("new", "T1", { { "bookmd5", kBookA }, { "startpage", 5 }, { "startpos", "1,1" } }, 8);
    // The root list is built from all notes here, so even the note passed in goes where its page 5
    // sorts it and is not appended.
    tool()->updateTopicMindlinks("T1", fresh);
    EXPECT_EQ(roots("T1"), "elsewhere|first|high|group|low|new")
        << "book index -1 first, then page and position; the inserted note keeps its sorted place";

    const auto later = note("later", "T1", {}, 9);
    // Now a list already exists. It is filtered and extended rather than rebuilt, so roots such as
    // "first" and "low", which this text leaves out, are not brought back.
    tool()->getTopicFromId("T1")->setString("mindlinks", "gone|high");
    tool()->updateTopicMindlinks("T1", later);
    EXPECT_EQ(roots("T1"), "high|later") << "ids of missing notes leave; the new note comes last";
}

TEST_F(NoteTree, SortByDateAndEmptyNotebook)
{
    // Created before "a", so a result in creation order would read "b|a".
    note("b", "T1", {}, 2);
    note("a", "T1", {}, 1);
    tool()->sortTopicNotesByDate("T1");
    EXPECT_EQ(roots("T1"), "a|b");
    // A notebook without notes still gets its list written, as a text with no ids.
    topic("T9", kBookA, {});
    tool()->sortTopicNotesByPage("T9");
    EXPECT_FALSE(tool()->getTopicFromId("T9")->isNil("mindlinks")) << "empty text, not nil";
    EXPECT_EQ(roots("T9"), "");
}

TEST(NotePositionOrderTest, Cases)
{
    using K = NotePositionOrder;
    const QDateTime d1 = QDateTime::fromSecsSinceEpoch(1000), d2 = QDateTime::fromSecsSinceEpoch(2000);
    struct Case
    {
        const char *why;
        K::Key a, b;
        int sign;
    };
    // Many rows choose ids or dates so that a later rule would give the opposite answer. For y
    // 300.7 against 300.2, a difference cut to a whole number would be 0, and the id rule would
    // then put "b" first. As text, "p[12]" would come before "p[3]". The non-ASCII letter starts
    // with byte 0xC3 in UTF-8, which is -61 as a signed byte and so lies below "b" at 98.
    const Case cases[] = {
        { "lower page first", K::keyOf(1, "1,1", "a", d1), K::keyOf(2, "1,1", "a", d1), -1 },
        { "greater y first", K::keyOf(2, "10,500", "a", d1), K::keyOf(2, "10,200", "a", d1), -1 },
        { "close y values compare exactly (no truncation to 0)", K::keyOf(2, "0,300.7", "a", d2),
            K::keyOf(2, "0,300.2", "b", d1), -1 },
        { "same y: smaller x first", K::keyOf(2, "1,5", "a", d1), K::keyOf(2, "2,5", "b", d1), -1 },
        { "same position: greater id first", K::keyOf(2, "1,5", "b", d2), K::keyOf(2, "1,5", "a", d1), -1 },
        { "same id: earlier highlight first", K::keyOf(2, "1,5", "a", d1), K::keyOf(2, "1,5", "a", d2), -1 },
        { "page 0: the id rule alone", K::keyOf(0, "1,900", "a", d1), K::keyOf(0, "1,1", "b", d1), 1 },
        { "bracket numbers, not text: 3 before 12", K::keyOf(1, "/body/p[3]|0", "a", d1),
            K::keyOf(1, "/body/p[12]|0", "b", d1), -1 },
        { "equal brackets: later parts ignored, id decides", K::keyOf(1, "/p[3]|1/z", "b", d1),
            K::keyOf(1, "/p[3]|1/a", "a", d1), -1 },
        { "third field first", K::keyOf(1, "/a/z|x|0.1", "a", d1), K::keyOf(1, "/a/b|x|0.2", "b", d1), -1 },
        { "bytes are signed: non-ASCII before ASCII", K::keyOf(1, "/a/\u00e9", "a", d1),
            K::keyOf(1, "/a/b", "b", d1), -1 },
        { "a prefix path first", K::keyOf(1, "/a", "a", d1), K::keyOf(1, "/a/b", "b", d1), -1 },
        { "unreadable numbers read as 0, never NaN", K::keyOf(2, "nan,nan", "a", d1),
            K::keyOf(2, "0,0", "a", d1), 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const int r = K::compare(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because the table fixes just the sign and not the size
        // of what compare() returns.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        const int back = K::compare(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << "antisymmetric";
    }
}

TEST(NotePositionOrderTest, IsAStrictWeakOrderingOverMixedPositions)
{
    // Mixed PDF, EPUB, missing and odd positions on few pages: check irreflexivity and
    // transitivity of both the order and its equivalence over every triple.
    const QStringList positions = { "", "1,1", "1,1.5", "3,1.2", "nan,2", "/a/p[3]|1", "/a/p[12]|0|0.5",
        "/a/p[3]|1/x", "/a", "/a/b|x|0.2", "/a/b|x", "x|y|0.1/2", "/\u00e9" };
    std::vector<NotePositionOrder::Key> keys;
    // The fixed seed gives the same random numbers on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // Just three pages, four ids and three dates are drawn for 60 keys, so ties are frequent and
    // the later rules get used. The loops below then visit 60 x 60 x 60, or 216,000, triples.
    for (int i = 0; i < 60; ++i) {
        keys.push_back(NotePositionOrder::keyOf(int(random() % 3), positions[random() % positions.size()],
            QString::number(random() % 4), QDateTime::fromSecsSinceEpoch(qint64(random() % 3))));
    }
    const auto less = [](const auto &a, const auto &b) { return NotePositionOrder::lessThan(a, b); };
    // Two keys are equivalent when neither comes first. This has to be transitive too; std::sort
    // has undefined behaviour with a comparison that breaks these rules.
    const auto equiv = [&](const auto &a, const auto &b) { return !less(a, b) && !less(b, a); };
    for (const auto &a : keys) {
        ASSERT_FALSE(less(a, a));
        for (const auto &b : keys) {
            for (const auto &c : keys) {
                if (less(a, b) && less(b, c)) {
                    ASSERT_TRUE(less(a, c));
                }
                if (equiv(a, b) && equiv(b, c)) {
                    ASSERT_TRUE(equiv(a, c));
                }
            }
        }
    }
}

TEST_F(NoteTree, MoveUnderAnotherNote)
{
    const auto p = note("P", "T1");
    const auto q = note("Q", "T1");
    const auto a = note("A", "T1");
    const auto b = note("B", "T1");
    const auto c = note("C", "T1");
    p->addChild(a);
    EXPECT_EQ(links("P"), "A") << "first child: the id alone";
    p->addChild(b);
    p->addChild(c);
    EXPECT_EQ(links("P"), "A|B|C");
    // The second note is the sibling to insert before. C is already in the list, so it moves and
    // is not listed twice.
    p->insertChild(c, b);
    EXPECT_EQ(links("P"), "A|C|B") << "moved within the parent before its sibling";
    p->insertChild(a, note("nowhere", "T1"));
    EXPECT_EQ(links("P"), "C|B|A") << "sibling not listed: appended";
    // addChild() also takes the note out of its old parent, so three calls empty P without any
    // call on P itself.
    q->addChild(a);
    q->addChild(b);
    q->addChild(c);
    EXPECT_FALSE(tool()->getNoteFromId("P")->isNil("mindlinks"));
    // This differs from removeAllMindLinkers(), which leaves a nil list when the last child goes.
    // Code that asks for nil to find notes without children would miss this one.
    EXPECT_EQ(links("P"), "") << "last child moved away: the empty text";
    EXPECT_EQ(a->parentNote()->noteid(), "Q");
}

TEST_F(NoteTree, MindposTextForm)
{
    const auto n = note("n", "T1");
    n->setMindposByPoint(QPointF(500000, 480000));
    // The stored pair is the point minus 480000 on each axis: 500000 gives 20000 and 480000 gives
    // 0. Reading it back adds the offset again.
    EXPECT_EQ(n->string("mindpos"), "20000.000000,0.000000");
    n->setMindsizeBySize(QSizeF(300, 1));
    // The size follows after ";;;" and has no offset. Each setter rewrites its own pair and leaves
    // the other in place.
    EXPECT_EQ(n->string("mindpos"), "20000.000000,0.000000;;;300.000000,1.000000");
    EXPECT_EQ(n->pointValueFromMindpos(), QPointF(500000, 480000));
    EXPECT_EQ(n->sizeValueFromMindpos(), QSizeF(300, 1));
    n->setMindposByPoint(QPointF(480001.5, 480000));
    EXPECT_EQ(n->string("mindpos"), "1.500000,0.000000;;;300.000000,1.000000") << "the size pair stays";

    struct Case
    {
        const char *why;
        QString stored;
        bool hasPoint, hasSize;
    };
    // Either side may be missing without spoiling the other. A pair with just one number, such as
    // ",2" or "3,", counts as no value at all.
    const Case cases[] = {
        { "size only", ";;;300.000000,1.000000", false, true },
        { "position only", "1,2", true, false },
        { "empty field", ",2;;;3,", false, false },
        { "nil", QString(), false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        n->setString("mindpos", c.stored);
        EXPECT_EQ(n->pointValueFromMindpos().has_value(), c.hasPoint);
        EXPECT_EQ(n->sizeValueFromMindpos().has_value(), c.hasSize);
    }
    n->setString("mindpos", ";;;7.000000,2.000000");
    // A point exactly at the offset is stored as "0.000000,0.000000". That is a real position and
    // not the same as the empty field it replaces.
    n->setMindposByPoint(QPointF(480000, 480000));
    EXPECT_EQ(n->string("mindpos"), "0.000000,0.000000;;;7.000000,2.000000");
}
