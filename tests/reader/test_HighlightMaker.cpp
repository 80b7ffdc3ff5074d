// The reader's highlight part: the fields of a new note, where it shows, its announcement, its
// undo step, the empty selection, the note menu, the merge into a bare title, the book's upload
// check, the note line editing, and saves that fail.
#include "reader/HighlightFixture.h"
#include "reader/NoteCommands.h"
#include "reader/ReaderDocument.h"

#include "model/CvModelTool.h"
#include "model/HighlightColorQueue.h"
#include "model/ModelNotifications.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/uikit/PopupMenu.h"
#include "reader/HighlightMaker.h"
#include "reader/PageSelection.h"

#include <sqlite3.h>

using namespace vltest;

namespace {

// Drives the reader's highlight maker and checks the note it makes in three places: the object
// handed back, the pages and focus on screen, and the store file read back from disk. Most tests
// call showPages, then make a note either with highlightWithRect or by setting selection pieces
// and running a highlight command. Later effects such as the announcement, the upload check and
// note editing are reached with advance, so a test has to advance past a delay before it reads the
// outcome. Default settings and the pane's state are shared by the cases of a table, which is why
// loops set them anew on each pass.
const QRectF kArea(100, 400, 200, 100); // page coordinates, y upwards

} // namespace

// Gives the disk read a name that says what it proves: a note found this way has been saved, not
// just created in memory.
class CreationTest : public HighlightTest
{
protected:
    // The note with that id in the store file (read through a fresh context).
    std::shared_ptr<CvBookNote> storedNoteWithId(const QString &noteid) const { return diskNote(noteid); }
};

// Covers both ways a field is filled: fixed by the rectangle and page, or taken from the default
// style and the pane's word setting.
TEST_F(CreationTest, ARectangleHighlightWritesTheFieldsOfTheNewNote)
{
    struct Case
    {
        const char *why;
        const char *defaultStyle; // null: unset
        bool wholeWords;
        const char *style;
        // Expected value of bit 30 of the note's zindex, which is the inverse of wholeWords.
        bool bit30;
    };
    const Case cases[] = {
        { "no default style: the first colour without fill", nullptr, true, "tarnel-annotation0", false },
        { "the default style is taken as stored", "tarnel-annotation1c", true, "tarnel-annotation1c", false },
        { "selections not snapped to words set bit 30", nullptr, false, "tarnel-annotation0", true },
    };
    showPages();
    // One reader serves all the cases, so the highlights add up; the count of 3 after the loop
    // relies on that.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        if (c.defaultStyle)
            defaults().setObject(
                QString::fromLatin1(c.defaultStyle), QStringLiteral("default_highlightStyle"));
        else
            defaults().removeObjectForKey(QStringLiteral("default_highlightStyle"));
        // Word snapping is read when the note is made, so it has to be set before the call below.
        pane->wholeWords = c.wholeWords;
        const auto note = reader->highlightMaker().highlightWithRect(kArea, 3);
        ASSERT_TRUE(note);
        // A UUID written with its hyphens has 36 characters.
        EXPECT_EQ(note->noteid().size(), 36);
        EXPECT_EQ(note->bookmd5(), QString::fromLatin1(kBook));
        EXPECT_EQ(note->topicid(), QStringLiteral("T1"));
        EXPECT_EQ(note->startpage().toInt(), 3);
        EXPECT_EQ(note->endpage().toInt(), 3);
        // kArea covers x 100 to 300 and y 400 to 500. With y upwards the visible top is the larger
        // y, so the start is 100,500 and the end is 300,400.
        EXPECT_EQ(note->startpos(), QStringLiteral("100.000000,500.000000")) << "top-left as seen";
        EXPECT_EQ(note->endpos(), QStringLiteral("300.000000,400.000000"));
        EXPECT_EQ(note->highlight_style(), QString::fromLatin1(c.style));
        // The cast to unsigned comes before the shift, so the test of bit 30 does not depend on
        // the sign of zindex.
        EXPECT_EQ((quint32(note->zindex()) >> 30) & 1u, quint32(c.bit30));
        // The exact comparison needs a clock that stands still between the creation and this line;
        // no advance may be put in between.
        EXPECT_EQ(note->highlight_date(), fnd::Clock::now());
        EXPECT_EQ(note->note_date(), fnd::Clock::now());
        EXPECT_EQ(note->userData().value(QStringLiteral("texSelMode")), QVariant(false));
        EXPECT_TRUE(note->highlight_text().isEmpty()) << "the page view fills the excerpt";
        EXPECT_EQ(reader->pdfFocusNote(), note);
        EXPECT_TRUE(note->userData().value(QStringLiteral("isFocus")).toBool());
        EXPECT_FALSE(reader->pdfSelectionLst().has_value()) << "the selection is consumed";
        // No savedb is called in this test, so a note found here was saved by the highlight call
        // itself.
        const auto stored = diskNote(note->noteid());
        ASSERT_TRUE(stored) << "on disk when the call returns";
        EXPECT_EQ(stored->startpos(), note->startpos());
        EXPECT_EQ(stored->highlight_style(), QString::fromLatin1(c.style));
        EXPECT_EQ(stored->zindex(), note->zindex());
        EXPECT_TRUE(topicOnDisk(QStringLiteral("T1"))->boolValue(attr::kSyncdirty)) << "waits for sync";
    }
    EXPECT_EQ(host.pdfHighlights(), 3);
}

