// The map's filter: non-matching nodes dimmed (the whole tree stays), matches selected and zoomed
// to, the grammar shared with the note line read over one notebook, a book's own notes searched
// as such, and the question display switched per notebook with the first selected node held still.
#include "MindMapDrawFixture.h"

#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CvActivity.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/uikit/View.h"

#include <QSet>

using namespace mindmaptest;

namespace {

// Comparing as sets leaves the order of the nodes out of the expectations.
QSet<QString> toSet(const QStringList &ids)
{
    return QSet<QString>(ids.begin(), ids.end());
}

} // namespace

class MindMapFilterTest : public MindMapDrawTest
{
protected:
    // With animations off, a zoom has reached its end when the call returns, so the tests can read
    // offset and scale at once. The switch is static and would carry over to other tests, which is
    // why TearDown turns it on again.
    void SetUp() override
    {
        MindMapDrawTest::SetUp();
        ui::View::setAnimationsEnabled(false);
    }
    void TearDown() override
    {
        ui::View::setAnimationsEnabled(true);
        MindMapDrawTest::TearDown();
    }
    // Notes spread over the map so that zooms to a part of it show.
    std::shared_ptr<CvBookNote> placed(const QString &id, int minute, QVariantMap more)
    {
        // Five notes to a row, 700 apart across and 800 down, by integer division. Minute 7 gives
        // column 2 of row 1, so x = 1000 + 700 * 2 = 2400 and y = 800. A "mindpos" passed in
        // `more` is replaced.
        more.insert(
            "mindpos", QStringLiteral("%1,%2;;;").arg(1000 + 700 * (minute % 5)).arg(800 * (minute / 5)));
        return note(id, minute, more);
    }
    // Stores a spaced-repetition entry for the note. The tests use a time before kNow for a card
    // that is due and one after it for a card that is not.
    void review(const QString &noteId, const QDateTime &time)
    {
        insert(QStringLiteral("Activity"),
            { { "action", CvActivity::kSpacedRepetition }, { "topicid", "T1" }, { "noteid", noteId },
                { "time", time } });
    }
    // The notebook's main book has a long identity; its notes carry it or its first 32 characters.
    void fill()
    {
        tool()->getTopicFromId("T1")->setValue("localbookmd5", kBookLong);
        // "rg" and "tg" spread their words over two fields each, so four fields are needed to find
        // both; the capitals in "GARDEN" also test that case is ignored. "r" and "g" each hold
        // just one of the words and must stay dimmed.
        placed("rg", 0, { { "notetitle", "Rose" }, { "highlight_text", "in the garden" } });
        placed("tg", 1, { { "notes_text", "tulip" }, { "recognize_text", "GARDEN" } });
        placed("r", 2, { { "notetitle", "rose alone" } });
        placed("g", 3, { { "highlight_text", "garden alone" } });
        placed("c3", 4, { { "highlight_style", "tarnel-annotation03" } });
        placed("ca", 5, { { "highlight_style", "tarnel-annotation0a" } });
        placed("b1", 6, { { "bookmd5", kBookLong } });
        placed("b2", 7, { { "bookmd5", kBookLong.left(32) } });
        placed("q1", 8, { { "notetitle", "Capital?" }, { "highlight_text", "Paris" } });
        placed("q2", 9, { { "notetitle", "River?" }, { "highlight_text", "Seine" } });
        // "q3" is due but has only a title, while "q2" has both card parts but is due in three
        // days. So "#QA# #OnlyDue#" can match "q1" alone.
        placed("q3", 10, { { "notetitle", "due but one part" } });
        placed("lit", 11, { { "notes_text", "it's 50% of a_b back\\ slash" } });
        // The decoy for wildcards: if "%" or "_" were taken as SQL patterns, "50%" would also find
        // "500" and "a_b" would find "axb".
        placed("near", 12, { { "notes_text", "500 of axb" } });
        placed("qt", 13, { { "notetitle", "say 'hi'" } });
        // Holds both "Rose" and "garden" but has a zindex of -1 and gets no node, so 15 stored
        // notes make 14 on the map.
        note("hid", 14, { { "notetitle", "Rose hidden garden" }, { "zindex", -1 } });
        review("q1", kNow.addSecs(-3600));
        review("q3", kNow.addSecs(-3600));
        review("q2", kNow.addDays(3));
        ASSERT_TRUE(tool()->savedb());
    }
    std::shared_ptr<MindMapScrollView> view()
    {
        // The view is returned before its map is built; the caller runs initTemplate. That leaves
        // room to switch to a book or to a single note's subtree first.
        auto v = std::make_shared<MindMapScrollView>(QRectF(0, 0, 1000, 800));
        v->setCurrBook(kBook);
        v->setCurrTopic("T1");
        return v;
    }
    static QSet<QString> lit(const MindMapScrollView &v)
    {
        QSet<QString> ids;
        for (const auto &n : v.mindmapView()->notes())
            if (!n->deactive())
                ids.insert(n->noteid());
        return ids;
    }
    static QSet<QString> selected(const MindMapScrollView &v)
    {
        QSet<QString> ids;
        for (const auto &e : v.mindmapView()->selViewLst())
            ids.insert(e.note->noteid());
        return ids;
    }
    static QRectF visible(const MindMapScrollView &v)
    {
        // The offset is measured in zoomed units, so offset and size are divided by the scale to
        // compare them with node frames. At scale 0.5 an offset of (500, 200) shows the canvas
        // from (1000, 400), over 2000 by 1600.
        return QRectF(v.contentOffset() / v.zoomScale(), v.bounds().size() / v.zoomScale());
    }
    // A note without a node gives a null rectangle, which QRectF::contains never accepts, so a
    // missing match fails the visibility check.
    static QRectF frameOf(const MindMapScrollView &v, const QString &id)
    {
        for (const auto &n : v.mindmapView()->notes())
            if (n->noteid() == id)
                return n->frame();
        return {};
    }
};

