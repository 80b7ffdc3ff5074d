// The menu and key command tables of the study workspace and its reader pane, driven as the shell
// drives them (canProcessKeyDown for a menu item's state, then keyDown): what is enabled and
// checked, what the user then sees (display modes, tools, pages, the contents list, the clipboard)
// and what the store file holds (a notebook's sync mode).
#include "StudyBoardInWindow.h"
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"
#include "support/ShotChecks.h"

#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteLineViewController.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookContents.h"
#include "reader/BookViewController.h"
#include "reader/HighlightMaker.h"
#include "reader/NoteCommands.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PageLayout.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/CvUIView.h"
#include "sync/iCloudSyncManager.h"

#include <QMimeData>
#include <gtest/gtest.h>

namespace {

using vltest::PdfBuilder;
// Short names that keep the tables of cases below readable.
constexpr unsigned kShift = ui::KeyModifierShift;
constexpr unsigned kControl = ui::KeyModifierControl;
constexpr unsigned kOption = ui::KeyModifierAlternate;
constexpr unsigned kCommand = ui::KeyModifierCommand;
const QString kUseICloud = QStringLiteral("corvane_useicloudsync");

// Four pages of 400 x 600; an outline of three entries on pages 2, 3 and 4.
std::string outlinedBook()
{
    // Objects are reserved before they are written wherever two of them refer to each other: a
    // page names the tree as its parent, while the tree can list its pages only once they exist.
    PdfBuilder pdf;
    const int tree = pdf.reserve();
    std::string kids;
    std::vector<int> pages;
    for (int i = 0; i < 4; ++i) {
        // The pages have no content stream, so they are blank; only their number and size matter.
        pages.push_back(
            pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(tree) + " /MediaBox [0 0 400 600] >>"));
        kids += PdfBuilder::ref(pages.back()) + " ";
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count 4 >>");
    const int root = pdf.reserve();
    // All three entries get their numbers up front, because each one names its neighbours.
    const int e1 = pdf.reserve(), e2 = pdf.reserve(), e3 = pdf.reserve();
    // `page` counts from zero, so 1 is the second page. For `prev` and `next` 0 means none, which
    // works because object 0 is never an ordinary object in a PDF file. The first entry thus has
    // no /Prev and the last no /Next.
    const auto entry = [&](int id, const char *title, int page, int prev, int next) {
        std::string text = std::string("<< /Title (") + title + ") /Parent " + PdfBuilder::ref(root)
            + " /Dest [" + PdfBuilder::ref(pages[page]) + " /Fit]";
        if (prev)
            text += " /Prev " + PdfBuilder::ref(prev);
        if (next)
            text += " /Next " + PdfBuilder::ref(next);
        pdf.set(id, text + " >>");
    };
    entry(e1, "One", 1, 0, e2);
    entry(e2, "Two", 2, e1, e3);
    entry(e3, "Three", 3, e2, 0);
    pdf.set(root,
        "<< /Type /Outlines /First " + PdfBuilder::ref(e1) + " /Last " + PdfBuilder::ref(e3)
            + " /Count 3 >>");
    return pdf.build(pdf.add(
        "<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + " /Outlines " + PdfBuilder::ref(root) + " >>"));
}

// An iCloud engine whose sign-in state is a plain switch, so a test can change it between two
// commands without an account.
class SignedInICloud : public iCloudSyncManager
{
public:
    bool isAuthenticated() const override { return signedIn; }
    bool signedIn = false;
};

// A note service engine without a network: being signed in is nothing more than userInfo() having
// a value, and the sign-in answers at once.
class SignedInEvernote : public EverNoteSyncManager
{
public:
    std::optional<QVariantMap> userInfo() const override
    {
        if (!signedIn)
            return std::nullopt;
        return QVariantMap { { QStringLiteral("username"), QStringLiteral("reader") } };
    }
    // The sign-in asked for: it succeeds when `signInWorks`.
    void authenticateWithBlock(std::function<void()> done) override
    {
        // `done` runs before this function returns, and it runs after a failed sign-in as well.
        // The caller therefore cannot take the callback for success and has to look at the sign-in
        // state itself.
        signedIn = signInWorks;
        if (done)
            done();
    }
    // Signed in or not at the moment; authenticateWithBlock() overwrites it with `signInWorks`.
    bool signedIn = false;
    bool signInWorks = false;
};

// Commands go through the board as a menu would send them: ask() reads a row's state and press()
// runs the row if it is enabled. Tests that want to see a refusal call keyDown() directly, without
// asking first. The sync tests read the store file itself to see what was saved.
class StudyKeyTablesTest : public modeltest::StoreTest, protected studytest::StudyBoardInWindow
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
        // Stored settings that decide the display mode, the sync state and the check marks; left
        // over from another test they would change the expected answers.
        for (const char *key : { "corvane_uistatus", "corvane_studyboardmode", "corvane_useicloudsync",
                 "corvane_nonwholeword", "corvane_hidenumberonbook" })
            defaults.removeObjectForKey(QString::fromLatin1(key));
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        // Sync mode 1 is local only. 0 stands for synced and 2 for bound to the note service.
        insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T1") }, { attr::kSyncmode, 1 } });
        ASSERT_TRUE(tool()->savedb());
        makeBoard(1000);
        hostBookSummary();
    }
    void TearDown() override
    {
        // A question left open by a test is closed with no button chosen. The board may already be
        // gone if a test failed halfway.
        if (board && board->syncWarning())
            board->syncWarning()->dismissWithButtonIndex(-1);
        // The wait is needed after the cancel, as an operation already running goes on to its end
        // and must find the board still there.
        pane->queue_search().cancelAllOperations();
        pane->queue_search().waitUntilAllOperationsAreFinished();
        closeBoard();
        // Some tests turn this on; it must not reach the next one.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(kUseICloud);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // Every board of these tests is made here, the narrow one too, so each is connected to the
    // engines of the fixture. The base's function alone would leave it without them.
    void makeBoard(qreal width)
    {
        StudyBoardInWindow::makeBoard(width);
        board->setCloudEngine([this]() -> iCloudSyncManager * { return &icloud; });
        board->setSyncEngines([this]() -> DropboxSyncManager * { return &dropbox; },
            [this]() -> EverNoteSyncManager * { return &evernote; });
        board->fSearchViewController->setCurrTopic(QStringLiteral("T1"));
    }
    // Writes the PDF, adds its book row and opens it in T1. The result may be null, so callers
    // assert on it. File name and id are fixed, which allows one such book per test.
    std::shared_ptr<BookViewController> openBook(
        const std::string &pdf = PdfBuilder::simpleDocument(4, 400, 600))
    {
        const QString file = QStringLiteral("keys.pdf");
        const QString path = fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file;
        // Not a fatal assertion, because those cannot be used in a function that returns a value.
        EXPECT_TRUE(PdfBuilder::writeFile(path.toStdString(), pdf));
        const QString md5 = QString(32, QLatin1Char('k'));
        insert(entity::kBook, { { attr::kMd5, md5 }, { attr::kFile, file } });
        pane->goToItem(md5, QStringLiteral("T1"), {});
        const auto reader = pane->fBookViewController();
        if (reader)
            reader->layout().tilePages();
        return reader;
    }
    // The board's answer: enabled, and the check mark it left in a flag that started as `start`.
    struct Answer
    {
        bool enabled;
        bool checked;
    };
    // `start` is the value of the flag before the question. The board only ever sets it, so with
    // `start` true the answer cannot show whether this row would have been checked.
    Answer ask(const QString &command, unsigned flags = 0, bool start = false) const
    {
        bool checked = start;
        const bool enabled = board->canProcessKeyDown(command, flags, &checked);
        return { enabled, checked };
    }
    // The shell's way: run only what is enabled.
    void press(const QString &command, unsigned flags = 0)
    {
        // The check mark is not wanted here, so null is passed in place of the flag.
        if (board->canProcessKeyDown(command, flags, nullptr))
            board->keyDown(command, flags);
    }
    QString storedSyncMode() const
    {
        // Reads the store file with SQL, past the model's objects, so a mode that was set but not
        // saved does not show up.
        const QStringList rows = vltest::sqliteRows(
            m_folder, QStringLiteral("select syncmode from e_Topic where topicid = 'T1'"));
        return rows.isEmpty() ? QStringLiteral("(none)") : rows.first();
    }
    // Sets the mode through the model and saves it, so the model and the file agree before a test
    // asks.
    void setSyncMode(int mode)
    {
        const auto topic = tool()->getTopicFromId(QStringLiteral("T1"));
        ASSERT_TRUE(topic);
        topic->setValue(attr::kSyncmode, mode);
        ASSERT_TRUE(tool()->savedb());
    }

    vltest::FakeAppServices services;
    // The board reaches these engines through the functions given to it in makeBoard(). They are
    // destroyed with the fixture, so TearDown has to close the board before that.
    SignedInICloud icloud;
    DropboxSyncManager dropbox;
    SignedInEvernote evernote;
};

// ---- The board's table ------------------------------------------------------------------------------

TEST_F(StudyKeyTablesTest, RepetitionNeedsADueCardAndUnknownCommandsAndFlagsAreRefused)
{
    ASSERT_TRUE(openBook());
    // The number is set by hand; no count runs in this test.
    board->setDueCount(0);
    EXPECT_FALSE(ask(QStringLiteral("FlashcardsRepetition")).enabled) << "no due card";
    board->setDueCount(1);
    EXPECT_TRUE(ask(QStringLiteral("FlashcardsRepetition")).enabled) << "one due card";

    struct Case
    {
        const char *command;
        unsigned flags;
    };
    // Apart from the first, these are commands or keys given with modifiers that do not belong to
    // them. A row must match its flags exactly, so an extra modifier is refused and not ignored.
    const Case refused[] = {
        { "NoSuchCommand", 0 },
        { "BookMode", kShift },
        { "MiscMode", kCommand },
        { "FlashcardsRepetition", kOption },
        { "z", kControl },
        { "z", kCommand | kOption },
    };
    board->setDisplayMode(StudyDisplayMode::DocumentOnly);
    for (const Case &c : refused) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.flags));
        EXPECT_FALSE(ask(QString::fromLatin1(c.command), c.flags).enabled);
        // Sent although the board has just refused it: keyDown() has to refuse by itself and may
        // not count on the caller having asked.
        board->keyDown(QString::fromLatin1(c.command), c.flags);
        EXPECT_EQ(board->displayMode(), StudyDisplayMode::DocumentOnly) << "nothing happened";
    }
}

