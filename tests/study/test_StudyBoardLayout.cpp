// The study workspace's layout: which pane shows in each display mode (a narrow board never shows
// both), where the bar's mode buttons and search field go for the board's width, the seam's grip,
// the board panel sliding in and out, and the pointer's shape over the dividers and the grip.
#include "StudyBoardInWindow.h"
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"

#include "base/views/CvPaneSwichButton.h"
#include "guides/CvCoachTaskManager.h"
#include "model/CorvaneSchema.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/AudioRecViewController2.h"
#include "notes/comments/NoteEditHost.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/FakeAudioRecorder.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "study/CvUIBookBoardView.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/StudyNotifications.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// SetUp and TearDown both clear this stored value, since each mode change writes it and a mode
// left by one test would otherwise be the next board's starting mode.
const QString kModeKey = QStringLiteral("corvane_studyboardmode");

// Joins a model store with a board in a window and logs four kinds of notification in the order
// they are posted. Tests make a board of a chosen width, change its mode or size, then compare
// frames, pane visibility and the log. Opening a board posts too, so makeBoard empties the log
// last and a test sees just what its own steps caused.
class StudyBoardLayoutTest : public modeltest::StoreTest, protected studytest::StudyBoardInWindow
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(kModeKey);
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("corvane_horizonalsplit"));
        // Only these names reach the log, so an exact comparison of postedNames() says nothing
        // about other notifications the board may post.
        for (const QString &name :
            { notif::kShowBar, notif::kStopBookSummary, notif::kSwitchNoteLine, notif::kRefreshStatusView })
            fnd::NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this](const fnd::Notification &n) {
                    posted.append({ n.name(), n.userInfo() });
                });
    }
    void TearDown() override
    {
        // The default centre outlives the fixture and the lambdas hold `this`, so they are removed
        // before closeBoard() can post into a log that is about to go.
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        closeBoard();
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(kModeKey);
        modeltest::StoreTest::TearDown();
    }
    // A board of `width` x 800 in a window, its reader pane inside, the notebook pane 450 wide.
    void makeBoard(qreal width)
    {
        // The qualified name picks the base version; a plain makeBoard(width) would call this
        // method again without end.
        StudyBoardInWindow::makeBoard(width);
        posted.clear();
    }
    // Gives the window and the board's view the same new size, then calls the layout step
    // directly, so a test can check the result on the next line. Calling it twice with one width
    // stands for a layout pass in which nothing changed.
    void resize(qreal width)
    {
        window->setFrame(QRectF(0, 0, width, 800));
        board->view()->setFrame(QRectF(0, 0, width, 800));
        board->viewWillLayoutSubviews();
    }
    ui::View *notebookView() const { return board->fSearchViewController->view(); }
    // A pane counts as shown only when it is both a child of the board's view and not hidden, so
    // the board may put it away by either means. readerPaneShown() uses the same rule.
    bool notebookShown() const
    {
        return notebookView()->superview() == board->view() && !notebookView()->isHidden();
    }
    bool readerPaneShown() const
    {
        return pane->view()->superview() == board->view() && !pane->view()->isHidden();
    }
    // Keeps the posting order and any repeats, so comparing the list also catches a notification
    // sent twice or too early.
    QStringList postedNames() const
    {
        QStringList names;
        for (const auto &[name, info] : posted)
            names << name;
        return names;
    }

    vltest::FakeAppServices services;
    QList<QPair<QString, QVariantMap>> posted;
};