// Each command picks a colour by its slot in the queue, joins it to the fill of the current
// default style and stores the result as the new default.
TEST_F(CreationTest, TheFourHighlightCommandsTakeTheirColourSlotAsTheNewDefault)
{
    // The slots hold colour numbers, which the style name writes as one hex digit: slot three
    // holds 12, so highlightType3 gives the digit c.
    defaults().setObject(QVariantList { 5, 9, 12, 3 }, HighlightColorQueue::kQueueKey);
    // Fill digit 1 and colour digit 7. Colour 7 is in no slot, so a command that left the colour
    // alone would be noticed in each case.
    defaults().setObject(QStringLiteral("tarnel-annotation17"), HighlightColorQueue::kDefaultStyleKey);
    const struct
    {
        void (BookViewController::*command)(const QVariant &);
        const char *style;
    } cases[] = {
        { &BookViewController::highlightType1, "tarnel-annotation15" },
        { &BookViewController::highlightType2, "tarnel-annotation19" },
        { &BookViewController::highlightType3, "tarnel-annotation1c" },
        { &BookViewController::highlightType4, "tarnel-annotation13" },
    };
    showPages();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        // Making a highlight consumes the selection, so each command needs a new one.
        reader->pageSelection().setPdfSelectionPieces(
            SelectionPiece::fromList(QVariantList { piece(3, kArea) }), false);
        (reader.get()->*c.command)({});
        ASSERT_TRUE(reader->pdfFocusNote());
        EXPECT_EQ(reader->pdfFocusNote()->highlight_style(), QString::fromLatin1(c.style))
            << "the fill is kept";
        // The stored default changes with each command, and the next case starts from it. The fill
        // digit 1 therefore has to survive all four commands, from 15 through 19 and 1c to 13.
        EXPECT_EQ(HighlightColorQueue::defaultStyle(), QString::fromLatin1(c.style));
    }
}

