// The reader pane's navigation bar lays its buttons out: the title between the side buttons (gone
// when too narrow), the books button only on a wide study board, the home button's words by the
// board's display mode, and the buttons beside the root button as it hides and shows.
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"

#include "model/CorvaneSchema.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Window.h"
#include "study/CvUINavigationBar.h"
#include "study/CvUIRidovezuzeController.h"

#include <gtest/gtest.h>

namespace {

// Each test starts with a bar that has its buttons but no study board; a test that depends on the
// board's width or display mode calls boardOf first.
class NavigationBarTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // The standard defaults are shared by the whole process, so a mode stored by an earlier
        // test is cleared before a board is made.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("corvane_studyboardmode"));
        bar = std::make_shared<CvUINavigationBar>(QRectF(0, 0, 768, 40));
        const auto button = [](qreal x, qreal w = 51) {
            return std::make_shared<ui::Button>(ui::Button::ButtonType::Custom, QRectF(x, 0, w, 40));
        };
        bar->setRootBtn(button(0));
        bar->setHomeBtn(button(55));
        bar->setBooksBtn(button(107));
        bar->setMarkBtn(button(609, 50));
        bar->setContentsBtn(button(660));
        bar->setFontBtn(button(711));
        // The title starts at 170 and ends at 598, which leaves the same 170 free on the right of
        // a bar 768 wide.
        bar->setTitleBtn(button(170, 428));
        bar->setTitle(std::make_shared<ui::Label>(QRectF(170, 24, 428, 12)));
        bar->setBorder(std::make_shared<ui::View>());
    }
    void TearDown() override
    {
        // The bar goes before the board it was given, the board before the window that holds its
        // view, and all of them before the store fixture is torn down.
        bar.reset();
        board.reset();
        window.reset();
        modeltest::StoreTest::TearDown();
    }
    // A study board `width` wide the bar follows.
    void boardOf(qreal width)
    {
        // Calling this again replaces the window and board of an earlier call, so one test can go
        // through several board widths.
        window = std::make_shared<ui::Window>(QRectF(0, 0, width, 800));
        board = std::make_shared<CvUIRidovezuzeController>();
        board->view()->setFrame(QRectF(0, 0, width, 800));
        window->addSubview(board->sharedView());
        bar->setStudyBoard(board);
    }
    void layOut(qreal width)
    {
        bar->setFrame(QRectF(0, 0, width, 40));
        // Called directly, so that layout runs at once and also when the bar already has this
        // width.
        bar->layoutSubviews();
    }

    vltest::FakeAppServices services;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CvUIRidovezuzeController> board;
    std::shared_ptr<CvUINavigationBar> bar;
};

} // namespace

TEST_F(NavigationBarTest, TheTitleSpansBetweenTheSideButtonsAndHidesWhenTooNarrow)
{
    boardOf(1000);
    struct Case
    {
        qreal width;
        qreal titleWidth;
        bool shown;
    };
    // The title gets the bar's width less 170 on each side: 768 - 340 = 428. It shows from a width
    // of 60 upwards, so 400 passes and 399 gives 59 and hides it. The wide case comes last to
    // prove that a hidden title comes back.
    for (const Case &c : { Case { 768, 428, true }, Case { 400, 60, true }, Case { 399, 59, false },
             Case { 1200, 860, true } }) {
        SCOPED_TRACE(c.width);
        layOut(c.width);
        EXPECT_EQ(bar->titleBtn()->frame(), QRectF(170, 0, c.titleWidth, 40));
        EXPECT_EQ(bar->title()->frame(), QRectF(170, 24, c.titleWidth, 12)) << "y and height stay";
        EXPECT_EQ(!bar->titleBtn()->isHidden(), c.shown);
        EXPECT_EQ(!bar->title()->isHidden(), c.shown);
        EXPECT_EQ(bar->border()->frame(), QRectF(0, 39, c.width, 1));
    }
    EXPECT_EQ(bar->titleBtn()->contentEdgeInsets().bottom, 22);
}

