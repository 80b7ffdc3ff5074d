/*
 * Exercises undo at two levels: CvUndoManager's named groups over a store with one saved topic,
 * and a bare StoreUndoManager fed with hand-made actions. Changes count as a step only between
 * beginUndoGroup and endUndoGroup, because registration is off at other times. The fixture
 * therefore inserts and saves its topic before a test opens a group, and "start" is the title an
 * undo has to come back to. Undo and redo announce themselves with a notification whose user info
 * the fixture gathers in m_refreshes.
 */
#include "ModelTestSupport.h"

#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "model/StoreUndoManager.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

using modeltest::runOnThread;

namespace {

class Undo : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(main());
        m_topic = store::recordCast<CvTopic>(insert("Topic", { { "topicid", "T1" }, { "title", "start" } }));
        ASSERT_TRUE(tool()->savedb());
        // The handler captures this fixture, so its id is kept for TearDown to take it out of the
        // process-wide center.
        m_observer = fnd::NotificationCenter::defaultCenter().addHandler(notif::kRefreshAfterUndoRedo,
            nullptr, [this](const fnd::Notification &n) { m_refreshes << n.userInfo(); });
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_observer);
        StoreTest::TearDown();
    }
    CvUndoManager *undo() { return CvUndoManager::sharedInstance(); }
    // Describes the step to whoever refreshes after it; the groups take it as it is, even in tests
    // where no note N1 exists.
    const QVariantMap info { { "noteid", "N1" }, { "topicid", "T1" } };

    std::shared_ptr<CvTopic> m_topic;
    QList<QVariantMap> m_refreshes;
    fnd::NotificationCenter::ObserverId m_observer = 0;
};

} // namespace

TEST_F(Undo, NestedGroupsMakeOneStep)
{
    EXPECT_FALSE(main()->isUndoRegistrationEnabled());
    undo()->beginUndoGroup("changeTitle", info);
    EXPECT_TRUE(main()->isUndoRegistrationEnabled());
    m_topic->setTitle("A");
    // The inner group must not become a step of its own, and its end must leave registration on
    // for the outer one.
    undo()->beginUndoGroup("addSubNote", info);
    m_topic->setTitle("B");
    undo()->endUndoGroup();
    EXPECT_TRUE(main()->isUndoRegistrationEnabled()) << "still inside the outer group";
    undo()->endUndoGroup();
    EXPECT_FALSE(main()->isUndoRegistrationEnabled());
    EXPECT_EQ(undo()->refCount(), 0);

    ASSERT_TRUE(undo()->canUndo());
    // One undo goes from "B" past "A" straight to "start", and no second step is left.
    undo()->undo();
    EXPECT_EQ(m_topic->title(), "start") << "both changes in one step";
    EXPECT_FALSE(undo()->canUndo());
    EXPECT_FALSE(main()->isUndoRegistrationEnabled());
}

TEST_F(Undo, ChangeOutsideGroupCannotBeUndone)
{
    // No group is open, so the change goes unrecorded, and undo() with nothing to take back must
    // leave the title as it is.
    m_topic->setTitle("silent");
    EXPECT_FALSE(undo()->canUndo());
    undo()->undo();
    EXPECT_EQ(m_topic->title(), "silent");
}

TEST_F(Undo, UndoRedoRestoreAndAnnounce)
{
    undo()->beginUndoGroup("newNote", info);
    auto note = insert("BookNote", { { "noteid", "N1" }, { "topicid", "T1" } });
    m_topic->setTitle("edited");
    undo()->endUndoGroup();
    // The save comes between the step and its undo, so the step has to outlive a commit to the
    // store.
    ASSERT_TRUE(tool()->savedb());

    undo()->undo();
    EXPECT_EQ(m_topic->title(), "start");
    EXPECT_FALSE(tool()->getNoteFromId("N1")) << "the inserted note is gone";
    ASSERT_TRUE(undo()->canRedo());
    undo()->redo();
    EXPECT_EQ(m_topic->title(), "edited");
    EXPECT_TRUE(tool()->getNoteFromId("N1"));
    // The announced map is the group's info plus the group's name under "action". Undo and redo
    // announce the same map, hence two equal entries.
    QVariantMap expected = info;
    expected.insert("action", "newNote");
    EXPECT_EQ(m_refreshes, (QList<QVariantMap> { expected, expected }));
    EXPECT_TRUE(undo()->canUndo()) << "redo makes the step undoable again";
}

TEST_F(Undo, ANoteMadeAndFilledInOneStepGoesAndComesBackWhole)
{
    // Made and filled in one step: undo removes it, redo brings it back with every value; a later
    // step's change of it is undone on its own.
    undo()->beginUndoGroup("cloneNotes", info);
    auto note
        = store::recordCast<CvBookNote>(insert("BookNote", { { "noteid", "N1" }, { "topicid", "T1" } }));
    note->setNotetitle("filled");
    note->setNotetitle("filled again");
    undo()->endUndoGroup();
    ASSERT_TRUE(tool()->savedb());
    undo()->beginUndoGroup("changeTitle", info);
    note->setNotetitle("renamed");
    undo()->endUndoGroup();
    ASSERT_TRUE(tool()->savedb());

    // Takes back only the second step: "renamed" becomes "filled again". The next undo removes the
    // note, with both of its fillings.
    undo()->undo();
    ASSERT_TRUE(tool()->getNoteFromId("N1"));
    EXPECT_EQ(tool()->getNoteFromId("N1")->notetitle(), "filled again");
    undo()->undo();
    EXPECT_FALSE(tool()->getNoteFromId("N1")) << "the made note is gone";
    // Commits the removal, so the redo has to build the note anew from what the step recorded. The
    // checks look it up by id and so do not depend on getting the same object back.
    ASSERT_TRUE(tool()->savedb());
    undo()->redo();
    ASSERT_TRUE(tool()->getNoteFromId("N1"));
    EXPECT_EQ(tool()->getNoteFromId("N1")->notetitle(), "filled again");
    // The topicid came with the insert and not through a setter, so this shows that the inserted
    // values are recorded too.
    EXPECT_EQ(tool()->getNoteFromId("N1")->topicid(), "T1");
    // The later step must still find its note, although the redo before it has just recreated that
    // note.
    undo()->redo();
    EXPECT_EQ(tool()->getNoteFromId("N1")->notetitle(), "renamed");
}