TEST_F(StudyKeyTablesTest, MiscModeCyclesTheDisplayModesAndANarrowBoardSkipsSideBySide)
{
    ASSERT_TRUE(openBook());
    // A fixed start, so the order can be followed: notebook, side by side, document and back to
    // the notebook, one step for each press.
    board->setDisplayMode(StudyDisplayMode::NotebookOnly);
    QList<StudyDisplayMode> seen;
    for (int i = 0; i < 3; ++i) {
        press(QStringLiteral("MiscMode"));
        seen << board->displayMode();
    }
    EXPECT_EQ(seen,
        (QList<StudyDisplayMode> {
            StudyDisplayMode::SideBySide, StudyDisplayMode::DocumentOnly, StudyDisplayMode::NotebookOnly }));

    board.reset();
    makeBoard(600);
    // The same start on a board of 600 points. Side by side is not possible there, so the first
    // press already ends at the document and the cycle takes two presses where the wide board
    // needs three.
    board->setDisplayMode(StudyDisplayMode::NotebookOnly);
    seen.clear();
    for (int i = 0; i < 2; ++i) {
        press(QStringLiteral("MiscMode"));
        seen << board->displayMode();
    }
    EXPECT_EQ(
        seen, (QList<StudyDisplayMode> { StudyDisplayMode::DocumentOnly, StudyDisplayMode::NotebookOnly }))
        << "under 640 points the request for side by side shows the other pane alone";
}

TEST_F(StudyKeyTablesTest, DisplayAndNotebookViewCommandsCarryTheirCheckMarks)
{
    ASSERT_TRUE(openBook());
    struct Case
    {
        StudyDisplayMode mode;
        const char *checkedMode;
        const char *checkedView; // null: no notebook view shows
    };
    // The display modes and the notebook's views are two separate groups of check marks. With the
    // document alone, no view is checked, since the notebook pane is not on screen.
    const Case cases[] = {
        { StudyDisplayMode::DocumentOnly, "BookMode", nullptr },
        { StudyDisplayMode::SideBySide, "SideNotesMode", "OutlineMode" },
        { StudyDisplayMode::NotebookOnly, "FullNotesMode", "OutlineMode" },
    };
    for (const Case &c : cases) {
        board->setDisplayMode(c.mode);
        SCOPED_TRACE(c.checkedMode);
        for (const char *name : { "BookMode", "SideNotesMode", "FullNotesMode", "FlashcardsMode" }) {
            const Answer a = ask(QString::fromLatin1(name));
            EXPECT_TRUE(a.enabled) << name;
            // One name of the group matches in each case. FlashcardsMode is in the list to show
            // that it is enabled yet unchecked in all three modes.
            EXPECT_EQ(a.checked, QLatin1String(name) == QLatin1String(c.checkedMode)) << name;
        }
        for (const char *name : { "OutlineMode", "MindmapMode", "HybridMode" }) {
            const Answer a = ask(QString::fromLatin1(name));
            EXPECT_TRUE(a.enabled) << name;
            EXPECT_EQ(a.checked, c.checkedView && QLatin1String(name) == QLatin1String(c.checkedView))
                << name;
        }
        // In two of the three cases BookMode is not the current mode, and the flag still comes
        // back set. Callers have to start with false to get a true answer.
        EXPECT_TRUE(ask(QStringLiteral("BookMode"), 0, true).checked) << "a check mark is never cleared";
    }
    // Puts the document alone on screen first, so that the next command has to change the display
    // mode to make the outline visible.
    press(QStringLiteral("BookMode"));
    EXPECT_EQ(board->displayMode(), StudyDisplayMode::DocumentOnly);
    press(QStringLiteral("OutlineMode"));
    EXPECT_EQ(board->displayMode(), StudyDisplayMode::NotebookOnly) << "the outline comes over the document";
    EXPECT_EQ(board->notebookMode(), QStringLiteral("OutlineMode"));
}