TEST_F(MindMapFilterTest, TheFilterDimsEveryNodeThatDoesNotMatchAndZoomsToTheMatches)
{
    fill();
    // A space means "and", a bar means "or" inside one word: "rose|tulip garden" asks for garden
    // together with either flower. Tokens such as "#QA#" are joined to the words in the same way,
    // and a token that is not complete, like "###COLOR", is searched as plain text, which no note
    // here contains.
    const struct
    {
        const char *text;
        QStringList matched;
        const char *why;
    } kCases[] = {
        { "rose|tulip garden", { "rg", "tg" }, "alternatives in a word, every word, four text fields" },
        { "###COLOR3", { "c3" }, "a colour digit" },
        { "###COLORa", { "ca" }, "a colour letter" },
        { "###COLORA", { "ca" }, "the colour letter in either case" },
        { "###BOOK0", { "b1", "b2" }, "the main book under both its identities" },
        { "###BOOK7", {}, "a book number with no book matches nothing" },
        { "#QA# #OnlyDue#", { "q1" }, "two card parts and due today" },
        { "#QA# Capital?|River?", { "q1", "q2" }, "tokens and words together" },
        { "\"hi\"", { "qt" }, "double quotes searched as single quotes" },
        { "50%", { "lit" }, "a percent sign is no wildcard" },
        { "a_b", { "lit" }, "an underscore is no wildcard" },
        { "back\\", { "lit" }, "a backslash escapes nothing" },
        { "it's", { "lit" }, "a single quote ends no string" },
        { "###COLOR", {}, "a misspelt token is text" },
    };
    // One view runs through all the cases, so each search must also undo the dimming and the
    // selection of the one before it.
    auto v = view();
    v->initTemplate();
    ASSERT_EQ(v->mindmapView()->notes().size(), 14);
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        v->setSearchText(QString::fromUtf8(c.text));
        EXPECT_EQ(lit(*v), toSet(c.matched));
        EXPECT_EQ(selected(*v), toSet(c.matched));
        EXPECT_EQ(v->isEmpty(), c.matched.isEmpty());
        for (const QString &id : c.matched)
            EXPECT_TRUE(visible(*v).contains(frameOf(*v, id))) << id.toStdString();
    }

    // Without zoom the view and the selection stay.
    v->setSearchText("rose|tulip garden");
    const QPointF offset = v->contentOffset();
    // The second argument turns zooming off. The dimming moves on to "c3" while the selection
    // still names the two earlier matches.
    v->setSearchText("###COLOR3", false);
    EXPECT_EQ(lit(*v), toSet({ "c3" }));
    EXPECT_EQ(selected(*v), toSet({ "rg", "tg" }));
    EXPECT_EQ(v->contentOffset(), offset);

    // A reload filters again.
    placed("c3b", 15, { { "highlight_style", "tarnel-annotation13" } });
    // The new style ends in 13 and still counts as colour 3, so the last digit decides. The filter
    // text is not set again: the reload itself has to apply it to the new note.
    ASSERT_TRUE(tool()->savedb());
    v->refreshFromDB();
    EXPECT_EQ(lit(*v), toSet({ "c3", "c3b" }));
    EXPECT_EQ(v->searchText(), "###COLOR3");

    // An empty text lights every node and shows the whole map, nothing selected.
    v->setSearchText("");
    // The 14 nodes from the start plus "c3b"; the hidden note still has none.
    EXPECT_EQ(lit(*v).size(), 15);
    EXPECT_TRUE(selected(*v).isEmpty());
    for (const auto &n : v->mindmapView()->notes())
        EXPECT_TRUE(visible(*v).contains(n->frame())) << n->noteid().toStdString();
}

