// The reader's note menu: which items a note gets, when the menu opens and where, the commands on
// the focus note with what they post, the key commands, the drawing editor's opening and the pen
// strips of picture notes.
#include "reader/MenuFixture.h"
#include "reader/NoteCommands.h"
#include "reader/ReaderMenus.h"

#include "base/views/NoteMenuItems.h"
#include "drawing/CvContextMenu.h"
#include "drawing/HighlightViewController.h"
#include "library/CvUITopicSelectController.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/uikit/Button.h"
#include "reader/DrawingEditor.h"
#include "reader/FocusNote.h"
#include "reader/PageSelection.h"
#include "study/CvUIDetailViewController.h"

#include <gtest/gtest.h>

using namespace vltest;

namespace {

// Drives the note menu on two levels: the plain tests put a set of conditions into NoteMenuItems
// and compare the item numbers that come out, while the fixture tests send a stored highlight
// through a reader. The latter build a note with highlightNote, usually make it the focus note,
// then open the menu or run a command and look at the popup, the posts, the disk or the drawing
// editor. Menu openings are limited in time, so a test that opens twice has to mind fnd::Clock.
// The names in this list are handed to MenuLog, whose record is compared in posting order.
const QStringList kPosted { "PopupEditNote", "EditTagOfNote", "GoMindMap", "ChangeNoteColor",
    "AddForumComment", "CreateDraggingAtPoint", "NoteEditCommand", "ResearchOnWeb", "UpdateResearchOnWeb",
    "ActiveBookViewController" };
// The user default behind the quick styles: toggleShortcut flips it and noteMenuItems follows it,
// so a test can set the state here without opening a menu.
const QString kQuickStyles = QStringLiteral("corvane_quickstyles");

// Reduces the items to their numbers in menu order, so that one list comparison checks both which
// items are there and how they are sorted.
QList<int> numbers(const QList<NoteMenuItems::Item> &items)
{
    QList<int> list;
    for (const auto &item : items)
        list << item.number;
    return list;
}

// Adds to the menu fixture a way to make highlights that need no real text selection on a page.
class NoteMenuTest : public MenuTest
{
protected:
    // A highlight on page 1 whose selection is one line near the top of the page (page coordinates).
    std::shared_ptr<CvBookNote> highlightNote(const QString &noteid, const QVariantMap &values = {})
    {
        // The pages are forced to 1 whatever the caller passes, while the positions are only
        // defaults, so a test can move the ends of the note but not its page.
        QVariantMap v = values;
        v.insert("startpage", 1);
        v.insert("endpage", 1);
        if (!v.contains("startpos"))
            v.insert("startpos", "56,770");
        if (!v.contains("endpos"))
            v.insert("endpos", "300,757");
        auto note = storedNote(noteid, v);
        // The piece matches the default positions: x runs from 56 to 56 + 244 = 300 and y from 757
        // to 757 + 13 = 770. It stays the same when a caller passes other positions. A note with a
        // picture counts as not selected by text.
        note->setUserData({ { "selLst", QVariantList { piece(1, QRectF(56, 757, 244, 13)) } },
            { "texSelMode", !v.contains("highlight_pic") } });
        return note;
    }
};

} // namespace

