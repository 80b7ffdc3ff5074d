// The study workspace's "more" menu and its view-mode commands: which rows the menu offers for the
// board's width and the book shown, the page a typed number goes to, the page layout and recall
// mode shared by every reader, and the note the view modes carry to the notebook pane.
#include "StudyBoardInWindow.h"
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"
#include "support/ShotChecks.h"

#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "library/CvUIBookSwitchController.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/comments/CommentsNotifications.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/ScrollView.h"
#include "reader/BookViewController.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/CvUIBookStyleController.h"
#include "reader/HighlightMaker.h"
#include "reader/PageBookmarks.h"
#include "reader/PageLayout.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

#include <gtest/gtest.h>

namespace {

using vltest::PdfBuilder;

// Every test starts with a saved notebook T1 on a board 1000 wide and a clock that moves only when
// told. The usual path is openBook(), board->more(), then rows() or row() to read the menu, or
// choose() to run a command. Delayed effects are reached through advance().
class StudyBoardMenuTest : public modeltest::StoreTest, protected studytest::StudyBoardInWindow
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
        // These settings outlast a test, so each one is removed before the board is made and can
        // read it.
        for (const char *key : { "corvane_uistatus", "corvane_studyboardmode", "corvane_boardpanelratio" })
            defaults.removeObjectForKey(QString::fromLatin1(key));
        // The manual clock is set before the board exists, so that delays started by the board run
        // on it and do not pass in real time.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T1") } });
        // The notebook is written out before makeBoard() selects it as the current topic.
        ASSERT_TRUE(tool()->savedb());
        makeBoard(1000);
    }
    void TearDown() override
    {
        // A test that stopped early may leave the page dialog open. The index -1 names neither of
        // its two actions, so this closes it without choosing Cancel or OK.
        if (board && board->pageAlert())
            board->pageAlert()->dismissWithButtonIndex(-1);
        // Tests register under this same pointer, with lambdas that refer to locals of a test body
        // that has now ended. They must be gone before closing the board can post anything.
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        pane->queue_search().cancelAllOperations();
        // Cancelling is followed by a wait, so that no search is still at work when the board and
        // then the store are taken down.
        pane->queue_search().waitUntilAllOperationsAreFinished();
        closeBoard();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    void makeBoard(qreal width)
    {
        // SetUp has already made a board, and the menu test makes another for each case, so the
        // old one is closed first.
        if (board)
            closeBoard();
        StudyBoardInWindow::makeBoard(width);
        board->fSearchViewController->setCurrTopic(QStringLiteral("T1"));
        // The "ManageReferences" command works on this controller, so each new reader pane is
        // given one.
        pane->bookSwitchController = std::make_shared<CvUIBookSwitchController>();
    }
    // Writes a PDF with the asked number of pages, adds its book row if needed and opens it for
    // T1. It can return null, so callers assert on the result; the checks inside are EXPECTs
    // because an ASSERT cannot be used in a function that returns a value.
    std::shared_ptr<BookViewController> openBook(int pages = 4)
    {
        const QString file = QStringLiteral("menu.pdf");
        const QString path = fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file;
        EXPECT_TRUE(PdfBuilder::writeFile(path.toStdString(), PdfBuilder::simpleDocument(pages, 400, 600)));
        const QString md5 = QString(32, QLatin1Char('m'));
        // The menu test calls this once per case against the same store, so a second insert would
        // give two rows with one md5.
        if (!tool()->getBookFromMd5(md5))
            insert(entity::kBook, { { attr::kMd5, md5 }, { attr::kFile, file } });
        pane->goToItem(md5, QStringLiteral("T1"), {});
        const auto reader = pane->fBookViewController();
        if (reader)
            reader->layout().tilePages();
        return reader;
    }
    // Null when there is no popover and also when the popover shows something else, so it doubles
    // as the check that the menu is open.
    CvUIMenuController *menu() const
    {
        return board->popover()
            ? dynamic_cast<CvUIMenuController *>(board->popover()->contentViewController())
            : nullptr;
    }
    // The rows' titles, a "|" between the sections.
    QStringList rows() const
    {
        QStringList titles;
        const CvUIMenuController *m = menu();
        if (!m)
            return titles;
        // The second section's offset is the index of its first row. With four display rows it is
        // 4, so the "|" goes in just before row 4.
        const int second = m->sections.value(1).toMap().value("offset").toInt();
        for (int i = 0; i < m->commandTable.size(); ++i) {
            if (i == second)
                titles << "|";
            titles << m->commandTable.at(i).toMap().value("title").toString();
        }
        return titles;
    }
    // Needs an open menu, because menu() is used without a null check. An unknown title gives an
    // empty map, which choose() reports as a failure.
    QVariantMap row(const QString &title) const
    {
        for (const QVariant &command : menu()->commandTable)
            if (command.toMap().value("title").toString() == title)
                return command.toMap();
        return {};
    }
    // Chooses a row as a click on it would.
    void choose(const QString &title)
    {
        // The command is a copy, which matters because running it can close the menu that holds
        // the table. The ASSERT below leaves only this helper; the calling test carries on.
        const QVariantMap command = row(title);
        ASSERT_FALSE(command.isEmpty()) << qPrintable(title);
        command.value("selector").value<CvUIMenuController::Selector>()(command.value("object"), {});
    }
    // Finds the page from the horizontal scroll offset: with a slot 1000 wide, an offset of 4000
    // is page index 4. Rounding absorbs small differences, and -1 means the view has no width yet.
    int shownPage(const BookViewController &reader) const
    {
        const ui::ScrollView *scroll = reader.pagingScrollView();
        const qreal slot = scroll->bounds().width();
        return slot > 0 ? qRound(scroll->contentOffset().x() / slot) : -1;
    }
    // Moves time in steps of 10 ms, so that a delay started by an earlier callback can also run
    // out within the same call. 500 makes 50 steps; a value that is not a multiple of 10 is
    // rounded up, so 505 moves 510 ms.
    static void advance(int ms)
    {
        for (int i = 0; i < ms; i += 10)
            fnd::Clock::advance(10);
    }

    vltest::FakeAppServices services;
};

} // namespace