TEST_F(CreationTest, ZLevelCountsEveryVisiblePageAndOnlyTheNotesPagesShowIt)
{
    // The arguments are the page and the z-level, so the notes have level 4 on page 2, level 1 on
    // page 3 and level 9 on page 6.
    storedNote(2, 4);
    storedNote(3, 1);
    storedNote(6, 9); // not visible
    ASSERT_TRUE(tool()->savedb());
    showPages();
    // Pages 2, 3 and 4 must all have views, otherwise the level expected below would rest on other
    // notes.
    ASSERT_TRUE(pageView(2) && pageView(3) && pageView(4));
    // Taken before the new note is made, so that page 2 can be shown to gain nothing.
    const int before2 = int(pageView(2)->bookNotes().size());
    reader->pageSelection().setPdfSelectionPieces(
        SelectionPiece::fromList(
            QVariantList { piece(3, { 72, 700, 200, 14 }), piece(4, { 72, 740, 100, 14 }) }),
        true);
    // The selection has one piece on page 3 and one on page 4, which makes a single note that
    // spans both pages.
    reader->highlightMaker().highlight({});
    const auto note = reader->pdfFocusNote();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->startpage().toInt(), 3);
    EXPECT_EQ(note->endpage().toInt(), 4);
    // The value is one above the highest visible level: 4 + 1 = 5. Looking only at the note's own
    // pages 3 and 4 would give 2, and including page 6 would give 10.
    EXPECT_EQ(note->zLevel(), 5) << "visible notes of z-levels 4 and 1";
    EXPECT_EQ(note->userData().value(QStringLiteral("texSelMode")), QVariant(true));
    // The same object is listed last on both of its pages, not a copy for each page.
    EXPECT_EQ(pageView(3)->bookNotes().last(), note);
    EXPECT_EQ(pageView(4)->bookNotes().last(), note);
    EXPECT_EQ(pageView(2)->bookNotes().size(), before2) << "page 2 counts but does not show it";
}

// The notebook keeps its root notes as ids joined by a bar in mindlinks, so the place of the new
// note can be read from that string.
TEST_F(CreationTest, TheNewNoteJoinsTheNotebookLastOrRightAfterTheNotebooksFocusNote)
{
    const struct
    {
        const char *why;
        bool afterFocus;
        QStringList order; // "new" stands for the new note
    } cases[] = {
        { "appended to the notebook's root list", false, { "A", "B", "new" } },
        { "corvane_insertafterfocus: right after the pane's focus note", true, { "A", "new", "B" } },
    };
    showPages();
    // Note A stays the pane's focus in both cases, so only the setting decides between the end of
    // the list and the place after A.
    host.paneFocus = storedNote(5, 1, { { "noteid", "A" } });
    storedNote(5, 1, { { "noteid", "B" } });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Resets the list, since the note made in the previous case would otherwise still be in
        // it.
        topic->setValue(attr::kMindlinks, QStringLiteral("A|B"));
        defaults().setBool(c.afterFocus, QStringLiteral("corvane_insertafterfocus"));
        const auto note = reader->highlightMaker().highlightWithRect(kArea, 3);
        ASSERT_TRUE(note);
        QStringList expected = c.order;
        // The new id is known only after creation, so the placeholder is swapped here. This
        // replaces the text inside any entry, so the other ids in the table must not contain
        // "new".
        expected.replaceInStrings(QStringLiteral("new"), note->noteid());
        EXPECT_EQ(topic->stringValue(attr::kMindlinks), expected.join(QLatin1Char('|')));
    }
}

// The lower end of the level rule: with nothing to count, the highest level is taken as 0 and the
// new note gets 0 + 1.
TEST_F(CreationTest, WithNoVisibleNotesTheZLevelIsOne)
{
    showPages();
    EXPECT_EQ(reader->highlightMaker().highlightWithRect(kArea, 2)->zLevel(), 1);
}

