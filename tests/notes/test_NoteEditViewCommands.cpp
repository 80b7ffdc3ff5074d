// The card editor's commands on the shown note: the more menu's items, paste, the store edits
// (removing the excerpt, unmerging, deleting) and their undo, tags, the question settings, the
// book switch of a review, leaving a review to edit, and the note-service import hooks.
#include "NoteEditCommandsFixture.h"

#include "base/views/FUISegmentedControl.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "model/CvUndoManager.h"
#include "model/EverNoteSyncManager.h"
#include "model/ModelNotifications.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/TableView.h"
#include "review/FlashPageView.h"
#include "review/FlipView.h"
#include "review/QuestionIndexViewController.h"
#include "review/ReviewNotifications.h"
#include "support/ShotChecks.h"

using vltest::NoteEditCommandsTest;
using vltest::PostRecorder;

namespace {
namespace PT = ui::PasteboardType;

// The question side over the card `e` shows, if it has one.
FlipView *flipOf(const NoteEditView &e)
{
    // Gives null both when the card is not on a flash page and when its page has no question side,
    // so callers need to test only one pointer.
    auto *page = dynamic_cast<FlashPageView *>(e.noteEditor()->superview());
    return page ? dynamic_cast<FlipView *>(page->flipView()) : nullptr;
}

// Keeps the menu's order, so comparing the list checks the order of the items as well as their
// presence.
QStringList titleKeys(const QList<NoteEditView::MoreMenuItem> &items)
{
    QStringList out;
    for (const auto &item : items)
        out << item.titleKey;
    return out;
}

// A signed-in note service whose imports are remembered.
class SignedInService : public EverNoteSyncManager
{
public:
    std::optional<QVariantMap> userInfo() const override { return QVariantMap { { "username", "u" } }; }
    void importNoteList(const QVariantList &notes, const QString &topicid, const QString &root) override
    {
        // One line per call, made of the count, the topic and the root note: two notes under n1 in
        // T1 read "2 T1 n1".
        imports << QStringList { QString::number(notes.size()), topicid, root }.join(' ');
    }
    QStringList imports;
};

// A chooser popover the way the workspace makes it.
class ChooserHost : public vltest::FakeNoteEditHost
{
public:
    std::shared_ptr<ui::ViewController> noteServiceChooser() override
    {
        return std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    }
    std::shared_ptr<ui::ViewController> prepareHashtagEditor(const QStringList &tags,
        const QList<std::shared_ptr<CvBookNote>> &notes, std::function<void()> done) override
    {
        tagged = tags;
        taggedNotes = int(notes.size());
        // The callback is kept, not called, so that the test decides when the tag editing ends.
        finish = std::move(done);
        return std::make_shared<ui::ViewController>();
    }
    void resetNotebookPane(int reloadDelayMs) override
    {
        calls << QStringLiteral("resetNotebookPane %1").arg(reloadDelayMs);
    }
    QStringList tagged;
    int taggedNotes = 0;
    std::function<void()> finish;
};
} // namespace