// Each case first settles in a single pane and then asks for SideBySide. At 600 the request turns
// into the other single pane, so NotebookOnly gives DocumentOnly and the reverse; at 1000 it is
// granted as asked.
TEST_F(StudyBoardLayoutTest, ANarrowBoardTogglesBetweenTheSinglePanesWhereAWideOneShowsBoth)
{
    struct Case
    {
        const char *why;
        qreal width;
        StudyDisplayMode current;
        StudyDisplayMode expected;
    };
    const Case cases[] = {
        { "narrow, notebook alone: both asked, the document shows", 600, StudyDisplayMode::NotebookOnly,
            StudyDisplayMode::DocumentOnly },
        { "narrow, document alone: both asked, the notebook shows", 600, StudyDisplayMode::DocumentOnly,
            StudyDisplayMode::NotebookOnly },
        { "wide from the notebook", 1000, StudyDisplayMode::NotebookOnly, StudyDisplayMode::SideBySide },
        { "wide from the document", 1000, StudyDisplayMode::DocumentOnly, StudyDisplayMode::SideBySide },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        makeBoard(c.width);
        board->setDisplayMode(c.current);
        board->setDisplayMode(StudyDisplayMode::SideBySide);
        EXPECT_EQ(board->displayMode(), c.expected);
        // What is stored is the mode the board settled on, not the one asked for: at 600 from
        // NotebookOnly, the saved value is DocumentOnly.
        EXPECT_EQ(fnd::UserDefaults::standardUserDefaults().integerForKey(kModeKey), int(c.expected));
        // SideBySide differs from both single modes, so this check and the next expect both panes
        // then, and exactly one pane in either single mode.
        EXPECT_EQ(notebookShown(), c.expected != StudyDisplayMode::DocumentOnly);
        EXPECT_EQ(readerPaneShown(), c.expected != StudyDisplayMode::NotebookOnly);
    }
}

// Walks one board of 1000 x 800 through the three modes. The log is cleared after each check,
// because every step expects an exact list of names in order.
TEST_F(StudyBoardLayoutTest, EachModeGivesThePanesTheirPlacesAndThePanesAreTold)
{
    makeBoard(1000);
    pane->setNotemode(0);

    board->setDisplayMode(StudyDisplayMode::SideBySide);
    // The panes share the width without overlap: 450 for the notebook and 1000 - 450 = 550 for the
    // reader. The reader starts at y 0, under the bar, while the notebook starts at 40 and so is
    // 800 - 40 = 760 high.
    EXPECT_EQ(pane->view()->frame(), QRectF(450, 0, 550, 800));
    EXPECT_EQ(notebookView()->frame(), QRectF(0, 40, 450, 760)) << "its own bars below the bar";
    ASSERT_FALSE(board->resizeBar()->isHidden()) << "the grip lies on the seam";
    // The grip is 15 x 70 and centred in height: y runs from 365 to 435. In x it runs from 447.5
    // to 462.5, so most of it lies on the reader's side of the seam at 450.
    EXPECT_EQ(board->resizeBar()->frame(), QRectF(450 - 2.5, (800 - 70) / 2.0, 15, 70));
    EXPECT_EQ(postedNames(), QStringList({ notif::kShowBar, notif::kRefreshStatusView }));
    EXPECT_EQ(posted.first().second, QVariantMap({ { "show", true } }));
    posted.clear();

    board->setDisplayMode(StudyDisplayMode::NotebookOnly);
    EXPECT_EQ(notebookView()->frame(), QRectF(0, 40, 1000, 760));
    EXPECT_FALSE(readerPaneShown());
    EXPECT_TRUE(board->resizeBar()->isHidden());
    EXPECT_EQ(postedNames(), QStringList({ notif::kStopBookSummary, notif::kRefreshStatusView }));
    EXPECT_TRUE(pane->barsShown()) << "the reader pane's bars show again for when it comes back";
    posted.clear();

    // The note line is open for this last step, and kSwitchNoteLine is expected between the other
    // two names. The two payload checks below index the log, so they rely on that order.
    pane->setNotemode(1);
    board->setDisplayMode(StudyDisplayMode::DocumentOnly);
    EXPECT_EQ(pane->view()->frame(), QRectF(0, 0, 1000, 800));
    EXPECT_FALSE(notebookShown());
    EXPECT_EQ(postedNames(),
        QStringList({ notif::kStopBookSummary, notif::kSwitchNoteLine, notif::kRefreshStatusView }));
    EXPECT_EQ(posted[0].second, QVariantMap({ { "force", true } }));
    EXPECT_EQ(posted[1].second, QVariantMap({ { "refreshmargin", 1.0 } }));
}