// Starts from conditions with every optional flag on and lets each case switch off a few, so the
// numbers missing from a case show what those flags govern. For instance, dropping picture, text,
// hidden and discussion together takes away 2, 8, 10 and 4, and brings in 7, which in these cases
// shows only outside a discussion.
TEST(NoteMenuItems, EachItemShowsOnlyUnderItsCondition)
{
    // The editable flag and the document kind are left at their defaults; the cases rely on these
    // meaning an editable note that is not in an EPUB.
    NoteMenuItems::Conditions all;
    all.hasPicture = all.hasText = all.hidden = all.forumMode = all.wide = all.roomy = all.quickStyles = true;
    all.displayMode = StudyDisplayMode::DocumentOnly;
    const struct
    {
        const char *why;
        std::function<void(NoteMenuItems::Conditions &)> change;
        QList<int> items;
    } cases[] = {
        { "a note that may not be edited: only 1, 2, 3, 4, 7 and 8 (7 not in a discussion)",
            [](auto &c) { c.editable = false; }, { 1, 2, 3, 4, 8 } },
        { "not editable, outside a discussion: the mind map too",
            [](auto &c) {
                c.editable = false;
                c.forumMode = false;
            },
            { 1, 2, 3, 7, 8 } },
        { "quick styles off: no colours or fills, and the toggle points right",
            [](auto &c) { c.quickStyles = false; }, { 1, 2, 3, 4, 5, 6, 8, 9, 10, 19 } },
        { "a narrow workspace has no drag item; not roomy, no styles",
            [](auto &c) { c.wide = c.roomy = false; }, { 1, 2, 3, 4, 5, 6, 8, 9, 19 } },
        { "both panes shown: hide or show, no mind map",
            [](auto &c) { c.displayMode = StudyDisplayMode::SideBySide; },
            { 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 } },
        { "no picture, no text, not hidden",
            [](auto &c) { c.hasPicture = c.hasText = c.hidden = c.forumMode = false; },
            { 1, 3, 5, 6, 7, 9, 12, 13, 14, 15, 16, 17, 18, 19 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case changes its own copy, so no change leaks into the next one.
        NoteMenuItems::Conditions conditions = all;
        c.change(conditions);
        EXPECT_EQ(numbers(NoteMenuItems::items(conditions)), c.items);
    }

    NoteMenuItems::Conditions both = all;
    both.displayMode = StudyDisplayMode::SideBySide;
    // Positions in this list are not item numbers, because 7 is missing: index 9 holds item 11,
    // index 10 item 12 with the first colour slot, index 13 item 15, and the last is item 19, the
    // toggle.
    const auto items = NoteMenuItems::items(both);
    EXPECT_EQ(items.at(9).image, "show50") << "a hidden note offers to show it";
    EXPECT_EQ(items.last().image, "doubleleft50");
    EXPECT_EQ(items.at(10).colorSlot, 0);
    EXPECT_EQ(items.at(13).action, "highStyleColor3:");
    both.quickStyles = false;
    EXPECT_EQ(NoteMenuItems::items(both).last().image, "doubleright50");
}

// The EPUB variant differs in two rules: item 2 stays away even with a picture, and item 7 depends
// on the display mode instead of on the discussion. Both panes hide it in the first half,
// document-only mode brings it back in the second.
TEST(NoteMenuItems, AnEpubNoteHasNoDrawItemOffersTheMindMapInDocumentModeAndLooksItsNoteUp)
{
    NoteMenuItems::Conditions epub;
    epub.document = NoteMenuItems::Document::Epub;
    epub.hasPicture = epub.hasText = epub.hidden = epub.wide = epub.roomy = epub.quickStyles = true;
    epub.displayMode = StudyDisplayMode::SideBySide;
    EXPECT_EQ(numbers(NoteMenuItems::items(epub)),
        (QList<int> { 1, 3, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 }))
        << "an editable hidden note in both panes: 16 items, no draw item";
    // Only item 10 goes, 16 - 1 = 15. Item 11 stays, since with both panes shown it offers either
    // to hide or to show the note.
    epub.hidden = false;
    EXPECT_EQ(NoteMenuItems::items(epub).size(), 15) << "no drag item for a note that shows";
    // Index 4 is item 8 here, as the list begins 1, 3, 5, 6, 8.
    EXPECT_EQ(NoteMenuItems::items(epub).at(4).action, "goWikiNote:");

    NoteMenuItems::Conditions readOnly;
    readOnly.document = NoteMenuItems::Document::Epub;
    readOnly.editable = false;
    readOnly.hasText = readOnly.forumMode = true;
    readOnly.displayMode = StudyDisplayMode::DocumentOnly;
    EXPECT_EQ(numbers(NoteMenuItems::items(readOnly)), (QList<int> { 1, 3, 4, 7, 8 }))
        << "the mind map shows in document-only mode even in a discussion";
}

TEST_F(NoteMenuTest, APointNoteHasNoMenuAndOpeningsWithinHalfASecondShowOnlyTheFirst)
{
    // Equal start and end positions make it a point note. Its selection piece is still the full
    // line, so the refusal comes from the positions and not from an empty selection.
    auto point = highlightNote("P1", { { "startpos", "100,700" }, { "endpos", "100,700" } });
    reader->menus().openNoteEditContextMenu(point);
    EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr) << "a point note gets no menu";

    auto note = highlightNote("N1", { { "highlight_text", "the quick brown fox" } });
    MenuLog log(kPosted);
    // Opens although the clock has not been advanced since the point note was refused: that
    // refusal does not start the waiting time.
    reader->menus().openNoteEditContextMenu(note);
    const auto shown = ui::PopupMenu::shownMenu();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->items().size(), reader->noteCommands().noteMenuItems(note).size());
    // The selection is near the top of the page: the menu stands below it, 20 points down.
    bool atTop = true;
    // Starts as true so that the check below proves that getContextPoint wrote the flag.
    const QPointF anchor = reader->pageSelection().getContextPoint(
        SelectionPiece::fromList(note->userData().value("selLst").toList()), &atTop);
    EXPECT_FALSE(atTop);
    // The 20 points are added in the reader view's coordinates, before the conversion to the
    // workspace. The remembered rect is a square of 10 by 10 centred on the result, hence the
    // offset of 5.
    const QPointF expected = readerView->convertPointTo(anchor + QPointF(0, 20), workspace.get());
    EXPECT_EQ(reader->menus().lastContextMenuRect(), QRectF(expected - QPointF(5, 5), QSizeF(10, 10)));
    EXPECT_GE(ui::PopupMenu::shownMenuFrame().top(), reader->menus().lastContextMenuRect().top());

    // The first menu has to go, or the null checks that follow would see it instead of the refused
    // opening.
    ui::PopupMenu::dismissShownMenu(false);
    // With T as the interval and the first opening at 0, the attempts come at T - 1 (too early), T
    // (behind the card editor), 2T - 1 (too early, counted from T) and 2T (opens). The last one
    // also shows that an attempt refused for being early does not restart the wait; otherwise 2T
    // would still be too soon.
    fnd::Clock::advance(ReaderMenus::kNoteMenuInterval - 1);
    reader->menus().openNoteEditContextMenu(note);
    EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr) << "within half a second of the last opening";
    fnd::Clock::advance(1);
    host.notePopup = true;
    reader->menus().openNoteEditContextMenu(note);
    EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr) << "the card editor is open";
    fnd::Clock::advance(ReaderMenus::kNoteMenuInterval - 1);
    host.notePopup = false;
    reader->menus().openNoteEditContextMenu(note);
    EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr) << "an opening behind the card editor still counts";
    fnd::Clock::advance(1);
    reader->menus().openNoteEditContextMenu(note);
    EXPECT_NE(ui::PopupMenu::shownMenu(), nullptr);
    EXPECT_TRUE(log.posts.isEmpty()) << "the active reader activates nothing, the browser is closed";
}

