// The notebook pane's filter field: the text applied once, half a second after the last
// keystroke, without dropping the pane's other pending steps; the field hidden after editing on a
// narrow workspace; the filter emptied on a notebook switch unless the note line reviews cards;
// the hashtag suggestions while typing and the flashcard filter of the field's bookmark button.
#include "notebook/NotebookPaneFixture.h"

#include "base/views/CvUIPopoverController.h"
#include "notebook/NotebookNotifications.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Window.h"
#include "review/FlashcardsSettingController.h"

#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

// The tests type into a search field handed to the pane and move time forward to see when the text
// reaches the outline and the note line. openWithField creates both the pane and the field, so it
// has to run before either is used. The workspace's display mode and the reviewing flag are shared
// fakes that tests change between steps. A second fixture adds hashtags and a window for the tests
// that need popovers.
class NotebookPaneFilterTest : public NotebookPaneTest
{
protected:
    NoteSearchViewController &openWithField(qreal width)
    {
        NoteSearchViewController &p = open(width);
        field = std::make_shared<ui::SearchBar>(QRectF(0, 0, 200, 40));
        workspace->addSubview(field);
        p.setSearchBar(field);
        advance(1000); // the first loads settle
        return p;
    }
    // This is the filter the outline has applied, which trails the field's text while a keystroke
    // is pending.
    QString outlineFilter() const { return pane->noteTableView()->searchText(); }

    std::shared_ptr<ui::SearchBar> field;
};

} // namespace

TEST_F(NotebookPaneFilterTest, KeystrokesUnderHalfASecondApartApplyTheLastTextOnce)
{
    openWithField(800);
    // The keystrokes fall at 0, 300 and 600 ms, and each restarts the wait, so the text is due at
    // 1100 ms. At 1099 ms nothing is applied yet; without the restart "O" would have been applied
    // at 500 ms.
    field->setText("O");
    advance(300);
    field->setText("Oa");
    advance(300);
    field->setText("Oak");
    advance(499);
    EXPECT_EQ(outlineFilter(), QString()) << "still typing";
    EXPECT_EQ(host.noteLineFilter, QString());
    advance(1);
    EXPECT_EQ(outlineFilter(), "Oak");
    EXPECT_EQ(host.noteLineFilter, "Oak");
    EXPECT_EQ(pane->noteTableView()->infoLst().size(), 1) << "the outline lists the matching note";
}

TEST_F(NotebookPaneFilterTest, AKeystrokeLeavesThePanesOtherPendingStepsToRun)
{
    NoteSearchViewController &p = openWithField(800);
    // A weak handle lets the test ask about the outline after its release without keeping it
    // alive.
    const auto outline = weak(p.noteTableView());
    p.closeMap();
    ASSERT_TRUE(inTree(outline)) << "kept for a minute";
    field->setText("E");
    // A minute covers both the filter and the release of the outline. If a keystroke cancelled
    // everything the pane had pending, the outline would still be in the tree.
    advance(60000);
    EXPECT_FALSE(inTree(outline)) << "the cache release still ran";
}

TEST_F(NotebookPaneFilterTest, AFilterBringsTheNotebookBesideADocumentUnlessTheNoteLineReviews)
{
    openWithField(800);
    for (const bool reviews : { true, false }) {
        SCOPED_TRACE(reviews);
        // Reset in each round, because a filter without a review changes the mode.
        study.mode = StudyDisplayMode::DocumentOnly;
        shared.reviewing = reviews;
        // The text is set on the pane directly, so neither the field nor its half-second wait
        // takes part.
        pane->setSearchText("Elm");
        pane->loadNotes();
        EXPECT_EQ(study.mode, reviews ? StudyDisplayMode::DocumentOnly : StudyDisplayMode::SideBySide);
    }
}

TEST_F(NotebookPaneFilterTest, EndingEditingHidesTheFieldOnlyOnANarrowWorkspace)
{
    // The two widths lie on either side of the limit: 639 hides the field and 640 keeps it.
    for (const qreal width : { 639.0, 640.0 }) {
        SCOPED_TRACE(width);
        NoteSearchViewController &p = openWithField(width);
        static_cast<ui::SearchBarDelegate &>(*field->delegate()).searchBarTextDidEndEditing(field.get());
        EXPECT_EQ(field->isHidden(), width < 640);
        EXPECT_FALSE(p.searchBarEditing());
    }
}

TEST_F(NotebookPaneFilterTest, ANotebookSwitchEmptiesTheFilterUnlessTheNoteLineReviews)
{
    NoteSearchViewController &p = openWithField(800);
    for (const bool reviews : { true, false }) {
        SCOPED_TRACE(reviews);
        shared.reviewing = reviews;
        field->setText("Oak");
        // The filter is applied before the switch, so no pending keystroke can affect the result.
        advance(500);
        // The new notebook is in place before the notice of the switch is posted.
        p.setCurrTopic("T2");
        fnd::NotificationCenter::defaultCenter().post(outline::kBookTopicSwitch, nullptr);
        EXPECT_EQ(field->text(), reviews ? "Oak" : "");
        // Going back to T1 makes the move to T2 a real switch in the next round too.
        p.setCurrTopic("T1");
    }
}

