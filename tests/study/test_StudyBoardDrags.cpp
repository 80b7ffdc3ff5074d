// Resizing the study workspace's panes with the mouse, through real window events: the grip on the
// seam between the panes, the note line's pane switch, the display mode that follows a note line
// that no longer fits, the reader pane's zoom and close buttons, and the speech bar's buttons.
#include "StudyBoardInWindow.h"
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include "base/views/CvPaneSwichButton.h"
#include "base/views/UIButtonUIEx.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/SpeechManager.h"
#include "notes/comments/AudioRecViewController2.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/FakeAudioRecorder.h"
#include "platform/media/FakeSpeechEngine.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "reader/HighlightMaker.h"
#include "reader/PageLayout.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

#include <gtest/gtest.h>

namespace {

using vltest::PdfBuilder;

// The tests put a real board into a window and work it through touches and notifications. drag()
// sends the touches and runs the animations on, after which a test reads the pane widths, the
// display mode and the stored defaults. boardOf() must come first, since openBook() and the
// helpers for positions use the board and pane it makes. Tests with several cases close the board
// after each one.
class StudyBoardDragsTest : public modeltest::StoreTest, protected studytest::StudyBoardInWindow
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // The board keeps its mode, seam and note line width in the user defaults, which outlive a
        // board. They are removed so that a test starts from the default layout, and so that a
        // value found later was written by that test.
        fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
        for (const char *key : { "corvane_uistatus", "corvane_studyboardmode", "corvane_boardpanelratio",
                 "corvane_notelinewidth" })
            defaults.removeObjectForKey(QString::fromLatin1(key));
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T1") } });
        ASSERT_TRUE(tool()->savedb());
        services.margin = 300;
    }
    // The search queue is cancelled and waited for first, so that no search is still running while
    // the board and the store go away. The check for `pane` is there because some tests have
    // already closed their board.
    void TearDown() override
    {
        // The fixture has two base classes, so the observer key is cast to the address of the
        // whole object. Adding an observer uses the same cast, and the two must match for the
        // removal to find it.
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        if (pane) {
            pane->queue_search().cancelAllOperations();
            pane->queue_search().waitUntilAllOperationsAreFinished();
        }
        closeBoard();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // A board `width` x `height` in a window of that size.
    void boardOf(qreal width, qreal height = 800)
    {
        StudyBoardInWindow::makeBoard(width);
        // makeBoard() takes just a width, so the height is set here on both the window and the
        // board's view. They must agree, or points in the window would not match points on the
        // board.
        window->setFrame(QRectF(0, 0, width, height));
        board->view()->setFrame(QRectF(0, 0, width, height));
        board->fSearchViewController->setCurrTopic(QStringLiteral("T1"));
        // Lays out the panes for the new frame at once, so that a test can read their widths
        // straight away.
        board->viewWillLayoutSubviews();
    }
    CvUIRidovezuzeController &b() { return *board; }
    // Writes a PDF of four pages, adds its row and shows it in T1. EXPECT is used because the
    // ASSERT macros need a function that returns void; callers check the returned reader instead.
    std::shared_ptr<BookViewController> openBook()
    {
        const QString file = QStringLiteral("drags.pdf");
        const QString path = fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file;
        EXPECT_TRUE(PdfBuilder::writeFile(path.toStdString(), PdfBuilder::simpleDocument(4, 400, 600)));
        const QString md5 = QString(32, QLatin1Char('d'));
        insert(entity::kBook, { { attr::kMd5, md5 }, { attr::kFile, file } });
        pane->goToItem(md5, QStringLiteral("T1"), {});
        return pane->fBookViewController();
    }
    // Real input: a press, a first step of 12 points to the right (the drag begins there), then
    // steps to `by` points right of that first step, a release.
    void drag(const QPointF &from, qreal by)
    {
        // Moves time on before the press, so that it does not follow closely on the touch before
        // it.
        time += 1;
        ui::AnimationClock::shared().advanceTo(time);
        const int touch = window->beginTouch(from, time);
        // The first 12 points start the drag and do not count as movement. From the grip's centre
        // at 455 the drag begins at 467; with `by` at 50 the pointer ends at 517, and the seam
        // goes from 450 to 500.
        QPointF at = from + QPointF(12, 0);
        time += 0.02;
        window->moveTouch(touch, at, time);
        // Steps of about 4 points, and at least two: 50 points take 12 steps, and a distance of 0
        // still sends two moves.
        const int steps = std::max(2, int(std::abs(by) / 4));
        for (int i = 1; i <= steps; ++i) {
            time += 0.02;
            window->moveTouch(touch, at + QPointF(by * i / steps, 0), time);
        }
        time += 0.02;
        window->endTouch(touch, at + QPointF(by, 0), time);
        // Thirty frames of a sixtieth of a second, half a second in all, let whatever the release
        // started run on before the test looks at the layout.
        for (int i = 0; i < 30; ++i) {
            time += 1.0 / 60;
            ui::AnimationClock::shared().advanceTo(time);
        }
    }
    // A null target converts to window coordinates, which are what beginTouch() and moveTouch()
    // take.
    QPointF centre(const ui::View *v) const { return v->convertPointTo(v->bounds().center(), nullptr); }
    QPointF gripCentre() const { return centre(board->resizeBar()); }
    QPointF paneSwitchCentre() const { return centre(pane->fNoteLineController->paneSwitch()); }
    // The note line's left edge in the window.
    qreal noteLineX() const
    {
        const ui::View *line = pane->fNoteLineController->view();
        return line->convertPointTo(QPointF(0, 0), nullptr).x();
    }
    static double storedDouble(const char *key)
    {
        return fnd::UserDefaults::standardUserDefaults().doubleForKey(QString::fromLatin1(key));
    }

    vltest::FakeAppServices services;
    // In seconds, shared by the touches and the animation clock. It only grows, so events and
    // frames stay in order over several drags.
    double time = 100;
};

} // namespace

