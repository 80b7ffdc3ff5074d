// The note hit test of a page (scores with the 1 / area term, lasso centres, the force-rectangle
// flag, deleted and malformed notes, ties decided by the page's note order) and the drag handle
// of a selection.
#include "reader/NoteFixture.h"
#include "reader/NoteHitTest.h"

#include <gtest/gtest.h>

using namespace vltest;

namespace {

using NotePtr = std::shared_ptr<CvBookNote>;

class NoteHitTestTest : public NoteStoreTest
{
protected:
    // A note whose selection list is already made (the engine is not asked).
    NotePtr listed(const QString &noteid, const QVariantList &pieces)
    {
        auto n = note(noteid, 1, "0,0", 1, "1,1");
        n->setUserData({ { "selLst", pieces }, { "texSelMode", false } });
        return n;
    }
    // Page `pageNo` of the document shown at half size (300 x 400).
    NoteHitTest::Page page(const QList<NotePtr> &notes, int pageNo = 1, const QVariantList &selList = {})
    {
        NoteHitTest::Page p;
        p.pageNo = pageNo;
        p.viewSize = QSizeF(300, 400);
        p.selection = doc.context();
        p.notes = notes;
        p.selList = SelectionPiece::fromList(selList);
        return p;
    }
    static QString idOf(const NotePtr &note) { return note ? note->noteid() : QStringLiteral("nil"); }