TEST_F(CreationTest, TheNewNoteIsAnnouncedAFifthOfASecondLaterAndUndoRemovesIt)
{
    showPages();
    const auto note = reader->highlightMaker().highlightWithRect(kArea, 3);
    ASSERT_TRUE(note);
    // The id is copied because the note itself is removed by the undo further down.
    const QString noteid = note->noteid();
    // 0.19 is just short of the delay and the next step of 0.01 brings the total to 0.2, so the
    // two checks enclose the moment of the announcement.
    advance(0.19);
    EXPECT_TRUE(postedNamed(notif::kReloadDigestNotes).isEmpty());
    advance(0.01);
    const auto reloads = postedNamed(notif::kReloadDigestNotes);
    ASSERT_EQ(reloads.size(), 1);
    EXPECT_EQ(reloads[0].value(QStringLiteral("command")).toString(), QStringLiteral("new"));
    // The announcement carries the very object that was returned, so listeners work on the same
    // note as the reader.
    EXPECT_EQ(reloads[0].value(QStringLiteral("note")).value<std::shared_ptr<CvBookNote>>(), note);

    // The test does not save after this call, so the undo step has to write the removal itself.
    CvUndoManager::sharedInstance()->undo();
    EXPECT_FALSE(storedNoteWithId(noteid)) << "undoing newNote removes the note, from the disk at once";
}

// Tells apart two states that look alike: no selection set at all, and a selection that is set but
// has no pieces. Only the second one raises the alert.
TEST_F(CreationTest, AnEmptySelectionSaysSoAndNoSelectionDoesNothing)
{
    showPages();
    // A focus note from before lets the test show that a refused highlight leaves the focus where
    // it was.
    const auto focus = storedNote(3, 1);
    reader->setPdfFocusNote(focus);
    const qint64 notesBefore = main()->count(store::FetchRequest(QStringLiteral("BookNote")));

    reader->highlightMaker().highlightInner();
    EXPECT_FALSE(reader->highlightAlert()) << "no selection at all: silent";

    // An empty list still counts as a selection, unlike the state before this call.
    reader->pageSelection().setPdfSelectionPieces({}, true);
    reader->highlightMaker().highlight({});
    ASSERT_TRUE(reader->highlightAlert());
    EXPECT_EQ(reader->highlightAlert()->message(), QStringLiteral("SelectionEmpty"));
    // Counting the records catches a note that was created and then left in the store although
    // nothing was shown.
    EXPECT_EQ(main()->count(store::FetchRequest(QStringLiteral("BookNote"))), notesBefore);
    EXPECT_EQ(reader->pdfFocusNote(), focus);
    EXPECT_EQ(host.pdfHighlights(), 0) << "an empty selection counts no highlight";
}

// The menu depends on two things: the setting and the way the highlight was made. The rectangle
// case leaves the setting at its permissive value, so the rectangle alone keeps the menu closed.
TEST_F(CreationTest, TheNoteMenuOpensOnANewHighlightUnlessTurnedOffAndNeverOnARectangle)
{
    struct Case
    {
        const char *why;
        bool noMenu;
        bool rectangle;
        int menus;
    };
    const Case cases[] = {
        { "a new highlight opens its menu", false, false, 1 },
        { "corvane_nomenuonnewhighlight keeps it closed", true, false, 0 },
        { "a rectangle highlight never opens it", false, true, 0 },
    };
    showPages();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        defaults().setBool(c.noMenu, QStringLiteral("corvane_nomenuonnewhighlight"));
        // The shown menu is shared state. Without closing it here, the menu of the first case
        // could be taken for one opened by the next.
        ui::PopupMenu::dismissShownMenu(false);
        advance(1); // past the note menu's half second
        if (c.rectangle) {
            reader->highlightMaker().highlightWithRect(kArea, 3);
        } else {
            reader->pageSelection().setPdfSelectionPieces(
                SelectionPiece::fromList(QVariantList { piece(3, kArea) }), false);
            reader->highlightMaker().highlight({});
        }
        const auto menu = ui::PopupMenu::shownMenu();
        EXPECT_EQ(menu != nullptr, c.menus == 1);
        if (menu) {
            // Only the number of items is compared, against a menu built anew for the focus note.
            EXPECT_EQ(
                menu->items().size(), reader->noteCommands().noteMenuItems(reader->pdfFocusNote()).size())
                << "the new note's menu";
        }
    }
}

