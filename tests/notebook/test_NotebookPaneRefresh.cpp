// The notebook pane following store changes: which views reload for whose change, bursts of
// notices coalesced, other notebooks' notices, the hidden-notes button and its one-time hint.
#include "notebook/NotebookPaneFixture.h"

#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"

#include <climits>
#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

// Changes the store directly, posts the refresh notice and asks the outline and the map which
// notes they list. Both views are open side by side, and the clock is stepped by hand, so a reload
// happens at a known moment. The sender of the notice and the notebook it names decide which views
// reload. The other cases cover the button for hidden notes and a redraw that needs no reload.
class NotebookPaneRefreshTest : public NotebookPaneTest
{
protected:
    void SetUp() override
    {
        NotebookPaneTest::SetUp();
        fnd::UserDefaults::standardUserDefaults().setBool(
            true, NoteSearchViewController::kNoteViewMixModeKey);
        // The hint is marked as already shown, so it stays away in the cases that aren't about it.
        fnd::UserDefaults::standardUserDefaults().setBool(true, "corvane_hiddenotes_prompted");
        open(800);
        fnd::Clock::advance(1000); // the first loads settle
    }

    // A note added behind the views' backs, then the notice; answers which views list it after
    // the reloads ran.
    struct Seen
    {
        // The comparison of both flags lets one check state which view reloaded and which didn't.
        bool outline = false;
        bool map = false;
        bool operator==(const Seen &) const = default;
    };
    Seen postAndSettle(const QString &id, const void *poster, const QVariantMap &info)
    {
        note(id, id);
        fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange, poster, info);
        // The reload waits 100 ms after a notice, so 150 ms is enough for it to have run.
        fnd::Clock::advance(150);
        return { outlineLists(id), mapShows(id) };
    }
    bool outlineLists(const QString &id) const
    {
        // A row may have no note, so the pointer is tested before its id is read.
        for (const auto &row : pane->noteTableView()->infoLst())
            if (row->note && row->note->noteid() == id)
                return true;
        return false;
    }
    bool mapShows(const QString &id) const;
};

} // namespace

#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"

bool NotebookPaneRefreshTest::mapShows(const QString &id) const
{
    // A node without a note is passed over, as in the outline's search.
    for (const auto &node : pane->mindmapView()->notes())
        if (node->note() && node->note()->noteid() == id)
            return true;
    return false;
}

TEST_F(NotebookPaneRefreshTest, TheViewThatMadeTheChangeDoesNotReload)
{
    const QVariantMap info { { "topicid", "T1" } };
    // Each step uses a new id. Note a can reach the outline with a later reload, but the later
    // steps ask about their own notes, so they don't disturb each other.
    EXPECT_EQ(postAndSettle("a", pane->noteTableView(), info), (Seen { false, true }))
        << "posted by the outline";
    EXPECT_EQ(postAndSettle("b", pane->noteMindMap(), info), (Seen { true, false })) << "posted by the map";
    EXPECT_EQ(postAndSettle("c", this, info), (Seen { true, true })) << "posted by a controller";
    EXPECT_EQ(postAndSettle("d", nullptr, { { "topicid", "T2" } }), (Seen { false, false }))
        << "another notebook's notice";
}

TEST_F(NotebookPaneRefreshTest, HiddenNotesShowTheButtonAndItsHintOnlyOnce)
{
    // Setup marked the hint as shown; removing the key makes this the first time again.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("corvane_hiddenotes_prompted");
    ASSERT_TRUE(pane->views().hiddenNotesBtn->isHidden());
    // The lowest int as zindex is what makes this note count as hidden.
    note("h", "hidden", { { "zindex", INT_MIN } });
    fnd::NotificationCenter::defaultCenter().post(
        notif::kRefreshAfterDBChange, nullptr, { { "topicid", "T1" } });
    // The clock hasn't moved since the post, so the button appears at once and doesn't wait for
    // the delayed reload.
    EXPECT_FALSE(pane->views().hiddenNotesBtn->isHidden());
    ASSERT_NE(pane->bookToolTip(), nullptr) << "the hint points at the button";
    pane->dismissBookTips();

    // Hiding and showing the button repeats the step that brought up the hint, now with the hint
    // on record as shown.
    pane->setHiddenNotesBtnHidden(true);
    pane->setHiddenNotesBtnHidden(false);
    EXPECT_EQ(pane->bookToolTip(), nullptr) << "once per installation";
}

TEST_F(NotebookPaneRefreshTest, ABurstOfNoticesReloadsOnceATenthOfASecondAfterTheLast)
{
    note("e", "e");
    // The notices go out at 0, 20 and so on to 180 ms, and the loop ends at 200, just 20 ms after
    // the last. A delay counted from the first notice would have run out at 100. The 80 ms below
    // complete the 100 after the last one.
    for (int i = 0; i < 10; ++i) {
        fnd::NotificationCenter::defaultCenter().post(
            notif::kRefreshAfterDBChange, nullptr, { { "topicid", "T1" } });
        fnd::Clock::advance(20);
    }
    EXPECT_FALSE(outlineLists("e")) << "still waiting for the burst to end";
    EXPECT_FALSE(mapShows("e"));
    fnd::Clock::advance(80);
    EXPECT_TRUE(outlineLists("e"));
    EXPECT_TRUE(mapShows("e"));
}

TEST_F(NotebookPaneRefreshTest, AUserGroupRefreshRedrawsTheMapsBadgesAndAShownNoteLine)
{
    const auto nodeOf = [&](const QString &id) -> std::shared_ptr<MindMapNote> {
        for (const auto &node : pane->mindmapView()->notes())
            if (node->note() && node->note()->noteid() == id)
                return node;
        return nullptr;
    };
    const std::shared_ptr<MindMapNote> oak = nodeOf("n1");
    ASSERT_NE(oak, nullptr);
    // The note is changed without a notice, so the node keeps its old badge until something
    // redraws it.
    oak->note()->setValue("startpos", QStringLiteral("10,20"));
    oak->note()->setValue("startpage", 7);
    ASSERT_FALSE(oak->content().badgeText.contains("7")) << "drawn as it was";
    pane->refreshUserGroupDisplay();
    // The same pointer shows that the node was redrawn in place; a reload could have built a new
    // one.
    EXPECT_EQ(nodeOf("n1"), oak) << "the same node: no new query";
    EXPECT_TRUE(oak->content().badgeText.contains("7")) << oak->content().badgeText.toStdString();
    EXPECT_TRUE(host.noteLineRefreshes.isEmpty()) << "no note line shown";

    host.noteLine = true;
    pane->refreshUserGroupDisplay();
    // The list holds a single entry, so the first refresh, made with no note line shown, added
    // nothing.
    EXPECT_EQ(host.noteLineRefreshes, QList<int> { 200 });
}
