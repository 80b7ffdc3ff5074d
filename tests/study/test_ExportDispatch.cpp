// Every export request reaches the reader pane, which closes its popovers and hands the work to
// the export that writes the format: the stand-in exports record the notebook they were given.
#include "StudyBoardInWindow.h"
#include "model/ModelTestSupport.h"
#include "support/CallRecorder.h"
#include "support/FakeAppServices.h"
#include "support/FakeNotebookPaneHost.h"
#include "support/PdfBuilder.h"

#include "base/ZipExtractor.h"
#include "base/views/CvUIPopoverController.h"
#include "exchange/CvUIFileExportViewController.h"
#include "exchange/DevonExportOperation.h"
#include "exchange/ExportAnkiViewController.h"
#include "exchange/ExportPDFViewController.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/services/FakeSavePanel.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Popover.h"
#include "reader/PdfExportJob.h"
#include "study/StudyNotifications.h"
#include "sync/CvUIEvernoteSettingController.h"

#include <QScopeGuard>

namespace {

// Drives the reader pane's exports on a board shown in a window, with two notebooks kept apart on
// purpose: ACTIVE is open in the reader, PANE is current in the notebook pane. Requests arrive as
// posts to the default notification center or as direct calls on the pane. The tests then look at
// the pane's two popover slots, its export alert, the save panel or the recorded calls. Queued
// work has to be waited for and delayed work needs the manual clock moved, so a result is read
// only after settle, pumpUntil or an advance.
const QString kBook = QString(32, QLatin1Char('b'));

class ExportDispatch : public modeltest::StoreTest, public studytest::StudyBoardInWindow
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // Time stands still from here, so delayed work runs only when a test advances the clock.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        const QString path = fnd::StandardFolders::documentsFolder() + QStringLiteral("/book.pdf");
        ASSERT_TRUE(vltest::PdfBuilder::writeFile(
            path.toStdString(), vltest::PdfBuilder::simpleDocument(2, 400, 600)));
        insert(
            entity::kBook, { { attr::kMd5, kBook }, { attr::kFile, "book.pdf" }, { attr::kBookurl, path } });
        // ACTIVE names the book as its own and starts without notes; the PDF tests count on that
        // to get the warning.
        insert(entity::kTopic,
            { { attr::kTopicid, "ACTIVE" }, { attr::kTitle, "Active" }, { attr::kLocalbookmd5, kBook } });
        // PANE has another title than ACTIVE, so an export's title or file name tells which pane's
        // notebook was taken.
        insert(entity::kTopic, { { attr::kTopicid, "PANE" }, { attr::kTitle, "Pane Notebook" } });
        ASSERT_TRUE(tool()->savedb());
        makeBoard(1200);
        pane->exportFileController = std::make_shared<CvUIFileExportViewController>();
        pane->exportAnkiController = std::make_shared<ExportAnkiViewController>();
        pane->exportPDFController = std::make_shared<ExportPDFViewController>();
        pane->fEvernoteSetting = std::make_shared<CvUIEvernoteSettingController>();
        pane->setNotebookPane(board->fSearchViewController);
        // The engines are handed over as callables that return pointers to this fixture's members,
        // so the pane must not ask for one after the fixture is gone; TearDown closes the board
        // first.
        pane->setExportEngines([this] { return &dropbox; }, [this] { return &evernote; });
        board->fSearchViewController->setCurrTopic("PANE");
        ASSERT_TRUE(pane->goToItem(kBook, "ACTIVE", {}));
        anchor = pane->view();
    }
    // The order matters: queued exports finish while the board, the engines and the store still
    // exist, then the board closes, and the store goes last.
    void TearDown() override
    {
        pane->queue().waitUntilAllOperationsAreFinished();
        closeBoard();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    void post(const QString &name, const QVariantMap &info = {})
    {
        fnd::NotificationCenter::defaultCenter().post(name, nullptr, info);
    }
    // Runs what the pane queued and lets the stand-ins' records arrive.
    void settle()
    {
        pane->queue().waitUntilAllOperationsAreFinished();
        QCoreApplication::processEvents();
    }
    // Opens the menu the way the app asks for it, by a post. The anchor passed as sender is what
    // the export controller later reports as its own sender.
    void openExportMenu()
    {
        post(notif::kOpenFileExport,
            { { QStringLiteral("view"), QVariant::fromValue<ui::View *>(board->view()) },
                { QStringLiteral("sender"), QVariant::fromValue<ui::View *>(anchor) } });
    }

    vltest::FakeAppServices services;
    vltest::CallRecorder calls;
    DropboxSyncManager dropbox;
    EverNoteSyncManager evernote;
    // Not owned: it is the pane's view, valid from the end of SetUp until the board closes.
    ui::View *anchor = nullptr;
};