TEST_F(StudyKeyTablesTest, SyncCheckMarksFollowTheCloudSettingAndTheSignedInServices)
{
    ASSERT_TRUE(openBook());
    struct Case
    {
        const char *why;
        int syncmode;
        bool useICloud;
        bool dropboxLinked;
        bool evernoteSignedIn;
        int state; // 0 local, 1 iCloud and Dropbox, 2 note service
    };
    // How the state comes about: mode 1 is local whatever else is set. With iCloud sync on, modes
    // 0 and 2 both show as iCloud. With it off, mode 0 counts as synced only while Dropbox is
    // linked and mode 2 only while the note service is signed in; otherwise the row for local is
    // checked.
    const Case cases[] = {
        { "local only", 1, false, false, false, 0 },
        { "synced by Dropbox, linked", 0, false, true, false, 1 },
        { "synced by Dropbox, not linked", 0, false, false, false, 0 },
        { "bound to the note service, signed in", 2, false, false, true, 2 },
        { "bound to the note service, signed out", 2, false, true, false, 0 },
        { "bound to the note service under iCloud sync", 2, true, false, true, 1 },
        { "synced under iCloud sync", 0, true, false, false, 1 },
        { "local under iCloud sync", 1, true, true, true, 0 },
    };
    const char *rows[] = { "NotebookLocal", "NotebookiCloud", "NotebookDropbox", "NotebookEvernote" };
    // The iCloud and Dropbox rows share state 1, so they are checked together, as in the case
    // "synced by Dropbox, linked".
    const int rowState[] = { 0, 1, 1, 2 };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // All four inputs are set for each case, so none is carried over from the case before.
        setSyncMode(c.syncmode);
        fnd::UserDefaults::standardUserDefaults().setBool(c.useICloud, kUseICloud);
        // An empty account name stands for "not linked".
        dropbox.linkAccountForTesting(c.dropboxLinked ? QStringLiteral("reader") : QString());
        evernote.signedIn = c.evernoteSignedIn;
        for (int i = 0; i < 4; ++i) {
            const Answer a = ask(QString::fromLatin1(rows[i]));
            EXPECT_TRUE(a.enabled) << rows[i];
            EXPECT_EQ(a.checked, rowState[i] == c.state) << rows[i];
        }
    }
}

TEST_F(StudyKeyTablesTest, BindingToTheNoteServiceAsksFirstAndOnlyYesStoresIt)
{
    ASSERT_TRUE(openBook());
    // Signed in beforehand, so the command goes straight to the question without a sign-in step.
    evernote.signedIn = true;
    ASSERT_EQ(storedSyncMode(), QStringLiteral("1"));

    // The command returns while the question is still open; the answer is given below by closing
    // it with a button index.
    press(QStringLiteral("NotebookEvernote"));
    ASSERT_TRUE(board->syncWarning() && board->syncWarning()->isVisible()) << "the warning asks first";
    EXPECT_EQ(
        board->syncWarning()->message(), QCoreApplication::translate("Localizable", "EvernoteSyncWarning"));
    EXPECT_EQ(storedSyncMode(), QStringLiteral("1")) << "nothing changes while it asks";
    board->syncWarning()->dismissWithButtonIndex(1); // "NoButton"
    EXPECT_EQ(storedSyncMode(), QStringLiteral("1"));

    // After a "no" the same command has to ask again, as nothing was remembered from the first
    // answer.
    press(QStringLiteral("NotebookEvernote"));
    ASSERT_TRUE(board->syncWarning() && board->syncWarning()->isVisible());
    EXPECT_EQ(board->syncWarning()->buttonAtIndex(0)->titleForState(ui::ControlStateNormal),
        QCoreApplication::translate("Localizable", "YesButton"));
    board->syncWarning()->dismissWithButtonIndex(0); // "YesButton"
    // Read straight after the answer, with no events processed in between, so the save has to
    // happen within the button's action.
    EXPECT_EQ(storedSyncMode(), QStringLiteral("2")) << "on disk when the answer returns";
    EXPECT_TRUE(ask(QStringLiteral("NotebookEvernote")).checked);

    // Already bound: no question, the mode is set again.
    board->syncWarning()->dismissWithButtonIndex(-1);
    // The board keeps its last alert after it is closed. The same pointer, still not visible,
    // therefore proves that no new question was made.
    const ui::AlertController *before = board->syncWarning();
    press(QStringLiteral("NotebookEvernote"));
    EXPECT_EQ(board->syncWarning(), before) << "no new question";
    EXPECT_FALSE(before->isVisible());
    EXPECT_EQ(storedSyncMode(), QStringLiteral("2"));

    // Back to local only: at once.
    press(QStringLiteral("NotebookLocal"));
    EXPECT_EQ(storedSyncMode(), QStringLiteral("1"));
}