TEST_F(StudyBoardLayoutTest, TheBarLiesOverThePanesTopAndFadesWithTheReaderPanesBars)
{
    makeBoard(1000);
    board->setDisplayMode(StudyDisplayMode::DocumentOnly);
    ui::View *bar = board->studyNavigationBar();
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->frame(), QRectF(0, 0, 1000, 40));
    EXPECT_EQ(bar->superview(), board->view());
    EXPECT_EQ(board->rootButton()->superview(), bar) << "the way back to the library is on the bar";
    // Subviews are drawn in list order, so a higher index means nearer the front.
    const auto &subviews = board->view()->subviews();
    // Finds a view's position by pointer. A view that is not in the list yields the list's size,
    // so the superview check above matters: it shows that the bar really is among these children.
    const auto index = [&subviews](const ui::View *v) {
        return std::find_if(subviews.begin(), subviews.end(), [v](const auto &s) { return s.get() == v; })
            - subviews.begin();
    };
    EXPECT_GT(index(bar), index(pane->view())) << "the bar lies over the reader pane";
    EXPECT_EQ(pane->bookHeaderView()->frame().y(), 40) << "the header strip at the bar's foot";
    EXPECT_EQ(board->noteEditHost().studyNavigationBarHeight(), 40) << "a card editor starts below the bar";
    // Two readers are laid out at once so that the loop checks each reader's top edge against the
    // bar's foot, not just the first one's.
    pane->setMultiViewCount(2);
    pane->layoutDetailView();
    for (const auto &reader : pane->bookViewControllers())
        EXPECT_GE(reader->view()->frame().top(), 40) << "no reader lies under the bar";

    // Hiding the bars is seen in the alpha value, not in isHidden(). The height reported to the
    // card editor falls from 40 to 0 with it, and the first reader moves up into the space the bar
    // had covered.
    pane->showBar(false);
    EXPECT_EQ(bar->alpha(), 0);
    EXPECT_EQ(board->noteEditHost().studyNavigationBarHeight(), 0);
    EXPECT_EQ(pane->frameForBookViewController(pane->bookViewControllers().front().get()).top(), 5)
        << "the readers take the whole pane (one above another, inset 5 along the split)";
    pane->showBar(true);
    EXPECT_EQ(bar->alpha(), 1);
}

// The number 7 matches none of the modes that place panes. The board must carry it through
// unchanged instead of falling back to another mode.
TEST_F(StudyBoardLayoutTest, AStoredModeOfNoPaneIsKeptAndChangesNoPane)
{
    // Written before the board is made, because the new board takes its starting mode from the
    // stored value.
    fnd::UserDefaults::standardUserDefaults().setInteger(7, kModeKey);
    makeBoard(1000);
    pane->setNotemode(0);
    EXPECT_EQ(int(board->displayMode()), 7);
    const QRectF before = pane->view()->frame();
    // Setting the mode it already has runs the mode change once more with 7. The frame saved above
    // must come out the same, with the reader still shown and the notebook still not.
    board->setDisplayMode(board->displayMode());
    EXPECT_EQ(int(board->displayMode()), 7);
    EXPECT_EQ(pane->view()->frame(), before);
    EXPECT_TRUE(readerPaneShown());
    EXPECT_FALSE(notebookShown());
    EXPECT_EQ(postedNames(), QStringList { notif::kRefreshStatusView }) << "only the common steps run";
}