// Uses one note with both text and a picture, so the items that depend on its content stay in both
// lists and only the right to edit changes between them.
TEST_F(NoteMenuTest, ANoteThatMayNotBeEditedOffersOnlyItsReadingItems)
{
    auto note = highlightNote(
        "N1", { { "highlight_text", "fox" }, { "highlight_pic", QVariantMap { { "paint", "m" } } } });
    // Set directly, since toggleShortcut would open the menu as well.
    fnd::UserDefaults::standardUserDefaults().setBool(true, kQuickStyles);
    EXPECT_EQ(numbers(reader->noteCommands().noteMenuItems(note)),
        QList<int>({ 1, 2, 3, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19 }))
        << "a workspace of 1000 points is roomy; the document alone shows";
    // Reviewing takes the editing right away without touching the note: 5, 6, 9 and 12 to 19 drop
    // out, while the quick styles are still on.
    host.reviewing = true;
    EXPECT_EQ(numbers(reader->noteCommands().noteMenuItems(note)), QList<int>({ 1, 2, 3, 7, 8 }))
        << "while the note line reviews cards";
}

// Runs the same commands twice, first without and then with a focus note, so the silence of the
// first round is due to the missing note and not to unknown command names.
TEST_F(NoteMenuTest, TheCommandsPostWhatTheyAskForAndNothingWithoutAFocusNote)
{
    auto note = highlightNote("N1", { { "highlight_text", "fox" } });
    MenuLog log(kPosted);
    const char *const commands[] = {
        "noteHighlight:", "editHashtags:", "goMindMap:", "goPalette:", "forumHighlight:", "dragHighlight:"
    };
    for (const char *command : commands)
        reader->performMenuAction(QString::fromLatin1(command), {});
    EXPECT_TRUE(log.posts.isEmpty()) << "no focus note";

    reader->focus().setNote(note);
    // Opening the menu sets the rect that the tag and drag commands use as their place on screen,
    // so it has to come before them.
    reader->menus().openNoteEditContextMenu(note);
    const QRectF rect = reader->menus().lastContextMenuRect();
    for (const char *command : commands)
        reader->performMenuAction(QString::fromLatin1(command), {});
    // One post for each command, in the order of the commands array; a new command needs its entry
    // at the same place in both lists.
    EXPECT_EQ(log.names(),
        QStringList({ "PopupEditNote", "EditTagOfNote", "GoMindMap", "ChangeNoteColor", "AddForumComment",
            "CreateDraggingAtPoint" }));
    for (const auto &post : log.posts)
        EXPECT_EQ(post.sender, static_cast<const void *>(reader.get())) << post.name.toStdString();
    // Unpacks the shared pointer, so the comparisons below ask for the very same note object and
    // not for an equal copy.
    const auto noteOf = [](const QVariant &v) { return v.value<std::shared_ptr<CvBookNote>>(); };
    EXPECT_EQ(noteOf(log.last("PopupEditNote").value("note")), note);
    EXPECT_FALSE(log.last("PopupEditNote").value("hasNoteLine").toBool()) << "no pane with a note line";
    EXPECT_FALSE(log.last("PopupEditNote").value("autoAddText").toBool());
    EXPECT_EQ(log.last("EditTagOfNote").value("rect").toRectF(), rect) << "the workspace fills the root view";
    EXPECT_EQ(noteOf(log.last("GoMindMap").value("notes").toList().value(0)), note);
    EXPECT_EQ(log.last("ChangeNoteColor").value("view").value<void *>(), static_cast<void *>(window.get()));
    EXPECT_EQ(log.last("CreateDraggingAtPoint").value("point").toPointF(), rect.center());
    EXPECT_TRUE(log.last("CreateDraggingAtPoint").value("cut").toBool());
    // The drag command leaves the note on the general pasteboard besides posting, as a single
    // item.
    const QList<QVariantMap> board = ui::Pasteboard::generalPasteboard()->items();
    ASSERT_EQ(board.size(), 1);
    EXPECT_EQ(board.first(), note->pasteboardItemForCut()) << "the note goes as cut";
}