TEST_F(StudyKeyTablesTest, AFailedSignInLeavesTheSyncModeAsItWas)
{
    ASSERT_TRUE(openBook());
    struct Case
    {
        const char *command;
        bool signInWorks;
        const char *stored;
    };
    // Dropbox's engine links nobody here; the note service's sign-in works or not.
    const Case cases[] = {
        { "NotebookDropbox", false, "1" },
        { "NotebookEvernote", false, "1" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // Reset for each case, since the fake sign-in writes this flag.
        evernote.signedIn = false;
        evernote.signInWorks = c.signInWorks;
        press(QString::fromLatin1(c.command));
        EXPECT_EQ(storedSyncMode(), QLatin1String(c.stored));
        // Either no question was ever made or the last one is closed; both mean that the user was
        // not asked.
        EXPECT_TRUE(!board->syncWarning() || !board->syncWarning()->isVisible());
    }
    // A sign-in that works goes on to the question.
    evernote.signInWorks = true;
    // The fake sets the signed-in flag and then calls back, and the question opens from within
    // that callback, before press() returns.
    press(QStringLiteral("NotebookEvernote"));
    ASSERT_TRUE(board->syncWarning() && board->syncWarning()->isVisible());
    board->syncWarning()->dismissWithButtonIndex(0);
    EXPECT_EQ(storedSyncMode(), QStringLiteral("2"));
    // With iCloud sync on and nobody signed in to iCloud nothing changes.
    fnd::UserDefaults::standardUserDefaults().setBool(true, kUseICloud);
    // The notebook is bound to the note service (2) at this point, so a change to synced (0) would
    // show in the file.
    press(QStringLiteral("NotebookiCloud"));
    EXPECT_EQ(storedSyncMode(), QStringLiteral("2"));
    icloud.signedIn = true;
    press(QStringLiteral("NotebookiCloud"));
    EXPECT_EQ(storedSyncMode(), QStringLiteral("0"));
}

TEST_F(StudyKeyTablesTest, AHiddenBoardRefusesEveryCommand)
{
    ASSERT_TRUE(openBook());
    board->setDueCount(3);
    // Hiding the view is the only change; the book is open and cards are due, so the rows below
    // would have nothing else to refuse them for.
    board->view()->setHidden(true);
    // A mix of rows from the board's own table and from the reader pane's, to show that the check
    // comes before both.
    for (const char *name : { "MiscMode", "BookMode", "FlashcardsRepetition", "NotebookLocal", "EditCopy",
             "TextHighlightTool", "PdfZoomIn", "UIKeyInputRightArrow" })
        EXPECT_FALSE(ask(QString::fromLatin1(name)).enabled) << name;
    EXPECT_FALSE(ask(QStringLiteral("z"), kCommand).enabled);
    // A direct call with a command that would leave the document-only mode, so a missing check
    // would be visible.
    board->keyDown(QStringLiteral("FullNotesMode"), 0);
    EXPECT_EQ(board->displayMode(), StudyDisplayMode::DocumentOnly) << "nothing ran";
}

TEST_F(StudyKeyTablesTest, TheReaderPaneAloneTakesCommandsWhileItsSummaryShows)
{
    const auto reader = openBook(outlinedBook());
    ASSERT_TRUE(reader && reader->pdfHandle());
    // Both panes are on screen, so the notebook pane gets the chance to take the command first.
    board->setDisplayMode(StudyDisplayMode::SideBySide);
    // A command only the reader pane knows goes there from side by side.
    press(QStringLiteral("RectHighlightTool"));
    // 2 is the highlight mode of the rectangle tool.
    EXPECT_EQ(reader->highlightMode(), 2);
    // The contents over the pane: the arrows walk the contents, the reader opens the entry.
    press(QStringLiteral("BookTOC"));
    fnd::Clock::advance(200); // the wide workspace hands the contents to the root
    ASSERT_TRUE(pane->summaryShown());
    // The contents were just opened and have no selected row, so the arrow lands on the first one.
    press(ui::KeyCommand::kInputDownArrow);
    const auto selected = pane->fSkUIView()->fSummaryTableView()->indexPathForSelectedRow();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->row, 0);
}

TEST_F(StudyKeyTablesTest, CommandsBothPanesTakeGoToTheNotebookPaneFirstButCopyToTheReader)
{
    const auto reader = openBook();
    ASSERT_TRUE(reader && reader->pdfHandle());
    // Two notes on the same page: the reader's focus goes to the second, and the outline's
    // selection is put on the first below. The note id on the clipboard then tells which pane
    // answered.
    const auto first = reader->highlightMaker().highlightWithRect(QRectF(40, 40, 120, 60), 1);
    const auto second = reader->highlightMaker().highlightWithRect(QRectF(40, 300, 120, 60), 1);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(reader->noteCommands().visibleFocusNote(), second) << "the reader's focus is the newer note";
    board->setDisplayMode(StudyDisplayMode::SideBySide);
    DigestTableView *outline = board->fSearchViewController->noteTableView();
    ASSERT_TRUE(outline);
    // The outline's rows are read only after the manual clock has moved on, which lets its delayed
    // update list the new notes.
    fnd::Clock::advance(2000);
    const NoteInfoList &rows = outline->infoLst();
    // -1 means not found. Rows may be null or carry no note, so both are checked before the id is
    // compared.
    int firstRow = -1;
    for (int row = 0; row < rows.size(); ++row)
        if (rows.at(row) && rows.at(row)->note && rows.at(row)->note->noteid() == first->noteid())
            firstRow = row;
    ASSERT_GE(firstRow, 0) << "the outline lists the older note";
    outline->setSelIndexPath(ui::IndexPath::forRow(firstRow, 0));

    // Copy Link is forwarded: the notebook pane first while it shows. Copy has its own row: the
    // reader pane first while the document shows.
    ui::Pasteboard *pasteboard = ui::Pasteboard::generalPasteboard();
    struct Case
    {
        const char *command;
        StudyDisplayMode mode;
        std::shared_ptr<CvBookNote> copied;
    };
    // The two commands differ only side by side. With a single pane on screen, that pane answers
    // for both, whichever would otherwise come first.
    const Case cases[] = {
        { "EditCopyLink", StudyDisplayMode::SideBySide, first },
        { "EditCopyLink", StudyDisplayMode::NotebookOnly, first },
        { "EditCopyLink", StudyDisplayMode::DocumentOnly, second },
        { "EditCopy", StudyDisplayMode::SideBySide, second },
        { "EditCopy", StudyDisplayMode::NotebookOnly, first },
        { "EditCopy", StudyDisplayMode::DocumentOnly, second },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " in display mode " + std::to_string(int(c.mode)));
        board->setDisplayMode(c.mode);
        // Emptied for each case, or a command that copied nothing would pass with the item of the
        // case before.
        pasteboard->setItems({});
        press(QString::fromLatin1(c.command));
        const QList<QVariantMap> items = pasteboard->items();
        ASSERT_EQ(items.size(), 1);
        // The link sits in the note link type after one command and in the plain text after the
        // other. Joining the two lets one check serve both.
        const QString link = QString::fromUtf8(items[0].value(ui::PasteboardType::kNoteLink).toByteArray())
            + pasteboard->string();
        EXPECT_TRUE(link.contains(c.copied->noteid())) << link.toStdString();
    }
}

// ---- The reader pane's table -----------------------------------------------------------------------