// Compares the whole list of titles, so a missing, extra or misplaced row fails. The height is 50
// for each row plus 30: nine rows give 480, fourteen give 730, and the last case's eleven give
// 580.
TEST_F(StudyBoardMenuTest, TheMenuOffersItsRowsForTheBoardsWidthAndTheBookShown)
{
    struct Case
    {
        const char *why;
        qreal width;
        bool pdf;
        bool excerpt; // the notebook has an excerpt note on the book
        bool bookmarked;
        QStringList rows;
        qreal height;
    };
    const QStringList wideDisplay { "Styles", "ManageReferences", "Web browser", "Translate&Research" };
    // A narrow menu has four more rows: Export and Cloud after the first one, Undo and Redo at the
    // end.
    const QStringList narrowDisplay { "Styles", "Export", "Cloud", "ManageReferences", "Web browser",
        "Translate&Research", "Undo", "Redo" };
    // In this order: the excerpt note and the bookmark stay for the last case.
    const Case cases[] = {
        { "wide, a book that is not a PDF", 1000, false, false, false,
            wideDisplay
                + QStringList { "|", "Contents & Search", "View Pictures", "BookDirVerticalN", "Go back",
                    "Go forward" },
            9 * 50 + 30 },
        { "narrow, PDF", 370, true, false, false,
            narrowDisplay
                + QStringList { "|", "Contents & Search", "Go page number", "Add bookmark",
                    "BookDirVerticalN", "Go back", "Go forward" },
            14 * 50 + 30 },
        { "wide, PDF without excerpts or bookmark", 1000, true, false, false,
            wideDisplay
                + QStringList { "|", "Contents & Search", "Go page number", "Add bookmark",
                    "BookDirVerticalN", "Go back", "Go forward" },
            10 * 50 + 30 },
        { "wide, PDF with excerpts, bookmarked page", 1000, true, true, true,
            wideDisplay
                + QStringList { "|", "Contents & Search", "Study mode", "Go page number", "Remove bookmark",
                    "BookDirVerticalN", "Go back", "Go forward" },
            580 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        makeBoard(c.width);
        const auto reader = openBook();
        ASSERT_TRUE(reader && reader->isPdf());
        // "Study mode" is offered only once the book has an excerpt, and this highlight creates
        // one. It stays in the store, and so does the bookmark below, which turns "Add bookmark"
        // into "Remove bookmark".
        if (c.excerpt)
            ASSERT_TRUE(reader->highlightMaker().highlightWithRect(QRectF(40, 40, 120, 60), 1));
        if (c.bookmarked)
            ASSERT_TRUE(reader->bookmarks().addBookmarkForCurrentPage());
        // The case without a PDF is made by closing the book again, which takes the page number
        // and bookmark rows out of the menu.
        if (!c.pdf)
            reader->closeBook();
        board->more(board->moreBtn());
        ASSERT_TRUE(menu());
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(board->popover()->popoverPreferContentSize(), QSizeF(240, c.height));
        EXPECT_TRUE(board->popover()->isPopoverVisible()) << "at the more button";
        EXPECT_TRUE(row("Go back").value("disabled").toBool()) << "no history yet";
        if (c.excerpt)
            EXPECT_FALSE(row("Study mode").value("checked").toBool());
        if (c.width < 380)
            EXPECT_TRUE(row("Undo").value("disabled").toBool()) << "nothing to undo";
        for (const QVariant &command : menu()->commandTable)
            EXPECT_FALSE(command.toMap().value("image").toString().isEmpty());
        pane->closePopovers(false);
        board->more(nullptr);
        // One less than the expected list, since the "|" between the sections is not a command.
        EXPECT_EQ(menu()->commandTable.size(), c.rows.size() - 1) << "a second menu replaces the first";
    }
}

// Every round opens the dialog from the menu, types a text and answers it in one of four ways. The
// cases build on each other: a refused or cancelled answer must leave the page that the last
// accepted one set, so "0" after " 12 " still shows index 11.
TEST_F(StudyBoardMenuTest, GoPageNumberGoesToTheTypedPageOnlyWhenItNamesOneAndCancelOrEscapeClosesIt)
{
    // With 120 pages, "120" is the last valid number and "121" the first invalid one. Typed
    // numbers count from 1 and shown pages from 0, so "120" leads to index 119.
    const auto reader = openBook(120);
    ASSERT_TRUE(reader && reader->imageCount() == 120);
    // Starts away from both the first page and the first target, so that the first case has to
    // move the reader from index 4 to 11.
    reader->layout().setPageAtIndex(4);
    ASSERT_EQ(shownPage(*reader), 4);
    // How the user answers: OK or Cancel clicked, Return or Escape pressed.
    enum class Answer { Ok, Cancel, Return, Escape };
    struct Case
    {
        const char *text;
        Answer answer;
        int page; // 0-based page shown afterwards
        bool enabled; // OK takes a click and Return
    };
    const Case cases[] = {
        { " 12 ", Answer::Return, 11, true },
        { "0", Answer::Return, 11, false }, // Return does nothing: the dialog stays
        { "121", Answer::Ok, 11, false },
        { "abc", Answer::Ok, 11, false },
        { "", Answer::Escape, 11, false },
        { "120", Answer::Ok, 119, true },
        { "7", Answer::Escape, 119, true },
        { "7", Answer::Cancel, 119, true },
        { "1", Answer::Return, 0, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " answered " + std::to_string(int(c.answer)));
        // Starting each round from the notebook alone makes the command bring the document back,
        // which the SideBySide check below relies on.
        board->setDisplayMode(StudyDisplayMode::NotebookOnly);
        board->more(board->moreBtn());
        choose("Go page number");
        EXPECT_FALSE(board->popover()) << "the menu closed";
        EXPECT_EQ(board->displayMode(), StudyDisplayMode::SideBySide) << "the document comes beside";
        ui::AlertController *alert = board->pageAlert();
        ASSERT_TRUE(alert && alert->isVisible());
        EXPECT_EQ(alert->title(), "Go page number");
        ASSERT_EQ(alert->actions().size(), 2);
        EXPECT_EQ(alert->actions().at(0).title, "CancelButton");
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        EXPECT_EQ(alert->actions().at(1).title, "OKButton");
        alert->setTextFieldText(0, QString::fromLatin1(c.text));
        // The text was set by code and not typed, so the OK button's state is brought up to date
        // by hand before it is read.
        alert->refreshFirstOtherButton();
        EXPECT_EQ(alert->buttonAtIndex(1)->isEnabled(), c.enabled);
        switch (c.answer) {
        case Answer::Ok:
            // This answers the dialog directly, whatever the button's state. For "121" and "abc"
            // the button is disabled, so the page can only stay put if the answer itself is
            // checked again.
            alert->dismissWithButtonIndex(1);
            break;
        case Answer::Cancel:
            alert->dismissWithButtonIndex(0);
            break;
        case Answer::Return:
            // Return and Escape go in through the window, so these cases also cover the way a key
            // reaches the dialog.
            window->sendKeyPress(QStringLiteral("\r"), 0, false, 0);
            break;
        case Answer::Escape:
            window->sendKeyPress(ui::KeyCommand::kInputEscape, 0, false, 0);
            break;
        }
        // True only for "0" with Return: the key is ignored and the dialog remains. It is then
        // closed with Cancel, so that the next round opens a new one.
        const bool stays = c.answer == Answer::Return && !c.enabled;
        EXPECT_EQ(board->pageAlert() != nullptr, stays);
        if (stays)
            board->pageAlert()->dismissWithButtonIndex(0);
        EXPECT_FALSE(board->pageAlert());
        EXPECT_EQ(shownPage(*reader), c.page);
    }
}

TEST_F(StudyBoardMenuTest, PageLayoutAndRecallModeChangeEveryReaderAlike)
{
    const auto reader = openBook();
    ASSERT_TRUE(reader);
    pane->setMultiViewCount(2);
    ASSERT_EQ(pane->bookViewControllerCount(), 2);
    QStringList messages;
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this), notif::kShowHUD,
        nullptr, [&](const fnd::Notification &n) { messages << n.userInfo().value("message").toString(); });
    for (const char *expected : { "BookDirHorizon", "BookDirVertical" }) {
        SCOPED_TRACE(expected);
        // The row's title depends on the layout in force, so the layout is read before the click,
        // both to pick the row and to check afterwards that it changed in both readers.
        const int before = pane->fBookViewController()->pageLayout();
        board->more(board->moreBtn());
        choose(before != 0 ? "BookDirVerticalN" : "BookDirHorizonN");
        for (const auto &each : pane->bookViewControllers())
            EXPECT_NE(each->pageLayout(), before) << "every reader switched";
        // takeLast() removes the message it reads, so each round looks at the newest message and
        // leaves none of its own behind.
        EXPECT_EQ(messages.takeLast(), QString::fromLatin1(expected));
    }
    board->setDisplayMode(StudyDisplayMode::NotebookOnly);
    // From the notebook alone this command leads to the document alone, unlike the page number
    // command, which puts the two side by side.
    board->togglePagelayout(nullptr);
    EXPECT_EQ(board->displayMode(), StudyDisplayMode::DocumentOnly) << "the document shows first";

    // Without an excerpt note the menu has no "Study mode" row to choose.
    ASSERT_TRUE(pane->fBookViewController()->highlightMaker().highlightWithRect(QRectF(40, 40, 120, 60), 1));
    // The same row is chosen twice: the first time turns recall mode on in both readers, the
    // second turns it off. The menu is then opened again because the check mark is read from a
    // newly built table.
    for (const bool on : { true, false }) {
        board->more(board->moreBtn());
        choose("Study mode");
        for (const auto &each : pane->bookViewControllers())
            EXPECT_EQ(each->blurMode(), on) << "every reader shares recall mode";
        board->more(board->moreBtn());
        EXPECT_EQ(row("Study mode").value("checked").toBool(), on);
        pane->closePopovers(false);
    }
}