namespace {

// The field and the pane in a window, where popovers show.
class NotebookPaneSuggestionTest : public NotebookPaneFilterTest
{
protected:
    void SetUp() override
    {
        NotebookPaneFilterTest::SetUp();
        // The hashtags are in place before the pane and field are made, so the first keystroke can
        // already match them.
        host.hashtags = { "#Oak", "#elm", "#Ash" };
        openWithField(800);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 800));
        window->addSubview(workspace);
    }
    bool showsSuggestions() const
    {
        // The controller is compared as well, so a popover with other content, such as the
        // flashcard filter, does not count.
        return pane->popover() && pane->popover()->contentViewController() == host.suggestions.get();
    }
    std::shared_ptr<ui::Window> window;
};

} // namespace

TEST_F(NotebookPaneSuggestionTest, TypingOffersTheMatchingHashtagsInOnePopoverAndAChosenOneAppliesAtOnce)
{
    field->setText("o");
    ASSERT_TRUE(showsSuggestions());
    // The match ignores case and does not need the leading "#": "o" finds "#Oak", while "#elm" and
    // "#Ash" hold no such letter.
    EXPECT_EQ(host.suggested, QStringList { "#Oak" });
    EXPECT_EQ(pane->popover()->popoverContentSize(), QSizeF(200, 44));
    CvUIPopoverController *shown = pane->popover();
    field->setText("");
    EXPECT_EQ(pane->popover(), shown) << "the list shown is updated, no second popover";
    EXPECT_EQ(host.suggested.size(), 3) << "an empty field offers every hashtag";
    field->setText("zz");
    EXPECT_EQ(pane->popover(), nullptr) << "nothing matches: the popover closes";

    field->setText("e");
    ASSERT_TRUE(showsSuggestions());
    // The suggestions controller is the sender, as when a person picks a row of its list. The
    // typed "e" is still waiting for its half second at this point.
    fnd::NotificationCenter::defaultCenter().post(
        notif::kInputSuggestion, host.suggestions.get(), { { "text", "#elm" } });
    EXPECT_EQ(pane->popover(), nullptr);
    EXPECT_EQ(field->text(), "#elm");
    EXPECT_EQ(outlineFilter(), "#elm") << "applied at once";
    advance(500);
    EXPECT_EQ(outlineFilter(), "#elm") << "the typed letter's pending filter does not come back";

    fnd::NotificationCenter::defaultCenter().post(notif::kInputSuggestion, nullptr, { { "text", "#Ash" } });
    EXPECT_EQ(field->text(), "#elm") << "no suggestions shown: offered to another field";
}

TEST_F(NotebookPaneSuggestionTest, TheBookmarkButtonOpensTheFlashcardFilterWhichTypingLeavesOpen)
{
    field->setShowsBookmarkButton(true);
    field->bookmarkButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_NE(pane->popover(), nullptr);
    EXPECT_EQ(pane->popover()->contentViewController(),
        static_cast<ui::ViewController *>(pane->flashcardsSettingController().get()));
    EXPECT_EQ(pane->popover()->popoverContentSize(), QSizeF(200, 734)) << "no hashtag rows listed";
    // This letter would match "#Oak" and open the suggestions if the popover were not already in
    // use.
    field->setText("o");
    EXPECT_EQ(pane->popover()->contentViewController(),
        static_cast<ui::ViewController *>(pane->flashcardsSettingController().get()))
        << "no second popover over the filter";
}

TEST_F(NotebookPaneSuggestionTest, TheFieldsClearButtonClearsTheHashtagFilter)
{
    enum class Applied { Typed, Picked };
    const struct
    {
        const char *why;
        Applied applied;
    } kCases[] = {
        { "a hashtag typed", Applied::Typed },
        { "a hashtag picked from the suggestions", Applied::Picked },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(field->becomeFirstResponder());
        if (c.applied == Applied::Typed) {
            field->setText("#elm");
        } else {
            field->setText("e");
            ASSERT_TRUE(showsSuggestions());
            fnd::NotificationCenter::defaultCenter().post(
                notif::kInputSuggestion, host.suggestions.get(), { { "text", "#elm" } });
        }
        // A typed tag needs this wait to be applied. A picked one is applied already, and the wait
        // shows that the "e" typed before it does not replace it.
        advance(500);
        ASSERT_EQ(field->text(), "#elm");
        ASSERT_EQ(outlineFilter(), "#elm");
        ASSERT_EQ(pane->noteTableView()->infoLst().size(), 0) << "no note holds the tag";

        // The clear button (x), clicked as a person clicks it.
        window->layoutIfNeeded();
        ui::TextField *text = field->searchField();
        ASSERT_TRUE(text->isClearButtonShown());
        // The button's middle is converted to window coordinates, which the window's touch calls
        // take. The layout pass above has settled the frames by then.
        const QPointF x = text->convertPointTo(text->clearButtonRect().center(), nullptr);
        const int touch = window->beginTouch(x, 0);
        window->endTouch(touch, x, 0.05);
        EXPECT_EQ(field->text(), "");
        // Clearing empties the text at once, but the filter follows after the same half second as
        // a keystroke.
        advance(500);
        EXPECT_EQ(outlineFilter(), "") << "the filter goes with the text";
        EXPECT_EQ(host.noteLineFilter, "");
        EXPECT_EQ(pane->noteTableView()->infoLst().size(), 2) << "both notes listed again";
        // Ending the editing lets the next case take the focus afresh. The workspace is 800 wide,
        // so the field is not hidden by this.
        field->resignFirstResponder();
        // An emptied field offers every hashtag, so a list may still be open and is closed before
        // the next case.
        pane->dismissPopover(false);
    }
}