TEST_F(StudyKeyTablesTest, ToolRowsWhileDrawingAndInReview)
{
    const auto reader = openBook();
    ASSERT_TRUE(reader && reader->pdfHandle());
    pane->pencilHighlight();
    // Values from 4 up are the drawing tools, below that the other tools. The exact value is kept
    // so the next check can tell "unchanged" from "another drawing tool".
    ASSERT_GE(reader->highlightMode(), 4);
    const qint64 drawing = reader->highlightMode();

    const Answer scribble = ask(QStringLiteral("ScribbleHighlightTool"));
    EXPECT_TRUE(scribble.enabled);
    EXPECT_TRUE(scribble.checked);
    // The row is enabled and checked, so this press does reach the board; choosing the current
    // tool again must not end or restart the drawing.
    press(QStringLiteral("ScribbleHighlightTool"));
    EXPECT_EQ(reader->highlightMode(), drawing) << "drawing stays as it is";

    press(QStringLiteral("SelectTool"));
    EXPECT_EQ(reader->highlightMode(), 0) << "drawing ends, then the pan tool";

    // Review mode: the tool, granularity and reader-count rows are refused.
    pane->fNoteLineController->setReviewMode(2);
    for (const char *name : { "SelectTool", "TextHighlightTool", "ScribbleHighlightTool", "SelectWord",
             "SelectChar", "OneBookView", "TwoBookView", "ThreeBookView" })
        EXPECT_FALSE(pane->canProcessKeyDown(QString::fromLatin1(name), 0, nullptr)) << name;
    // Leaving review mode brings the rows back, which shows that the mode and nothing else had
    // refused them.
    pane->fNoteLineController->setReviewMode(0);
    EXPECT_TRUE(pane->canProcessKeyDown(QStringLiteral("SelectWord"), 0, nullptr));
}

TEST_F(StudyKeyTablesTest, GranularityLayoutAndMarginRowsCheckAndStore)
{
    const auto reader = openBook();
    ASSERT_TRUE(reader && reader->pdfHandle());
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();

    // The choice holds at once: its row is checked and the next highlight keeps it.
    struct Granularity
    {
        const char *command;
        bool wholeWord;
    };
    // Character first, then word, so each choice has to replace the other one.
    for (const Granularity &g : { Granularity { "SelectChar", false }, Granularity { "SelectWord", true } }) {
        SCOPED_TRACE(g.command);
        press(QString::fromLatin1(g.command));
        // The value expected after SelectWord is false, which a key that was never written could
        // give as well, so its presence is checked separately.
        ASSERT_TRUE(defaults.objectForKey(QStringLiteral("corvane_nonwholeword")).isValid());
        // The setting is stored the other way round: true means by character, not by whole word.
        EXPECT_EQ(defaults.boolForKey(QStringLiteral("corvane_nonwholeword")), !g.wholeWord);
        EXPECT_EQ(pane->wholeWord(), g.wholeWord);
        EXPECT_EQ(ask(QStringLiteral("SelectWord")).checked, g.wholeWord);
        EXPECT_EQ(ask(QStringLiteral("SelectChar")).checked, !g.wholeWord);
        const auto note = reader->highlightMaker().highlightWithRect(QRectF(40, 40, 120, 60), 1);
        ASSERT_TRUE(note);
        EXPECT_EQ(note->wholeWord(), g.wholeWord) << "the note keeps the granularity it was made with";
    }

    // This setting is negative too: it says whether the numbers are hidden. SetUp removed it, and
    // an absent key means shown, so the row starts checked and the first press stores true.
    EXPECT_TRUE(ask(QStringLiteral("BookMarginNumbers")).checked) << "numbers show while not hidden";
    press(QStringLiteral("BookMarginNumbers"));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("corvane_hidenumberonbook")));
    EXPECT_FALSE(ask(QStringLiteral("BookMarginNumbers")).checked);
    EXPECT_FALSE(ask(QStringLiteral("BookMarginEmbedNotes")).enabled) << "a PDF book embeds no notes";

    // Page flipping: checked once it flips; pressed again it does nothing.
    press(QStringLiteral("BookPageFlip"));
    // Layout 1 flips page by page, 0 scrolls through a column of pages.
    ASSERT_EQ(reader->pageLayout(), 1);
    const Answer flip = ask(QStringLiteral("BookPageFlip"));
    EXPECT_TRUE(flip.enabled);
    EXPECT_TRUE(flip.checked);
    // The row is enabled, so the press is carried out, but it sets the layout instead of toggling
    // it.
    press(QStringLiteral("BookPageFlip"));
    EXPECT_EQ(reader->pageLayout(), 1) << "the layout stays";
    EXPECT_FALSE(ask(QStringLiteral("BookPageScroll")).checked);
    press(QStringLiteral("BookPageScroll"));
    EXPECT_EQ(reader->pageLayout(), 0);

    EXPECT_TRUE(ask(QStringLiteral("OneBookView")).checked);
    press(QStringLiteral("TwoBookView"));
    // The command opens a second reader beside the first, and the row's check mark follows the
    // number of readers.
    EXPECT_EQ(pane->bookViewControllerCount(), 2);
    EXPECT_TRUE(ask(QStringLiteral("TwoBookView")).checked);
}

TEST_F(StudyKeyTablesTest, WithAPopoverOpenOnlyPartAAnswers)
{
    const auto reader = openBook();
    ASSERT_TRUE(reader && reader->pdfHandle());
    // The new highlight becomes the focus note, without which EditAddText would be refused anyway.
    // The two checks below confirm that the rows are enabled before the popover opens.
    ASSERT_TRUE(reader->highlightMaker().highlightWithRect(QRectF(40, 40, 120, 60), 1));
    EXPECT_TRUE(pane->canProcessKeyDown(QStringLiteral("EditAddText"), 0, nullptr));
    EXPECT_TRUE(pane->canProcessKeyDown(ui::KeyCommand::kInputRightArrow, 0, nullptr));
    pane->multiView(pane->view());
    ASSERT_TRUE(pane->popover()) << "the layout menu is open";
    // Tools, layouts, reader count and margin rows go on working under the popover, since they are
    // settings and do not act on a note or on the page in view.
    for (const char *name : { "TextHighlightTool", "BookPageFlip", "OneBookView", "BookMarginSwitch" })
        EXPECT_TRUE(pane->canProcessKeyDown(QString::fromLatin1(name), 0, nullptr)) << name;
    for (const QString &name : { QStringLiteral("EditAddText"), QStringLiteral("PdfZoomIn"),
             QStringLiteral("EditCopy"), ui::KeyCommand::kInputRightArrow })
        EXPECT_FALSE(pane->canProcessKeyDown(name, 0, nullptr)) << qPrintable(name);
    // Closed again so that no popover is left open when the fixture is torn down.
    pane->closePopover(false);
}