TEST_F(StudyBoardMenuTest, UndoAndRedoCloseTheMenuAtOnceAndTakeBackTheLastHighlight)
{
    const auto reader = openBook();
    ASSERT_TRUE(reader);
    const auto note = reader->highlightMaker().highlightWithRect(QRectF(40, 40, 120, 60), 1);
    ASSERT_TRUE(note);
    // What the store file holds: undo and redo are on disk when the key returns.
    const auto notes = [this] {
        // Reads the database file and not the model in memory, so a change that has not been saved
        // yet would show as a wrong count.
        return vltest::sqliteRows(m_folder, QStringLiteral("select count(*) from e_BookNote"))
            .value(0)
            .toInt();
    };
    ASSERT_EQ(notes(), 1);
    struct Case
    {
        const char *why;
        unsigned flags;
        int notesAfter;
    };
    // The cases run in order on one note: undo takes the count from 1 to 0, and redo brings it
    // back to 1.
    const Case cases[] = {
        { "Ctrl+Z", ui::KeyModifierCommand, 0 },
        { "Ctrl+Shift+Z", ui::KeyModifierCommand | ui::KeyModifierShift, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        board->more(board->moreBtn());
        ASSERT_TRUE(board->popover());
        // The board is asked whether it takes the key before the key is sent, while the menu is
        // still open; an open menu must not block undo or redo.
        ASSERT_TRUE(board->canProcessKeyDown(QStringLiteral("z"), c.flags, nullptr));
        board->keyDown(QStringLiteral("z"), c.flags);
        EXPECT_FALSE(board->popover()) << "the menu is gone at once";
        EXPECT_EQ(notes(), c.notesAfter);
    }
}

TEST_F(StudyBoardMenuTest, ManageBooksAndContentsBringTheDocumentBesideTheNotebook)
{
    ASSERT_TRUE(openBook());
    board->setDisplayMode(StudyDisplayMode::NotebookOnly);
    board->more(board->moreBtn());
    choose("ManageReferences");
    EXPECT_EQ(board->displayMode(), StudyDisplayMode::SideBySide);
    EXPECT_TRUE(pane->popoverTopicSwitch()) << "the notebook's books show";
    // The list of books opens at once but not yet in manage mode. That follows on a delay, so it
    // is false here and true only after the clock has moved 500 ms.
    EXPECT_FALSE(pane->bookSwitchController->editMode());
    advance(500);
    EXPECT_TRUE(pane->bookSwitchController->editMode()) << "in manage mode half a second later";
}

TEST_F(StudyBoardMenuTest, StylesClosesTheMenuAndOpensTheReadingStyleFromTheMoreButton)
{
    ASSERT_TRUE(openBook());
    // Made at launch, as the application does.
    pane->fBookStyleController = std::make_shared<CvUIBookStyleController>();
    board->more(board->moreBtn());
    ASSERT_TRUE(menu());
    choose("Styles");
    EXPECT_FALSE(menu()) << "the menu closed";
    // The menu belonged to the board's popover, while the reading style opens in the reader pane's
    // own, so the two are checked separately.
    ASSERT_TRUE(pane->popover()) << "the reading style shows";
    EXPECT_EQ(pane->popover()->contentViewController(),
        static_cast<ui::ViewController *>(pane->fBookStyleController.get()));
}

TEST_F(StudyBoardMenuTest, ADocumentModePressedTwiceWithinASecondOpensNoNote)
{
    // A note in the current notebook, so that it can be focused in the outline. No book is opened
    // here; the test watches just the request to open the note.
    insert(entity::kBookNote,
        { { "noteid", "n1" }, { "topicid", "T1" }, { "bookmd5", QString(32, QLatin1Char('m')) },
            { "zindex", 0 }, { "notetitle", "First" }, { "startpage", 1 },
            { "highlight_date", QDateTime::fromSecsSinceEpoch(1'699'990'000) } });
    ASSERT_TRUE(tool()->savedb());
    const auto note = tool()->getNoteFromId(QStringLiteral("n1"));
    QStringList opened;
    // Collects only requests that carry a true "nomenu", so other requests to open a note do not
    // disturb the comparison.
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        notif::kOpenBookDigestView, nullptr, [&](const fnd::Notification &n) {
            if (n.userInfo().value("nomenu").toBool())
                opened << n.userInfo().value("noteid").toString();
        });
    struct Case
    {
        const char *why;
        int presses;
        QStringList opened;
    };
    const Case cases[] = {
        { "once: the notebook's focused note opens a second later", 1, { "n1" } },
        { "twice: the second press cancels the opening", 2, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        opened.clear();
        // Each round goes back to the notebook alone and focuses the note again, because the round
        // before ended in the document with no note waiting.
        board->setDisplayMode(StudyDisplayMode::NotebookOnly);
        DigestTableView *outline = board->fSearchViewController->noteTableView();
        ASSERT_TRUE(outline);
        outline->FocusNoteInDigestView(note, false);
        ASSERT_EQ(board->fSearchViewController->focusNote(), note) << "the outline's focused row";
        // The press switches to the document and takes the notebook's focused note along as
        // lastDigestNote(), to be opened after a delay.
        board->bookViewMode(board->bookBtn());
        EXPECT_EQ(board->displayMode(), StudyDisplayMode::DocumentOnly);
        ASSERT_EQ(board->lastDigestNote(), note) << "the notebook pane's focused note waits";
        // Half a second is still inside the delay, so nothing may have opened yet in either case,
        // and a second press now comes in time to cancel.
        advance(500);
        if (c.presses == 2)
            board->bookViewMode(board->bookBtn());
        EXPECT_TRUE(opened.isEmpty());
        // Ends 2500 ms after the first press and 2000 ms after the second. That is past the
        // one-second delay counted from either press, so an opening that was only put off would
        // show up here too.
        advance(2000);
        EXPECT_EQ(opened, c.opened);
        // The waiting note is dropped in both cases, whether it was opened or cancelled, so it
        // cannot open later.
        EXPECT_FALSE(board->lastDigestNote());
    }
}
