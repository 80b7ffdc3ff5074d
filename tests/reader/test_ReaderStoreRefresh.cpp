// The refresh after store changes on its own, over a stand-in reader with a PDF open, no page
// placed and a focus note: a reload shows as the focus note going (no visible page shows it). Which
// changes reload, clear the pages or move the note line, and the registry of the readers that exist.
#include "reader/ReaderStoreRefresh.h"

#include "base/views/StudyWorkspaceState.h"
#include "model/CvBookNote.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/uikit/View.h"

#include <gtest/gtest.h>

namespace {

// The state the stand-in reader shows; the test keeps it while the refresh owns the reader.
struct ReaderState
{
    std::shared_ptr<CvBookNote> focus;
    StudyDisplayMode mode = StudyDisplayMode::DocumentOnly;
    bool noteLine = true;
    bool pagesCleared = false;
    // A count rather than a flag, so that a second refresh for the same change would show.
    int noteLineRefreshes = 0;
    std::shared_ptr<ui::View> view = std::make_shared<ui::View>(QRectF(0, 0, 800, 1000));
};

struct StandInReader : ReaderStoreRefresh::Reader
{
    // Keeps a reference, so the state must outlive the refresh that owns this reader.
    explicit StandInReader(ReaderState &state)
        : s(state)
    {
    }
    bool showsPdf() const override { return true; }
    ui::View *view() const override { return s.view.get(); }
    QList<ReaderStoreRefresh::Page> visiblePages() const override { return {}; }
    QList<std::shared_ptr<CvBookNote>> notesOfPage(int) const override { return {}; }
    std::shared_ptr<CvBookNote> focusNote() const override { return s.focus; }
    void dropFocusNote() override { s.focus.reset(); }
    // The notebook a change is compared with: a change naming "T2" belongs to another one.
    QString topicId() const override { return QStringLiteral("T1"); }
    StudyDisplayMode displayMode() const override { return s.mode; }
    void clearPages() override { s.pagesCleared = true; }
    bool noteLineShown() const override { return s.noteLine; }
    void refreshNoteLineSoon() override { ++s.noteLineRefreshes; }

    ReaderState &s;
};

class ReaderStoreRefreshTest : public ::testing::Test
{
protected:
    void SetUp() override { fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC)); }
    void TearDown() override
    {
        // Delayed calls are filed under the reader's address. A reload still pending is cancelled
        // here, so it can't run later against a fixture that is gone.
        fnd::DelayedCalls::cancelAll(static_cast<const void *>(&tag));
        fnd::Clock::setSystem();
    }
    // Built without a store; the refresh is given what it needs by the topic alone.
    std::shared_ptr<CvBookNote> noteOf(const QString &topic)
    {
        auto note = std::make_shared<CvBookNote>();
        note->setTopicid(topic);
        return note;
    }

    // Only the address matters: it identifies the reader as a sender, in the registry and for
    // delayed calls. It and `state` come before `refresh`, so they exist when it is built and
    // outlast it.
    const char tag = 0; // the reader
    ReaderState state;
    ReaderStoreRefresh refresh { std::make_unique<StandInReader>(state), &tag };
};