// The pasteboard decides whether paste is offered, editable or not. Editability brings the comment
// style and the delete item. The item between the copies and delete depends on the note: an
// excerpt gives Remove highlight, merged notes without an excerpt give Unmerge highlights, and a
// note with neither gets nothing there.
TEST_F(NoteEditCommandsTest, TheMoreMenuListsItsItemsByEditabilityExcerptMergesAndPasteboard)
{
    insert(QStringLiteral("Topic"), { { "topicid", "T1" }, { "localbookmd5", kBook }, { "title", "T1" } });
    enum class Board { Empty, Text, Audio, NoteLink, Picture };
    struct Case
    {
        const char *why;
        bool editable;
        QVariantMap note;
        Board board;
        QStringList items;
    };
    const QVariantMap excerpt { { "highlight_text", "an excerpt" } };
    const QVariantMap picture { { "highlight_pic", QVariantMap { { "uiImage", QByteArray("png") } } } };
    const QVariantMap merged { { "notes", QVariantList { QVariantMap { { "noteid", "m1" } } } } };
    const Case cases[] = {
        { "a note that may not be edited offers paste and the two copies only", false, excerpt, Board::Text,
            { "PasteHighlight", "CopyLink", "CopyUrl" } },
        { "nothing pasteable and not editable leaves the copies", false, merged, Board::Empty,
            { "CopyLink", "CopyUrl" } },
        { "no excerpt: no Remove highlight", true, {}, Board::Empty,
            { "ChangeCommentStyle", "CopyLink", "CopyUrl", "DeleteHighlight" } },
        { "an excerpt text can be removed", true, excerpt, Board::Empty,
            { "ChangeCommentStyle", "CopyLink", "CopyUrl", "Remove highlight", "DeleteHighlight" } },
        { "a picture excerpt can be removed", true, picture, Board::Empty,
            { "ChangeCommentStyle", "CopyLink", "CopyUrl", "Remove highlight", "DeleteHighlight" } },
        { "a merged note without excerpt can be unmerged", true, merged, Board::Empty,
            { "ChangeCommentStyle", "CopyLink", "CopyUrl", "Unmerge highlights", "DeleteHighlight" } },
        { "a pasteboard of audio only hides paste", true, {}, Board::Audio,
            { "ChangeCommentStyle", "CopyLink", "CopyUrl", "DeleteHighlight" } },
        { "a copied note link is pasteable", false, {}, Board::NoteLink,
            { "PasteHighlight", "CopyLink", "CopyUrl" } },
        { "a picture is pasteable", false, {}, Board::Picture, { "PasteHighlight", "CopyLink", "CopyUrl" } },
    };
    // Numbers the note ids c0, c1 and so on, so that each row stores a note of its own and sees
    // nothing of the row before.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        editability.editable = c.editable;
        ui::Pasteboard *board = ui::Pasteboard::generalPasteboard();
        // The general pasteboard outlives a row, so each kind sets its contents outright, the
        // empty one included. Otherwise the previous row's text could still offer paste.
        switch (c.board) {
        case Board::Empty:
            board->setItems({});
            break;
        case Board::Text:
            board->setString("some text");
            break;
        case Board::Audio:
            board->setItems({ { { PT::kMP3, QByteArray("ID3\x03") } } });
            break;
        case Board::NoteLink:
            board->setItems({ { { PT::kNoteLink, QByteArray("revuvivudivud://notecopy/x") } } });
            break;
        case Board::Picture: {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            board->setImage(image);
            break;
        }
        }
        NoteEditView &e = open({ storeNote(QStringLiteral("c%1").arg(n++), "card", c.note) });
        EXPECT_EQ(titleKeys(e.moreMenuItems()), c.items);
    }
}

