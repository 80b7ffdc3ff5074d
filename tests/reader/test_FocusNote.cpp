// The focus note: what a page shows as it gains, moves and loses the focus, and what it shows
// while redraws are held; what a focus change in a reader marks, asks and hides, and the note
// under a selection.
#include "reader/HighlightFixture.h"
#include "reader/PageViewFixture.h"

#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/ViewRenderer.h"
#include "reader/FocusNote.h"
#include "reader/PageSelection.h"
#include "reader/ReaderNotifications.h"
#include "reader/SelectionModel.h"

using namespace vltest;

namespace {

// Two places well apart on the page, x 100 to 200 by y 600 to 650 and x 300 to 450 by y 200 to
// 260, so the two focused looks can be told from each other.
const QRectF kFirst(100, 600, 100, 50);
const QRectF kSecond(300, 200, 150, 60);

// An active reader showing one page, beside no note line and no note menus.
class OnePageReader : public FocusNote::Reader
{
public:
    // Holds the page by reference, so the page has to outlive the FocusNote that owns this reader;
    // the tests declare the view first, so it is destroyed last.
    explicit OnePageReader(PDFPageView &page)
        : m_page(page)
    {
    }
    // Redraws at once rather than later, so a test can render the page straight after setNote().
    void redrawPages() override { m_page.refreshUserLayer(); }
    std::shared_ptr<CvBookNote> noteLineEditingNote() const override { return nullptr; }
    void endNoteLineEditing() override { }
    bool isActiveReader() const override { return true; }
    void becomeActive() override { }
    void closeNoteMenus() override { }
    QString topicId() const override { return {}; }
    QString activeTopicId() const override { return {}; }
    bool showsPdf() const override { return true; }
    const SelectionModel &selection() const override { return m_selection; }
    PDFPageView *pageView(int pageNo) const override { return pageNo == 1 ? &m_page : nullptr; }
    const void *viewTag() const override { return this; }

private:
    PDFPageView &m_page;
    SelectionModel m_selection;
};

} // namespace

