// The reader's refresh after store changes: which changes reload the notes of the visible pages
// and when, the changes the reader made itself, the notebook-only display, a focus note deleted
// elsewhere, other notebooks' changes, and the small callbacks (search hits, note pictures, the
// preview, the progress display). Time runs on the fake clock.
#include "reader/ReaderNoteLineFixture.h"

#include "model/ModelNotifications.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/Window.h"
#include "reader/FocusNote.h"
#include "reader/PDFPageScrollView.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderStoreRefresh.h"

#include <QImage>

using namespace vltest;

using RefreshTest = ReaderNoteLineTest;

// Each row posts twice, 0.5 s apart, and the wait counts from the second post: nothing may have
// reloaded at 1.49 s after the first post, and the reload is due at 1.5 s. A reload timed from the
// first post would show up at 1.0 s and fail the earlier check.
TEST_F(RefreshTest, ChangesOfAnotherReaderReloadOnceASecondAfterTheLastAndOthersNotAtAll)
{
    const auto other = std::make_shared<BookViewController>();
    const auto elsewhere = std::make_shared<ui::View>();
    int made = 0;
    const struct
    {
        const char *why;
        const void *sender;
        QString topic; // of the note posted; null: a note without notebook
        bool reloads;
    } cases[] = {
        { "another reader, this notebook", other.get(), "T1", true },
        { "another reader, a note without notebook", other.get(), QString(), true },
        { "another reader, another notebook", other.get(), "T2", false },
        { "this reader redraws its own changes", reader.get(), "T1", false },
        { "a poster that is no reader", elsewhere.get(), "T1", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const auto note = bookNote(QStringLiteral("R%1").arg(++made), 3, c.topic);
        const QVariantMap info { { "note", QVariant::fromValue(note) }, { "command", "modify" } };
        Reloads reloads(*reader);
        post(notif::kReloadDigestNotes, c.sender, info);
        advance(0.5);
        post(notif::kReloadDigestNotes, c.sender, info);
        advance(0.99);
        EXPECT_FALSE(reloads.happened()) << "the second change restarted the second";
        advance(0.01);
        EXPECT_EQ(reloads.happened(), c.reloads);
        // Arming again clears what the row has already seen, so the next 2 s can only report an
        // extra reload, such as one left over from the first post.
        reloads.arm();
        advance(2);
        EXPECT_FALSE(reloads.happened()) << "a burst gives one reload";
    }
    // N1 goes into the store after the loop without any notice, so the page does not show it until
    // a reload reads the store. The post carries no note at all, and that still counts as a change
    // for this reader.
    bookNote("N1", 1);
    post(notif::kReloadDigestNotes, other.get());
    EXPECT_TRUE(shown().isEmpty());
    advance(1);
    EXPECT_EQ(shown(), QStringList { "N1" }) << "the reload reads the store";
}

TEST_F(RefreshTest, EveryReloadDigestNotesRefreshesTheShownNoteLineOnce)
{
    const auto other = std::make_shared<BookViewController>();
    // The three senders are the reader itself, another reader and nobody. The note line refreshes
    // for all of them, unlike the page notes, which the reader does not reload after its own
    // change.
    for (const void *sender : { static_cast<const void *>(reader.get()),
             static_cast<const void *>(other.get()), static_cast<const void *>(nullptr) }) {
        updates.clear();
        post(notif::kReloadDigestNotes, sender);
        // The second post falls inside the 0.05 s wait of the first, so the two must merge: the
        // expected list has exactly one entry.
        post(notif::kReloadDigestNotes, sender);
        advance(0.05);
        EXPECT_EQ(dirtyFlags(), (QList<bool> { true })) << "one refresh, with the cards made anew";
    }
    pane->noteMode = 0;
    updates.clear();
    post(notif::kReloadDigestNotes, other.get());
    // A wait of 1 s is far longer than the 0.05 s delay, so an empty list here means no refresh
    // rather than a late one.
    advance(1);
    EXPECT_TRUE(updates.isEmpty()) << "a hidden column is not refreshed";
}

TEST_F(RefreshTest, AChangeFromOneOfTheReadersOwnViewsChangesNothing)
{
    // Notebook-only is the strictest setting for this test, because there a change from an outside
    // poster empties the visible pages. N1 is in the store but not yet on the page, so any reload
    // would show it.
    host.workspace.mode = StudyDisplayMode::NotebookOnly;
    bookNote("N1", 1);
    const auto pagesBefore = reader->layout().visiblePages();
    Reloads reloads(*reader);
    for (const ui::View *own : std::initializer_list<const ui::View *> { reader->view(), page1() }) {
        post(notif::kRefreshAfterDBChange, own, { { "topicid", "T1" } });
        // 0.2 s is four times the note line's delay, so a refresh wrongly scheduled by the first
        // view would already have run before the second one posts.
        advance(0.2);
    }
    EXPECT_FALSE(reloads.happened());
    EXPECT_TRUE(shown().isEmpty()) << "the page keeps the notes it had";
    EXPECT_EQ(reader->layout().visiblePages(), pagesBefore)
        << "not even the notebook-only display clears them";
    EXPECT_TRUE(updates.isEmpty()) << "not even the note line";

    // This is the counter-check: the same notice under the same display, sent by a view outside
    // the reader, does refresh the note line. The empty list above therefore comes from the sender
    // and not from a note line that is switched off.
    const auto outside = std::make_shared<ui::View>();
    post(notif::kRefreshAfterDBChange, outside.get(), { { "topicid", "T1" } });
    advance(0.05);
    EXPECT_EQ(updates.size(), 1) << "a view that is not the reader's is any other poster";
}

TEST_F(RefreshTest, WithOnlyTheNotebookShownAStoreChangeEmptiesTheVisiblePages)
{
    ASSERT_FALSE(reader->layout().visiblePages().isEmpty());
    host.workspace.mode = StudyDisplayMode::SideBySide;
    // Both posts in this test are checked without moving the clock, so the pages must be emptied,
    // or kept, within the post itself.
    post(notif::kRefreshAfterDBChange, nullptr, { { "topicid", "T1" } });
    EXPECT_FALSE(reader->layout().visiblePages().isEmpty()) << "both panes shown: the pages stay";
    host.workspace.mode = StudyDisplayMode::NotebookOnly;
    // The list is copied before the post because the layout's own list is empty afterwards. The
    // copy is what lets the loop below ask the removed containers for their superview.
    const auto kept = reader->layout().visiblePages();
    post(notif::kRefreshAfterDBChange, nullptr, { { "topicid", "T1" } });
    EXPECT_TRUE(reader->layout().visiblePages().isEmpty());
    for (const auto &container : kept)
        EXPECT_EQ(container->superview(), nullptr) << "the containers left the view tree";
}

TEST_F(RefreshTest, AFocusNoteDeletedElsewhereLeavesThePageAndTheFocus)
{
    const auto kept = bookNote("N1", 1);
    const auto gone = bookNote("N2", 1);
    // Both notes have to be on the page before the deletion, otherwise their absence later would
    // prove nothing.
    reader->RefreshHighlights({});
    reader->focus().setNote(gone);
    ASSERT_EQ(shown().size(), 2);

    // The note is deleted and saved straight in the store, so the reader learns of it only from
    // the post below. That post reloads at once, without the one-second wait that follows another
    // reader's change.
    main()->deleteObject(gone);
    ASSERT_TRUE(main()->save());
    post(notif::kRefreshAfterDBChange, nullptr, { { "topicid", "T1" } });
    EXPECT_EQ(shown(), QStringList { "N1" });
    EXPECT_EQ(reader->pdfFocusNote(), nullptr);

    reader->focus().setNote(kept);
    // N1 is still on the page after this reload, so the focus must remain the very same object;
    // the check compares pointers, not contents.
    post(notif::kRefreshAfterDBChange, nullptr, {});
    EXPECT_EQ(reader->pdfFocusNote(), kept) << "a change without notebook reloads too; the shown focus stays";
}

TEST_F(RefreshTest, AnotherNotebooksChangeReloadsNothingYetRefreshesTheNoteLine)
{
    bookNote("N1", 1);
    Reloads reloads(*reader);
    post(notif::kRefreshAfterDBChange, nullptr, { { "topicid", "T2" } });
    EXPECT_FALSE(reloads.happened());
    EXPECT_TRUE(shown().isEmpty());
    // 0.04 s and then 0.01 s bracket the 0.05 s delay. The refresh arrives with the dirty flag set
    // even though the notebook is not the reader's and its page notes were left alone.
    advance(0.04);
    EXPECT_TRUE(updates.isEmpty()) << "the note line waits 0.05 s";
    advance(0.01);
    EXPECT_EQ(dirtyFlags(), (QList<bool> { true }));
}

TEST_F(RefreshTest, TheFocusCheckKeepsANoteShownOnAnyVisiblePage)
{
    const auto onPage2 = bookNote("N2", 2);
    // N5 is in the store just like N2, but its page is not placed. Losing the focus on it shows
    // that the check goes by the notes of the visible pages and not by what the store holds.
    const auto onPage5 = bookNote("N5", 5);
    reader->RefreshHighlights({});
    const struct
    {
        const char *why;
        std::shared_ptr<CvBookNote> focus;
        bool kept;
    } cases[] = {
        { "a note of the second placed page", onPage2, true },
        { "a note of a page not placed", onPage5, false },
        { "an equal note that is another object", std::make_shared<CvBookNote>(), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        reader->focus().setNote(c.focus);
        // The check is called directly, without a post, so no reload can replace the notes between
        // setting the focus and testing it.
        reader->storeRefresh().checkFocus();
        EXPECT_EQ(reader->pdfFocusNote() != nullptr, c.kept);
    }
}

TEST_F(RefreshTest, SearchHitsAndNotePicturesRedrawThePages)
{
    bookNote("N1", 1);
    post(notif::kRefreshSearchResult, nullptr);
    EXPECT_TRUE(shown().isEmpty()) << "search hits redraw the user layer; the notes stay";

    Reloads reloads(*reader);
    reader->setCurrentNoteImage(QString(), QStringLiteral("N1"), 0);
    // The redraw for a note picture waits 0.1 s. It is a full reload, so N1, which the search
    // refresh left out, appears only now.
    advance(0.09);
    EXPECT_FALSE(reloads.happened());
    advance(0.01);
    EXPECT_TRUE(reloads.happened());
    EXPECT_EQ(shown(), QStringList { "N1" });
}

TEST_F(RefreshTest, ClosingThePreviewRetilesAndRefreshesTheNoteLine)
{
    ui::AnimationClock &clock = ui::AnimationClock::shared();
    // Animations run on a clock of their own, which advance() does not move. Holding it at 10 and
    // jumping to 20 later lets the slide finish at a chosen moment.
    clock.setManual(true);
    clock.advanceTo(10);
    const auto window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 600));
    window->setRootViewController(reader);
    const auto preview = std::make_shared<ui::ViewController>();
    reader->presentViewController(preview, false);
    ASSERT_EQ(reader->presentedViewController(), preview.get());
    // The pages are cleared first, so any page visible after the dismissal must come from tiling
    // again.
    reader->layout().clearPages();

    reader->dismissReaderViewController(preview.get());
    EXPECT_FALSE(reader->layout().visiblePages().isEmpty()) << "the pages are tiled again";
    clock.advanceTo(20);
    EXPECT_EQ(reader->presentedViewController(), nullptr) << "the preview slid away";
    advance(0.05);
    EXPECT_EQ(dirtyFlags(), (QList<bool> { false })) << "the cards move, they are not made anew";
    // The animation clock is shared by the whole process, so it is handed back to real time for
    // the tests that follow.
    clock.setManual(false);
}