TEST_F(StudyKeyTablesTest, AnotherAuthorsNoteRefusesChangesButTakesComments)
{
    // The forum id makes the notebook a shared one, where it matters who wrote a note.
    tool()->getTopicFromId(QStringLiteral("T1"))->setString(QStringLiteral("forumid"), QStringLiteral("F1"));
    ASSERT_TRUE(tool()->savedb());
    const auto reader = openBook();
    ASSERT_TRUE(reader && reader->pdfHandle());
    const auto note = reader->highlightMaker().highlightWithRect(QRectF(40, 40, 120, 60), 1);
    ASSERT_TRUE(note);
    // Set after the note was made and still in focus, so the rows below are asked about this very
    // note.
    note->setString(QStringLiteral("author"), QStringLiteral("someone else"));
    ASSERT_EQ(reader->focusNote(), note);
    for (const char *name : { "EditDeleteNote", "EditTagNote", "EditColorNote", "EditAddTitle" })
        EXPECT_FALSE(pane->canProcessKeyDown(QString::fromLatin1(name), 0, nullptr)) << name;
    // These rows do not alter the other author's part: they add a comment or a picture, or make a
    // copy.
    for (const char *name : { "EditAddText", "EditCloneNote", "EditAddPicture" })
        EXPECT_TRUE(pane->canProcessKeyDown(QString::fromLatin1(name), 0, nullptr)) << name;
    // Sent directly, past the refusal shown above, so that keyDown() has to protect the note by
    // itself.
    board->keyDown(QStringLiteral("EditDeleteNote"), 0);
    EXPECT_TRUE(tool()->getNoteFromId(note->noteid())) << "the note stays";
}

TEST_F(StudyKeyTablesTest, ArrowsPageOrWalkTheContents)
{
    const auto reader = openBook(outlinedBook());
    ASSERT_TRUE(reader && reader->pdfHandle());
    // The rows of the contents list match the outline of the test book: row 0 leads to page 2 and
    // row 2 to page 4.
    ASSERT_EQ(reader->contents().toc().size(), 3);
    EXPECT_FALSE(pane->canProcessKeyDown(ui::KeyCommand::kInputLeftArrow, kShift, nullptr)) << "Shift+left";
    EXPECT_FALSE(pane->canProcessKeyDown(ui::KeyCommand::kInputLeftArrow, kShift | kOption, nullptr));

    // The contents list open with nothing selected: down selects row 0 and opens its entry.
    press(QStringLiteral("BookTOC"));
    fnd::Clock::advance(200); // the wide workspace hands the contents to the root
    ASSERT_TRUE(pane->summaryShown()) << "the contents list shows";
    ui::TableView *table = pane->fSkUIView()->fSummaryTableView().get();
    // Opening the contents may leave a row selected; passing no index path clears it, which is the
    // starting point this step needs.
    table->selectRowAtIndexPath(std::nullopt, false, ui::TableView::ScrollPosition::None);
    const int before = reader->currPage();
    press(ui::KeyCommand::kInputDownArrow);
    ASSERT_TRUE(table->indexPathForSelectedRow());
    EXPECT_EQ(table->indexPathForSelectedRow()->row, 0) << "nothing selected: row 0";
    // currPage() counts from 1, and the first entry points to the book's second page.
    EXPECT_EQ(reader->currPage(), 2) << "the first entry's page (from page " << before << ")";

    // On the last entry, down does nothing: the row and the page stay.
    if (!pane->summaryShown()) {
        press(QStringLiteral("BookTOC"));
        fnd::Clock::advance(200);
    }
    ASSERT_TRUE(pane->summaryShown());
    // Row 2 is the last of the three. The page is read after the row is chosen, so the checks
    // below see only what the key does.
    table->selectRowAtIndexPath(ui::IndexPath::forRow(2, 0), false, ui::TableView::ScrollPosition::None);
    const int page = reader->currPage();
    press(ui::KeyCommand::kInputDownArrow);
    EXPECT_EQ(table->indexPathForSelectedRow()->row, 2);
    EXPECT_EQ(reader->currPage(), page);
    ASSERT_TRUE(pane->summaryShown()) << "still open";

    // Option+left pages even with the contents open.
    press(ui::KeyCommand::kInputLeftArrow, kOption);
    // The reader is past its first page by now, so there is a page to go back to. Only the page
    // moves; the plain arrow would have moved the row.
    EXPECT_EQ(reader->currPage(), page - 1);
    EXPECT_EQ(table->indexPathForSelectedRow()->row, 2) << "the contents row stays";
}

TEST_F(StudyKeyTablesTest, ZoomStepsStopAtOneAndKeepTheCentreInsideTheContent)
{
    // Scale before, direction and scale after, for a range of 0.25 to 4.
    struct Case
    {
        const char *why;
        double s0;
        bool in;
        double s1;
    };
    // A step in divides by 0.7 and a step out multiplies by it. 0.9 / 0.7 is about 1.29 and 1.2 x
    // 0.7 is 0.84; both would jump over 1 and stop there instead. From 1 itself the full step is
    // taken. 3.8 / 0.7 is about 5.43 and 0.3 x 0.7 is 0.21, which the limits hold at 4 and 0.25.
    const Case scales[] = {
        { "0.9 in stops at 1", 0.9, true, 1.0 },
        { "1 in", 1.0, true, 1.0 / 0.7 },
        { "1.2 out stops at 1", 1.2, false, 1.0 },
        { "1 out", 1.0, false, 0.7 },
        { "the maximum", 3.8, true, 4.0 },
        { "the minimum", 0.3, false, 0.25 },
    };
    // The size of the content at a given scale. It is passed as a function because the step has to
    // know the size at the new scale, which it works out itself.
    const auto content = [](double s) { return QSizeF(1000 * s, 2000 * s); };
    for (const Case &c : scales) {
        SCOPED_TRACE(c.why);
        const auto r = CvUIDetailViewController::zoomStepOf(
            QPointF(0, 0), QSizeF(400, 300), c.s0, 0.25, 4.0, c.in, content);
        EXPECT_DOUBLE_EQ(r.scale, c.s1);
    }
    // The centre (500, 1000 unzoomed) stays the centre at the new scale.
    auto r = CvUIDetailViewController::zoomStepOf(
        QPointF(300, 850), QSizeF(400, 300), 1.0, 0.25, 4.0, true, content);
    // The view's middle is at 300 + 200 = 500 and 850 + 150 = 1000. Divided by 0.7 these become
    // about 714.3 and 1428.6; taking off half the view again gives about 514.3 and 1278.6, well
    // inside the enlarged content.
    EXPECT_NEAR(r.offset.x(), 500 / 0.7 - 200, 1e-9);
    EXPECT_NEAR(r.offset.y(), 1000 / 0.7 - 150, 1e-9);
    // At the right and bottom edges the offset stops there: zoomed out from the far corner, the
    // centre's place would leave blank content beyond the edges.
    r = CvUIDetailViewController::zoomStepOf(
        QPointF(600, 1700), QSizeF(400, 300), 1.0, 0.25, 4.0, false, content);
    // The middle (800, 1850) would move to (560, 1295), an offset of (360, 1145). The content is
    // then 700 x 1400 and allows at most 700 - 400 = 300 and 1400 - 300 = 1100, so both values are
    // cut back.
    EXPECT_DOUBLE_EQ(r.offset.x(), 1000 * 0.7 - 400);
    EXPECT_DOUBLE_EQ(r.offset.y(), 2000 * 0.7 - 300);
    // Content smaller than the view: never negative.
    r = CvUIDetailViewController::zoomStepOf(QPointF(0, 0), QSizeF(400, 300), 0.3, 0.1, 4.0, false, content);
    // At 0.21 the content is 210 x 420. The furthest offset across would be 210 - 400 = -190, so
    // the lower limit of 0 has to win over the upper one. The smallest scale is 0.1 here, so the
    // step is not held back.
    EXPECT_EQ(r.offset, QPointF(0, 0));
}

