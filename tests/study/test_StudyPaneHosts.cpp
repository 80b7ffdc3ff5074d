// What the panes ask the workspace reaches the panes that answer it: the notebook pane's outline
// hears the reader pane's note line, and the popover comment editor docks its voice recorder over
// the workspace.
#include "StudyBoardInWindow.h"
#include "model/ModelTestSupport.h"

#include "notebook/NoteSearchViewController.h"
#include "notes/NoteLineViewController.h"
#include "notes/comments/AudioRecViewController2.h"
#include "notes/comments/NoteEditHost.h"
#include "notes/comments/NotePopoverEditor.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/Clock.h"
#include "platform/media/FakeAudioRecorder.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/View.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks two links between panes by acting at one end and reading the result at the other. The
// first test builds a board in a window, switches the note line's review mode and asks the outline
// whether it accepts a paste. The second builds a bare workspace and hands recorders to the
// popover editor's host, which must place them in the workspace's view one at a time.
class StudyPaneHostsTest : public modeltest::StoreTest, protected studytest::StudyBoardInWindow
{
protected:
    void TearDown() override
    {
        // The board is closed while the store fixture is still up; the base teardown comes last.
        closeBoard();
        modeltest::StoreTest::TearDown();
    }
};

} // namespace

TEST_F(StudyPaneHostsTest, TheNotebookPanesOutlineTakesNoPasteWhileTheNoteLineReviewsCards)
{
    makeBoard(1200);
    board->setDisplayMode(StudyDisplayMode::SideBySide);
    DigestTableView *outline = board->fSearchViewController->noteTableView();
    ASSERT_TRUE(outline);
    ASSERT_TRUE(pane->fNoteLineController);
    // With text on the pasteboard the first check passes, so the refusal below can only come from
    // the review mode.
    ui::Pasteboard::generalPasteboard()->setString(QStringLiteral("pasted"));
    EXPECT_TRUE(outline->canProcessKeyDown(QStringLiteral("EditPaste"), 0, nullptr));
    pane->fNoteLineController->setReviewMode(1);
    EXPECT_FALSE(outline->canProcessKeyDown(QStringLiteral("EditPaste"), 0, nullptr))
        << "a paste would take the user out of the review";
    // Leaving the review must bring the paste back: the outline follows the current mode.
    pane->fNoteLineController->setReviewMode(0);
    EXPECT_TRUE(outline->canProcessKeyDown(QStringLiteral("EditPaste"), 0, nullptr));
}

TEST_F(StudyPaneHostsTest, TheWorkspaceDocksOneVoiceRecorderWithAShadowAndLetsThePreviousGo)
{
    // The factory and the clock are static settings, so they are put in place before a recorder
    // exists and reset at the end.
    AudioRecViewController2::setRecorderFactory([] { return std::make_unique<media::FakeAudioRecorder>(); });
    fnd::Clock::setManual(QDateTime(QDate(2026, 2, 3), QTime(9, 0), QTimeZone::utc()));
    {
        // The inner scope releases the workspace and the recorders before the clock and factory
        // are reset.
        auto workspace = std::make_shared<CvUIRidovezuzeController>();
        // Nothing here connects the two: the shared editor must have its host once the workspace
        // is constructed.
        NoteEditHost *host = NotePopoverEditor::shared().noteEditHost();
        ASSERT_TRUE(host);
        EXPECT_EQ(host->workspaceView(), workspace->view());
        auto first = std::make_shared<AudioRecViewController2>(false);
        host->setDockedRecorder(first);
        EXPECT_EQ(host->dockedRecorder(), first.get());
        EXPECT_EQ(first->view()->superview(), workspace->view());
        const ui::Layer *layer = first->view()->layer();
        EXPECT_EQ(layer->shadowColor(), QColor(Qt::black));
        EXPECT_DOUBLE_EQ(layer->shadowOpacity(), 0.5);
        EXPECT_DOUBLE_EQ(layer->shadowRadius(), 5);
        EXPECT_EQ(layer->shadowOffset(), QSizeF(2, 2));

        first->record();
        // Recording starts only after this delay, and advancing the manual clock passes it without
        // waiting.
        fnd::Clock::advance(AudioRecViewController2::kStartDelayMs);
        ASSERT_TRUE(first->recording());
        auto second = std::make_shared<AudioRecViewController2>(false);
        // The test still holds the first recorder, so its end must come from the docking and not
        // from its destruction.
        host->setDockedRecorder(second);
        EXPECT_EQ(first->view()->superview(), nullptr) << "the previous recorder's view goes";
        EXPECT_FALSE(first->recording()) << "and its recording ends";
        EXPECT_EQ(workspace->recorder(), second.get());
        host->setDockedRecorder(nullptr);
        EXPECT_FALSE(workspace->recorder());
    }
    fnd::Clock::setSystem();
    AudioRecViewController2::setRecorderFactory({});
}