    OpenDocument doc { notePagesDocument(6) };
};

TEST_F(NoteHitTestTest, ScoredHits)
{
    const QVariantList triangle { QPointF(350, 100), QPointF(550, 100), QPointF(350, 300) };
    const NotePtr big = listed("big", { piece(1, { 100, 100, 200, 200 }) });
    const NotePtr small = listed("small", { piece(1, { 150, 150, 50, 50 }) });
    const NotePtr lasso = listed("lasso", { piece(1, { 350, 100, 200, 200 }, triangle) });
    const NotePtr elsewhere = listed("elsewhere", { piece(2, { 100, 500, 100, 100 }) });
    const NotePtr deleted = listed("deleted", { piece(1, { 100, 500, 100, 100 }) });
    deleted->setNoteid(QString());
    const NotePtr malformed = note("malformed", 1, "5", 1, "180,180");
    const NotePtr twoPieces
        = listed("two", { piece(1, { 400, 600, 100, 20 }), piece(1, { 400, 630, 100, 20 }) });
    const QList<NotePtr> notes { big, small, lasso, elsewhere, deleted, malformed, twoPieces };

    struct Case
    {
        const char *why;
        QPointF tap; // page coordinates; the tap square is 20 page units wide
        bool forceRect;
        const char *hit;
    };
    const Case cases[] = {
        { "of two notes touched equally the smaller wins", { 175, 175 }, false, "small" },
        { "only the big note is under the tap", { 120, 120 }, false, "big" },
        { "a lasso with the tap's centre inside its polygon", { 370, 120 }, false, "lasso" },
        { "a lasso's rectangle without its polygon: nothing", { 530, 280 }, false, "nil" },
        { "forced, the lasso's rectangle counts", { 530, 280 }, true, "lasso" },
        { "beside every note: nothing", { 500, 400 }, false, "nil" },
        { "pieces of other pages are ignored, deleted notes dropped", { 150, 550 }, false, "nil" },
        { "a square over two pieces of one note", { 450, 625 }, false, "two" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(idOf(NoteHitTest::hitNote(c.tap, c.forceRect, page(notes))), QString::fromLatin1(c.hit));
    }
    EXPECT_FALSE(malformed->userData().contains("selLst")) << "malformed positions never get a list";
    EXPECT_EQ(idOf(NoteHitTest::hitNoteWithRect({ 0, 0, 600, 800 }, false, page({ malformed }))), "nil")
        << "nor are they hit";
}

TEST_F(NoteHitTestTest, NotesWithoutListsGetThemFromTheEngineFirst)
{
    const NotePtr square = note("square", 1, "120,280", 1, "280,120");
    const NotePtr text = note("text", 1, "80,744", 1, "150,708");
    EXPECT_EQ(idOf(NoteHitTest::hitNote({ 200, 200 }, false, page({ text, square }))), "square");
    EXPECT_EQ(idOf(NoteHitTest::hitNote({ 100, 740 }, false, page({ text, square }))), "text");
    EXPECT_TRUE(text->userData().value("texSelMode").toBool());
}

TEST_F(NoteHitTestTest, EqualScoresGoToTheFirstNoteOfThePage)
{
    // Same pieces, same area, same score: only the page's order (focused note first) can decide,
    // and it decides the same way every time.
    const NotePtr a = listed("a", { piece(1, { 100, 100, 100, 100 }) });
    const NotePtr b = listed("b", { piece(1, { 100, 100, 100, 100 }) });
    const NotePtr c = listed("c", { piece(1, { 100, 100, 100, 100 }) });
    const QList<QList<NotePtr>> orders { { a, b, c }, { b, c, a }, { c, a, b }, { c, b, a } };
    for (const QList<NotePtr> &order : orders) {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(idOf(NoteHitTest::hitNote({ 150, 150 }, false, page(order))), order.first()->noteid());
    }
}

TEST_F(NoteHitTestTest, DragPoints)
{
    // On the 300 x 400 view of a 600 x 800 page, piece (100, 400, 200, 100) is view rectangle
    // (50, 150, 100, 50): start handle (50, 150), end handle (150, 200).
    const NotePtr onePage = listed("one", { piece(1, { 100, 400, 200, 100 }) });
    // Pages 4 to 5: the start at page point (100, 400) of page 4, the end at (500, 500) of page 5.
    const QVariantList acrossPages { piece(4, { 100, 100, 400, 300 }), piece(5, { 100, 500, 400, 200 }) };

    struct Case
    {
        const char *why;
        CvBookNote *note; // null: the page's current selection
        int pageNo;
        QPointF touch;
        QPointF expected;
    };
    const Case cases[] = {
        { "nearer the start", onePage.get(), 1, { 60, 150 }, { 50, 150 } },
        { "nearer the end", onePage.get(), 1, { 140, 195 }, { 150, 200 } },
        { "equally near: the end", onePage.get(), 1, { 100, 175 }, { 150, 200 } },
        { "the first page of a selection over two gives its start", nullptr, 4, { 280, 380 }, { 50, 200 } },
        { "the last page gives its end", nullptr, 5, { 10, 10 }, { 250, 150 } },
        { "a page after the selection gives the touch point", nullptr, 6, { 10, 10 }, { 10, 10 } },
        { "a note without a list gives the touch point", note("x", 1, "5", 1, "6").get(), 1, { 7, 8 },
            { 7, 8 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QPointF p
            = NoteHitTest::getSelectionDragPoint(c.touch, c.note, page({ onePage }, c.pageNo, acrossPages));
        EXPECT_NEAR(p.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(p.y(), c.expected.y(), 1e-9);
    }
}

TEST_F(NoteHitTestTest, DragPointsOnATurnedPageAreTheCornersAsDisplayed)
{
    // A 600 x 800 page turned by 90 shows 800 x 600; at half size its view is 400 x 300. Piece
    // (100, 400, 200, 100) shows as view rectangle (200, 50, 50, 100).
    OpenDocument turned(notePagesDocument(1, 600, 800, "/Rotate 90"));
    const NotePtr n = listed("n", { piece(1, { 100, 400, 200, 100 }) });
    NoteHitTest::Page p = page({ n });
    p.viewSize = QSizeF(400, 300);
    p.selection = turned.context();
    const struct
    {
        const char *why;
        QPointF touch;
        QPointF expected;
    } cases[] = {
        { "the start is the displayed top-left corner", { 200, 60 }, { 200, 50 } },
        { "the end is the displayed bottom-right corner", { 250, 140 }, { 250, 150 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QPointF got = NoteHitTest::getSelectionDragPoint(c.touch, n.get(), p);
        EXPECT_NEAR(got.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(got.y(), c.expected.y(), 1e-9);
    }
}

} // namespace