// The notebook OTHER is neither open in the reader nor current in the notebook pane, so an export
// can know it only from the request itself.
TEST_F(ExportDispatch, EachRequestReachesItsExportWithItsNotebookAndClosesTheMenu)
{
    struct Case
    {
        QString notification;
        QVariantMap info;
        QString exporter;
        QVariantMap given;
    };
    // The Evernote request carries its notebook under "topic" and the engine is given it as
    // "topicid"; the Dropbox request uses "topicid" on both sides.
    const Case cases[] = {
        { notif::kEvernoteExport, { { "topic", "OTHER" }, { "notebookGuid", "GUID" } },
            "EverNoteSyncManager::exportNotebook:", { { "topicid", "OTHER" }, { "notebookGuid", "GUID" } } },
        { notif::kDropboxExport, { { "storePath", "/Apps/Vellorance" }, { "topicid", "OTHER" } },
            "DropboxSyncManager::exportNotebook:",
            { { "storePath", "/Apps/Vellorance" }, { "topicid", "OTHER" } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notification.toStdString());
        openExportMenu();
        // Without an open menu the check that it closes would pass for nothing.
        ASSERT_NE(pane->popoverTopicSwitch(), nullptr);
        // Drops what earlier rounds and the menu's opening recorded, so the count of one below
        // belongs to this post.
        calls.clear();
        post(c.notification, c.info);
        // Looked at before settle, so the menu has to close during the post and not with the
        // queued work.
        EXPECT_EQ(pane->popoverTopicSwitch(), nullptr) << "the export menu closes first";
        settle();
        ASSERT_EQ(calls.named(c.exporter).size(), 1);
        // Compares the whole map: an extra or missing key fails as well as a wrong value.
        EXPECT_EQ(calls.last(c.exporter), c.given);
    }
}

// Unlike the Evernote and Dropbox requests, these ignore the notebook they are sent: the post says
// OTHER, yet the file name starts with the title of ACTIVE.
TEST_F(ExportDispatch, WordAndOmniOutlinerExportTheActiveNotebookIntoTheSaveDialog)
{
    services::FakeSavePanel panel;
    services::SavePanel::setCurrent(&panel);
    for (const auto &[request, type] : { std::pair { notif::kWordOutlinerExport, "docx" },
             std::pair { notif::kOmniOutlinerExport, "oo3" } }) {
        SCOPED_TRACE(type);
        openExportMenu();
        post(request, { { "topic", "OTHER" }, { "arrow", 3 } });
        EXPECT_EQ(pane->popoverTopicSwitch(), nullptr) << "the export menu closes first";
        // The panel opens only after the export has run, so the event loop is pumped until it
        // does.
        modeltest::pumpUntil([&] { return panel.isOpen(); });
        EXPECT_EQ(panel.requests().last().fileType, QLatin1String(type));
        EXPECT_TRUE(panel.requests().last().fileName.startsWith(QStringLiteral("Active(")))
            << "the reader's notebook";
        // An empty path answers the panel as a cancel, which closes it before the next format
        // waits for it to open.
        panel.complete({});
    }
    // The panel is a local object, so the global pointer to it is taken back before it goes out of
    // scope.
    services::SavePanel::setCurrent(nullptr);
}

// The post names ACTIVE, but the operation's title starts with "Pane Notebook": the notebook
// pane's current notebook decides.
TEST_F(ExportDispatch, DevonThinkExportsTheNotebookPanesNotebook)
{
    // The notebook pane asks this stand-in for the note line's cards and the reader pane's queue.
    vltest::FakeNotebookPaneHost host;
    NotebookPaneHost *const workspaceHost = board->fSearchViewController->host();
    board->fSearchViewController->setHost(&host);
    const auto restore = qScopeGuard([&] { board->fSearchViewController->setHost(workspaceHost); });
    insert(entity::kBookNote,
        { { attr::kNoteid, "C1" }, { attr::kTopicid, "PANE" }, { attr::kNotetitle, "Card" } });
    ASSERT_TRUE(tool()->savedb());
    host.listCards = [this](const QString &) { return QList { tool()->getNoteFromId("C1") }; };
    post(notif::kDevonThinkExport, { { "topic", "ACTIVE" } });
    ASSERT_EQ(host.queued.size(), 1);
    const auto devon = std::dynamic_pointer_cast<DevonExportOperation>(host.queued.first());
    ASSERT_NE(devon, nullptr);
    EXPECT_TRUE(devon->title().startsWith("Pane Notebook")) << devon->title().toStdString();
}

TEST_F(ExportDispatch, TheMapPromptsFirstButtonExportsLinksAndTheSecondNone)
{
    services::FakeSavePanel panel;
    services::SavePanel::setCurrent(&panel);
    const QString folder = QString::fromStdString(vltest::makeTempDir("maps"));
    // The index is both the button pressed and the answer: 0 is Yes, 1 is No.
    for (const int index : { 0, 1 }) {
        SCOPED_TRACE(index);
        post(notif::kMindManagerExport);
        ASSERT_NE(pane->exportAlert(), nullptr);
        EXPECT_EQ(pane->exportAlert()->message(), QStringLiteral("ExportHyperLinks"));
        EXPECT_EQ(pane->exportAlert()->actions().at(0).title, QStringLiteral("YesButton"));
        EXPECT_EQ(pane->exportAlert()->actions().at(1).title, QStringLiteral("NoButton"));
        // Lets queued work run with the question still open, so an export that did not wait for
        // the answer would show its panel here.
        settle();
        EXPECT_FALSE(panel.isOpen()) << "nothing before the answer";
        pane->exportAlert()->dismissWithButtonIndex(index);
        modeltest::pumpUntil([&] { return panel.isOpen(); });
        EXPECT_EQ(panel.requests().last().fileType, QStringLiteral("mmap"));
        // Each answer gets a file of its own, so the second round cannot read the first round's
        // map.
        const QString map = folder + QStringLiteral("/map%1.mmap").arg(index);
        panel.complete(map);
        const QByteArray document
            = ZipExtractor::readEntry(map, QStringLiteral("Document.xml"), ZipExtractor::Limits()).data;
        // An unreadable map gives an empty document, which holds no links either; without this
        // check the No round would pass on it.
        ASSERT_FALSE(document.isEmpty());
        EXPECT_EQ(document.contains("revuvivudivud://notebook/ACTIVE"), index == 0) << "links only after Yes";
    }
    services::SavePanel::setCurrent(nullptr);
}

// Two ways into the same export: the posted request leaves the display mode alone, while exportPdf
// called on the pane switches to the document.
TEST_F(ExportDispatch, PdfExportNeedsNotesAndOnlyTheCommandSwitchesToTheDocument)
{
    // Starts from a mode other than DocumentOnly, so that a switch, or its absence, can be seen.
    board->setDisplayMode(StudyDisplayMode::SideBySide);
    post(notif::kExportPdf, { { "renderMode", 1 } });
    ASSERT_NE(pane->exportAlert(), nullptr);
    EXPECT_EQ(pane->exportAlert()->message(), QStringLiteral("ExportWarning0"));
    EXPECT_TRUE(pane->exportAlert()->isVisible());
    EXPECT_EQ(board->displayMode(), StudyDisplayMode::SideBySide) << "ExportPdf leaves the mode";
    pane->exportAlert()->dismissWithButtonIndex(0);

    insert(entity::kBookNote,
        { { attr::kNoteid, "N1" }, { attr::kTopicid, "ACTIVE" }, { attr::kBookmd5, kBook },
            { attr::kNotetitle, "N1" } });
    ASSERT_TRUE(tool()->savedb());
    // The pane still holds the dismissed alert. Keeping that pointer lets the later comparison
    // show that no second alert took its place.
    const auto warned = pane->exportAlert();
    pane->exportPdf();
    EXPECT_EQ(board->displayMode(), StudyDisplayMode::DocumentOnly) << "the command shows the document first";
    EXPECT_EQ(pane->exportAlert(), warned) << "no new warning: the book renders";
    fnd::Clock::advance(200);
    EXPECT_TRUE(pane->fBookViewController()->pdfExport().syncmode()) << "the run has set up";
    // Cancels the run and then steps the clock until it reports its end, so that TearDown does not
    // close the board in the middle of it. The loop gives up after 50 steps of a second.
    pane->fBookViewController()->pdfExport().setCancelPdfExport(true);
    for (int i = 0; i < 50 && pane->fBookViewController()->pdfExport().syncmode(); ++i)
        fnd::Clock::advance(1000);
}

// The export menu and the Evernote settings share the popoverTopicSwitch slot, the Anki and PDF
// dialogs share popover. Opening one replaces what its slot held, and a dialog empties the other
// slot too.
TEST_F(ExportDispatch, PopoversHaveTheirSizesAndReplaceTheirSlotsEarlierOne)
{
    openExportMenu();
    const CvUIPopoverController *menu = pane->popoverTopicSwitch();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->popoverContentSize(), QSizeF(450, 525));
    EXPECT_TRUE(menu->isPopoverVisible());
    EXPECT_EQ(pane->exportFileController->sender(), anchor);

    pane->evernoteSetting(anchor);
    const CvUIPopoverController *settings = pane->popoverTopicSwitch();
    ASSERT_NE(settings, nullptr);
    EXPECT_NE(settings, menu);
    EXPECT_EQ(settings->popoverContentSize(), QSizeF(320, 370));
    EXPECT_EQ(pane->fEvernoteSetting->preferredContentSize(), QSizeF(320, 370));

    pane->exportAnkiPre(anchor);
    EXPECT_EQ(pane->popoverTopicSwitch(), nullptr) << "a dialog closes both slots";
    const CvUIPopoverController *anki = pane->popover();
    ASSERT_NE(anki, nullptr);
    EXPECT_EQ(anki->popoverContentSize(), QSizeF(340, 464));
    EXPECT_TRUE(anki->preferDialogPresent());
    EXPECT_EQ(pane->exportAnkiController->preferredContentSize(), QSizeF(340, 464));

    pane->exportPdfPre(anchor);
    const CvUIPopoverController *pdf = pane->popover();
    ASSERT_NE(pdf, nullptr);
    EXPECT_NE(pdf, anki);
    EXPECT_EQ(pdf->popoverContentSize(), QSizeF(300, 464));
    EXPECT_TRUE(pdf->isPopoverVisible());
    // The dialog's export button runs the PDF export: a notebook without notes is told so.
    pane->exportPDFController->exportTapped(anchor);
    EXPECT_EQ(pane->popover(), nullptr);
    ASSERT_NE(pane->exportAlert(), nullptr);
    EXPECT_EQ(pane->exportAlert()->message(), QStringLiteral("ExportWarning0"));
    pane->exportAlert()->dismissWithButtonIndex(0);
}