TEST_F(NavigationBarTest, TheBooksButtonShowsOnlyOnAWideBoard)
{
    struct Case
    {
        qreal board; // 0: no board
        bool shown;
    };
    // The bar stays 768 wide in each case, so only the board's width decides; 640 itself counts as
    // wide.
    for (const Case &c :
        { Case { 0, false }, Case { 639, false }, Case { 640, true }, Case { 1000, true } }) {
        SCOPED_TRACE(c.board);
        if (c.board > 0)
            boardOf(c.board);
        else
            bar->setStudyBoard({});
        // Starting from both states proves that layout sets the flag each time: at 640 it must
        // show a hidden button, at 639 hide a shown one.
        for (bool before : { true, false }) {
            bar->booksBtn()->setHidden(before);
            layOut(768);
            EXPECT_EQ(!bar->booksBtn()->isHidden(), c.shown) << "whatever was set before: " << before;
        }
    }
}

TEST_F(NavigationBarTest, TheHomeButtonReadsCloseBesideTheNotebookAndNothingOverTheDocumentAlone)
{
    boardOf(1000);
    // Only whether the button has a picture is checked, so the pixels are left unset.
    const ui::Image picture(QImage(20, 20, QImage::Format_ARGB32));
    bar->homeBtn()->setImage(picture, ui::ControlStateNormal);
    bar->homeBtn()->setTitle("Home", ui::ControlStateNormal);

    // This mode comes first because it must leave words and picture alone; once the next mode has
    // replaced them, there would be no "Home" left to check.
    board->setDisplayMode(StudyDisplayMode::NotebookOnly);
    layOut(768);
    EXPECT_EQ(bar->homeBtn()->titleForState(ui::ControlStateNormal), "Home")
        << "the notebook alone leaves it";
    EXPECT_FALSE(bar->homeBtn()->imageForState(ui::ControlStateNormal).isNull());

    board->setDisplayMode(StudyDisplayMode::SideBySide);
    layOut(768);
    EXPECT_EQ(bar->homeBtn()->titleForState(ui::ControlStateNormal), "Close");
    EXPECT_TRUE(bar->homeBtn()->imageForState(ui::ControlStateNormal).isNull());
    EXPECT_TRUE(bar->homeBtn()->imageForState(ui::ControlStateHighlighted).isNull());
    EXPECT_TRUE(bar->homeBtn()->titleLabel()->adjustsFontSizeToFitWidth());
    EXPECT_EQ(bar->homeBtn()->titleLabel()->minimumScaleFactor(), 0.2);

    board->setDisplayMode(StudyDisplayMode::DocumentOnly);
    layOut(768);
    // The "Close" of the previous mode must be cleared, not merely left unset.
    EXPECT_EQ(bar->homeBtn()->titleForState(ui::ControlStateNormal), "");
}

TEST_F(NavigationBarTest, TheHomeAndBooksButtonsGoBesideTheRootButton)
{
    // A frame other than the one from SetUp shows that the places are worked out from the root
    // button: its y of 2 and height of 36 must reach both neighbours.
    bar->rootBtn()->setFrame(QRectF(4, 2, 51, 36));
    bar->hideRootButton();
    const QRectF home = bar->homeBtn()->frame();
    const QRectF books = bar->booksBtn()->frame();
    EXPECT_TRUE(bar->rootBtn()->isHidden());
    // With the root button hidden, home starts 3 right of the root's x, 4 + 3 = 7, and books one
    // point past home's end, 7 + 51 + 1 = 59.
    EXPECT_EQ(home, QRectF(7, 2, 51, 36));
    EXPECT_EQ(books, QRectF(59, 2, 51, 36));
    // A shift reckoned from the buttons' own frames would move them a second time here.
    bar->hideRootButton();
    EXPECT_EQ(bar->homeBtn()->frame(), home) << "twice is once";
    EXPECT_EQ(bar->booksBtn()->frame(), books);

    bar->showRootButton();
    EXPECT_FALSE(bar->rootBtn()->isHidden());
    // With the root button back, home starts one point past its end, 4 + 51 + 1 = 56, and books
    // one past home, 56 + 51 + 1 = 108.
    EXPECT_EQ(bar->homeBtn()->frame(), QRectF(56, 2, 51, 36));
    EXPECT_EQ(bar->booksBtn()->frame(), QRectF(108, 2, 51, 36));
}
