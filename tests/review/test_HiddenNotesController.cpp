// The hidden-notes list: it lists a notebook's hidden notes, and unhiding clears the hidden bit
// alone, keeps a bare highlight visible in a notebook that hides them by itself, is one undo step
// of the list's notebook on disk, and closes the list.
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvUndoManager.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/QueryFixture.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Window.h"
#include "review/HiddenNotesController.h"

namespace {

// Hidden (bit 31), question parts 2 (bits 16-29) and z-level 5 (bits 0-15).
constexpr qint32 kHiddenWord = qint32(0x80000000u | (2u << 16) | 5u);

class HiddenNotes : public modeltest::QueryFixture
{
protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        // T3 hides bare highlights by itself through this setting; T1, which holds the note other,
        // is not given it here. That difference decides whether unhiding adds kNonAutohideTag.
        topic("T3", kBookB, {}, { { "forumowner", "{\"HideHighlights\":true}" } });
        note("bare", "T3", { { "highlight_text", "a passage" }, { "zindex", kHiddenWord } });
        note("titled", "T3", { { "notetitle", "A title" }, { "zindex", kHiddenWord } });
        note("tagged", "T3", { { "highlight_text", "tagged" }, { "zindex", kHiddenWord } });
        note("shown", "T3", { { "notetitle", "Shown" }, { "zindex", 0 } });
        note("other", "T1", { { "highlight_text", "elsewhere" }, { "zindex", kHiddenWord } });
        // This note has the tag beforehand, so unhiding it shows whether a second copy is added.
        ASSERT_TRUE(tool()->getNoteFromId("tagged")->addHashtag(HiddenNotesController::kNonAutohideTag));
        ASSERT_TRUE(EditCommit::save().isStored());
        window = std::make_shared<ui::Window>(QRectF(0, 0, 600, 800));
    }
    void TearDown() override
    {
        list.reset();
        window.reset();
        QueryFixture::TearDown();
    }
    // The callback counts the list's requests to be closed. The returned reference points at the
    // object the member list owns, so it holds until the next open or TearDown.
    HiddenNotesController &open(const QString &topicid)
    {
        list = std::make_shared<HiddenNotesController>(topicid, [this] { ++closed; });
        list->view()->setFrame(QRectF(0, 0, 320, 480));
        window->addSubview(list->sharedView());
        list->viewWillAppear(false);
        return *list;
    }
    QStringList listed() const
    {
        QStringList ids;
        for (const auto &row : list->hiddenContentsView()->infoLst())
            ids << row->note->noteid();
        ids.sort();
        return ids;
    }
    // A count rather than a yes or no, so a tag added twice would show as 2.
    int tagCount(const QString &noteid)
    {
        return int(tool()->getNoteFromId(noteid)->hashtags().count(HiddenNotesController::kNonAutohideTag));
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<HiddenNotesController> list;
    int closed = 0;
};

} // namespace

TEST_F(HiddenNotes, UnhideAllClearsOnlyTheHiddenBitInOneUndoStepOfTheListsNotebook)
{
    HiddenNotesController &hidden = open("T3");
    EXPECT_EQ(listed(), (QStringList { "bare", "tagged", "titled" }));
    int dirty = 0;
    QString refreshed;
    auto &center = fnd::NotificationCenter::defaultCenter();
    // Both observers write to locals of this test, so they are removed under the same key, this,
    // right after unhideall and before those locals go.
    center.addObserver(this, notif::kTopicSetDirty, nullptr,
        [&](const fnd::Notification &n) { dirty += n.value("topicid").toString() == "T3"; });
    center.addObserver(this, notif::kRefreshAfterDBChange, nullptr,
        [&](const fnd::Notification &n) { refreshed = n.value("topicid").toString(); });
    const QDateTime before = tool()->getNoteFromId("bare")->note_date();

    hidden.unhideall();
    center.removeObserver(this);
    EXPECT_TRUE(listed().isEmpty()) << "the unhidden notes leave the list";
    EXPECT_EQ(closed, 1) << "the list asks to be closed";
    EXPECT_EQ(refreshed, "T3");
    EXPECT_GE(dirty, 1) << "the list's notebook is marked dirty";
    for (const char *id : { "bare", "titled", "tagged" }) {
        SCOPED_TRACE(id);
        const auto stored = noteOnDisk(id);
        ASSERT_TRUE(stored);
        // Bit 31 alone is cleared: 0x80020005 becomes 0x00020005, that is 131077, which still
        // holds parts 2 in the upper half and z-level 5 in the lower.
        EXPECT_EQ(stored->intValue("zindex"), qint32(kHiddenWord & 0x7fffffff)) << "z-level and parts kept";
        EXPECT_NE(stored->dateValue("note_date"), before);
    }
    EXPECT_EQ(tagCount("bare"), 1) << "a bare highlight stays visible from now on";
    EXPECT_EQ(tagCount("titled"), 0) << "a note with a title is no bare highlight";
    EXPECT_EQ(tagCount("tagged"), 1) << "never twice";
    EXPECT_TRUE(tool()->getNoteFromId("other")->hidden()) << "another notebook's note stays hidden";
    EXPECT_TRUE(topicOnDisk("T3")->boolValue("syncdirty"));

    // One call must bring back all three, which it can only if unhideall grouped its changes into
    // one undo step; with a step for each note, two would stay visible.
    CvUndoManager::sharedInstance()->undo();
    for (const char *id : { "bare", "titled", "tagged" })
        EXPECT_TRUE(tool()->getNoteFromId(id)->hidden()) << id << ": one undo hides every note again";
}

TEST_F(HiddenNotes, WithoutAutomaticHidingNoNoteIsTaggedAndUnhideWaitsForAChosenRow)
{
    // T1 holds one hidden note, other, which is a bare highlight too. It would earn the tag in T3,
    // so its count of 0 at the end comes from the notebook's setting and not from the note.
    HiddenNotesController &hidden = open("T1");
    ASSERT_EQ(listed(), QStringList { "other" });
    EXPECT_EQ(hidden.leftButton()->title(), "Unhide all");
    EXPECT_TRUE(hidden.leftButton()->isEnabled());
    hidden.edit();
    EXPECT_EQ(hidden.rightButton()->title(), "Done");
    EXPECT_EQ(hidden.leftButton()->title(), "Unhide");
    EXPECT_FALSE(hidden.leftButton()->isEnabled()) << "no row chosen";
    DigestTableView *table = hidden.hiddenContentsView();
    table->selectRowAtIndexPath(ui::IndexPath { 0, 0 }, false, ui::TableView::ScrollPosition::None);
    // The button's state is brought up to date by a timer. Moving the test clock on by its
    // interval makes it fire without a real wait, so the check can follow at once.
    fnd::Clock::advance(HiddenNotesController::kButtonRefreshMs);
    EXPECT_TRUE(hidden.leftButton()->isEnabled()) << "the timer enables it";

    hidden.unhide();
    EXPECT_FALSE(tool()->getNoteFromId("other")->hidden());
    EXPECT_EQ(tagCount("other"), 0) << "the notebook does not hide highlights by itself";
    // This call works as a switch: the first one went into editing, and this one, after the
    // unhide, comes back out, so the right button offers Edit again.
    hidden.edit();
    EXPECT_EQ(hidden.rightButton()->title(), "Edit");
}