TEST_F(RefreshTest, TheProgressDisplayLeavesTheReaderOnceHidden)
{
    const auto ground = std::make_shared<ui::View>(QRectF(0, 0, 400, 300));
    // The display is attached to a separate view and not to the reader's, so it can outlive the
    // reader in the second half.
    const auto hud = ui::ProgressHud::showHUDAddedTo(ground.get(), false);
    reader->setHUD(hud);
    hud->hide(false);
    EXPECT_EQ(reader->HUD(), nullptr);
    EXPECT_EQ(hud->superview(), nullptr);

    const auto outlived = ui::ProgressHud::showHUDAddedTo(ground.get(), false);
    reader->setHUD(outlived);
    // The reader is destroyed while the display is still up. Hiding it afterwards must not call
    // back into the dead reader, yet must still take the display off its view.
    reader.reset();
    outlived->hide(false); // the reader is gone: nobody is told
    EXPECT_EQ(outlived->superview(), nullptr);
}

TEST_F(RefreshTest, TheReaderRegistryKnowsLiveReadersOnly)
{
    // Only the bare address survives the inner block. The registry has to drop it with the reader,
    // because a later object could be given the same address and would then be taken for a reader.
    const void *address = nullptr;
    {
        const auto other = std::make_shared<BookViewController>();
        address = other.get();
        EXPECT_TRUE(ReaderStoreRefresh::isReader(address));
    }
    EXPECT_FALSE(ReaderStoreRefresh::isReader(address)) << "a destroyed reader is forgotten";
    EXPECT_FALSE(ReaderStoreRefresh::isReader(nullptr));
    EXPECT_EQ(reader->pageRangeLst(), std::nullopt) << "a PDF has no page ranges";
    EXPECT_EQ(reader->getPageViewByNo(6), nullptr) << "page 6 is not placed";
}