// Opening the menu must not block: highlight has to return while the menu is up, and the timed
// work has to run under it.
TEST_F(CreationTest, TheNewHighlightsMenuLetsTheReadersDelayedWorkGoOnWhileItStaysOpen)
{
    showPages();
    reader->pageSelection().setPdfSelectionPieces(
        SelectionPiece::fromList(QVariantList { piece(3, kArea) }), false);
    reader->highlightMaker().highlight({});
    const auto note = reader->pdfFocusNote();
    ASSERT_TRUE(note);
    const std::shared_ptr<ui::PopupMenu> menu = ui::PopupMenu::shownMenu();
    ASSERT_TRUE(menu) << "the note menu opens on the new highlight";
    // Reaches the announcement delay exactly while the menu is still open.
    advance(0.2);
    const auto reloads = postedNamed(notif::kReloadDigestNotes);
    ASSERT_EQ(reloads.size(), 1) << "announced on time under the open menu";
    EXPECT_EQ(reloads[0].value(QStringLiteral("note")).value<std::shared_ptr<CvBookNote>>(), note);
    EXPECT_TRUE(menu->isMenuVisible()) << "and the menu is still open";
    // Closes the shared menu so that it does not stay up after this test.
    ui::PopupMenu::dismissShownMenu(false);
}

// A merge needs the option on, a notebook visible next to the document and a focused note with
// nothing but a title and text comments. The refusal cases start from a setup that merges and
// break one of these conditions.
TEST_F(CreationTest, ABareTitleFocusedInTheNotebookTakesTheNewNoteAndEachRefusalLeavesItAlone)
{
    struct Case
    {
        const char *why;
        bool mergeOn;
        // The cases use 0 for the notebook pane alone, 1 for side by side and 2 for the document
        // alone.
        int displayMode;
        int noteMode;
        QVariantMap focused; // values besides the title
        bool merged;
    };
    // Comments are maps told apart by their type: a text comment can move to the new note, while a
    // link comment refuses the merge.
    const QVariantList textComment { QVariantMap { { "type", "TextNote" }, { "text", "why" } } };
    const QVariantList linkComment { QVariantMap { { "type", "LinkNote" }, { "noteid", "X" } } };
    const Case cases[] = {
        { "a title with a text comment is replaced by the new note", true, 1, 0, { { "notes", textComment } },
            true },
        { "document only with the note line counts as side by side", true, 2, 1, {}, true },
        { "the option off", false, 1, 0, {}, false },
        { "the notebook pane alone", true, 0, 0, {}, false },
        { "document only without the note line", true, 2, 0, {}, false },
        { "the focused note has an excerpt", true, 1, 0, { { "highlight_text", "words" } }, false },
        { "the focused note has a picture", true, 1, 0,
            { { "highlight_pic", QVariantMap { { "paint", "p" } } } }, false },
        { "the focused note has a link comment", true, 1, 0, { { "notes", linkComment } }, false },
    };
    showPages();
    // Gives each focused note its own id, F1, F2 and so on, so that a note left from a refused
    // case is not mistaken for the current one.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        defaults().setBool(c.mergeOn, QStringLiteral("corvane_mergetotitle"));
        host.workspace.mode = StudyDisplayMode(c.displayMode);
        pane->noteMode = c.noteMode;
        QVariantMap values = c.focused;
        values.insert(QStringLiteral("noteid"), QStringLiteral("F%1").arg(++n));
        values.insert(QStringLiteral("topicid"), QStringLiteral("T1"));
        values.insert(QStringLiteral("notetitle"), QStringLiteral("Title"));
        values.insert(QStringLiteral("mindlinks"), QStringLiteral("C1"));
        values.insert(QStringLiteral("mindpos"), QStringLiteral("1.000000,2.000000"));
        const auto focused = store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"), values));
        // The focused note has to be on disk first, otherwise its absence later would not prove
        // that the merge deleted it.
        ASSERT_TRUE(tool()->savedb());
        host.paneFocus = focused;
        // Drops the notifications of the previous case, so the count at the end belongs to this
        // case only.
        posted.clear();
        const auto note = reader->highlightMaker().highlightWithRect(kArea, 3);
        ASSERT_TRUE(note);
        advance(0.01);
        const auto stored = diskNote(note->noteid());
        ASSERT_TRUE(stored) << "the new note is on disk";
        // The title doubles as the sign of a merge: in a refused case the new note must not have
        // it.
        EXPECT_EQ(stored->notetitle() == QStringLiteral("Title"), c.merged);
        if (c.merged) {
            EXPECT_EQ(stored->mindlinks(), QStringLiteral("C1")) << "the children move, on disk";
            EXPECT_EQ(stored->mindpos(), QStringLiteral("1.000000,2.000000")) << "the mind-map place moves";
            EXPECT_EQ(stored->notes(), c.focused.value(QStringLiteral("notes")).toList())
                << "the comments move";
        }
        // Read last: each read back replaces the fresh context of the one before.
        EXPECT_EQ(noteOnDisk(focused->noteid()) == nullptr, c.merged) << "the title's note is gone from disk";
        // A merge removes a note other views may show, so it posts exactly one refresh; a refusal
        // posts none.
        EXPECT_EQ(postedNamed(notif::kRefreshAfterDBChange).size(), c.merged ? 1 : 0);
        // Lets the delayed work of this case run out before the next one changes the settings.
        advance(1);
    }
}

