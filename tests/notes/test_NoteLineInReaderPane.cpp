// The note line column in the reader pane: placed at the pane's right edge, opened, closed,
// toggled and re-laid by SwitchNoteLine, with the pane switch, the badges and the UI status
// following.
#include "NoteLineFixture.h"

#include "base/views/CvPaneSwichButton.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notes/FootNoteView.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/Button.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "support/FakeAppServices.h"

using vltest::FakeAppServices;

// The cases run in order on one column, so each starts from the mode and width the one before it
// left. The column is as wide as the margin plus 24: 300 gives 324, and in a pane 1000 wide it
// stands at 676 when open and at 976 when closed. A post without user info flips the mode, while
// "notemode" asks for one mode and changes nothing if that mode already holds.
TEST(NoteLineInReaderPane, SwitchNoteLineOpensClosesTogglesAndRelaysTheColumn)
{
    // Other tests in this suite store a width under the same key, so this one starts without it.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(NoteLineViewController::kNotelineWidthKey);
    FakeAppServices services;
    services.margin = 300;
    auto pane = std::make_shared<CvUIDetailViewController>();
    pane->view()->setFrame(QRectF(0, 0, 1000, 800));
    NoteLineViewController &line = *pane->fNoteLineController;
    ASSERT_EQ(line.view()->superview(), pane->view());
    // The closed column keeps its full width and is moved right until 24 of its 324 remain inside
    // the pane: 1000 - 24 = 976.
    EXPECT_EQ(line.view()->frame(), QRectF(976, 0, 324, 800)) << "closed: only the pane switch shows";

    // One card serves as the edited card in all cases; it is never listed in the column, and the
    // test just watches whether the pointer to it is cleared.
    auto editing = std::make_shared<FootNoteView>(
        NoteLineLink { .url = QStringLiteral("https://example.org") }, QRectF(0, 0, 300, 1));
    struct Case
    {
        const char *why;
        QVariantMap info;
        double margin;
        int notemode;
        QRectF frame;
        bool closesBadges;
        bool editingEnds;
    };
    // Do not reorder these rows. The fifth needs the column the fourth opened: margin 160 makes it
    // 184 wide, at 1000 - 184 = 816. The last then closes that narrower column, still 184 wide.
    const Case cases[] = {
        { "no user info toggles the closed column open", {}, 300, 1, { 676, 0, 324, 800 }, false, true },
        { "opening an open column does nothing", { { "notemode", 1 } }, 300, 1, { 676, 0, 324, 800 }, false,
            false },
        { "closing hides the badges", { { "notemode", 0 } }, 300, 0, { 976, 0, 324, 800 }, true, true },
        { "notemode 1 opens", { { "notemode", 1 } }, 300, 1, { 676, 0, 324, 800 }, false, true },
        { "refreshmargin re-lays the open column at the new width", { { "refreshmargin", 1.0 } }, 160, 1,
            { 816, 0, 184, 800 }, false, true },
        { "no user info toggles the open column closed", {}, 160, 0, { 976, 0, 184, 800 }, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The margin has to change before the post, because the column is laid out anew while the
        // notification is handled.
        services.margin = c.margin;
        // Set anew for each case, since a case that ends editing leaves the pointer null.
        line.setEditingFootNoteView(editing);
        line.openAllFootBadge(); // badges shown wherever the column is open
        // Read after the badges were asked to open, so that a lock already in place is not
        // mistaken for one set by the notification.
        const bool lockedBefore = line.badgeLock();
        fnd::NotificationCenter::defaultCenter().post(notif::kSwitchNoteLine, &line, c.info);
        EXPECT_EQ(pane->notemode(), c.notemode);
        EXPECT_EQ(line.view()->frame(), c.frame);
        EXPECT_EQ(line.paneSwitch()->switchOpen(), c.notemode != 0);
        EXPECT_EQ(line.badgeLock() && !lockedBefore, c.closesBadges) << "the badges close";
        EXPECT_EQ(line.editingFootNoteView() == nullptr, c.editingEnds);
        // The row that asks for the mode already in force ends no editing, and for it the status
        // is not looked at.
        if (c.editingEnds) {
            const auto status = CvModelTool::sharedInstance()->getUiStatus();
            ASSERT_TRUE(status.has_value());
            EXPECT_EQ(status->value("notelinemode").toInt(), c.notemode);
        }
    }
}

// Follows one press of the wider button from the column to the pane and back to the buttons. The
// fake services do not compute a margin from the stored width, so the test sets the new answer
// itself before the press.
TEST(NoteLineInReaderPane, AWidthChangeReachesThePaneAndItsButtons)
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    // Stored before the pane is built, so the column starts from 300 and not from a width left
    // behind.
    defaults.setDouble(300, NoteLineViewController::kNotelineWidthKey);
    FakeAppServices services;
    services.margin = 300;
    auto pane = std::make_shared<CvUIDetailViewController>();
    pane->setNotemode(1);
    pane->view()->setFrame(QRectF(0, 0, 1000, 800));
    NoteLineViewController &line = *pane->fNoteLineController;

    services.margin = 450; // what the shell answers once the wider width is saved
    line.incWidthBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // 450 plus 24 makes 474, so the left edge is at 526 and the right edge stays on the pane's.
    EXPECT_EQ(line.view()->frame(), QRectF(1000 - 474, 0, 474, 800));
    EXPECT_FALSE(line.incWidthBtn()->isEnabled()) << "the pane refreshed the buttons at the widest step";
    EXPECT_TRUE(line.decWidthBtn()->isEnabled());
    // The defaults are shared by the whole process; a width left here would reach later tests.
    defaults.removeObjectForKey(NoteLineViewController::kNotelineWidthKey);
}