// The ratio and the width are limited separately. 500 of 1200 gives the ratio 0.4167, and the
// width drops to 496, a multiple of 8. 100 would be 0.083, so the ratio stops at 0.1, and the 120
// points that gives are raised to 250. 1000 would be 0.833 and stops at 0.6, which is 720.
TEST_F(StudyBoardDragsTest, TheSeamFollowsTheMouseWithinItsLimitsAndIsStored)
{
    struct Case
    {
        const char *why;
        qreal to; // where the seam is dragged (x on the board)
        double ratio;
        int width;
    };
    const Case cases[] = {
        { "to 500: steps of 8 points", 500, 500.0 / 1200, 496 },
        { "to 100: the notebook pane keeps 250 points", 100, 0.1, 250 },
        { "to 1000: at most six tenths", 1000, 0.6, 720 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        boardOf(1200);
        b().setDisplayMode(StudyDisplayMode::SideBySide);
        ASSERT_EQ(b().boardPanelWidth(), 450);
        ASSERT_FALSE(b().resizeBar()->isHidden()) << "the grip shows side by side";
        // The seam starts at 450, so the difference is how far the pointer has to go.
        drag(gripCentre(), c.to - 450);
        EXPECT_NEAR(b().boardPanelRatio(), c.ratio, 1e-4);
        EXPECT_NEAR(storedDouble("corvane_boardpanelratio"), c.ratio, 1e-4) << "kept for the next start";
        EXPECT_EQ(b().boardPanelWidth(), c.width);
        EXPECT_EQ(b().fSearchViewController->view()->frame().width(), c.width)
            << "the notebook pane on screen";
        EXPECT_EQ(pane->view()->frame().x(), c.width) << "the reader pane beside it";
        // The grip's centre lies 5 points to the right of the seam.
        EXPECT_NEAR(gripCentre().x(), c.width + 5, 1) << "the grip stays on the seam";
        closeBoard();
    }
    // 300 of 400 would leave the reader 100, so the notebook pane gets 400 - 250 = 150. The
    // reader's minimum wins over the notebook pane's own 250.
    EXPECT_EQ(CvUIRidovezuzeController::panelSplitAt(300, 400).width, 150)
        << "a narrow board keeps 250 for the reader";
}

TEST_F(StudyBoardDragsTest, DragsBeginOnlyOnTheGripSideBySideAndOnThePaneSwitchBesideADocument)
{
    boardOf(1200);
    b().setDisplayMode(StudyDisplayMode::NotebookOnly);
    // Presses near where the seam runs side by side; with the notebook alone there must be nothing
    // there to take hold of.
    drag(QPointF(450, 400), 100);
    EXPECT_EQ(b().boardPanelWidth(), 450) << "no grip over the notebook alone";
    b().setDisplayMode(StudyDisplayMode::SideBySide);
    drag(QPointF(600, 300), 100);
    EXPECT_EQ(b().boardPanelWidth(), 450) << "a drag away from the grip moves no seam";
    // SetUp removed this key, so a value here would mean that one of the two drags had stored a
    // ratio.
    EXPECT_FALSE(fnd::UserDefaults::standardUserDefaults().objectForKey("corvane_boardpanelratio").isValid());
}

TEST_F(StudyBoardDragsTest, ThePaneSwitchSetsTheNoteLinesWidthOrSwitchesItOffAndOn)
{
    boardOf(1200, 900);
    ASSERT_TRUE(openBook());
    // A notebook pane of 300 leaves the reader 1200 - 300 = 900, the width used in the calculation
    // below.
    b().setBoardPanelWidth(300);
    b().setDisplayMode(StudyDisplayMode::SideBySide);
    ASSERT_EQ(pane->view()->frame().width(), 900);
    fnd::NotificationCenter::defaultCenter().post(notif::kSwitchNoteLine, nullptr, { { "notemode", 1 } });
    ASSERT_NE(pane->notemode(), 0);
    // Leave 200 points to the note line: it keeps 200 / (900 / 1200) of the board.
    const qreal start = noteLineX();
    // Brings the note line's left edge to x = 1000, which leaves 200 up to the board's right edge
    // at 1200.
    drag(paneSwitchCentre(), 1000 - start);
    // The width is stored as if the reader filled the board: 200 / 0.75 = 266.67, cut to 266.
    EXPECT_EQ(storedDouble("corvane_notelinewidth"), 266);

    b().setDisplayMode(StudyDisplayMode::DocumentOnly);
    fnd::NotificationCenter::defaultCenter().post(notif::kSwitchNoteLine, nullptr, { { "notemode", 1 } });
    ASSERT_NE(pane->notemode(), 0);
    // The reader now fills the board, so 80 points are left with the edge at 1120. The next drag
    // ends at 1080 and leaves 120. The width at which the line switches off lies between the two.
    drag(paneSwitchCentre(), (1200 - 80) - noteLineX());
    EXPECT_EQ(pane->notemode(), 0) << "80 points left: the note line goes";
    drag(paneSwitchCentre(), (1200 - 120) - noteLineX());
    EXPECT_NE(pane->notemode(), 0) << "120 points: it comes back";
}

TEST_F(StudyBoardDragsTest, TheDocumentShowsAloneWhenTheNoteLineNoLongerFitsBesideTheNotebook)
{
    struct Case
    {
        const char *why;
        double margin;
        int viewmode;
        StudyDisplayMode mode;
    };
    // The reader pane is 700 by 900. A margin of 400 needs 800, which is too wide. A margin of 300
    // needs 600 and passes, but leaves 400 for the page, less than half the height, 450; this
    // second rule applies to the paged view and not to the scrolled one.
    const Case cases[] = {
        { "400: twice that is wider than the pane", 400, 1, StudyDisplayMode::DocumentOnly },
        { "300 paged: the rest is under half the height", 300, 0, StudyDisplayMode::DocumentOnly },
        { "300 scrolled: it fits", 300, 1, StudyDisplayMode::SideBySide },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        boardOf(1000, 900);
        const auto reader = openBook();
        ASSERT_TRUE(reader);
        reader->setViewmode(c.viewmode);
        b().setBoardPanelWidth(300);
        b().setDisplayMode(StudyDisplayMode::SideBySide);
        ASSERT_EQ(pane->view()->frame().size(), QSizeF(700, 900));
        // Changed after the side by side layout is in place, so that the fit is judged when the
        // size change is posted and not while the board is being set up.
        services.margin = c.margin;
        pane->setNotemode(1);
        fnd::NotificationCenter::defaultCenter().post(notif::kNotelineSizeChange, nullptr);
        EXPECT_EQ(b().displayMode(), c.mode);
        closeBoard();
    }
}

TEST_F(StudyBoardDragsTest, EnteringSideBySideTurnsTheNoteLineOffAndTheZoomAndCloseButtonsSwitchModes)
{
    boardOf(1200);
    const auto reader = openBook();
    ASSERT_TRUE(reader);
    b().setDisplayMode(StudyDisplayMode::DocumentOnly);
    fnd::NotificationCenter::defaultCenter().post(notif::kSwitchNoteLine, nullptr, { { "notemode", 1 } });
    ASSERT_NE(pane->notemode(), 0);
    b().setDisplayMode(StudyDisplayMode::SideBySide);
    EXPECT_EQ(pane->notemode(), 0) << "side by side leaves no room for the note line";
    // Side by side the line can still be switched on by hand; it is turned on again so that the
    // rotation has something to switch off.
    fnd::NotificationCenter::defaultCenter().post(notif::kSwitchNoteLine, nullptr, { { "notemode", 1 } });
    ASSERT_NE(pane->notemode(), 0);
    b().willAnimateRotationToInterfaceOrientation(3, 0.3);
    EXPECT_EQ(pane->notemode(), 0) << "nor after a rotation";

    struct Case
    {
        StudyDisplayMode from, to;
    };
    // The zoom button swaps side by side and document alone. With the notebook alone the mode
    // stays as it is.
    const Case cases[] = {
        { StudyDisplayMode::NotebookOnly, StudyDisplayMode::NotebookOnly },
        { StudyDisplayMode::SideBySide, StudyDisplayMode::DocumentOnly },
        { StudyDisplayMode::DocumentOnly, StudyDisplayMode::SideBySide },
    };
    for (const Case &c : cases) {
        b().setDisplayMode(c.from);
        b().onZoomBookView(nullptr);
        EXPECT_EQ(b().displayMode(), c.to) << int(c.from);
    }

    // Making a highlight also gives the reader a focused note, which is the one that closing the
    // document must hand to the notebook.
    const auto note = reader->highlightMaker().highlightWithRect(QRectF(40, 40, 120, 60), 1);
    ASSERT_TRUE(note && reader->focusNote() == note);
    QStringList focused;
    // Collects the ids in a list, so that the comparison at the end also fails if the note is
    // posted twice.
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        notif::kFocusNoteInDigestView, nullptr, [&](const fnd::Notification &n) {
            if (const auto posted = n.userInfo().value("note").value<std::shared_ptr<CvBookNote>>())
                focused << posted->noteid();
        });
    b().setDisplayMode(StudyDisplayMode::DocumentOnly);
    b().onCloseBookView(nullptr);
    EXPECT_EQ(b().displayMode(), StudyDisplayMode::NotebookOnly);
    // 790 ms is just short of the delay and 790 + 20 = 810 is just past it, which pins it near 0.8
    // s.
    fnd::Clock::advance(790);
    EXPECT_TRUE(focused.isEmpty());
    fnd::Clock::advance(20);
    EXPECT_EQ(focused, QStringList { note->noteid() }) << "the document's note 0.8 s later";
}