TEST_F(NoteEditCommandsTest, TheMoreMenuIsTheOnePopoverAndAChoiceRunsItsCommand)
{
    NoteEditView &e = openOne({ { "highlight_text", "an excerpt" } });
    e.moreMenu(e.moreButton());
    // Held by a shared pointer so that the first menu can still be asked about its visibility
    // after the second one has replaced it.
    const std::shared_ptr<ui::PopupMenu> first = ui::PopupMenu::shownMenu();
    ASSERT_TRUE(first);
    EXPECT_EQ(e.popover(), first.get());
    // Five items for an editable note with an excerpt and nothing to paste. The choice by index
    // further down relies on this: index 3 is Remove highlight only in this list.
    ASSERT_EQ(first->items().size(), 5);
    // The comment style's palette: red below the centre, green left, blue right, clear outside.
    const QImage palette = first->items().first().image.qimage();
    const qreal scale = first->items().first().image.scale();
    struct Probe
    {
        const char *why;
        QPointF at; // points
        QColor colour;
    };
    // The three coloured probes each lie 10 points from (16, 16): one below, one left, one right.
    // The last is near the corner, outside the disc.
    const Probe probes[] = {
        { "the red sector spans the bottom", { 16, 26 }, Qt::red },
        { "the green one the left", { 6, 16 }, Qt::green },
        { "the blue one the right", { 26, 16 }, Qt::blue },
        { "outside the disc is clear", { 1, 1 }, Qt::transparent },
    };
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.why);
        // The probes are in points and the image is in pixels, so each is multiplied by the scale
        // first. At a scale of 2, (16, 26) reads pixel (32, 52).
        EXPECT_EQ(palette.pixelColor((p.at * scale).toPoint()), p.colour);
    }

    e.moreMenu(e.moreButton());
    EXPECT_FALSE(first->isMenuVisible()) << "a second menu replaces the first";
    auto *menu = dynamic_cast<ui::PopupMenu *>(e.popover());
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isMenuVisible());
    // Set up after both menus were opened, so that only the chosen command's own post is recorded.
    PostRecorder posted({ "RefreshAfterDBChange" });
    menu->closeWithItemIndex(3); // Remove highlight
    EXPECT_EQ(e.popover(), nullptr) << "the choice closed the menu";
    EXPECT_EQ(posted.take(), QStringList { "RefreshAfterDBChange changed=1 topicid=T1" });
}

TEST_F(NoteEditCommandsTest, RemovingTheExcerptUndoesInOneChangeHighlightRangeStep)
{
    // Only the end of the range is given here. The start, page 1 at "10,10", comes with the
    // fixture's note and is checked after the undo.
    NoteEditView &e = openOne({ { "highlight_text", "an excerpt" }, { "endpage", 2 }, { "endpos", "20,20" },
        { "highlights", QVariantList { QVariantMap { { "page", 1 } } } } });
    const std::shared_ptr<CvBookNote> note = e.noteEditor()->firstNote();
    ASSERT_TRUE(CvModelTool::sharedInstance()->savedb());
    QStringList undone;
    // The handler writes into the local list by reference, so it has to be removed before the test
    // returns and the list is gone.
    const quint64 observer
        = fnd::NotificationCenter::defaultCenter().addHandler(notif::kRefreshAfterUndoRedo, nullptr,
            [&undone](const fnd::Notification &n) { undone << n.userInfo().value("action").toString(); });

    e.removeHighlight();
    EXPECT_EQ(note->highlight_text(), QString());
    // An invalid variant means that there is no page at all, which a page number of 0 would not
    // tell.
    EXPECT_FALSE(note->startpage().isValid()) << "the note no longer marks a place in the book";
    EXPECT_EQ(note->startpos(), QString());
    EXPECT_TRUE(note->highlights().isEmpty());
    EXPECT_EQ(note->notetitle(), "note 1") << "the title stays";

    CvUndoManager *undo = CvUndoManager::sharedInstance();
    ASSERT_TRUE(undo->canUndo());
    // The note read below is the same object as before, so the undo must write its values back
    // into the live note and not just into the store.
    undo->undo();
    EXPECT_EQ(undone, QStringList { "changeHighlightRange" });
    EXPECT_EQ(note->highlight_text(), "an excerpt");
    EXPECT_EQ(note->startpage().toInt(), 1);
    EXPECT_EQ(note->startpos(), "10,10");
    EXPECT_EQ(note->endpos(), "20,20");
    EXPECT_EQ(note->highlights().size(), 1);
    // The text, the range and the highlight list all came back with one undo. Nothing may be left
    // to undo, or the command would have recorded its changes separately.
    EXPECT_FALSE(undo->canUndo()) << "one step";
    fnd::NotificationCenter::defaultCenter().removeObserverById(observer);
}

