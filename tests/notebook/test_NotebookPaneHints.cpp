// The notebook pane's pinch hint over the outline: 2 s after a rebuild that shows rows, while the
// pinch was counted fewer than three times or a coach mark was just asked for, named by whether
// the outline is folded; never while the workspace shows the document alone.
#include "notebook/NotebookPaneFixture.h"

#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

class NotebookPaneHintTest : public NotebookPaneTest
{
protected:
    void SetUp() override
    {
        NotebookPaneTest::SetUp();
        m_id = fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kShowHUD, nullptr, [this](const fnd::Notification &n) { hints << n.userInfo(); });
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_id);
        NotebookPaneTest::TearDown();
    }
    // The pane in a window, rebuilt, and 2 s later.
    void showOutline()
    {
        if (!pane) {
            open(800);
            window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 800));
            window->addSubview(workspace);
        }
        hints.clear();
        pane->updateViewStatus();
        advance(1999);
        ASSERT_TRUE(hints.isEmpty()) << "not before 2 s";
        advance(1);
    }
    QStringList names() const
    {
        QStringList out;
        for (const QVariantMap &hint : hints)
            out << hint.value("prompt_name").toString();
        return out;
    }

    std::shared_ptr<ui::Window> window;
    QList<QVariantMap> hints;
    int m_id = 0;
};

} // namespace

TEST_F(NotebookPaneHintTest, TheHintNamesWhetherTheOutlineIsFolded)
{
    showOutline();
    ASSERT_EQ(names(), QStringList { "OutlinePinchPrompt0" }) << "folded beyond the first level";
    const QVariantMap hint = hints.first();
    EXPECT_EQ(hint.value("message").toString(), "OutlinePinchPrompt");
    EXPECT_FALSE(hint.value("image").value<ui::Image>().isNull());
    EXPECT_EQ(hint.value("frame").toRectF(),
        pane->noteTableView()->convertRectTo(pane->noteTableView()->bounds(), window.get()));
    EXPECT_EQ(hint.value("duration").toDouble(), 2.5);

    pane->noteTableView()->setFoldScale(1);
    showOutline();
    EXPECT_EQ(names(), QStringList { "OutlinePinchPrompt1" });
}

TEST_F(NotebookPaneHintTest, TheHintComesOnlyWhileThePinchIsNewOrACoachMarkAsksAndNotBesideADocumentAlone)
{
    coach.counts[CoachingTask::OutlinePinch] = 3;
    showOutline();
    EXPECT_TRUE(hints.isEmpty()) << "pinched three times already";
    coach.tempShow = true;
    showOutline();
    EXPECT_EQ(hints.size(), 1) << "a coach mark was asked for";

    coach.counts[CoachingTask::OutlinePinch] = 0;
    study.mode = StudyDisplayMode::DocumentOnly;
    showOutline();
    EXPECT_TRUE(hints.isEmpty()) << "the document alone";
}
