// The one commit path of edits: what reaches the disk when commit() returns, the notebook's sync
// flag, the undo step, and what the user is told when the save fails.
#include "ModelTestSupport.h"

#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"

#include <sqlite3.h>

namespace {

// The user's alert: what would be shown.
class AlertStandIn : public CommitFailureHost
{
public:
    // Keeps a copy of each reported result, so a test can check both how often the user would be
    // told and with which state.
    void commitFailed(const CommitResult &result) override { shown.append(result); }
    QList<CommitResult> shown;
};

// Starts each test with note N1 titled "before" in T1 and an empty notebook T2. Both notebooks are
// saved with syncdirty false, so a true flag read from disk later comes from the edit under test.
class EditCommitTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(main());
        // The host is a raw pointer to a member of the fixture, so TearDown has to clear it before
        // the fixture is destroyed.
        EditCommit::setFailureHost(&alerts);
        insert("Topic", { { "topicid", "T1" }, { "syncdirty", false } });
        insert("Topic", { { "topicid", "T2" }, { "syncdirty", false } });
        insert("BookNote", { { "noteid", "N1" }, { "topicid", "T1" }, { "notetitle", "before" } });
        ASSERT_TRUE(tool()->savedb());
        note = tool()->getNoteFromId("N1");
        ASSERT_TRUE(note);
    }
    void TearDown() override
    {
        EditCommit::setFailureHost(nullptr);
        // The record is let go before the base class tears the store down.
        note.reset();
        StoreTest::TearDown();
    }
    QString titleOnDisk()
    {
        // Reads the stored record and not the note member, whose title may still be unsaved. The
        // placeholder makes a missing note fail a title comparison with a readable message.
        const auto stored = noteOnDisk("N1");
        return stored ? stored->stringValue("notetitle") : QStringLiteral("<no note>");
    }
    bool dirtyOnDisk(const QString &topicId)
    {
        // A notebook that cannot be found counts as not dirty.
        const auto stored = topicOnDisk(topicId);
        return stored && stored->boolValue("syncdirty");
    }

    AlertStandIn alerts;
    std::shared_ptr<CvBookNote> note;
};

} // namespace

TEST_F(EditCommitTest, ACommittedEditIsOnDiskWithItsNotebooksDirtyAndUndoesAsOneStep)
{
    // The topicid in the info is enough to mark T1 dirty; T2 has no part in the info and must be
    // named through markTopicDirty.
    EditCommit edit(QStringLiteral("changeTitle"), { { "noteid", "N1" }, { "topicid", "T1" } });
    note->setNotetitle(QStringLiteral("after"));
    edit.markTopicDirty(QStringLiteral("T2"));
    const CommitResult result = edit.commit();

    EXPECT_TRUE(result.isStored());
    EXPECT_EQ(titleOnDisk(), "after");
    EXPECT_TRUE(dirtyOnDisk("T1")) << "the info's notebook";
    EXPECT_TRUE(dirtyOnDisk("T2")) << "a notebook the edit named";
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_TRUE(edit.commit().isStored()) << "a second commit answers the first";

    // Undo takes back the title but not the sync flag: the title on disk returns to "before" while
    // T1 stays dirty.
    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(titleOnDisk(), "before") << "an undo is on disk when it returns";
    EXPECT_TRUE(dirtyOnDisk("T1")) << "undo keeps the notebook marked for sync";
    CvUndoManager::sharedInstance()->redo();
    EXPECT_EQ(titleOnDisk(), "after") << "so is a redo";
}

TEST_F(EditCommitTest, AnEditLeftWithoutCommitIsStoredWhenItEnds)
{
    for (const bool grouped : { true, false }) {
        SCOPED_TRACE(grouped ? "with an undo group" : "without one");
        const QString title = grouped ? QStringLiteral("grouped") : QStringLiteral("plain");
        {
            // The optional lets one scope hold either kind of edit. Leaving the scope destroys it
            // without a commit() call, and that destruction has to store the title and close the
            // group.
            std::optional<EditCommit> edit;
            if (grouped)
                edit.emplace(
                    QStringLiteral("changeTitle"), QVariantMap { { "noteid", "N1" }, { "topicid", "T1" } });
            else
                edit.emplace();
            note->setNotetitle(title);
        } // an early return
        EXPECT_EQ(titleOnDisk(), title);
        EXPECT_EQ(CvUndoManager::sharedInstance()->refCount(), 0) << "the group is closed";
    }
    // Neither kind of edit named T2, so its flag stays as SetUp stored it.
    EXPECT_FALSE(dirtyOnDisk("T2"));
}