TEST_F(NoteEditCommandsTest, PasteHandsTheGeneralPasteboardToTheReaderForTheShownNote)
{
    NoteEditView &e = openOne();
    QVariantMap heard;
    const quint64 observer = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kDragToNote, nullptr, [&heard](const fnd::Notification &n) { heard = n.userInfo(); });
    // The editor does not change the note itself. It posts a drag notification that carries the
    // pasteboard and the note, so a paste takes the same way as a drop.
    e.paste();
    EXPECT_EQ(ui::DragInfo::pasteboard(heard), ui::Pasteboard::generalPasteboard());
    EXPECT_EQ(heard.value("note").value<std::shared_ptr<CvBookNote>>(), e.noteEditor()->firstNote());

    // Emptied first, so that the map from the first paste cannot be taken for a post by the
    // second.
    heard.clear();
    open({});
    // Goes through the fixture's editor, because `e` was bound before the second open().
    editor->paste();
    EXPECT_TRUE(heard.isEmpty()) << "no shown note, no paste";
    fnd::NotificationCenter::defaultCenter().removeObserverById(observer);
}

TEST_F(NoteEditCommandsTest, CopiesShowTheirHudEvenWithoutANoteAndLeaveTheClipboardThen)
{
    NoteEditView &e = open({});
    // A known text is put there first, so that any copy made without a note would show as a
    // changed clipboard.
    ui::Pasteboard::generalPasteboard()->setString("kept");
    PostRecorder posted({ "ShowHUD" });
    e.copyLink();
    e.copyUrl();
    e.cutNote();
    // The displays come in the order of the calls: 0 is the link copy, 1 the URL copy and 2 the
    // cut. The middle one is only counted.
    const QStringList huds = posted.take();
    ASSERT_EQ(huds.size(), 3);
    EXPECT_TRUE(huds.at(0).contains("message=LinkCopyied"));
    EXPECT_TRUE(huds.at(2).contains("message=NoteCut"));
    EXPECT_TRUE(huds.at(2).contains("duration=2"));
    EXPECT_EQ(ui::Pasteboard::generalPasteboard()->string(), "kept");
}

TEST_F(NoteEditCommandsTest, TagsGoToTheHashtagEditorWhoseDoneClosesThePopover)
{
    ChooserHost host;
    useEditHost(&host);
    // The known tags are kept in the defaults as an encoded archive, not as a plain list, so the
    // test has to store them in that form for the editor to read them.
    fnd::UserDefaults::standardUserDefaults().setObject(
        fnd::ArchiveCodec::encode(QVariantList { "#a", "#b" }), NoteEditView::kHashtagsKey);
    NoteEditView &e = openOne();
    e.changeTag(e.tagButton());
    EXPECT_EQ(host.tagged, QStringList({ "#a", "#b" }));
    EXPECT_EQ(host.taggedNotes, 1);
    auto *bubble = dynamic_cast<ui::Popover *>(e.popover());
    ASSERT_TRUE(bubble);
    EXPECT_TRUE(bubble->isPopoverVisible());
    // Stands for the user finishing in the hashtag editor. It runs the callback that the editor
    // handed over in prepareHashtagEditor.
    host.finish();
    EXPECT_EQ(e.popover(), nullptr);
    // The host is a local object, so the fixture's own host is put back before this one is
    // destroyed.
    useEditHost(&editHost);
}