// The pane switch and the two status bands are opposites: with the bars shown the switch is
// visible and the bands have alpha 0, with the bars hidden it is the reverse.
TEST(NoteLineInReaderPane, WhileTheBarsAreHiddenThePaneSwitchHidesAndTheStatusBandsShow)
{
    FakeAppServices services;
    services.margin = 300;
    auto pane = std::make_shared<CvUIDetailViewController>();
    pane->view()->setFrame(QRectF(0, 0, 1000, 800));
    NoteLineViewController &line = *pane->fNoteLineController;
    struct Case
    {
        const char *why;
        std::function<void()> act;
        bool barsShown;
    };
    // The toggle in the last row has a known result because the row before it left the bars shown.
    const Case cases[] = {
        { "ShowBar NO hides the bars",
            [] {
                fnd::NotificationCenter::defaultCenter().post(
                    notif::kShowBar, nullptr, { { "show", false } });
            },
            false },
        { "ShowBar YES shows them",
            [] {
                fnd::NotificationCenter::defaultCenter().post(notif::kShowBar, nullptr, { { "show", true } });
            },
            true },
        { "a toggle hides them again", [&] { pane->toggleBar(); }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        c.act();
        EXPECT_EQ(pane->barsShown(), c.barsShown);
        EXPECT_EQ(line.paneSwitch()->isHidden(), !c.barsShown);
        EXPECT_EQ(line.statusView()->alpha(), c.barsShown ? 0 : 1);
        EXPECT_EQ(line.statusViewBottom()->alpha(), c.barsShown ? 0 : 1);
    }
}

TEST(NoteLineInReaderPane, TheReadersEntriesBecomeTheColumnsCardsThroughThePane)
{
    auto pane = std::make_shared<CvUIDetailViewController>();
    pane->view()->setFrame(QRectF(0, 0, 1000, 800));
    auto reader = std::make_shared<BookViewController>();
    pane->setBookViewController(reader);
    NoteLineViewController &line = *pane->fNoteLineController;

    // The entry carries a link and no note, so the card can be found under the link's key alone.
    NoteLineEntry link;
    link.key = QStringLiteral("3|10|20|30|40");
    link.link.type = NoteLineLink::Type::LaunchURL;
    link.link.key = link.key;
    link.pos = 200;
    link.xoff = -300;
    // Called through the interface, the way a reader holding the pane as its link would call it.
    ReaderNoteLineLink &toLine = *pane;
    toLine.showNoteLineEntries({ link }, false);
    ASSERT_EQ(line.footnoteViewLst().size(), 1);
    EXPECT_TRUE(line.footnoteViewLst().contains(link.key)) << "one card under the entry's key";

    // The pane is the reader's note line host: the reader's entries (none, no book is open)
    // reach the column.
    pane->setNotemode(1);
    reader->refreshNoteline(QVariant());
    EXPECT_TRUE(line.footnoteViewLst().isEmpty()) << "the reader's empty hand-over cleared the column";
    // The active reader is process-wide, so it is cleared before the local reader goes out of
    // scope.
    ActiveReader::setReader(nullptr);
}

// Delayed calls are counted by the address of the object they belong to, here the reader's refresh
// helper and not the reader itself.
TEST(NoteLineInReaderPane, ClosingTheColumnDropsTheReadersPendingNoteLineRefreshes)
{
    auto pane = std::make_shared<CvUIDetailViewController>();
    pane->view()->setFrame(QRectF(0, 0, 1000, 800));
    auto reader = std::make_shared<BookViewController>();
    pane->setBookViewController(reader);
    pane->setNotemode(1);
    // The pending refreshes are its delayed calls, one per kind: one asked for before (the set-up
    // may ask for one) is replaced by the same kind asked again.
    const void *self = &reader->noteLineRefresh();
    reader->refreshNotelineAsync(QVariant(), 0.5);
    reader->refreshNotelineAsync(QVariantMap { { "NotesDirty", true } }, 0.5);
    // Two calls and not one: the plain refresh and the one with "NotesDirty" are different kinds,
    // so neither replaces the other.
    ASSERT_EQ(fnd::DelayedCalls::pendingCount(self), 2);

    // No time passes between the two counts, so the calls are gone because they were cancelled,
    // not because they ran.
    fnd::NotificationCenter::defaultCenter().post(notif::kSwitchNoteLine, pane.get(), { { "notemode", 0 } });
    EXPECT_EQ(fnd::DelayedCalls::pendingCount(self), 0) << "no cards are drawn into the closed column";
    EXPECT_TRUE(pane->fNoteLineController->badgeLock());
    ActiveReader::setReader(nullptr);
}