// The option, the display mode and the bare title are those that do merge in the test above, so
// only the use of highlightFromSelection keeps the title's note.
TEST_F(CreationTest, AHighlightMadeForADragIntoANoteNeverMerges)
{
    defaults().setBool(true, QStringLiteral("corvane_mergetotitle"));
    host.workspace.mode = StudyDisplayMode::SideBySide;
    const auto focused = storedNote(5, 1, { { "notetitle", "Title" } });
    host.paneFocus = focused;
    showPages();
    reader->pageSelection().setPdfSelectionPieces(
        SelectionPiece::fromList(QVariantList { piece(3, kArea) }), false);
    const auto note = reader->highlightMaker().highlightFromSelection();
    ASSERT_TRUE(note);
    advance(1);
    // Checks both halves of a merge: the focused note was not deleted and its title did not move
    // to the new note.
    EXPECT_FALSE(focused->isDeleted());
    EXPECT_TRUE(note->notetitle().isEmpty());
}

// The check is delayed and shared: two notes made within the delay lead to one run, and a note
// made after that run starts no other.
TEST_F(CreationTest, TwoHighlightsRunTheBookUploadCheckOnce)
{
    showPages();
    reader->highlightMaker().highlightWithRect(kArea, 3);
    reader->highlightMaker().highlightWithRect(kArea, 4);
    // The flag is set when the check runs, not when it is scheduled.
    EXPECT_FALSE(reader->iCloudSyncChecked());
    advance(0.5);
    EXPECT_TRUE(reader->iCloudSyncChecked());
    EXPECT_EQ(host.uploads, 1);
    reader->highlightMaker().highlightWithRect(kArea, 2);
    advance(1);
    EXPECT_EQ(host.uploads, 1) << "not asked again for this book";
}