TEST_F(NoteEditCommandsTest, QuestionSettingsOpenAsASheetForTheShownNote)
{
    NoteEditView &e = openOne();
    e.questionSetting();
    auto *sheet = dynamic_cast<ui::NavigationController *>(root->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
    EXPECT_EQ(sheet->preferredContentSize(), QSizeF(768, 550));
    auto *settings = dynamic_cast<QuestionIndexViewController *>(sheet->viewControllers().first().get());
    ASSERT_TRUE(settings);
    // Compares the objects and not the ids: the settings must work on the very note the card
    // shows, or a saved choice would not reach the card.
    EXPECT_EQ(settings->note(), e.noteEditor()->firstNote());
}

TEST_F(NoteEditCommandsTest, TheQuestionSheetListsTheNotesPartsAndStoresTheChosenOne)
{
    // Gives the note three parts that can ask: the fixture's title "note 1", the excerpt and one
    // text comment.
    NoteEditView &e = openOne({ { "highlight_text", "the passage" },
        { "notes", QVariantList { QVariantMap { { "type", "TextNote" }, { "text", "a comment" } } } } });
    const auto note = e.noteEditor()->firstNote();
    ASSERT_TRUE(note);
    e.questionSetting();
    auto *sheet = dynamic_cast<ui::NavigationController *>(root->presentedViewController());
    ASSERT_TRUE(sheet);
    auto *settings = dynamic_cast<QuestionIndexViewController *>(sheet->viewControllers().first().get());
    ASSERT_TRUE(settings);
    // Asked for before the table is used, as a view controller builds its view on first access.
    settings->view();
    ASSERT_TRUE(settings->tableView());
    EXPECT_EQ(settings->rowCount(), 3) << "the title, the passage and the comment";
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(settings->rowShows(row)) << row;
    EXPECT_EQ(settings->selectedRow(), 0) << "the title asks, as the card does on its own";

    struct Case
    {
        const char *why;
        int row;
        int stored; // the question index in the store file
        const char *face; // what the card's face asks once the sheet went
    };
    // The automatic part is stored as 0, and the other rows as their row number plus one: row 1 as
    // 2, row 2 as 3. The automatic row comes last, so that it has to replace an index already
    // stored.
    const Case cases[] = {
        { "the comment asks", 2, 3, "a comment" },
        { "the passage asks", 1, 2, "the passage" },
        { "the automatic part is stored as automatic", 0, 0, "note 1" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The first row uses the sheet opened above. Saving closes it, so later rows open a new
        // one and fetch both pointers again before they touch them.
        if (!root->presentedViewController()) {
            e.questionSetting();
            sheet = dynamic_cast<ui::NavigationController *>(root->presentedViewController());
            ASSERT_TRUE(sheet);
            settings = dynamic_cast<QuestionIndexViewController *>(sheet->viewControllers().first().get());
            settings->view();
        }
        // Rows are ticks: the one part asks alone.
        for (int row : settings->selectedRows())
            settings->tableView()->deselectRowAtIndexPath(ui::IndexPath::forRow(row, 0), false);
        // The selection was cleared just before, because selecting a row adds to the ticks already
        // set and the saved question would then have several parts.
        settings->tableView()->selectRowAtIndexPath(
            ui::IndexPath::forRow(c.row, 0), false, ui::TableView::ScrollPosition::None);
        PostRecorder posted({ "QuestionSaved" });
        settings->saveQuestion();
        settle();
        EXPECT_EQ(root->presentedViewController(), nullptr) << "the sheet goes";
        EXPECT_EQ(posted.take().size(), 1) << "the card is told";
        EXPECT_EQ(note->questionIndex(), c.stored);
        // Reads the database file directly, so a choice kept only in the note object would not
        // pass.
        const QStringList zindex
            = vltest::sqliteRows(m_folder, "select zindex from e_BookNote where noteid = 'n1'");
        ASSERT_EQ(zindex.size(), 1);
        // The question index shares the zindex column with other bits. It takes the 14 bits from
        // bit 16 up: index 3 is stored as 3 << 16 = 196608, and the shift and mask give 3 again.
        EXPECT_EQ((zindex.first().toInt() >> 16) & 0x3fff, c.stored) << "on disk";
        const FlipView *face = flipOf(e);
        ASSERT_TRUE(face) << "the card turned to its question";
        EXPECT_FALSE(face->isHidden());
        EXPECT_EQ(face->frames().last().text, c.face);
        // The mark names the side that the next press turns to, so it reads A while the question
        // shows.
        EXPECT_EQ(e.questionMark()->currentTitle(), "→ A ") << "the mark turns to the answer";
    }
}

TEST_F(NoteEditCommandsTest, TheQuestionMarkTurnsTheCardBetweenItsQuestionAndItsAnswer)
{
    // 2 << 16 puts question index 2, the passage, into the note's zindex before the card opens.
    NoteEditView &e = openOne({ { "highlight_text", "the passage" }, { "zindex", 2 << 16 } });
    ASSERT_EQ(flipOf(e), nullptr) << "a card opens on its face, not on a question";
    ASSERT_EQ(e.questionMark()->currentTitle(), "→ Q ");
    struct Step
    {
        const char *why;
        bool question; // the question side shows after the press
        const char *mark;
    };
    // The steps run on one editor and each starts from the side the last one left, so their order
    // matters.
    const Step steps[] = {
        { "→ Q shows the stored question over the card", true, "→ A " },
        { "→ A turns the card to its answer", false, "→ Q " },
        { "→ Q asks again", true, "→ A " },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.why);
        e.questionSide();
        settle();
        const FlipView *face = flipOf(e);
        ASSERT_TRUE(face);
        EXPECT_EQ(!face->isHidden(), step.question);
        // Checked on the answer side too: turning the card hides the question side but keeps it
        // and its text.
        EXPECT_EQ(face->frames().last().text, "the passage");
        EXPECT_EQ(e.questionMark()->currentTitle(), step.mark);
    }
}

TEST_F(NoteEditCommandsTest, TheBookSwitchOfAReviewTogglesBetweenCardAndBook)
{
    editHost.navH = 44;
    line->setReviewMode(1);
    NoteEditView &e = openOne();
    // Gives the card a known resting place right under the 44-point navigation bar, to which the
    // second switch has to return it.
    e.setFrame(QRectF(0, 44, 1000, 800));
    PostRecorder posted({ "OpenBookDigestView", "ShowBar" });
    e.bookSwitch();
    settle();
    // 44 + 40 - 800 = -716, so the card's bottom edge stands at 84, which is 40 points below the
    // bar.
    EXPECT_EQ(e.frame().y(), 44 + 40 - 800) << "only the card's bottom 40 points stay";
    EXPECT_FALSE(e.editButton()->isEnabled());
    EXPECT_EQ(e.editFrameView()->alpha(), 0.8);
    EXPECT_EQ(posted.take(),
        QStringList({ "OpenBookDigestView NoteClick=false nomenu=true noselect=false noteid=n1 topicid=T1",
            "ShowBar show=false" }));
    e.bookSwitch();
    settle();
    EXPECT_EQ(e.frame().y(), 44);
    EXPECT_TRUE(e.editButton()->isEnabled());
    EXPECT_EQ(e.editFrameView()->alpha(), 1.0);
    // take() emptied the recorder after the first switch, so this list belongs to the second
    // alone. Going back to the card shows the bar again and does not open the book a second time.
    EXPECT_EQ(posted.take(), QStringList { "ShowBar show=true" });
}

TEST_F(NoteEditCommandsTest, LeavingAReviewToEditShowsTheNoteBesideTheDocument)
{
    ChooserHost host;
    // Starts with the notebook alone, so that the change to side by side can be seen.
    workspace.mode = StudyDisplayMode::NotebookOnly;
    useEditHost(&host);
    line->setReviewMode(2);
    NoteEditView &e = openOne();
    // CancelEditNote is recorded only to show that it does not come. Leaving the review must not
    // close the editor.
    PostRecorder posted({ "OpenBookDigestView", "CancelEditNote" });
    e.editModeAction();
    EXPECT_EQ(line->reviewMode(), 0);
    EXPECT_EQ(host.calls, QStringList { "resetNotebookPane 0" }) << "the notes are listed again at once";
    EXPECT_EQ(workspace.mode, StudyDisplayMode::SideBySide);
    EXPECT_TRUE(e.testResult()->isHidden());
    EXPECT_EQ(
        posted.take(), QStringList { "OpenBookDigestView NoteClick=true noselect=true noteid=n1 topicid=T1" })
        << "the editor stays open";

    // The same call as before, but the first one set the review mode to 0, so now it takes the
    // other way.
    e.editModeAction();
    auto *sheet = dynamic_cast<ui::NavigationController *>(root->presentedViewController());
    ASSERT_TRUE(sheet) << "outside a review the button opens the question settings";
    EXPECT_TRUE(dynamic_cast<QuestionIndexViewController *>(sheet->viewControllers().first().get()));
    // Dismissed without animation, so that the sheet is gone before the host is changed back.
    root->dismissViewController(false);
    useEditHost(&editHost);
}

TEST_F(NoteEditCommandsTest, NoteServiceImportsAreTakenOnlyFromThisEditorsChooser)
{
    ChooserHost host;
    useEditHost(&host);
    SignedInService service;
    // The services get a plain pointer to a local object, so it is cleared at the end of the test,
    // before the service is destroyed.
    AppStoreServices::current()->setEvernoteSyncManager(&service);
    NoteEditView &e = openOne();
    PostRecorder posted({ "WaitHUD", "StopWaitHUD" });
    const QVariantMap chosen { { "notelist", QVariantList { "e1", "e2" } } };

    post(notif::kImportNotesFromEvernote, chosen);
    EXPECT_TRUE(service.imports.isEmpty()) << "another pane's chooser";
    e.moreMenu(e.moreButton());
    // The editor now has a popover open, but it is the more menu. An open popover alone must not
    // be enough to accept the import.
    post(notif::kImportNotesFromEvernote, chosen);
    EXPECT_TRUE(service.imports.isEmpty()) << "the editor's popover is not the chooser";

    e.addEvernote();
    ASSERT_TRUE(e.popover());
    post(notif::kImportNotesFromEvernote, chosen);
    // The two chosen notes go to the shown note's topic, with the shown note as their root.
    EXPECT_EQ(service.imports, QStringList { "2 T1 n1" });
    EXPECT_EQ(e.popover(), nullptr);
    // The recorder has run since before the two refused posts, so a single entry also proves that
    // those put up no wait display.
    EXPECT_EQ(posted.take().size(), 1) << "the wait display";

    post(notif::kEvernoteImportFinished, { { "importOK", true } });
    EXPECT_EQ(posted.take(), QStringList { "StopWaitHUD" });
    AppStoreServices::current()->setEvernoteSyncManager(nullptr);
    useEditHost(&editHost);
}

TEST_F(NoteEditCommandsTest, QuestionSavedAndTheFlipFollowTheShownPage)
{
    NoteEditView &e = openOne();
    auto *page = dynamic_cast<FlashPageView *>(e.noteEditor()->superview());
    ASSERT_TRUE(page);
    e.questionSaved(); // the card asks its question
    ASSERT_TRUE(page->flipView());
    // Keeps the old question side alive to the end. If it were freed, the new one could be built
    // at the same address, and the comparison further down would prove nothing.
    const std::shared_ptr<ui::View> question = page->flipView()->sharedFromThis();
    e.flip();
    // Asked before settle(), while the turn is still running. The hidden state is checked only
    // after it has ended.
    EXPECT_TRUE(page->isFlipping());
    EXPECT_EQ(page->direction(), 1) << "forward";
    settle();
    EXPECT_TRUE(question->isHidden()) << "the answer shows";
    // With the answer showing, the notification must not start a turn and must not bring the
    // question back.
    post(notif::kFlipFlashcard);
    EXPECT_FALSE(page->isFlipping()) << "no question side to flip";
    EXPECT_TRUE(question->isHidden());
    post(notif::kQuestionSaved);
    // The stored question may have changed, so the old side is not shown again. A new one takes
    // its place and the card is back on its question.
    EXPECT_NE(page->flipView(), question.get()) << "the question side is built anew";
    EXPECT_TRUE(e.questionButton()->isHidden()) << "the card asks its question";
    EXPECT_EQ(e.questionMark()->currentTitle(), "→ A ");
}
