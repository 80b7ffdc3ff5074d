// The focus note on a page: what a page shows as it gains, moves and loses the focus, and what it
// shows while redraws are held.
#include "reader/PageViewFixture.h"

#include "platform/uikit/ViewRenderer.h"
#include "reader/FocusNote.h"

using namespace vltest;

namespace {

const QRectF kFirst(100, 600, 100, 50);
const QRectF kSecond(300, 200, 150, 60);

} // namespace

class FocusNoteTest : public PageViewTest
{
protected:
    // A page showing two notes, each marked focused or not from the start.
    std::shared_ptr<PDFPageView> pageWith(bool firstFocused, bool secondFocused)
    {
        auto view = pageView();
        view->setBookNotes({ note({ piece(1, kFirst) }, false, kStyle, firstFocused),
            note({ piece(1, kSecond) }, false, kStyle, secondFocused) });
        view->refreshUserLayer();
        return view;
    }
    static QImage shown(PDFPageView &view) { return ui::ViewRenderer(1).renderToImage(view); }

    static constexpr const char *kStyle = "tarnel-annotation2";
};

TEST_F(FocusNoteTest, ThePageShowsTheFocusWhereItIsNow)
{
    const QImage none = shown(*pageWith(false, false));
    const QImage onFirst = shown(*pageWith(true, false));
    const QImage onSecond = shown(*pageWith(false, true));
    ASSERT_NE(none, onFirst) << "a focused note looks different";
    ASSERT_NE(onFirst, onSecond);

    auto view = pageWith(false, false);
    const auto notes = view->bookNotes();
    FocusNote focus([&] { view->refreshUserLayer(); });
    EXPECT_EQ(shown(*view), none);

    focus.setNote(notes[0]);
    EXPECT_EQ(shown(*view), onFirst) << "focusing draws the note with its handles";
    focus.setNote(notes[1]);
    EXPECT_EQ(shown(*view), onSecond) << "the old note loses its handles as the new one gains them";
    EXPECT_FALSE(notes[0]->userData().contains(QStringLiteral("isFocus")));
    focus.setNote(nullptr);
    EXPECT_EQ(shown(*view), none) << "clearing the focus leaves no handles behind";
    EXPECT_EQ(focus.note(), nullptr);
}

TEST_F(FocusNoteTest, HeldRedrawsLeaveAFocusedNoteToTheCallerButNeverKeepAClearedFocus)
{
    const QImage none = shown(*pageWith(false, false));
    const QImage onFirst = shown(*pageWith(true, false));
    auto view = pageWith(false, false);
    const auto notes = view->bookNotes();
    FocusNote focus([&] { view->refreshUserLayer(); });
    EXPECT_EQ(shown(*view), none);

    focus.setRedrawHeld(true);
    focus.setNote(notes[0]);
    EXPECT_EQ(shown(*view), none) << "the caller draws the new note itself";
    view->refreshUserLayer();
    EXPECT_EQ(shown(*view), onFirst);
    focus.setNote(nullptr);
    EXPECT_EQ(shown(*view), none) << "a cleared focus is drawn away even while held";
}