TEST_F(StudyBoardLayoutTest, ShrinkingBelowTheNarrowWidthClosesTheNoteLineOnceAndLeavesTheNotebookAlone)
{
    makeBoard(1000);
    board->setDisplayMode(StudyDisplayMode::SideBySide);
    // The switch to SideBySide posts as well; clearing here leaves only what the two resizes
    // cause.
    posted.clear();
    resize(600);
    // The second call repeats the same width, so it must not close the note line again.
    resize(600);
    int noteLineOff = 0;
    // Adds 1 for each entry whose name and whole payload match. A kSwitchNoteLine sent with
    // another payload, such as the refreshmargin one, is not counted.
    for (const auto &[name, info] : posted)
        noteLineOff += name == notif::kSwitchNoteLine && info == QVariantMap({ { "notemode", 0 } });
    EXPECT_EQ(noteLineOff, 1) << "once, when the width changed";
    // SideBySide cannot stay at 600, and here the notebook is the pane that is kept. Its frame
    // then takes the full 600, not the 450 it had beside the reader.
    EXPECT_EQ(board->displayMode(), StudyDisplayMode::NotebookOnly);
    EXPECT_EQ(notebookView()->frame(), QRectF(0, 40, 600, 760));
}

// The mode buttons form a group centred on the board. At 1000 there are four, 54 apart, from 397
// to 559 + 44 = 603, whose middle is 500. At 600 one drops out and the rest close up, from 224 to
// 332 + 44 = 376, whose middle is 300.
TEST_F(StudyBoardLayoutTest, TheBarPlacesItsModeGroupAndSearchFieldByTheBoardsWidth)
{
    makeBoard(1000);
    board->setDisplayMode(StudyDisplayMode::SideBySide);
    EXPECT_EQ(board->bookBtn()->frame().x(), 397);
    EXPECT_EQ(board->booknotesBtn()->frame().x(), 451);
    EXPECT_EQ(board->notebookBtn()->frame().x(), 505);
    EXPECT_EQ(board->reviewBtn()->frame().x(), 559);
    // From x 100 (the export button's x 50 + 50) unless the back button's word reaches further;
    // min(300, ceil(297 x 0.9)) = 268 wide from x 100.
    const double fieldX = std::max(100.0, board->rootButton()->frame().right() + 6);
    EXPECT_EQ(board->searchBar()->frame().x(), fieldX);
    // The field takes nine tenths of the room left before the first mode button, with 300 as its
    // limit. If the back button ended at 110, the field would start at 116 and be ceil(281 x 0.9)
    // = 253 wide.
    EXPECT_EQ(board->searchBar()->frame().width(), std::min(300.0, std::ceil((397 - fieldX) * 0.9)));
    EXPECT_GT(board->searchBar()->frame().width(), 200) << "wide enough for its placeholder";
    EXPECT_EQ(
        board->searchBar()->placeholder(), QCoreApplication::translate("Localizable", "Search study notes"));
    EXPECT_FALSE(board->searchBar()->isHidden());
    EXPECT_FALSE(board->booknotesBtn()->isHidden());
    // The export button has its frame even though it is hidden at this width, as checked below.
    EXPECT_EQ(board->exportBtn()->frame(), QRectF(50, 0, 44, 40));
    // The two right-hand buttons are placed from the board's right edge: 906 to 950 and 956 to
    // 1000, which leaves a gap of 6.
    EXPECT_EQ(board->cloudBtn()->frame(), QRectF(1000 - 94, 0, 44, 40));
    EXPECT_EQ(board->moreBtn()->frame(), QRectF(1000 - 44, 0, 44, 40));
    EXPECT_FALSE(board->cloudBtn()->isHidden());
    EXPECT_FALSE(board->moreBtn()->isHidden());
    EXPECT_TRUE(board->exportBtn()->isHidden()) << "the back button's word takes its place";
    EXPECT_LT(board->rootButton()->frame().right(), board->searchBar()->frame().x());
    EXPECT_TRUE(board->styleBtn()->isHidden());
    EXPECT_TRUE(board->searchBtn()->isHidden());
    EXPECT_EQ(board->modeFocusView()->frame(), QRectF(451, 37, 44, 2)) << "under the side-by-side button";
    EXPECT_EQ(board->badge()->frame().topLeft(), QPointF(559 + 26, 0));

    // Uses the same board, so everything placed for 1000 must move or hide. The mode changes as
    // well, since SideBySide is not kept at this width, and that is why the focus line ends up
    // under the notebook button.
    resize(600);
    EXPECT_EQ(board->bookBtn()->frame().x(), 224);
    EXPECT_EQ(board->notebookBtn()->frame().x(), 278);
    EXPECT_EQ(board->reviewBtn()->frame().x(), 332);
    // The casts give the braced list one element type; pointers to different view classes would
    // not form a list the loop can walk.
    for (ui::View *hidden :
        { static_cast<ui::View *>(board->booknotesBtn()), static_cast<ui::View *>(board->exportBtn()),
            static_cast<ui::View *>(board->cloudBtn()), static_cast<ui::View *>(board->searchBar()) })
        EXPECT_TRUE(hidden->isHidden());
    EXPECT_EQ(board->badge()->frame().topLeft(), QPointF(332 + 26, 0))
        << "the badge follows the review button";
    EXPECT_EQ(board->modeFocusView()->frame(), QRectF(278, 37, 44, 2)) << "under the notebook button";
}

