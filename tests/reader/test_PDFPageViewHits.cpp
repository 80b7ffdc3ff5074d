// The page view's hit tests hand the note list over in the page's order with the focused note
// first, so a tie between equal scores always goes to the same note; deleted notes are dropped
// from the page on the way, and a note whose positions make no list is neither drawn nor hit.
#include "reader/PageViewFixture.h"

#include "reader/PDFSelView.h"

#include <QPainter>

using namespace vltest;

using PageViewHitsTest = PageViewTest;

TEST_F(PageViewHitsTest, EqualScoresGoToTheFocusedNoteThenToThePageOrder)
{
    // Two notes over the same rectangle score exactly alike under any tap.
    const QVariantList same { piece(1, QRectF(100, 600, 200, 20)) };
    struct Case
    {
        const char *why;
        bool firstFocused, secondFocused;
        int expected; // index into the page's notes
    } cases[] = {
        { "no focus: the first in the page's order", false, false, 0 },
        { "the focused note wins even when it comes later", false, true, 1 },
        { "the focused note first stays first", true, false, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        auto view = pageView();
        const PDFPageView::NoteList notes { note(same, false, QStringLiteral("tarnel-annotation0c"),
                                                c.firstFocused),
            note(same, false, QStringLiteral("tarnel-annotation0c"), c.secondFocused) };
        view->setBookNotes(notes);
        for (int run = 0; run < 3; ++run) {
            const auto hit = view->hitNote(QPointF(200, 610), false);
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->noteid(), notes[c.expected]->noteid()) << "run " << run;
        }
        EXPECT_EQ(view->bookNotes(), notes) << "the page's own order is left as it is";
    }
}

TEST_F(PageViewHitsTest, DeletedNotesLeaveThePageAndAreNeverHit)
{
    auto view = pageView();
    auto kept = note({ piece(1, QRectF(100, 600, 200, 20)) }, false, QStringLiteral("tarnel-annotation0c"));
    auto deleted = note({ piece(1, QRectF(100, 600, 50, 20)) }, false, QStringLiteral("tarnel-annotation0c"));
    deleted->setNoteid(QString());
    view->setBookNotes({ deleted, kept });
    const auto hit = view->hitNote(QPointF(110, 610), false);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->noteid(), kept->noteid());
    EXPECT_EQ(view->bookNotes(), (PDFPageView::NoteList { kept }));
    EXPECT_FALSE(view->hitNote(QPointF(500, 100), false)) << "a tap beside every note finds none";
}

TEST_F(PageViewHitsTest, DragPointOfTheCurrentSelectionIsInThisView)
{
    auto view = pageView();
    // View rectangle (100, 180, 200, 20): start (100, 180), end (300, 200).
    view->setSelList({ typedPiece(1, QRectF(100, 600, 200, 20)) });
    EXPECT_EQ(view->getSelectionDragPoint(QPointF(110, 185), nullptr), QPointF(100, 180));
    EXPECT_EQ(view->getSelectionDragPoint(QPointF(290, 195), nullptr), QPointF(300, 200));
}

TEST_F(PageViewHitsTest, NoteWithMalformedPositionsIsNeitherDrawnNorHit)
{
    auto view = pageView();
    auto broken = note({}, false, QStringLiteral("tarnel-annotation0b"));
    broken->setStartpos(QStringLiteral("5"));
    broken->setUserData({});
    view->setBookNotes({ broken });
    EXPECT_FALSE(view->hitNote(QPointF(3, 4), true));
    QImage layer(800, 1000, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::white);
    {
        QPainter p(&layer);
        view->drawSelLayer(p, view->selView()->bounds());
    }
    QImage white(layer.size(), layer.format());
    white.fill(Qt::white);
    EXPECT_EQ(layer, white);
    EXPECT_FALSE(broken->userData().contains(QStringLiteral("selLst")));
}