TEST_F(MindMapFilterTest, ABooksOwnNotesAreFilteredAndAFailedFetchDimsEverything)
{
    // The Book row ties the short identity to the long one. "o1" carries the long and the other
    // two the short, yet all three must appear when the view is opened under the long one.
    insert(QStringLiteral("Book"), { { "md5", kBook }, { "md5long", kBookLong } });
    placed("o1", 0, { { "topicid", QVariant() }, { "bookmd5", kBookLong }, { "notetitle", "own rose" } });
    placed("o2", 1, { { "topicid", QVariant() }, { "bookmd5", kBook }, { "notetitle", "own tulip" } });
    placed("o3", 2, { { "topicid", QVariant() }, { "bookmd5", kBook }, { "notetitle", "own daisy" } });
    placed("t1", 3, { { "notetitle", "notebook rose" } });
    ASSERT_TRUE(tool()->savedb());
    auto v = view();
    // The book's identity stands where a notebook's id would, so the map shows the notes with no
    // topicid and leaves out "t1", which belongs to a notebook.
    v->setCurrTopic(kBookLong);
    v->initTemplate();
    ASSERT_EQ(lit(*v), toSet({ "o1", "o2", "o3" }));
    v->setSearchText("rose|tulip");
    EXPECT_EQ(lit(*v), toSet({ "o1", "o2" }));

    // The store cannot answer the filter's fetch: nothing matches.
    rows("ALTER TABLE e_BookNote RENAME TO e_BookNoteGone");
    // All three titles contain "own", so if the table were still there every node would be lit. An
    // empty result can only come from the failed fetch.
    v->setSearchText("own");
    EXPECT_TRUE(lit(*v).isEmpty());
    EXPECT_TRUE(v->isEmpty());
}

TEST_F(MindMapFilterTest, ASubtreeViewIgnoresTheFilter)
{
    note("a", 1, { { "notetitle", "Alpha" }, { "mindlinks", "b" } });
    note("b", 2, { { "notetitle", "Beta" } });
    ASSERT_TRUE(tool()->savedb());
    auto v = view();
    // Setting a current note limits the map to that note and what it links to. "Alpha" does not
    // match the search and would be dimmed if the filter applied here.
    v->setCurrNote("a");
    v->initTemplate();
    ASSERT_EQ(v->mindmapView()->notes().size(), 2);
    v->setSearchText("Beta");
    EXPECT_EQ(lit(*v), toSet({ "a", "b" }));
    EXPECT_TRUE(selected(*v).isEmpty());
}

TEST_F(MindMapFilterTest, QuestionModeIsKeptPerNotebookAndTogglingTwiceHoldsTheFirstSelectedNode)
{
    note("a", 1,
        { { "notetitle", "Capital?" }, { "highlight_text", "Paris is the capital of France" },
            { "mindlinks", "b|c" }, { "mindpos", "1000,1000;;;" } });
    note("b", 2, { { "notetitle", "River?" }, { "highlight_text", "The Seine flows through Paris" } });
    note("c", 3, { { "notetitle", "Tower?" }, { "highlight_text", "The Eiffel tower" } });
    ASSERT_TRUE(tool()->savedb());
    auto v = view();
    v->initTemplate();
    // "c" is a child and not the root, so keeping the root still would not be enough to pass.
    v->zoomSelectionSet({ tool()->getNoteFromId("c") }, false);
    // Where the node's corner appears in the view: canvas position times scale, minus the offset.
    // With x = 1200, scale 0.5 and offset 100 it is at 500.
    const auto onScreen = [&] { return frameOf(*v, "c").topLeft() * v->zoomScale() - v->contentOffset(); };
    const QPointF before = onScreen();
    const QRectF plainFrame = frameOf(*v, "c");

    v->switchSnippet();
    // Read afresh on each call, with an empty map standing in when no status is stored, so the
    // same lambda serves both toggles.
    const auto stored
        = [&] { return tool()->getUiStatus().value_or(QVariantMap {}).value("QuestionModeMap").toMap(); };
    EXPECT_EQ(stored(), (QVariantMap { { "T1", true } })) << "only this notebook";
    for (const auto &n : v->mindmapView()->notes())
        EXPECT_TRUE(n->questionMode()) << n->noteid().toStdString();
    // The layout has to change for the next two checks to mean anything; with equal frames the
    // node would stay in place without the view adjusting its offset.
    ASSERT_NE(frameOf(*v, "c"), plainFrame) << "the question side lays out differently";
    EXPECT_NEAR(onScreen().x(), before.x(), 0.01);
    EXPECT_NEAR(onScreen().y(), before.y(), 0.01);

    // A new view of the notebook reads the mode.
    auto again = view();
    // Nothing sets the mode on this second view, so a node in question mode shows that it was read
    // from the stored status.
    again->initTemplate();
    EXPECT_TRUE(again->mindmapView()->notes().first()->questionMode());

    v->switchSnippet();
    // Switching back stores false and keeps the notebook's entry in the map.
    EXPECT_EQ(stored(), (QVariantMap { { "T1", false } }));
    EXPECT_EQ(frameOf(*v, "c"), plainFrame);
    // Compared with the position from before the first toggle, so a small shift in each direction
    // could not add up unseen.
    EXPECT_NEAR(onScreen().x(), before.x(), 0.01);
    EXPECT_NEAR(onScreen().y(), before.y(), 0.01);
    EXPECT_EQ(selected(*v), toSet({ "c" }));
}