// Checks the cursor at points in the board's coordinates. At the grip and the note line's switch
// the shape depends on the note line: ResizeLeft while it is closed, ResizeLeftRight while it is
// open. Between two readers it follows the direction of the split.
TEST_F(StudyBoardLayoutTest, ThePointerShowsWhereADividerOrTheSeamCanBeDragged)
{
    makeBoard(1000);
    board->setDisplayMode(StudyDisplayMode::SideBySide);
    // The grip's frame starts at 447.5 and is 15 wide, so this point is (455, 400).
    const QPointF grip = board->resizeBar()->frame().center();
    EXPECT_EQ(board->view()->cursorAtPoint(grip), ui::Cursor::ResizeLeft) << "the grip, the note line closed";
    pane->setNotemode(1);
    EXPECT_EQ(board->view()->cursorAtPoint(grip), ui::Cursor::ResizeLeftRight)
        << "the grip, the note line open";
    EXPECT_EQ(board->view()->cursorAtPoint(QPointF(200, 400)), ui::Cursor::Arrow) << "over the notebook pane";
    pane->setNotemode(0);

    // The docked recorder is moved by the hand, wherever it lies.
    AudioRecViewController2::setRecorderFactory([] { return std::make_unique<media::FakeAudioRecorder>(); });
    auto recorder = std::make_shared<AudioRecViewController2>(false);
    board->setRecorder(recorder);
    recorder->view()->setFrame(QRectF(QPointF(200, 300), recorder->view()->frame().size()));
    EXPECT_EQ(board->view()->cursorAtPoint(recorder->view()->frame().center()), ui::Cursor::OpenHand);
    // The recorder now covers the grip. The tested point is 7 inside the recorder's corner on both
    // axes and, at (457, 402), still inside the grip, so the result shows which of the two wins.
    recorder->view()->setFrame(QRectF(grip - QPointF(5, 5), recorder->view()->frame().size()));
    EXPECT_EQ(board->view()->cursorAtPoint(grip + QPointF(2, 2)), ui::Cursor::OpenHand) << "above the grip";
    // The board lets go of the recorder before the factory is reset. The factory is a static
    // setting, so the fake would otherwise stay in place for later tests.
    board->setRecorder(nullptr);
    AudioRecViewController2::setRecorderFactory({});
    EXPECT_EQ(board->view()->cursorAtPoint(QPointF(200, 400)), ui::Cursor::Arrow) << "the recorder went";

    // The note line's pane switch, beside the notebook and over the document alone.
    const auto overSwitch = [this] {
        // Worked out anew on each call, because the switch's place is read after the case has set
        // its mode and note line.
        ui::View *paneSwitch = pane->fNoteLineController->paneSwitch();
        return paneSwitch->convertPointTo(paneSwitch->bounds().center(), board->view());
    };
    struct SwitchCase
    {
        const char *why;
        StudyDisplayMode mode;
        int notemode;
        ui::Cursor expected;
    };
    const SwitchCase switches[] = {
        { "beside the notebook, the note line closed", StudyDisplayMode::SideBySide, 0,
            ui::Cursor::ResizeLeft },
        { "beside the notebook, the note line open", StudyDisplayMode::SideBySide, 1,
            ui::Cursor::ResizeLeftRight },
        { "the document alone, the note line closed", StudyDisplayMode::DocumentOnly, 0,
            ui::Cursor::ResizeLeft },
        { "the document alone, the note line open", StudyDisplayMode::DocumentOnly, 1,
            ui::Cursor::ResizeLeftRight },
    };
    for (const SwitchCase &c : switches) {
        SCOPED_TRACE(c.why);
        board->setDisplayMode(c.mode);
        pane->setNotemode(c.notemode);
        EXPECT_EQ(board->view()->cursorAtPoint(overSwitch()), c.expected);
    }
    pane->setNotemode(0);

    struct Case
    {
        const char *why;
        bool sideBySide;
        ui::Cursor expected;
    };
    const Case cases[] = {
        { "readers side by side", true, ui::Cursor::ResizeLeftRight },
        { "readers one above another", false, ui::Cursor::ResizeUpDown },
    };
    board->setDisplayMode(StudyDisplayMode::DocumentOnly);
    pane->setMultiViewCount(2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        pane->setHorizonalSplit(c.sideBySide);
        // The split only changes the readers' frames once they are laid out, and the points below
        // are computed from those frames.
        pane->layoutDetailView();
        const auto readers = pane->bookViewControllers();
        ASSERT_EQ(readers.size(), 2u);
        const QRectF a = readers[0]->view()->frame();
        const QRectF b = readers[1]->view()->frame();
        // Takes the middle of the space between the readers: if one ended at x 495 and the next
        // began at 505, the point would be x 500 at the first one's mid-height. Stacked readers
        // use the same rule in y.
        const QPointF gap = c.sideBySide ? QPointF((a.right() + b.left()) / 2, a.center().y())
                                         : QPointF(a.center().x(), (a.bottom() + b.top()) / 2);
        // Reader frames are in the reader pane's coordinates while cursorAtPoint() is asked on the
        // board's view, so each point is converted first.
        EXPECT_EQ(board->view()->cursorAtPoint(pane->view()->convertPointTo(gap, board->view())), c.expected);
        EXPECT_EQ(board->view()->cursorAtPoint(pane->view()->convertPointTo(a.center(), board->view())),
            ui::Cursor::Arrow)
            << "inside a reader";
    }
}