TEST_F(StudyKeyTablesTest, ZoomKeysZoomThePdfShown)
{
    const auto reader = openBook();
    ASSERT_TRUE(reader && reader->pdfHandle());
    // Pages flip: the page in view zooms.
    ASSERT_EQ(reader->pageLayout(), 1);
    // When pages flip, each page has a scroll view of its own; the one for the current page is the
    // one that zooms.
    ui::ScrollView *scroll = reader->currPageView().get();
    ASSERT_TRUE(scroll);
    const double s0 = scroll->zoomScale();
    press(QStringLiteral("="));
    EXPECT_GT(scroll->zoomScale(), s0);
    press(QStringLiteral("-"));
    // Dividing by 0.7 and multiplying by it again cancel out as long as neither a limit nor the
    // stop at 1 lies between. The tolerance covers the rounding.
    EXPECT_NEAR(scroll->zoomScale(), s0, 1e-9);

    // An EPUB book: the zoom keys and Command+"c" are refused and change nothing.
    reader->setEpub(true);
    for (const char *name : { "=", "-", "PdfZoomIn", "PdfZoomOut" })
        EXPECT_FALSE(ask(QString::fromLatin1(name)).enabled) << name;
    EXPECT_FALSE(ask(QStringLiteral("c"), kCommand).enabled);
    // The scale must also stay when the key is sent without asking first.
    board->keyDown(QStringLiteral("="), 0);
    EXPECT_NEAR(scroll->zoomScale(), s0, 1e-9);
    // The mark is taken back because the open book is in fact a PDF.
    reader->setEpub(false);
}

// The View menu's zoom items (and the "=" and "-" keys) act on the reader or the map, whichever has
// the keyboard focus (a click on the page or on the map put it there); with neither focused, the
// page of the document on screen.
TEST_F(StudyKeyTablesTest, TheViewMenusZoomActsOnTheReaderOrTheMapWhicheverHasTheFocus)
{
    const auto reader = openBook();
    ASSERT_TRUE(reader && reader->pdfHandle());
    ASSERT_EQ(reader->pageLayout(), 1) << "pages flip: the page in view zooms";
    using M = StudyDisplayMode;
    // Which view is made first responder before the command is sent.
    enum class Focus { None, Reader, Map };
    // Which of the two scales may change; the other has to stay where it was.
    enum class Zoomed { Page, Map, Nothing };
    struct Case
    {
        const char *why;
        M mode;
        bool map; // the notebook pane shows its map, else its outline
        Focus focus;
        const char *command;
        Zoomed zoomed;
    };
    // Focus decides only between views that are on screen. With the notebook alone a focused
    // reader loses to the map, and with the document alone a focused map loses to the page.
    // Without a map and without a page, nothing is left to zoom and the row is off.
    const Case cases[] = {
        { "beside the map, nothing focused yet: the page", M::SideBySide, true, Focus::None, "ZoomIn",
            Zoomed::Page },
        { "the map clicked: the map", M::SideBySide, true, Focus::Map, "ZoomIn", Zoomed::Map },
        { "the page clicked: the page", M::SideBySide, true, Focus::Reader, "ZoomOut", Zoomed::Page },
        { "Actual Size on the map", M::SideBySide, true, Focus::Map, "ActualSize", Zoomed::Map },
        { "Actual Size on the page", M::SideBySide, true, Focus::Reader, "ActualSize", Zoomed::Page },
        { "the = key follows the focus as well", M::SideBySide, true, Focus::Map, "=", Zoomed::Map },
        { "the - key too", M::SideBySide, true, Focus::Reader, "-", Zoomed::Page },
        { "the notebook alone: its map, the page being hidden", M::NotebookOnly, true, Focus::Reader,
            "ZoomOut", Zoomed::Map },
        { "the document alone: the page, the map being hidden", M::DocumentOnly, true, Focus::Map, "ZoomIn",
            Zoomed::Page },
        { "beside the outline: the page", M::SideBySide, false, Focus::None, "ZoomIn", Zoomed::Page },
        { "the outline alone: nothing zooms, the item is off", M::NotebookOnly, false, Focus::None, "ZoomIn",
            Zoomed::Nothing },
    };
    // Neither start scale is 1, so Actual Size has to move whichever view it acts on.
    constexpr double kPageScale = 1.5;
    constexpr double kMapScale = 0.5;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The view command is sent while both panes show, since choosing a view over the document
        // alone changes the display mode as well. The mode of the case is therefore set last.
        board->setDisplayMode(M::SideBySide);
        press(QString::fromLatin1(c.map ? "MindmapMode" : "OutlineMode"));
        board->setDisplayMode(c.mode);
        window->layoutIfNeeded();
        // Null while the outline shows, so the map's checks below have to allow for that.
        MindMapScrollView *map = board->fSearchViewController->noteMindMap();
        ASSERT_EQ(map != nullptr, c.map);
        ui::ScrollView *page = reader->currPageView().get();
        ASSERT_TRUE(page);
        // Both scales are set again for each case, or the zoom of one would count as a change in
        // the next.
        page->setZoomScale(kPageScale);
        if (map)
            map->setZoomScale(kMapScale);
        // The focus is cleared before it is given out anew, otherwise the view focused by the case
        // before would still hold it.
        window->setFirstResponder(nullptr);
        if (c.focus == Focus::Reader)
            reader->becomeFirstResponder();
        if (c.focus == Focus::Map)
            board->fSearchViewController->mindmapView()->becomeFirstResponder();
        EXPECT_EQ(ask(QString::fromLatin1(c.command)).enabled, c.zoomed != Zoomed::Nothing);
        // Sent without asking, so the case in which the row is off also shows that the command
        // then changes nothing.
        board->keyDown(QString::fromLatin1(c.command), 0);
        const bool pageZoomed = std::abs(page->zoomScale() - kPageScale) > 1e-6;
        const bool mapZoomed = map && std::abs(map->zoomScale() - kMapScale) > 1e-6;
        EXPECT_EQ(pageZoomed, c.zoomed == Zoomed::Page) << "page at " << page->zoomScale();
        EXPECT_EQ(mapZoomed, c.zoomed == Zoomed::Map) << "map at " << (map ? map->zoomScale() : 0);
        // Being changed is not enough for Actual Size: the scale has to end at 1. For the page,
        // the other commands are checked for their direction, with "=" counting as zooming in.
        if (QLatin1String(c.command) == QLatin1String("ActualSize"))
            EXPECT_NEAR(c.zoomed == Zoomed::Page ? page->zoomScale() : map->zoomScale(), 1.0, 1e-6);
        else if (c.zoomed == Zoomed::Page)
            EXPECT_EQ(page->zoomScale() > kPageScale,
                QLatin1String(c.command) == QLatin1String("ZoomIn")
                    || QLatin1String(c.command) == QLatin1String("="));
    }
}