// Judges the focus by rendered pixels: a page whose notes carry their marks from the start is the
// pattern, and a page changed through FocusNote has to come out identical.
class FocusNoteTest : public PageViewTest
{
protected:
    // The focus keys its delayed calls to the reader, here the test, which cancels them.
    ~FocusNoteTest() override { fnd::DelayedCalls::cancelAll(this); }
    // A page showing two notes, each marked focused or not from the start.
    std::shared_ptr<PDFPageView> pageWith(bool firstFocused, bool secondFocused)
    {
        // The order of the two notes matters, as the tests take them back as notes[0] and
        // notes[1]. The layer is refreshed after the notes are set, so the first rendering already
        // shows them with their marks.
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
    // If the three patterns looked alike, the comparisons further down would hold whatever was
    // drawn, so the test stops here.
    ASSERT_NE(none, onFirst) << "a focused note looks different";
    ASSERT_NE(onFirst, onSecond);

    auto view = pageWith(false, false);
    const auto notes = view->bookNotes();
    FocusNote focus(std::make_unique<OnePageReader>(*view), this);
    EXPECT_EQ(shown(*view), none);

    focus.setNote(notes[0]);
    EXPECT_EQ(shown(*view), onFirst) << "focusing draws the note with its handles";
    focus.setNote(notes[1]);
    EXPECT_EQ(shown(*view), onSecond) << "the old note loses its handles as the new one gains them";
    // The key is taken out of the old note, not set to false.
    EXPECT_FALSE(notes[0]->userData().contains(QStringLiteral("isFocus")));
    focus.setNote(nullptr);
    EXPECT_EQ(shown(*view), none) << "clearing the focus leaves no handles behind";
    EXPECT_EQ(focus.note(), nullptr);
}

// While redraws are held, setNote() still marks the note but leaves the drawing out: the page
// looks unfocused until the explicit refreshUserLayer(), which then shows the mark already set.
// Clearing the focus is the exception and redraws without that call.
TEST_F(FocusNoteTest, HeldRedrawsLeaveAFocusedNoteToTheCallerButNeverKeepAClearedFocus)
{
    const QImage none = shown(*pageWith(false, false));
    const QImage onFirst = shown(*pageWith(true, false));
    auto view = pageWith(false, false);
    const auto notes = view->bookNotes();
    FocusNote focus(std::make_unique<OnePageReader>(*view), this);
    EXPECT_EQ(shown(*view), none);

    focus.setRedrawHeld(true);
    focus.setNote(notes[0]);
    EXPECT_EQ(shown(*view), none) << "the caller draws the new note itself";
    view->refreshUserLayer();
    EXPECT_EQ(shown(*view), onFirst);
    focus.setNote(nullptr);
    EXPECT_EQ(shown(*view), none) << "a cleared focus is drawn away even while held";
}

// A focus change in a reader over six pages (the highlight fixture).
using FocusChangeTest = HighlightTest;

// The clock is stepped by hand through two delays. At 0.09 s the note left behind is still shown,
// at 0.1 s its hidden mark is on disk, and by 0.2 s one refresh notification has gone out; a note
// that stays visible sends none. A highlight hides when the option is on and it has no title,
// comment or child.
TEST_F(FocusChangeTest, ABareHighlightHidesATenthOfASecondAfterLosingTheFocusWhereHighlightsHide)
{
    struct Case
    {
        const char *why;
        bool hideOption;
        QVariantMap values;
        bool hidden;
    };
    const Case cases[] = {
        { "a bare highlight hides", true, {}, true },
        { "a titled one stays", true, { { "notetitle", "Title" } }, false },
        { "one with a comment stays", true,
            { { "notes", QVariantList { QVariantMap { { "type", "TextNote" } } } } }, false },
        { "one with children stays", true, { { "mindlinks", "C1" } }, false },
        { "the notebook shows its highlights", false, {}, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        hideHighlightsInNotebook(c.hideOption);
        // A highlight has its excerpt: a note without any would be dropped as empty instead.
        QVariantMap values = c.values;
        values.insert(QStringLiteral("highlight_text"), QStringLiteral("excerpt"));
        const auto first = storedNote(3, 1, values);
        const auto second = storedNote(3, 1);
        ASSERT_TRUE(tool()->savedb());
        reader->focus().setNote(first);
        // Forgets what the setup and the first focus posted, so the counts below cover the move to
        // the second note.
        posted.clear();
        reader->focus().setNote(second);
        advance(0.09);
        EXPECT_FALSE(first->hidden());
        advance(0.01);
        const auto stored = diskNote(first->noteid());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->hidden(), c.hidden) << "on disk at once";
        EXPECT_TRUE(postedNamed(notif::kRefreshAfterDBChange).isEmpty());
        advance(0.1);
        EXPECT_EQ(postedNamed(notif::kRefreshAfterDBChange).size(), c.hidden ? 1 : 0);
        if (c.hidden) {
            // undoAction() carries out the undo as well as naming it: the next line finds the note
            // visible on disk again.
            EXPECT_EQ(undoAction(), QStringLiteral("hideMultiNotes"));
            EXPECT_FALSE(diskNote(first->noteid())->hidden()) << "the undo is stored too";
        }
        // The next case begins by focusing a new note, which would otherwise count as leaving this
        // case's second note.
        reader->focus().setNote(nullptr);
        settle();
    }
}

// An active reader posts no request within a whole second, well past the 0.2 s after which an
// inactive one asks. The second half clears the active reader, finds nothing at 0.19 s and one
// request at 0.2 s.
TEST_F(FocusChangeTest, TheFocusMarkMovesAndAnInactiveReaderAsksToBecomeActive)
{
    const auto first = storedNote(3, 1);
    const auto second = storedNote(3, 1);
    reader->focus().setNote(first);
    reader->focus().setNote(second);
    EXPECT_FALSE(first->userData().contains(QStringLiteral("isFocus")));
    EXPECT_TRUE(second->userData().value(QStringLiteral("isFocus")).toBool());
    advance(1);
    EXPECT_TRUE(postedNamed(notif::kActiveBookViewController).isEmpty()) << "already active";

    ActiveReader::setReader(nullptr);
    reader->focus().setNote(first);
    advance(0.19);
    EXPECT_TRUE(postedNamed(notif::kActiveBookViewController).isEmpty());
    advance(0.01);
    const auto asks = postedNamed(notif::kActiveBookViewController);
    ASSERT_EQ(asks.size(), 1);
    // The reader travels as a weak pointer, so the notification does not keep it alive; it is
    // locked here to compare.
    EXPECT_EQ(asks[0].value(QStringLiteral("controller")).value<std::weak_ptr<BookViewController>>().lock(),
        reader);
}

TEST_F(FocusChangeTest, FocusingAnotherNoteEndsInlineEditingOfAnotherCard)
{
    const auto note = storedNote(3, 1);
    const auto other = storedNote(3, 2);
    struct Case
    {
        const char *why;
        std::shared_ptr<CvBookNote> editing;
        int ended;
    };
    const Case cases[] = {
        { "another note's card stops editing", other, 1 },
        { "the focused note's own card keeps editing", note, 0 },
        { "no card is edited: nothing to end", nullptr, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The focus is cleared first so that setNote(note) is a real change in each case. The
        // counter is reset after that, so an edit ended by the clearing does not count.
        reader->focus().setNote(nullptr);
        host.editing = c.editing;
        pane->editingEnded = 0;
        reader->focus().setNote(note);
        EXPECT_EQ(pane->editingEnded, c.ended);
    }
}

TEST_F(FocusChangeTest, TheNoteUnderASelectionIsTheOneNoteAllItsPiecesLieOn)
{
    showPages();
    // No note lies on bare. Member4 uses the rectangle a again on page 4, so the page number has
    // to tell it from note one on page 3.
    const QRectF a(100, 600, 200, 20), b(100, 500, 200, 20), bare(100, 100, 200, 20);
    const auto one = note({ piece(3, a) }, true, QStringLiteral("tarnel-annotation1"));
    const auto two = note({ piece(3, b) }, true, QStringLiteral("tarnel-annotation2"));
    // The leader has no pieces of its own, so it can be reached only through the groupnoteid of
    // its members.
    const auto leader = note({}, true, QStringLiteral("tarnel-annotation3"));
    const auto member3 = note({ piece(3, QRectF(100, 300, 200, 20)) }, true,
        QStringLiteral("tarnel-annotation3"), false, { { "groupnoteid", leader->noteid() } });
    const auto member4 = note({ piece(4, a) }, true, QStringLiteral("tarnel-annotation3"), false,
        { { "groupnoteid", leader->noteid() } });
    pageView(3)->setBookNotes({ one, two, member3 });
    pageView(4)->setBookNotes({ member4 });
    struct Case
    {
        const char *why;
        QVariantList pieces;
        bool textMode;
        std::shared_ptr<CvBookNote> expected;
    };
    // A piece that misses the notes of a shown page spoils the answer, but one on a page not shown
    // is passed over: a with bare on page 3 gives none, a with bare on page 6 gives note one.
    const Case cases[] = {
        { "every piece on one note", { piece(3, a) }, true, one },
        { "pieces on two notes: none", { piece(3, a), piece(3, b) }, true, nullptr },
        { "two members of a group: its leader", { piece(3, QRectF(100, 300, 200, 20)), piece(4, a) }, true,
            leader },
        { "a piece beyond the note: none", { piece(3, a), piece(3, bare) }, true, nullptr },
        { "an area selection has no note under it", { piece(3, a) }, false, nullptr },
        { "nothing under the pieces", { piece(3, bare) }, true, nullptr },
        { "pieces on pages not shown are skipped", { piece(6, bare), piece(3, a) }, true, one },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        reader->pageSelection().setPdfSelectionPieces(SelectionPiece::fromList(c.pieces), c.textMode);
        EXPECT_EQ(reader->focus().noteFromSelection(), c.expected);
    }
    // The last case's selection is still in place and led to note one, so the null result comes
    // from the missing PDF.
    reader->document().setHandle(nullptr);
    EXPECT_EQ(reader->focus().noteFromSelection(), nullptr) << "no PDF";
}