// Presses each row of the real menu and listens to the post beside the pane, which acts on the
// same request.
TEST_F(ExportDispatch, TheMenusRowsPostTheirRequestsWithTheActiveNotebook)
{
    struct Case
    {
        const char *command;
        QString notification;
    };
    const Case cases[] = {
        { "ExportWord", notif::kWordOutlinerExport },
        { "ExportOmniOutliner", notif::kOmniOutlinerExport },
        { "ExportMindManager", notif::kMindManagerExport },
        { "ExportDevon", notif::kDevonThinkExport },
        { "ExportEvernote", notif::kEvernoteExportSelect },
        { "ExportDropbox", notif::kDropboxExportSelect },
        { "WifiShare", notif::kEvernoteShareTopic },
        { "ExportBackup", notif::kAppShareTopic },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // Opened anew for each row, because a request may have closed the menu in the round
        // before.
        openExportMenu();
        QVariantMap heard;
        // The handler writes into this round's local map, so it is removed right after the press;
        // the row therefore has to post before the press returns.
        const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
            c.notification, nullptr, [&](const fnd::Notification &n) { heard = n.userInfo(); });
        ui::Button *row = pane->exportFileController->rowButton(QString::fromLatin1(c.command));
        ASSERT_NE(row, nullptr);
        row->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        EXPECT_EQ(heard.value("topic").toString(), QStringLiteral("ACTIVE"));
        EXPECT_EQ(heard.value("arrow").toInt(), 3);
        EXPECT_EQ(heard.value("sender").value<ui::View *>(), row);
        // Some requests raise an alert at once and others only after a delay, so it is dismissed
        // both before and after the clock moves. Left open, it would reach into the next row's
        // round.
        if (pane->exportAlert() && pane->exportAlert()->isVisible())
            pane->exportAlert()->dismissWithButtonIndex(1);
        fnd::Clock::advance(1000);
        if (pane->exportAlert() && pane->exportAlert()->isVisible())
            pane->exportAlert()->dismissWithButtonIndex(1);
    }
}

} // namespace