TEST_F(StudyBoardDragsTest, TheGripsHandleHidesWhileACardIsEdited)
{
    boardOf(1200);
    b().setDisplayMode(StudyDisplayMode::SideBySide);
    // value(0) gives a null pointer when the grip has no subviews, so the ASSERT reports that
    // instead of the test crashing. The raw pointer stays usable because the grip keeps its
    // subview.
    ui::View *handle = b().resizeBar()->subviews().value(0).get();
    ASSERT_TRUE(handle);
    fnd::NotificationCenter::defaultCenter().post(notif::kNoteEditPopup, nullptr);
    EXPECT_TRUE(handle->isHidden());
    fnd::NotificationCenter::defaultCenter().post(notif::kNoteEditCancelled, nullptr);
    EXPECT_FALSE(handle->isHidden());
}

TEST_F(StudyBoardDragsTest, TheDockedRecorderFollowsTheMouseAndTheSeamStays)
{
    // The factory is static and is set before the recorder is made, so that no real microphone is
    // needed. It is cleared at the end so that it does not carry over to other tests.
    AudioRecViewController2::setRecorderFactory([] { return std::make_unique<media::FakeAudioRecorder>(); });
    boardOf(1200);
    b().setDisplayMode(StudyDisplayMode::SideBySide);
    auto recorder = std::make_shared<AudioRecViewController2>(false);
    b().setRecorder(recorder);
    ui::View *panel = recorder->view();
    ASSERT_EQ(panel->superview(), b().view());
    const QRectF before = panel->frame();
    // From a corner of the panel, clear of its buttons.
    drag(panel->convertPointTo(QPointF(4, 4), nullptr), 100);
    // The panel moves by 100 and not by 112, because the first step of 12 points merely starts the
    // drag.
    EXPECT_EQ(panel->frame(), before.translated(100, 0)) << "the panel moved with the pointer";
    EXPECT_EQ(b().boardPanelWidth(), 450) << "the seam stays";
    b().setRecorder(nullptr);
    AudioRecViewController2::setRecorderFactory({});
}