TEST_F(EditCommitTest, TheNoticeOfWhatChangedFollowsTheCommitOnce)
{
    // What each notice carried, and the title on disk when the panes heard it.
    struct Heard
    {
        StoreChange change;
        const void *source;
        QString title;
    };
    QList<Heard> heard;
    int token = 0;
    // The lambda captures heard by reference, and the address of token identifies the observer
    // when it is removed further down, before both locals go out of scope.
    fnd::NotificationCenter::defaultCenter().addObserver(
        &token, notif::kRefreshAfterDBChange, nullptr, [&](const fnd::Notification &n) {
            // The title is read from disk while the notice is being delivered, which shows that
            // the save came before the post.
            heard.append({ StoreChange::from(n.userInfo()), n.sender(), titleOnDisk() });
        });
    // Only the address matters: it stands for the view that made the change and comes back as the
    // notice's sender.
    const int pane = 0;
    {
        EditCommit edit(QStringLiteral("changeTitle"), { { "noteid", "N1" }, { "topicid", "T1" } });
        note->setNotetitle(QStringLiteral("after"));
        // Two announcements on one edit are merged into a single notice whose kinds are Note |
        // Tree.
        edit.announce({ StoreChange::Note, QStringLiteral("T1"), note }, &pane);
        edit.announce({ StoreChange::Tree, QStringLiteral("T1"), note }, &pane);
        EXPECT_TRUE(heard.isEmpty()) << "nothing is told before the commit";
        edit.commit();
        // Neither this second commit nor the end of the scope may post again, which is why one
        // notice is expected below.
        edit.commit();
    }
    ASSERT_EQ(heard.size(), 1) << "one notice per commit";
    EXPECT_EQ(heard[0].change.kinds, unsigned(StoreChange::Note | StoreChange::Tree)) << "the kinds add up";
    EXPECT_EQ(heard[0].change.topicId, "T1");
    EXPECT_EQ(heard[0].change.note, note);
    EXPECT_FALSE(heard[0].change.noUpdate);
    EXPECT_EQ(heard[0].source, &pane) << "posted by the view that made the change";
    EXPECT_EQ(heard[0].title, "after") << "the panes read what is on disk";

    {
        EditCommit quiet;
        note->setNotetitle(QStringLiteral("unannounced"));
    }
    EXPECT_EQ(heard.size(), 1) << "an edit that announces nothing posts nothing";

    // tellPanes posts directly, without an edit or a commit. The fourth value sets noUpdate, which
    // is false in the notices announced above.
    EditCommit::tellPanes({ StoreChange::Review, QStringLiteral("T2"), nullptr, true });
    ASSERT_EQ(heard.size(), 2);
    EXPECT_TRUE(heard[1].change.has(StoreChange::Review));
    EXPECT_FALSE(heard[1].change.has(StoreChange::Note));
    EXPECT_TRUE(heard[1].change.noUpdate);
    fnd::NotificationCenter::defaultCenter().removeObserver(&token);

    // With only a topicid in the user info, the kinds default to the full set, so a listener
    // refreshes too much and not too little.
    const StoreChange old = StoreChange::from({ { "topicid", "T1" } });
    EXPECT_TRUE(old.has(StoreChange::Note) && old.has(StoreChange::Notebook) && old.has(StoreChange::Tree)
        && old.has(StoreChange::Review))
        << "a notice that does not say what changed may have changed anything";
}

// A failed save is never silent: the user learns it unless the caller tells them itself, and the
// answer says whether the edit is kept for the next save or gone.
TEST_F(EditCommitTest, AFailedSaveSaysWhyAndTellsTheUser)
{
    // Each case gives the way the save fails, who tells the user, and the state, title and number
    // of alerts expected afterwards.
    struct Case
    {
        const char *why;
        bool busy; // else a statement of the save fails
        EditCommit::Notice notice;
        CommitResult::State state;
        QString inMemory; // the title the note shows afterwards
        int shown;
    };
    const Case cases[] = {
        { "another process holds the file: kept pending, nothing rolled back", true,
            EditCommit::Notice::ToUser, CommitResult::State::Postponed, "after", 1 },
        { "any other failure rolls the context back", false, EditCommit::Notice::ToUser,
            CommitResult::State::RolledBack, "before", 1 },
        { "a caller that tells the user itself gets the answer only", false, EditCommit::Notice::ByCaller,
            CommitResult::State::RolledBack, "before", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        alerts.shown.clear();
        sqlite3 *other = nullptr;
        if (c.busy) {
            // A second SQLite connection takes the write lock with BEGIN IMMEDIATE, so the save
            // finds the file busy.
            ASSERT_EQ(sqlite3_open(m_services->storePath().toUtf8().constData(), &other), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        } else {
            // Makes each statement starting with UPDATE fail, which hits the save of the changed
            // title without any lock being involved.
            main()->coordinator()->setFaultInjector(
                [](const QByteArray &sql) { return sql.startsWith("UPDATE"); });
        }
        EditCommit edit(QStringLiteral("changeTitle"), { { "noteid", "N1" }, { "topicid", "T1" } });
        note->setNotetitle(QStringLiteral("after"));
        const CommitResult result = edit.commit(c.notice);
        if (other) {
            // The lock must be released here, because the save at the end of the case has to
            // succeed.
            ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(other);
        }
        main()->coordinator()->setFaultInjector({});

        EXPECT_EQ(result.state(), c.state);
        EXPECT_FALSE(result.isStored());
        EXPECT_FALSE(result.message().isEmpty());
        EXPECT_EQ(note->notetitle(), c.inMemory);
        EXPECT_EQ(titleOnDisk(), "before");
        // Stops the test on a wrong count, so first() below is not called on an empty list.
        ASSERT_EQ(alerts.shown.size(), c.shown);
        if (c.shown) {
            EXPECT_EQ(alerts.shown.first().state(), c.state);
        }

        // The next save writes what was kept; nothing of a rolled-back edit comes back.
        EXPECT_TRUE(EditCommit::save().isStored());
        // One expected value serves both outcomes: a postponed edit is now written as "after",
        // while a rolled-back one leaves "before" on disk.
        EXPECT_EQ(titleOnDisk(), c.inMemory);
        // Restores the starting title in memory and on disk, since the next case again expects
        // "before" there.
        note->setNotetitle(QStringLiteral("before"));
        ASSERT_TRUE(EditCommit::save().isStored());
    }
}

TEST_F(EditCommitTest, WithoutAStoreNothingIsStoredAndNothingIsShown)
{
    AppStoreServices::setCurrent(nullptr);
    const CommitResult result = EditCommit::save();
    // The services are put back before the checks, so TearDown runs with a current store again.
    AppStoreServices::setCurrent(m_services.get());
    EXPECT_EQ(result.state(), CommitResult::State::NoStore);
    // A missing store is reported in the result only; it does not reach the failure host as a
    // failed save does.
    EXPECT_TRUE(alerts.shown.isEmpty());
}