// An upload needs all four conditions. Each case after the first changes exactly one of them, so a
// failure points to the condition that was ignored.
TEST_F(CreationTest, TheBookUploadCheckRunsOnceWhateverItsOutcome)
{
    struct Case
    {
        const char *why;
        int syncmode;
        bool signedIn;
        bool autoSyncOff;
        bool useICloud;
        int uploads;
    };
    const Case cases[] = {
        { "every condition holds", 0, true, false, true, 1 },
        { "a notebook kept out of iCloud never uploads", 1, true, false, true, 0 },
        { "signed out", 0, false, false, true, 0 },
        { "automatic book upload turned off", 0, true, true, true, 0 },
        { "iCloud sync not used", 0, true, false, false, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        topic->setValue(attr::kSyncmode, c.syncmode);
        host.signedIn = c.signedIn;
        defaults().setBool(c.autoSyncOff, QStringLiteral("corvane_disableautobooksync"));
        defaults().setBool(c.useICloud, QStringLiteral("corvane_useicloudsync"));
        host.uploads = 0;
        // The mark that the check has run is kept by the controller, so reusing one would skip the
        // check in later cases.
        auto fresh = std::make_shared<BookViewController>(); // a newly opened book
        host.install(*fresh);
        fresh->setCurrentBook(book->md5real(), QStringLiteral("T1"));
        fresh->setCurrBook(book);
        // Calls the check directly, without the delay. The second call must change nothing, so
        // even the first case counts one upload.
        fresh->delayCheckiCloudSyncing();
        fresh->delayCheckiCloudSyncing();
        // The mark is set for refused uploads too, so a book that fails a condition is not asked
        // about again.
        EXPECT_TRUE(fresh->iCloudSyncChecked());
        EXPECT_EQ(host.uploads, c.uploads);
    }
}

// Editing starts half a second after the last creation, and only if the note line is open. Each
// new note restarts the wait.
TEST_F(CreationTest, TheNoteLineStartsEditingTheNewestNoteWhileItShows)
{
    showPages();
    reader->highlightMaker().highlightWithRect(kArea, 3);
    advance(1);
    EXPECT_TRUE(pane->editingStarted.isEmpty()) << "the note line is closed";

    pane->noteMode = 1;
    // This note never gets edited, because the next one is made 0.3 seconds later, before its half
    // second is over.
    reader->highlightMaker().highlightWithRect(kArea, 3);
    advance(0.3);
    const auto newest = reader->highlightMaker().highlightWithRect(kArea, 4);
    // 0.6 seconds have now passed since the first of the two notes but only 0.3 since the second,
    // so a wait that was not restarted would show up here.
    advance(0.3);
    EXPECT_TRUE(pane->editingStarted.isEmpty()) << "a newer creation postpones the request";
    // Completes 0.3 + 0.2 = 0.5 seconds after the newest note.
    advance(0.2);
    ASSERT_EQ(pane->editingStarted.size(), 1);
    EXPECT_EQ(pane->editingStarted[0], newest);
}

TEST_F(CreationTest, ANewNoteTakesAMindMapPlaceOnlyBesideTheDocument)
{
    // The visible part of the mind map; its middle is 500500,500300.
    host.mindMapRect = QRectF(500000, 500000, 1000, 600);
    struct Case
    {
        const char *why;
        int displayMode;
        bool placed;
    };
    const Case cases[] = {
        { "side by side: left of and below the middle", 1, true },
        { "document only: no place", 2, false },
    };
    showPages();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        host.workspace.mode = StudyDisplayMode(c.displayMode);
        const auto note = reader->highlightMaker().highlightWithRect(kArea, 3);
        ASSERT_TRUE(note);
        const auto point = note->pointValueFromMindpos();
        EXPECT_EQ(point.has_value(), c.placed);
        if (point) {
            // From the middle 500500,500300 the place lies 250 to the left and 100 further down,
            // at 500250,500400.
            EXPECT_EQ(*point, QPointF(500000 + 500 - 250, 500000 + 300 + 100));
        }
    }
}

// Covers the two guards, a page number outside the document and no document at all, for a
// rectangle and for a selection.
TEST_F(CreationTest, PagesOutsideTheDocumentOrNoDocumentMakeNothing)
{
    showPages();
    const qint64 before = main()->count(store::FetchRequest(QStringLiteral("BookNote")));
    // Page numbers start at 1, so 0 is just below the range, and 7 is past its end.
    EXPECT_FALSE(reader->highlightMaker().highlightWithRect(kArea, 0));
    EXPECT_FALSE(reader->highlightMaker().highlightWithRect(kArea, 7));
    // Has to come after the two page checks, since without a document any page would be refused.
    reader->document().setHandle(nullptr);
    EXPECT_FALSE(reader->highlightMaker().highlightWithRect(kArea, 3));
    reader->pageSelection().setPdfSelectionPieces(
        SelectionPiece::fromList(QVariantList { piece(3, kArea) }), false);
    reader->highlightMaker().highlight({});
    EXPECT_EQ(main()->count(store::FetchRequest(QStringLiteral("BookNote"))), before);
    EXPECT_FALSE(reader->pdfFocusNote());
}