TEST_F(Undo, HighlightRangeSwapsSelectionMode)
{
    auto note = store::recordCast<CvBookNote>(insert("BookNote", { { "noteid", "N1" } }));
    ASSERT_TRUE(tool()->savedb());
    QVariantMap rangeInfo = info;
    // Undo puts the old mode (1) and redo the new mode (2) into the note's userData as texSelMode,
    // beside the ordinary restoring of startpos.
    rangeInfo.insert("oldTexMode", 1);
    rangeInfo.insert("newTexMode", 2);
    undo()->beginUndoGroup("changeHighlightRange", rangeInfo);
    note->setValue("startpos", "10,20");
    undo()->endUndoGroup();
    undo()->undo();
    EXPECT_EQ(note->userData(), (QVariantMap { { "texSelMode", 1 } }));
    undo()->redo();
    EXPECT_EQ(note->userData(), (QVariantMap { { "texSelMode", 2 } }));
    EXPECT_EQ(note->stringValue("startpos"), "10,20");
}

TEST_F(Undo, FailedUndoBlocksUndoUntilNextGroup)
{
    undo()->beginUndoGroup("changeTitle", info);
    m_topic->setTitle("x");
    // An action that returns false makes the whole step fail. It is registered inside the group,
    // while registration is on.
    m_services->windowWillReturnUndoManager()->registerUndo([] { return false; });
    undo()->endUndoGroup();
    undo()->undo();
    EXPECT_FALSE(undo()->canUndo());
    // Registration has to be off again after a failed undo as well, or later changes outside a
    // group would be recorded.
    EXPECT_FALSE(main()->isUndoRegistrationEnabled());
    undo()->beginUndoGroup("changeTitle", info);
    m_topic->setTitle("y");
    undo()->endUndoGroup();
    EXPECT_TRUE(undo()->canUndo()) << "closing a group clears the block";
}

TEST_F(Undo, BackgroundSaveMergedDuringTheGroupsLoopTurnIsNotUndone)
{
    auto other = store::recordCast<CvTopic>(insert("Topic", { { "topicid", "T2" }, { "title", "other" } }));
    ASSERT_TRUE(tool()->savedb());
    bool inRunloopSeen = false;

    undo()->beginUndoGroup("changeTitle", info);
    m_topic->setTitle("user edit");
    // A worker saves while the group is open; its merge waits in the main queue and runs in the
    // event-loop turn of endUndoGroup.
    modeltest::runOnThreadBlocking([&] {
        auto context = m_services->managedObjectContextAsync();
        context->addDidSaveObserver([&](const store::SaveEvent &event) {
            // The event is copied because the merge runs after this observer has returned. The
            // flag can be taken by reference, since endUndoGroup runs the block before the test's
            // locals go.
            fnd::MainThread::async([this, event, &inRunloopSeen] {
                inRunloopSeen = undo()->inRunloop();
                m_services->mergeChangesOnMain(event);
            });
        });
        CvModelTool::sharedInstance()->getTopicFromId("T2")->setTitle("worker");
        EXPECT_TRUE(CvModelTool::sharedInstance()->savedb());
    });
    // The worker has finished, but the main thread has not turned its event loop yet, so its own
    // record of T2 is unchanged.
    EXPECT_EQ(other->title(), "other") << "not merged yet";
    undo()->endUndoGroup();
    EXPECT_TRUE(inRunloopSeen) << "the merge ran in the group's loop turn";
    EXPECT_EQ(other->title(), "worker");

    undo()->undo();
    EXPECT_EQ(m_topic->title(), "start") << "the user's edit is undone";
    EXPECT_EQ(other->title(), "worker") << "the worker's saved change is not part of the step";
    EXPECT_FALSE(undo()->canUndo());
}

TEST(StoreUndoManagerAlone, LevelsAndRedoClearing)
{
    StoreUndoManager manager(nullptr);
    // No CvUndoManager group is there to switch registration on, so the test does it.
    manager.enableUndoRegistration();
    manager.setLevelsOfUndo(3);
    QList<int> undone;
    // Five steps against a limit of three: steps 0 and 1 fall out, and undoing runs from the
    // newest, giving 4, 3, 2.
    for (int i = 0; i < 5; ++i) {
        manager.beginUndoGrouping();
        manager.registerUndo([&undone, i] {
            undone << i;
            return true;
        });
        manager.endUndoGrouping();
    }
    while (manager.canUndo())
        manager.undo();
    EXPECT_EQ(undone, (QList<int> { 4, 3, 2 })) << "only the last 3 steps are kept";
    // A redo step consists of what the actions register while they are being undone; these only
    // append a number.
    EXPECT_FALSE(manager.canRedo()) << "these actions registered no counterpart";
    EXPECT_FALSE(manager.endUndoGrouping()) << "unbalanced end is refused";
}
