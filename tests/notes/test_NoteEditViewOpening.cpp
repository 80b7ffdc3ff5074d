// Opening and closing the card editor and the link popups from the note line: which note opens,
// the placement, the arrow's start, replacing an open editor, the delayed commands and the column
// given back after a link popup.
#include "NoteEditFixture.h"

#include "base/views/CvPaneSwichButton.h"
#include "model/ModelNotifications.h"
#include "notes/LinkPopupView.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/NoteArrow.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Layer.h"

using vltest::NoteEditTest;
using vltest::PostRecorder;

namespace {
// The posts listened for in the opening tests. The expected lists hold them in the order sent, so
// a name added here also has to be added to each row that posts it.
const QStringList kPosted { "ClearSearch", "FocusNoteInDigestView", "SwitchNoteLine", "NoteEditPopup",
    "NoteEditCancelled", "StopWebDownload" };
}

// Sends the popup request for a merged note, a filtered-out note and no note at all, then compares
// what the editor shows, what was posted and what the host was asked to do first.
TEST_F(NoteEditTest, PopupEditNoteOpensTheRightNote)
{
    makeNotebook(3); // n1 "note 1" .. n3 "note 3"
    storeNote("m1", "merged", { { "groupnoteid", "n2" } });
    struct Case
    {
        const char *why;
        QString filter;
        QVariantMap info;
        QString shown;
        QStringList posted;
    };
    const Case cases[] = {
        { "a merged note opens its group's leader", {}, { { "noteid", "m1" } }, "n2",
            { "StopWebDownload", "NoteEditPopup" } },
        { "a note the filter hides clears the search and opens", "note 1", { { "noteid", "n3" } }, "",
            { "ClearSearch", "StopWebDownload", "NoteEditPopup" } },
        { "no note: the first listed one, focused in the notebook", {}, {}, "first",
            { "FocusNoteInDigestView note=", "StopWebDownload", "NoteEditPopup" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The list is dropped before the filter changes, so that opening has to list the notes
        // anew under this row's filter.
        line->forgetNoteList();
        line->setSearchFilter(c.filter);
        QVariantMap info = c.info;
        // The table holds just ids; the request itself needs the note object, which is looked up
        // when the row runs. Without an id the request stays empty.
        if (info.contains("noteid"))
            info
                = { { "note", QVariant::fromValue(tool()->getNoteFromId(info.value("noteid").toString())) } };
        PostRecorder posts(kPosted);
        post(notif::kPopupEditNote, info);
        ASSERT_TRUE(line->noteEditView()) << "an editor opens";
        ASSERT_TRUE(line->noteInfoLst() && !line->noteInfoLst()->isEmpty());
        const QString firstListed = line->noteInfoLst()->first()->note->noteid();
        if (!c.shown.isEmpty())
            EXPECT_EQ(line->noteEditView()->editingNoteId(), c.shown == "first" ? firstListed : c.shown);
        // Cuts each post after its first equals sign, since the values vary:
        // "FocusNoteInDigestView note=..." becomes "FocusNoteInDigestView note=", while a post
        // without values keeps its bare name.
        QStringList heard = posts.take();
        for (QString &h : heard)
            h = h.section('=', 0, 0) + (h.contains('=') ? "=" : "");
        EXPECT_EQ(heard, c.posted);
        EXPECT_EQ(editHost.calls.mid(0, 2), QStringList({ "showReaderBars", "closeReaderEditors" }));
        // The host's calls pile up over the rows, and the check above reads the first two, so the
        // list is emptied for the next row.
        editHost.calls.clear();
        post(notif::kCancelEditNote);
        settle();
    }
}

// The notebook is built by hand so that its one note is a hidden one. The same empty request opens
// the first listed note elsewhere; with nothing listed it must neither open an editor nor post
// anything.
TEST_F(NoteEditTest, NothingOpensWithoutListableNotes)
{
    insert(QStringLiteral("Topic"), { { "topicid", "T1" }, { "localbookmd5", kBook }, { "title", "T1" } });
    storeNote("h1", "hidden", { { "zindex", INT_MIN } });
    PostRecorder posts(kPosted);
    post(notif::kPopupEditNote, {});
    EXPECT_EQ(line->noteEditView(), nullptr);
    EXPECT_EQ(posts.take(), QStringList {});
}

// The limit is 640 points inclusive: at 639 the request for the note line is overruled, at 640 it
// is granted. SwitchNoteLine is posted only in the granted case, as the full card leaves the
// column alone.
TEST_F(NoteEditTest, TheRootWidthDecidesThePlacementBesideTheNoteLine)
{
    makeNotebook(1);
    struct Case
    {
        const char *why;
        qreal rootWidth;
        bool asked;
        bool beside;
    };
    const Case cases[] = {
        { "a 639-point root gives the full card and leaves the column", 639, true, false },
        { "640 points place it beside the column, which opens", 640, true, true },
        { "not asked for", 1124, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        editHost.rootWidth = c.rootWidth;
        PostRecorder posts({ "SwitchNoteLine" });
        post(notif::kPopupEditNote, { { "hasNoteLine", c.asked } });
        ASSERT_TRUE(line->noteEditView());
        EXPECT_EQ(line->noteEditView()->hasNoteLine(), c.beside);
        EXPECT_EQ(posts.take(), c.beside ? QStringList { "SwitchNoteLine notemode=1" } : QStringList {});
        post(notif::kCancelEditNote);
        settle();
    }
}

TEST_F(NoteEditTest, TheEditorStartsBelowTheNavigationBarWithItsArrowAtTheNotesCard)
{
    makeNotebook(2);
    editHost.navH = 44;
    // Only n1 is given a card, so n2 serves as the note without one: its arrow is hidden and its
    // offset is -1000.
    line->UpdateNoteline({ entry(tool()->getNoteFromId("n1"), 300) }, false);
    const FootNoteView *n1Card = card("n1");
    ASSERT_TRUE(n1Card);
    struct Case
    {
        const char *why;
        QString noteid;
        float yOff;
        bool arrowShown;
    };
    // The offset adds the card's position in the column to the note frame's position in the card.
    // It is worked out before any editor opens and narrowed to float like the field, because the
    // comparison is exact.
    const Case cases[] = {
        { "a note with a card: the card's frame", "n1",
            float(n1Card->frame().y() + n1Card->noteFrameView()->frame().y()), true },
        { "no card: far above", "n2", -1000, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        post(notif::kPopupEditNote,
            { { "note", QVariant::fromValue(tool()->getNoteFromId(c.noteid)) }, { "hasNoteLine", true } });
        NoteEditView *editor = line->noteEditView();
        ASSERT_TRUE(editor);
        // The editor gives up the bar's 44 points at the top and loses the same from its height,
        // so its bottom edge stays at kHeight.
        EXPECT_EQ(editor->frame(), QRectF(0, 44, 1124, kHeight - 44));
        EXPECT_EQ(editor->superview(), tree.get());
        EXPECT_EQ(editor->yOff(), c.yOff);
        EXPECT_EQ(!editor->editFrameArrow()->isHidden(), c.arrowShown);
        EXPECT_TRUE(line->incWidthBtn()->isHidden() && line->decWidthBtn()->isHidden());
        EXPECT_EQ(line->popupKey(), c.noteid);
        post(notif::kCancelEditNote);
        settle();
        EXPECT_FALSE(line->incWidthBtn()->isHidden()) << "the width buttons come back";
        EXPECT_EQ(line->popupKey(), QString());
    }
}

// Follows the card through opening, replacement and closing. The slide belongs to the first
// opening and to the closing; a replacement appears in place, so that changing notes does not move
// the card.
TEST_F(NoteEditTest, TheCardSlidesInOnceAndOutOnClosing)
{
    makeNotebook(2);
    const auto open = [&](const char *noteid) {
        post(notif::kPopupEditNote, { { "note", QVariant::fromValue(tool()->getNoteFromId(noteid)) } });
        return line->noteEditView();
    };
    NoteEditView *first = open("n1");
    ASSERT_TRUE(first);
    // Holding the first editor keeps it alive after it is replaced; without this, asking for its
    // superview below could touch a destroyed view.
    const std::shared_ptr<ui::View> firstHeld = first->sharedFromThis();
    const QRectF rest = first->editFrameView()->frame();
    // The presentation position is where the card is drawn at this moment. The frame already holds
    // the resting place while the slide runs, so it could not show the start one height lower.
    const auto shownCentre
        = [](NoteEditView *e) { return e->editFrameView()->layer()->presentationPosition(); };
    EXPECT_EQ(shownCentre(first), rest.translated(0, rest.height()).center())
        << "it starts one card height lower";
    settle();
    EXPECT_EQ(shownCentre(first), rest.center());

    NoteEditView *second = open("n2");
    ASSERT_TRUE(second && second != first) << "a second request replaces the editor";
    EXPECT_EQ(firstHeld->superview(), nullptr) << "the first one is gone at once";
    EXPECT_EQ(shownCentre(second), second->editFrameView()->frame().center()) << "without a slide-in";
    EXPECT_EQ(second->editingNoteId(), "n2");
    EXPECT_EQ(tree->subviews().count(second->sharedFromThis()), 1);

    // Closing clears the note line's pointer at once, while the view stays in the tree until it
    // has slid out. The test needs its own hold to look at it after that.
    auto held = std::static_pointer_cast<NoteEditView>(second->sharedFromThis());
    PostRecorder posts({ "NoteEditCancelled" });
    post(notif::kCancelEditNote);
    EXPECT_EQ(line->noteEditView(), nullptr);
    EXPECT_EQ(posts.take(), QStringList { "NoteEditCancelled" });
    EXPECT_EQ(held->superview(), tree.get()) << "still sliding out";
    settle();
    EXPECT_EQ(held->superview(), nullptr);
    EXPECT_EQ(held->editFrameView()->frame(), rest.translated(0, rest.height()));

    post(notif::kCancelEditNote);
    EXPECT_EQ(posts.take(), QStringList { "NoteEditCancelled" }) << "also with no editor open";
}

// The delay is checked on both sides of its limit, nothing at 499 ms and the text entry at 500.
// autoCloseMode serves as the sign that the command arrived.
TEST_F(NoteEditTest, EditCommandsReachTheOpenEditorHalfASecondLater)
{
    makeNotebook(1);
    post(notif::kNoteEditCommand, { { "command", "EditAddText" } });
    fnd::Clock::advance(1000);
    EXPECT_EQ(line->noteEditView(), nullptr) << "no editor: nothing happens";

    post(notif::kPopupEditNote, {});
    NoteEditView *editor = line->noteEditView();
    ASSERT_TRUE(editor);
    post(notif::kNoteEditCommand, { { "command", "EditAddText" } });
    fnd::Clock::advance(499);
    EXPECT_FALSE(editor->autoCloseMode());
    fnd::Clock::advance(1);
    EXPECT_TRUE(editor->autoCloseMode()) << "add text arrived";

    // Reopening gives a fresh editor whose autoCloseMode is not yet set, so the check below is not
    // answered by the earlier text entry.
    post(notif::kCancelEditNote);
    post(notif::kPopupEditNote, {});
    editability.editable = false;
    post(notif::kNoteEditCommand, { { "command", "EditAddText" }, { "nodelay", true } });
    // Lets work that is due at once run, so that the false below means a refusal and not a command
    // still waiting.
    fnd::Clock::advance(0);
    EXPECT_FALSE(line->noteEditView()->autoCloseMode()) << "notes that may not be edited get no text";
}

TEST_F(NoteEditTest, ClosingGivesTheColumnBackAfterALinkPopupTookIt)
{
    makeNotebook(1);
    line->paneSwitch()->setSwitchOpen(true);
    ui::View *column = line->notelineView();
    // Taken while the column is still in its own pane; the height and width are compared with it
    // after the column has been moved twice.
    const QRectF home = column->frame();
    post(notif::kPopupLink, { { "linkKey", "L1" } });
    LinkPopupView *popup = line->linkPopupView();
    ASSERT_TRUE(popup);
    EXPECT_EQ(column->superview(), popup);
    EXPECT_EQ(column->frame().x(), popup->bounds().width() - home.width()) << "at the popup's right edge";
    EXPECT_EQ(popup->yOff(), -1000) << "the link has no card";

    // The column sits inside the popup at this point, so it has to be taken out and survive when
    // the popup is removed.
    post(notif::kPopupEditNote, {});
    EXPECT_EQ(line->linkPopupView(), nullptr) << "opening the editor removes the popup";
    post(notif::kCancelEditNote);
    settle();
    EXPECT_EQ(column->superview(), line->notelinePane());
    EXPECT_EQ(column->frame(), QRectF(0, home.y(), home.width(), home.height()));
}

// Deletes the middle one of three listed notes. The offset 1 is kept, and in the shortened list of
// two it now holds the note that used to be third.
TEST_F(NoteEditTest, TheShownNoteDeletedWhileOpenGivesWayToAListedOne)
{
    makeNotebook(3);
    line->listNotes();
    // The id is read from the list, so the test does not depend on the order in which the notes
    // are listed.
    const QString second = line->noteInfoLst()->at(1)->note->noteid();
    post(notif::kPopupEditNote, { { "note", QVariant::fromValue(tool()->getNoteFromId(second)) } });
    NoteEditView *editor = line->noteEditView();
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->editingNoteId(), second);

    main()->deleteObject(tool()->getNoteFromId(second));
    ASSERT_TRUE(tool()->savedb());
    // The list is rebuilt on this notification, so it is posted before the list and the editor are
    // checked.
    post(notif::kRefreshAfterDBChange);
    ASSERT_EQ(line->noteInfoLst()->size(), 2);
    EXPECT_EQ(line->noteEditView(), editor) << "the editor stays open";
    EXPECT_EQ(editor->noteInfoIndex(), 1) << "at the same offset";
    EXPECT_EQ(editor->editingNoteId(), line->noteInfoLst()->at(1)->note->noteid());
}