// Goes through the key commands with a drawing editor open each time, and checks for each row what
// was posted, whom the notebook chooser got, whether the note is still on disk and, where it
// matters, that the editor closed.
TEST_F(NoteMenuTest, KeyCommandsRunTheNoteCommandsOrHandTheCardEditorTheirCommand)
{
    auto pane = std::make_shared<CvUIDetailViewController>();
    pane->setBookViewController(reader);
    const auto chooser = std::make_shared<CvUITopicSelectController>();
    pane->topicSelectController = chooser;
    const auto focus = highlightNote("N1");
    // The note must be on disk before the loop: the rows that do not delete expect to find it
    // there.
    ASSERT_TRUE(tool()->savedb());
    reader->focus().setNote(focus);
    const struct
    {
        const char *command;
        QStringList posted;
        bool choosesNotebook; // the pane's notebook chooser opens for the note
        bool deletes;
        bool closesEditor; // the card editor takes over from an open drawing editor
    } cases[] = {
        { "EditCloneNote", {}, true, false, false },
        { "EditTagNote", { "EditTagOfNote" }, false, false, false },
        { "EditColorNote", { "ChangeNoteColor" }, false, false, false },
        { "EditAddText", { "PopupEditNote", "NoteEditCommand" }, false, false, true },
        { "EditAddEvernote", { "PopupEditNote", "NoteEditCommand" }, false, false, true },
        { "EditSomethingElse", {}, false, false, false },
        // Last: it deletes the focus note the others act on.
        { "EditDeleteNote", {}, false, true, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        // A fresh editor for each row, because an earlier row may have closed the last one.
        reader->drawingEditor().setEditor(std::make_shared<HighlightViewController>());
        MenuLog log(kPosted);
        // Emptied so that the focus note left by EditCloneNote does not pass for a choice made by
        // a later row.
        chooser->setNotes({});
        reader->noteCommands().doCommand(QString::fromLatin1(c.command));
        EXPECT_EQ(log.names(), c.posted);
        EXPECT_EQ(chooser->notes(),
            c.choosesNotebook ? QList<std::shared_ptr<CvBookNote>> { focus }
                              : QList<std::shared_ptr<CvBookNote>> {});
        EXPECT_EQ(noteOnDisk("N1") == nullptr, c.deletes) << "deleted on disk when the call returns";
        if (c.closesEditor) {
            EXPECT_EQ(reader->highlightViewController(), nullptr) << "the drawing editor is closed first";
        }
        if (c.posted.contains("NoteEditCommand")) {
            // The second post carries the key command's own name, which tells the card editor what
            // to do once PopupEditNote has asked for it.
            EXPECT_EQ(log.last("NoteEditCommand").value("command"), c.command);
        }
    }
    // The last row deleted the note, so the focus is cleared explicitly before the case without
    // one.
    reader->focus().setNote(nullptr);
    MenuLog log(kPosted);
    reader->noteCommands().doCommand("EditAddTitle");
    EXPECT_TRUE(log.posts.isEmpty()) << "no focus note: no card editor";
}

TEST_F(NoteMenuTest, AKeyCommandClosesTheNoteMenuAsAChoiceFromItWould)
{
    auto note = highlightNote("N1");
    // The deletion comes last, since the two commands before it need the note.
    for (const char *command : { "EditAddText", "EditTagNote", "EditDeleteNote" }) {
        SCOPED_TRACE(command);
        reader->focus().setNote(note);
        // Well past the half second between openings; without it the menu would be refused from
        // the second round on.
        fnd::Clock::advance(1000);
        reader->menus().openNoteEditContextMenu(note);
        ASSERT_NE(ui::PopupMenu::shownMenu(), nullptr);
        reader->noteCommands().doCommand(QString::fromLatin1(command));
        EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr) << "no menu left over what the command opens";
    }
}