TEST_F(ReaderStoreRefreshTest, AStoreChangeReloadsUnlessTheReaderPostedItAndFollowsWithTheNoteLine)
{
    // A view below the reader's own counts as the reader itself, so a change it posts is ignored
    // like one posted by the reader's view.
    const auto inside = std::make_shared<ui::View>();
    state.view->addSubview(inside);
    // An address that belongs to no view and no registered reader.
    const char elsewhere = 0;
    const struct
    {
        const char *why;
        const void *sender;
        QString topic;
        // The sender is decided first: a change from inside the reader does nothing at all, even
        // in NotebookOnly mode, where a change from elsewhere clears the pages.
        StudyDisplayMode mode;
        bool reloads, clears, noteLine;
    } cases[] = {
        { "from elsewhere, this notebook", &elsewhere, "T1", StudyDisplayMode::DocumentOnly, true, false,
            true },
        { "no notebook named", nullptr, QString(), StudyDisplayMode::SideBySide, true, false, true },
        { "another notebook: only the note line", &elsewhere, "T2", StudyDisplayMode::DocumentOnly, false,
            false, true },
        { "the notebook alone shown: the pages go", &elsewhere, "T2", StudyDisplayMode::NotebookOnly, false,
            true, true },
        { "posted by a view inside the reader", inside.get(), "T1", StudyDisplayMode::NotebookOnly, false,
            false, false },
        { "posted by the reader's view", state.view.get(), "T1", StudyDisplayMode::DocumentOnly, false, false,
            false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Set anew for every case, since a reload in the case before has dropped it.
        state.focus = noteOf(QStringLiteral("T1"));
        state.mode = c.mode;
        state.pagesCleared = false;
        state.noteLineRefreshes = 0;
        // The effects are checked right after the call with no time passing, so this refresh acts
        // at once, unlike the delayed ReloadDigestNotes.
        refresh.RefreshAfterDBChange(
            fnd::Notification(QStringLiteral("RefreshAfterDBChange"), c.sender, { { "topicid", c.topic } }));
        EXPECT_EQ(state.focus == nullptr, c.reloads) << "a reload drops the focus no page shows";
        EXPECT_EQ(state.pagesCleared, c.clears);
        EXPECT_EQ(state.noteLineRefreshes, c.noteLine ? 1 : 0);
    }
    state.noteLine = false;
    state.noteLineRefreshes = 0;
    // Carries no information at all; a missing notebook must be handled like an unnamed one.
    refresh.RefreshAfterDBChange(fnd::Notification(QStringLiteral("RefreshAfterDBChange"), &elsewhere));
    EXPECT_EQ(state.noteLineRefreshes, 0) << "the column is closed";
}

TEST_F(ReaderStoreRefreshTest, AnotherLiveReadersChangeReloadsASecondAfterTheLastOfABurst)
{
    // Will hold the address of a reader that has gone. `otherTag` is declared outside the block
    // and still exists then, so the pointer stays valid and only the registration ends.
    const void *gone = nullptr;
    ReaderState otherState;
    const char otherTag = 0;
    {
        // Being built enters the reader in the registry and being destroyed takes it out, which
        // the block's end brings about.
        ReaderStoreRefresh other(std::make_unique<StandInReader>(otherState), &otherTag);
        EXPECT_TRUE(ReaderStoreRefresh::isReader(&otherTag));
        EXPECT_TRUE(ReaderStoreRefresh::isReader(&tag));
        state.focus = noteOf(QStringLiteral("T1"));
        const QVariantMap info { { "note", QVariant::fromValue(noteOf(QStringLiteral("T1"))) } };
        refresh.ReloadDigestNotes(fnd::Notification(QStringLiteral("ReloadDigestNotes"), &otherTag, info));
        fnd::Clock::advance(500);
        refresh.ReloadDigestNotes(fnd::Notification(QStringLiteral("ReloadDigestNotes"), &otherTag, info));
        fnd::Clock::advance(999);
        // The first change alone would have reloaded at 1000 ms. The second, at 500, moves that to
        // 1500, so at 1499 the focus is still there and one millisecond more drops it.
        EXPECT_NE(state.focus, nullptr) << "the second change restarted the second";
        fnd::Clock::advance(1);
        EXPECT_EQ(state.focus, nullptr) << "reloaded";
        gone = &otherTag;
    }
    EXPECT_FALSE(ReaderStoreRefresh::isReader(gone)) << "a reader gone is forgotten";
    EXPECT_FALSE(ReaderStoreRefresh::isReader(nullptr));
    state.focus = noteOf(QStringLiteral("T1"));
    refresh.ReloadDigestNotes(fnd::Notification(QStringLiteral("ReloadDigestNotes"), gone));
    refresh.ReloadDigestNotes(fnd::Notification(QStringLiteral("ReloadDigestNotes"), &tag));
    // Twice the delay, so a reload wrongly scheduled by either call would have run by now.
    fnd::Clock::advance(2000);
    EXPECT_NE(state.focus, nullptr) << "no reader, or this reader itself: no reload";
    // Two changes from the other reader, one from the reader gone and one from this reader itself:
    // the note line follows each call, whether or not a reload comes of it, and the delayed reload
    // adds no refresh of its own.
    EXPECT_EQ(state.noteLineRefreshes, 4) << "every change moves a shown note line";
}

} // namespace