TEST_F(StudyBoardLayoutTest, TheBoardPanelSlidesInWithTheNotebooksBookAndATouchBesideItClosesIt)
{
    // The topic must be in the store before the notebook is pointed at it; its local book's md5 is
    // what the panel is expected to show.
    insert(entity::kTopic,
        { { attr::kTopicid, "T" }, { attr::kTitle, "Botany" },
            { attr::kLocalbookmd5, QString(32, QLatin1Char('a')) } });
    makeBoard(1000);
    board->fSearchViewController->setCurrTopic("T");
    // The panel is 300 wide, so at x -300 its right edge lies on the board's left edge and none of
    // it is visible.
    ASSERT_EQ(board->topPanel()->frame().x(), -300);
    // The frames are read straight after the call with no clock step between, so they must already
    // hold the end position of the slide.
    board->popupGuidance();
    EXPECT_TRUE(board->guidanceShown());
    EXPECT_FALSE(board->backView()->isHidden());
    EXPECT_EQ(board->topPanel()->frame(), QRectF(0, 40, 300, 760)) << "from the bar's foot down";
    EXPECT_EQ(board->bookBoardView()->bookmd5(), QString(32, QLatin1Char('a')));

    ui::Event event(ui::Event::Type::Touches);
    // Sends the end of a touch with an empty touch set: closing the panel must not depend on where
    // the touch was.
    board->backView()->touchesEnded({}, event);
    EXPECT_FALSE(board->guidanceShown());
    EXPECT_TRUE(board->backView()->isHidden());
    EXPECT_EQ(board->topPanel()->frame().x(), -300);
    EXPECT_TRUE(board->bookBoardView()->bookmd5().isEmpty()) << "the panel drops what it showed";
}

} // namespace