// The setting and the menu are separate results of the toggle: the second call still flips the
// setting although its reopening comes too early.
TEST_F(NoteMenuTest, TheShortcutToggleFlipsTheQuickStylesAndReopensTheMenu)
{
    auto note = highlightNote("N1");
    reader->focus().setNote(note);
    reader->noteCommands().toggleShortcut({});
    EXPECT_TRUE(fnd::UserDefaults::standardUserDefaults().boolForKey(kQuickStyles));
    ASSERT_NE(ui::PopupMenu::shownMenu(), nullptr);
    EXPECT_EQ(ui::PopupMenu::shownMenu()->items().size(), reader->noteCommands().noteMenuItems(note).size());
    // The note has neither text nor picture and shows alone, so its items are 1, 3, 5, 6, 7, 9 and
    // 19, plus 12 to 18 from the quick styles: 7 + 7 = 14.
    EXPECT_EQ(reader->noteCommands().noteMenuItems(note).size(), 14) << "the colour and fill items show now";
    // Less than the interval on purpose, so that the next toggle falls within the wait.
    fnd::Clock::advance(100);
    ui::PopupMenu::dismissShownMenu(false);
    reader->noteCommands().toggleShortcut({});
    EXPECT_FALSE(fnd::UserDefaults::standardUserDefaults().boolForKey(kQuickStyles));
    EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr) << "reopened within half a second: stays closed";
}