// Ctrl with the wheel turned up zooms in wherever it zooms: the flipping page, the column of pages
// scrolled through, the map; turned down it zooms out.
TEST_F(StudyKeyTablesTest, CtrlAndTheWheelUpZoomInAndDownZoomOutInEveryZoomableView)
{
    const auto reader = openBook();
    ASSERT_TRUE(reader && reader->pdfHandle());
    enum class View { Page, Column, Map };
    struct Case
    {
        const char *why;
        View view;
        qreal dy; // above 0: the wheel turned up
        bool in;
    };
    const Case cases[] = {
        { "the page, up", View::Page, 40, true },
        { "the page, down", View::Page, -40, false },
        { "the column of pages, up", View::Column, 40, true },
        { "the column of pages, down", View::Column, -40, false },
        { "the map, up", View::Map, 40, true },
        { "the map, down", View::Map, -40, false },
    };
    double time = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The map view is chosen while both panes show and is then left alone on screen; the two
        // page cases show the document alone and differ in the page layout.
        if (c.view == View::Map) {
            board->setDisplayMode(StudyDisplayMode::SideBySide);
            press(QStringLiteral("MindmapMode"));
            board->setDisplayMode(StudyDisplayMode::NotebookOnly);
        } else {
            board->setDisplayMode(StudyDisplayMode::DocumentOnly);
            press(QString::fromLatin1(c.view == View::Page ? "BookPageFlip" : "BookPageScroll"));
            ASSERT_EQ(reader->pageLayout(), c.view == View::Page ? 1 : 0);
            reader->layout().tilePages();
        }
        window->layoutIfNeeded();
        // Each layout zooms another view: the map, the current page's own scroll view, or the
        // reader's whole view for the column. The cast gives null if that view does not scroll,
        // which the assertion catches.
        ui::ScrollView *zoomed = c.view == View::Map ? board->fSearchViewController->noteMindMap()
            : c.view == View::Page                   ? reader->currPageView().get()
                                                     : dynamic_cast<ui::ScrollView *>(reader->view());
        ASSERT_TRUE(zoomed);
        // Room both ways, in the middle of each view's range.
        zoomed->setZoomScale(c.view == View::Map ? 0.5 : c.view == View::Page ? 2.0 : 0.8);
        // Read back instead of reusing the number above, in case the view limits the scale it is
        // given.
        const double before = zoomed->zoomScale();
        // A scroll view's own coordinates start at its content offset, so half of the bounds is
        // added to the offset: at offset (300, 500) and 800 x 600 the middle is (700, 800). It is
        // then converted to the window, where the wheel event is sent.
        const QPointF middle = zoomed->convertPointTo(
            zoomed->contentOffset() + QPointF(zoomed->bounds().width() / 2, zoomed->bounds().height() / 2),
            nullptr);
        // Each turn gets a later time, so two cases do not run into one gesture.
        time += 1;
        // The modifier that zooms is kCommand, not kControl.
        window->sendScrollWheel(middle, QPointF(0, c.dy), false, time, kCommand);
        EXPECT_EQ(zoomed->zoomScale() > before, c.in) << before << " -> " << zoomed->zoomScale();
        // Needed for the turns down, where "not larger" would also hold if the wheel had done
        // nothing.
        EXPECT_NE(zoomed->zoomScale(), before);
    }
}

TEST_F(StudyKeyTablesTest, CopyLinkPutsTheVisibleFocusNotesLinkOnTheClipboardAndSaysSo)
{
    const auto reader = openBook();
    ASSERT_TRUE(reader && reader->pdfHandle());
    const auto note = reader->highlightMaker().highlightWithRect(QRectF(40, 40, 120, 60), 1);
    ASSERT_TRUE(note);
    ASSERT_TRUE(reader->noteCommands().visibleFocusNote());
    // The messages shown to the user, collected as they are posted.
    QList<QVariantMap> huds;
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kShowHUD, nullptr, [&huds](const fnd::Notification &n) { huds << n.userInfo(); });

    ASSERT_TRUE(ask(QStringLiteral("EditCopyLink")).enabled);
    board->keyDown(QStringLiteral("EditCopyLink"), 0);
    // Removed here and not left to the fixture, because the block holds a reference to the local
    // list `huds`.
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    ui::Pasteboard *pasteboard = ui::Pasteboard::generalPasteboard();
    EXPECT_EQ(pasteboard->string(), QStringLiteral("revuvivudivud://note/") + note->noteid());
    ASSERT_EQ(huds.size(), 1);
    EXPECT_EQ(huds[0].value(QStringLiteral("message")).toString(),
        QCoreApplication::translate("Localizable", "LinkCopyied"));
    EXPECT_EQ(huds[0].value(QStringLiteral("duration")).toDouble(), 2.0);

    // "EditCopy" (Ctrl+C): the note itself, its copy link and its rich text.
    board->keyDown(QStringLiteral("EditCopy"), 0);
    // The copy replaces what Copy Link had put on the clipboard, so exactly one item is left.
    const QList<QVariantMap> items = pasteboard->items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0], note->pasteboardItemForCopy());
    // The link of a copied note says `notecopy` where Copy Link says `note`, so whoever pastes it
    // can tell a copy of the note from a link to it.
    EXPECT_EQ(items[0].value(ui::PasteboardType::kNoteLink).toByteArray(),
        (QStringLiteral("revuvivudivud://notecopy/") + note->noteid()).toUtf8());
}

} // namespace
