// The workspace installs the hosts that the notebook pane, its outline and its mind map ask the
// workspace through, and takes them off when it goes; a host installed after it (a test's fake)
// stays installed when the workspace goes.
#include "model/ModelTestSupport.h"

#include "notebook/NoteSearchViewController.h"
#include "notes/NoteLineViewController.h"
#include "notes/comments/AudioRecViewController2.h"
#include "notes/comments/NoteEditHost.h"
#include "notes/comments/NotePopoverEditor.h"
#include "platform/foundation/Clock.h"
#include "platform/media/FakeAudioRecorder.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/View.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "support/FakeMindMapHost.h"
#include "support/FakeOutlineHost.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <memory>

namespace {

class StudyPaneHostsTest : public modeltest::StoreTest
{
};

template <class Host, class Fake> void checkInstalledForTheWorkspacesLife(const char *pane)
{
    SCOPED_TRACE(pane);
    ASSERT_EQ(Host::current(), nullptr) << "no host before the workspace is made";
    auto workspace = std::make_shared<CvUIRidovezuzeController>();
    EXPECT_NE(Host::current(), nullptr) << "the workspace installs its host";
    workspace.reset();
    EXPECT_EQ(Host::current(), nullptr) << "and takes it off when it goes";

    workspace = std::make_shared<CvUIRidovezuzeController>();
    Fake fake;
    workspace.reset();
    EXPECT_EQ(Host::current(), &fake) << "a host installed later stays when the workspace goes";
}

TEST_F(StudyPaneHostsTest, TheWorkspaceInstallsEachPaneHostForItsLife)
{
    checkInstalledForTheWorkspacesLife<MindMapHost, vltest::FakeMindMapHost>("the mind map");
    checkInstalledForTheWorkspacesLife<OutlineHost, vltest::FakeOutlineHost>("the outline");
}

TEST_F(StudyPaneHostsTest, TheOutlineHearsTheWorkspacesNotebookPane)
{
    auto workspace = std::make_shared<CvUIRidovezuzeController>();
    OutlineHost *host = OutlineHost::current();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->topicList().isEmpty()) << "one notebook shown";
    EXPECT_FALSE(host->syncLoadImages());
    EXPECT_FALSE(host->isMixMode()) << "the pane has no side-by-side layout";
    workspace->fSearchViewController->setTopicList({ "T2", "T1" });
    workspace->fSearchViewController->setSyncLoadImages(true);
    EXPECT_EQ(host->topicList(), QStringList({ "T2", "T1" }));
    EXPECT_TRUE(host->syncLoadImages());
    workspace->fSearchViewController.reset();
    EXPECT_TRUE(host->topicList().isEmpty()) << "no pane: nothing shown together";
    EXPECT_FALSE(host->syncLoadImages());
}

TEST_F(StudyPaneHostsTest, TheOutlineHearsWhetherTheNoteLineReviews)
{
    auto workspace = std::make_shared<CvUIRidovezuzeController>();
    OutlineHost *host = OutlineHost::current();
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->reviewMode()) << "no reader pane";
    EXPECT_FALSE(host->syncmode()) << "no reader pane";
    workspace->setDetailController(std::make_shared<CvUIDetailViewController>());
    ASSERT_TRUE(workspace->detailController()->fNoteLineController);
    EXPECT_FALSE(host->reviewMode());
    EXPECT_FALSE(host->syncmode()) << "no book drawn into a file";
    workspace->detailController()->fNoteLineController->setReviewMode(1);
    EXPECT_TRUE(host->reviewMode());
    workspace->detailController()->fNoteLineController->setReviewMode(0);
    EXPECT_FALSE(host->reviewMode());
}

} // namespace

TEST_F(StudyPaneHostsTest, TheWorkspaceDocksOneVoiceRecorderWithAShadowAndLetsThePreviousGo)
{
    AudioRecViewController2::setRecorderFactory([] { return std::make_unique<media::FakeAudioRecorder>(); });
    fnd::Clock::setManual(QDateTime(QDate(2026, 2, 3), QTime(9, 0), QTimeZone::utc()));
    {
        auto workspace = std::make_shared<CvUIRidovezuzeController>();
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
        fnd::Clock::advance(AudioRecViewController2::kStartDelayMs);
        ASSERT_TRUE(first->recording());
        auto second = std::make_shared<AudioRecViewController2>(false);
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