// Another process holds the write lock: the save fails as busy, keeps the note pending and says
// so; the note stays on its page, focused and announced, and the next save writes it.
TEST_F(CreationTest, ASaveUnderAForeignWriteLockIsReportedAndTheNoteStaysPending)
{
    showPages();
    // A short wait for the lock lets the save give up quickly instead of holding up the test.
    main()->setSaveBusyTimeout(50);
    sqlite3 *other = nullptr;
    // SQLite keeps locks per connection, so a second connection in this process blocks the
    // reader's save as another program would.
    ASSERT_EQ(sqlite3_open(m_services->storePath().toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without having to write anything.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const auto note = reader->highlightMaker().highlightWithRect(kArea, 3);
    ASSERT_TRUE(note);
    // The note is still returned although its save failed, because it remains pending in the
    // context.
    ASSERT_TRUE(reader->highlightAlert()) << "the failed save is reported";
    EXPECT_TRUE(reader->highlightAlert()->isVisible());
    reader->highlightAlert()->dismissWithButtonIndex(0);
    EXPECT_FALSE(reader->highlightAlert());
    EXPECT_TRUE(pageView(3)->bookNotes().contains(note));
    EXPECT_EQ(reader->pdfFocusNote(), note);
    advance(0.2);
    EXPECT_EQ(postedNamed(notif::kReloadDigestNotes).size(), 1);

    // The lock has to be released before savedb, or the retry would fail as busy as well.
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // Nothing is created again here: the pending note is written by an ordinary save.
    ASSERT_TRUE(tool()->savedb());
    EXPECT_TRUE(storedNoteWithId(note->noteid())) << "the store has the note the page shows";
}

// Any other failed save rolls the store back: the note is gone, so it leaves the page, the focus
// and its announcement.
TEST_F(CreationTest, ASaveThatDropsTheNoteIsReportedAndLeavesNoNoteOnScreen)
{
    showPages();
    const auto earlier = storedNote(3, 1);
    ASSERT_TRUE(tool()->savedb());
    // Shows the pages again so that page 3 picks up the earlier note, which was stored after the
    // first call.
    showPages();
    // Fails only statements that begin with COMMIT, so the changes are sent to the database and
    // the failure comes at the very end of the transaction.
    main()->coordinator()->setFaultInjector([](const QByteArray &sql) { return sql.startsWith("COMMIT"); });
    const auto note = reader->highlightMaker().highlightWithRect(kArea, 3);
    // Removed at once, so that the reads and any saves below work normally.
    main()->coordinator()->setFaultInjector({});
    EXPECT_FALSE(note) << "no focus note is answered";
    ASSERT_TRUE(reader->highlightAlert());
    reader->highlightAlert()->dismissWithButtonIndex(0);
    // Compares the visible pages with the disk: each note still shown must have a stored record.
    for (int page : { 2, 3, 4 })
        for (const auto &shown : pageView(page)->bookNotes())
            EXPECT_FALSE(storedNoteWithId(shown->noteid()) == nullptr)
                << "page " << page << " shows a lost note";
    EXPECT_EQ(pageView(3)->bookNotes().size(), 1) << "only the earlier note";
    EXPECT_FALSE(reader->pdfFocusNote());
    // Well past the 0.2 second delay, so an announcement that was not cancelled would have been
    // posted by now.
    advance(1);
    EXPECT_TRUE(postedNamed(notif::kReloadDigestNotes).isEmpty()) << "no announcement of a lost note";
    (void)earlier;
}