// Each row sets up the open editor, the focus note and the point, then asks which editor is there
// afterwards. A touched editor wins over everything, then a picture note is looked for, and a
// blank drawing opens only if there is neither a note nor an editor.
TEST_F(NoteMenuTest, ThePenOpensTheEditorOnTheVisibleFocusNoteOrThePictureNoteUnderThePoint)
{
    auto picture = highlightNote("N1", { { "highlight_pic", QVariantMap { { "paint", "m" } } } });
    // The page has to know the note for the search under the point to find it.
    pageView()->setBookNotes({ picture });
    // The point (150, 763) lies inside the note's piece, x 56 to 300 and y 757 to 770. It is
    // converted from the page to the page view and on to the reader view, whose coordinates
    // penHighlight takes.
    const QPointF onScreen
        = pageView()->convertPointTo(pageView()->cvtToView(QPointF(150, 763)), readerView.get());
    const struct
    {
        const char *why;
        bool editor, touched, focus, point;
        bool opens;
        bool onPicture; // the editor opened draws on the picture note, else a new drawing
    } cases[] = {
        { "an editor that has been touched: nothing", true, true, true, true, false, false },
        { "no editor, the visible focus note", false, false, true, false, true, true },
        { "an untouched editor and a picture note under the point", true, false, false, true, true, true },
        { "an untouched editor and no note: it stays as it is", true, false, false, false, false, false },
        { "no editor and no note: a new drawing", false, false, false, false, true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        auto editor = c.editor ? std::make_shared<HighlightViewController>() : nullptr;
        if (editor)
            editor->setNonTouched(!c.touched);
        reader->drawingEditor().setEditor(editor);
        reader->focus().setNote(c.focus ? picture : nullptr);
        MenuLog log({});
        if (c.point)
            reader->noteCommands().penHighlight(onScreen);
        else
            reader->noteCommands().penHighlight(std::nullopt);
        const std::shared_ptr<HighlightViewController> shown = reader->highlightViewController();
        if (c.opens) {
            ASSERT_NE(shown, nullptr);
            // Matters for the row with an untouched editor: it must be replaced by a new one, not
            // reused for the picture note.
            EXPECT_NE(shown, editor) << "a drawing editor of its own opens";
            EXPECT_EQ(shown->note(), c.onPicture ? picture : nullptr);
        } else {
            EXPECT_EQ(shown, editor) << "the editor there stays";
        }
        // Only the row that opens an editor by the point puts this to the test; in the first row
        // the editor was touched beforehand.
        if (shown && c.point) {
            EXPECT_FALSE(shown->nonTouched()) << "a point marks the editor touched";
        }
        // Keeps an editor opened by one row from reaching the next.
        reader->closeHighlightEdit();
    }
}

TEST_F(NoteMenuTest, APictureNoteGetsAPenStripWithFourPensATextNoteAnEmptyOne)
{
    auto picture = highlightNote("N1",
        { { "highlight_pic", QVariantMap { { "paint", "m" } } },
            { "highlight_style", "tarnel-annotation3" } });
    const std::shared_ptr<CvContextMenu> strip = reader->menus().getContextMenuOfNote(picture, 1);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->frame().size(), QSizeF(282, 44));
    EXPECT_EQ(strip->pageNo(), 1);
    QStringList commands;
    QList<qreal> xs;
    // Buttons are picked out by type, which skips the separator. Each button's command is found in
    // the strip's user data under the button's own address, not on the button itself.
    for (const auto &view : strip->subviews()) {
        if (!std::dynamic_pointer_cast<ui::Button>(view))
            continue;
        xs << view->frame().x();
        commands << strip->contextUserData().value(view.get()).value("command").toString();
    }
    // The pens stand 52 points apart, starting at 10: 10, 62, 114, 166.
    EXPECT_EQ(xs, QList<qreal>({ 10, 62, 114, 166 }));
    EXPECT_EQ(commands, QStringList({ "straight", "pen", "brush", "eraser" }));
    EXPECT_EQ(strip->subviews().size(), 5) << "and the separator";

    auto text = highlightNote("N2", { { "highlight_text", "fox" } });
    // A text note still gets a strip, just without subviews, whereas no note gives a null pointer;
    // callers have to tell the two apart.
    EXPECT_TRUE(reader->menus().getContextMenuOfNote(text, 1)->subviews().isEmpty());
    EXPECT_EQ(reader->menus().getContextMenuOfNote(nullptr, 1), nullptr);
}

TEST_F(NoteMenuTest, VisibleFocusNoteIsTheFocusNoteOnlyWhileItsMenuPointIsOnScreen)
{
    auto note = highlightNote("N1");
    EXPECT_EQ(reader->noteCommands().visibleFocusNote(), nullptr) << "no focus note";
    reader->focus().setNote(note);
    EXPECT_EQ(reader->noteCommands().visibleFocusNote(), note);
    auto elsewhere = highlightNote("N2");
    // Only the selection piece moves to page 2, while the note's start and end pages stay 1. So
    // visibility follows the selection from which the menu point is taken, not the stored pages.
    elsewhere->setUserData({ { "selLst", QVariantList { piece(2, QRectF(56, 757, 244, 13)) } } });
    reader->focus().setNote(elsewhere);
    EXPECT_EQ(reader->noteCommands().visibleFocusNote(), nullptr) << "its page is not shown";
}
