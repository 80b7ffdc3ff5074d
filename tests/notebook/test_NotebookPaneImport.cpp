// The notebook pane's imports: the import button's menu for each kind of open book, a map file
// chosen through the open panel (stored as a new root, or nothing when cancelled or unreadable),
// the note-service chooser and its import, and the open book's imports switching the workspace.
#include "notebook/NotebookPaneFixture.h"

#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "model/AppStoreServices.h"
#include "model/CvBook.h"
#include "model/EverNoteSyncManager.h"
#include "model/ModelNotifications.h"
#include "notebook/NotebookNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/FakeOpenPanel.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"
#include "support/TestHome.h"
#include "support/TestZip.h"

#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

// Records the import calls it receives as text instead of carrying them out, so a test can compare
// ids, their order and the target in one string: notes ABC and DEF for topic T1 become "ABC,DEF ->
// T1". A non-empty root adds " under " and the root, which is how a test sees that an import went
// under a note and not into the notebook itself.
class RecordingService : public EverNoteSyncManager
{
public:
    void importNoteList(const QVariantList &notes, const QString &topicid, const QString &root) override
    {
        QStringList ids;
        for (const QVariant &id : notes)
            ids << id.toString();
        imports << ids.join(',') + " -> " + topicid + (root.isEmpty() ? QString() : " under " + root);
    }
    QStringList imports;
};

// Wires a pane to a controllable open panel and a recording note service, and keeps a copy of the
// notifications the tests look at. The panel and the service are members of the fixture handed out
// as raw pointers, so they have to be uninstalled in TearDown before the fixture is destroyed.
class NotebookPaneImportTest : public NotebookPaneTest
{
protected:
    void SetUp() override
    {
        NotebookPaneTest::SetUp();
        // The panel and the service are in place before the pane opens, so whatever the pane looks
        // up from here on finds these two.
        services::OpenPanel::setCurrent(&panel);
        AppStoreServices::current()->setEvernoteSyncManager(&service);
        // Just these five names are recorded; a notification with another name never shows up in
        // `posted`, so an empty list means none of these five, not complete silence. The handlers
        // capture `this`, which is why their ids are kept for removal.
        for (const QString &name : { notif::kRefreshAfterDBChange, notif::kWaitHUD, notif::kStopWaitHUD,
                 notif::kFocusNoteInDigestView, notif::kQueryImportableNotes })
            m_ids << fnd::NotificationCenter::defaultCenter().addHandler(
                name, nullptr, [this](const fnd::Notification &n) { posted << n; });
        open(800);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 800));
        window->addSubview(workspace);
        // Opening the pane may itself post some of the recorded names. Clearing here lets each
        // test read `posted` as the result of its own actions.
        posted.clear();
    }
    void TearDown() override
    {
        // The center is shared by the whole process, so a handler left behind would write into a
        // destroyed fixture when a later test posts.
        for (auto id : m_ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        // The pane goes while the panel and the service are still installed; swapping the order
        // would have it torn down with both already withdrawn.
        pane.reset();
        AppStoreServices::current()->setEvernoteSyncManager(nullptr);
        services::OpenPanel::setCurrent(nullptr);
        NotebookPaneTest::TearDown();
    }

    // The import menu as shown: its rows' titles and pictures.
    CvUIMenuController *openMenu()
    {
        // Goes through the button's own event, so the wiring from button to menu is tested as
        // well. The result is null both when no popover opened and when the popover holds
        // something other than a menu.
        pane->views().importBtn->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        return pane->popover() ? dynamic_cast<CvUIMenuController *>(pane->popover()->contentViewController())
                               : nullptr;
    }
    static QStringList rows(CvUIMenuController &menu)
    {
        QStringList out;
        for (int row = 0; row < menu.numberOfRowsInSection(menu.menuTableView.get(), 0); ++row) {
            // Reads the command behind the row and not a drawn cell, giving for example
            // "ImportFromMindMap [mindmanager64]".
            const QVariantMap command = menu.commandAt(ui::IndexPath::forRow(row, 0));
            out << command.value("title").toString() + " [" + command.value("image").toString() + "]";
        }
        return out;
    }
    // A click on the menu row whose title begins with `title`.
    void choose(const QString &title)
    {
        // Opens the menu afresh on each call, so it can be used whether or not the menu is already
        // showing. A failed assertion here leaves only this helper, and the calling test carries
        // on with its next line.
        CvUIMenuController *menu = openMenu();
        ASSERT_NE(menu, nullptr);
        // Matching the beginning is needed because rows about the open book carry its title at the
        // end: "CreateNoteFromTOC" has to find "CreateNoteFromTOCOak Book".
        for (int row = 0; row < menu->numberOfRowsInSection(menu->menuTableView.get(), 0); ++row)
            if (menu->commandAt(ui::IndexPath::forRow(row, 0)).value("title").toString().startsWith(title)) {
                menu->didSelectRowAtIndexPath(menu->menuTableView.get(), ui::IndexPath::forRow(row, 0));
                return;
            }
        FAIL() << "no menu row " << title.toStdString();
    }
    std::shared_ptr<CvBook> book(const QString &title)
    {
        // The title is stored only in the BookConfig row, tied to the Book row by the shared md5
        // "B1". That key is fixed, so a test should call this once.
        insert(QStringLiteral("BookConfig"), { { "md5", "B1" }, { "title", title } });
        return store::recordCast<CvBook>(
            insert(QStringLiteral("Book"), { { "md5", "B1" }, { "file", "b.pdf" } }));
    }
    QString mapFile(const QByteArray &document)
    {
        const QString path = QString::fromStdString(vltest::makeTempDir("pane-mmap")) + "/map.mmap";
        // The map is a zip archive with its content in the entry Document.xml. Each call asks for
        // a temporary directory, and the file name in it is always map.mmap.
        vltest::writeZip(path, { { "Document.xml", document } });
        return path;
    }
    QStringList postedNames() const
    {
        QStringList out;
        for (const fnd::Notification &n : posted)
            out << n.name();
        return out;
    }
    QStringList rootsOfT1()
    {
        // Takes the topic's root links in stored order, so comparing two results shows additions,
        // removals and reordering alike.
        return CvModelTool::mindlinksToArray(tool()->getTopicFromId("T1")->mindlinks());
    }

    services::FakeOpenPanel panel;
    RecordingService service;
    std::shared_ptr<ui::Window> window;
    QList<fnd::Notification> posted;
    QList<int> m_ids;
};

// A central topic with two subtopics, the smallest map that shows both nesting and sibling order:
// importing it should give "Centre" with the children "Left" and "Right".
const QByteArray kMap = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                        "<ap:Map xmlns:ap=\"http://schemas.example.com/ap\"><ap:OneTopic>"
                        "<ap:Topic OId=\"c\"><ap:Text PlainText=\"Centre\"/>"
                        "<ap:SubTopics><ap:Topic OId=\"a\"><ap:Text PlainText=\"Left\"/></ap:Topic>"
                        "<ap:Topic OId=\"b\"><ap:Text PlainText=\"Right\"/></ap:Topic></ap:SubTopics>"
                        "</ap:Topic></ap:OneTopic></ap:Map>";

} // namespace

TEST_F(NotebookPaneImportTest, TheMenuOffersWhatTheOpenBookAllows)
{
    struct Case
    {
        const char *why;
        bool book;
        bool pdf;
        QStringList rows;
    };
    const QString file = "ImportFromMindMap [mindmanager64]";
    const QString service = "ImportFromEvernote [evernote64]";
    // The rows are compared as whole lists, so order counts too: the annotation row sits between
    // the contents row and the other notebooks' row, and is the only difference between the EPUB
    // and the PDF.
    const Case cases[] = {
        { "no book: a map file and the note service", false, false, { file, service } },
        { "an EPUB: its contents and other notebooks' notes, no annotations", true, false,
            { file, service, "CreateNoteFromTOCOak Book [bookmark50]",
                "Import cards from other notebooksOak Book [mind_map50]" } },
        { "a PDF: its annotations too", true, true,
            { file, service, "CreateNoteFromTOCOak Book [bookmark50]", "CreateNoteFromPDFOak Book [pdf50]",
                "Import cards from other notebooksOak Book [mind_map50]" } },
    };
    const std::shared_ptr<CvBook> oak = book("Oak Book");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The reader is replaced while the same pane stays open, so the menu has to be built from
        // the current book at each press and not once when the pane opens.
        host.reader = { c.book ? oak : nullptr, c.pdf };
        CvUIMenuController *menu = openMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(rows(*menu), c.rows);
        // The popover grows by 80 points a row: 160 for two rows, 320 for four and 400 for five.
        EXPECT_EQ(pane->popover()->popoverContentSize(), QSizeF(400, 80 * c.rows.size()));
    }
}

TEST_F(NotebookPaneImportTest, AChosenMapFileBecomesANewRootAndACancelledOneNothing)
{
    const QStringList before = rootsOfT1();
    choose("ImportFromMindMap");
    EXPECT_EQ(pane->popover(), nullptr) << "the menu closes";
    // The panel stays open until the test completes it, which leaves room to check the closed menu
    // and the requested file type before any file is chosen.
    ASSERT_TRUE(panel.isOpen());
    EXPECT_EQ(panel.requests().last().fileTypes, QStringList { "mmap" });
    // An empty path is how the panel reports a cancel. It must leave no trace: no root, no
    // recorded notification and no alert.
    panel.complete({});
    EXPECT_EQ(rootsOfT1(), before) << "cancelled";
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(pane->alert(), nullptr);

    choose("ImportFromMindMap");
    panel.complete(mapFile(kMap));
    const QStringList after = rootsOfT1();
    ASSERT_EQ(after.size(), before.size() + 1) << "one new root after the existing ones";
    // The old roots have to keep their places, so the new one can be taken as the last id in the
    // list.
    EXPECT_EQ(after.mid(0, before.size()), before);
    const std::shared_ptr<CvBookNote> centre = tool()->getNoteFromId(after.last());
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->notetitle(), "Centre");
    QStringList children;
    // Follows the stored links of the new root, so this checks the saved tree and the order of the
    // children in it.
    for (const QString &id : CvModelTool::mindlinksToArray(centre->mindlinks()))
        children << tool()->getNoteFromId(id)->notetitle();
    EXPECT_EQ(children, (QStringList { "Left", "Right" }));
    ASSERT_FALSE(posted.isEmpty());
    // Only the last notification is checked; others may come before the refresh, but the refresh
    // has to close the import and name the notebook that changed.
    EXPECT_EQ(posted.last().name(), notif::kRefreshAfterDBChange);
    EXPECT_EQ(posted.last().value("topicid").toString(), "T1");
}

TEST_F(NotebookPaneImportTest, AFileWithoutAReadableMapSaysSoAndStoresNothing)
{
    const QStringList before = rootsOfT1();
    choose("ImportFromMindMap");
    // The archive itself opens and has its Document.xml, but the map inside holds no topic, so the
    // failure comes from the content and not from a missing file.
    panel.complete(mapFile("<ap:Map><ap:OneTopic/></ap:Map>"));
    EXPECT_EQ(rootsOfT1(), before);
    ASSERT_NE(pane->alert(), nullptr);
    EXPECT_EQ(pane->alert()->title(), "ImportFailedTitle");
    EXPECT_EQ(pane->alert()->message(), "MindMapImportFailed");
    // A refresh would announce a change that never happened. Other recorded names are allowed
    // here, so only this one is ruled out.
    EXPECT_FALSE(postedNames().contains(notif::kRefreshAfterDBChange));
}

TEST_F(NotebookPaneImportTest, NoteServiceNotesAreTakenOnlyFromThePanesOwnChooser)
{
    const QVariantMap chosen { { "notelist", QVariantList { "ABC", "DEF" } } };
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // The same notification can come from another screen, so the pane has to judge it by its own
    // popover. The first two posts are refused, one with no popover and one with the menu showing,
    // before the third is accepted.
    center.post(notif::kImportNotesFromEvernote, nullptr, chosen);
    EXPECT_TRUE(service.imports.isEmpty()) << "no popover: another screen's chooser";
    openMenu();
    center.post(notif::kImportNotesFromEvernote, nullptr, chosen);
    EXPECT_TRUE(service.imports.isEmpty()) << "the pane shows its menu, not the chooser";

    // The menu is still open from the step above; choosing presses the import button again and
    // expects a usable menu.
    choose("ImportFromEvernote");
    ASSERT_NE(pane->popover(), nullptr);
    EXPECT_EQ(pane->popover()->contentViewController(), host.chooser.get());
    EXPECT_EQ(pane->popover()->popoverContentSize(), QSizeF(400, 400));
    center.post(notif::kImportNotesFromEvernote, nullptr, chosen);
    EXPECT_EQ(service.imports, QStringList { "ABC,DEF -> T1" }) << "into the notebook, under no note";
    EXPECT_EQ(pane->popover(), nullptr);
    // `posted` has not been cleared since set-up, so this exact list also shows that the two
    // refused posts started no wait display.
    EXPECT_EQ(postedNames(), QStringList { notif::kWaitHUD });
    // The pane keeps the ids until the import finishes, because it needs the first one to find the
    // note to focus.
    EXPECT_EQ(pane->importNoteList(), (QStringList { "ABC", "DEF" }));

    // The engine made a note from the first id: it is focused.
    note("made", "From the service", { { "evernoteid", "abc" } });
    posted.clear();
    center.post(notif::kEvernoteImportFinished, nullptr, { { "importOK", true } });
    // The wait display has to stop before the note is focused, so the order is compared too.
    ASSERT_EQ(postedNames(), (QStringList { notif::kStopWaitHUD, notif::kFocusNoteInDigestView }));
    EXPECT_EQ(posted.last().value("note").value<std::shared_ptr<CvBookNote>>()->noteid(), "made");
    // An emptied list marks that no import of the pane's is pending. That is what makes the
    // failure posted next belong to someone else and stay unreported.
    EXPECT_TRUE(pane->importNoteList().isEmpty());

    posted.clear();
    center.post(notif::kEvernoteImportFinished, nullptr, { { "importOK", false } });
    EXPECT_TRUE(posted.isEmpty()) << "an import the pane did not start (the card editor's)";
    EXPECT_EQ(pane->alert(), nullptr);
}

TEST_F(NotebookPaneImportTest, AFailedNoteServiceImportSaysSo)
{
    choose("ImportFromEvernote");
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    center.post(notif::kImportNotesFromEvernote, nullptr, { { "notelist", QVariantList { "X1" } } });
    // Drops the notice that the import has begun, so what remains was caused by its end.
    posted.clear();
    center.post(notif::kEvernoteImportFinished, nullptr, { { "importOK", false } });
    EXPECT_EQ(postedNames(), QStringList { notif::kStopWaitHUD });
    ASSERT_NE(pane->alert(), nullptr);
    EXPECT_EQ(pane->alert()->title(), "ImportFailedTitle");
    EXPECT_EQ(pane->alert()->message(), "ImportFailed");
}

TEST_F(NotebookPaneImportTest, ServiceIdsMatchWholeOrAsACaseBlindPrefixTakenLiterally)
{
    const QString full = "0123abcd-0000-4000-8000-00000000beef";
    // The two matching rules are split by length, and 36 characters is the full form. If this text
    // were shortened, the first two cases would test the prefix rule instead.
    ASSERT_EQ(full.size(), 36);
    note("whole", "w", { { "evernoteid", full } });
    // Begins with the full id, so a prefix search for that id would fit both this note and
    // "whole"; only an exact match tells them apart.
    note("longer", "l", { { "evernoteid", full + "-copy" } });
    note("percent", "p", { { "evernoteid", "5%off" } });
    note("under", "u", { { "evernoteid", "a_b" } });
    struct Case
    {
        const char *why;
        QString guid;
        QString found; // empty: none
    };
    // The pattern characters matter because a prefix search may be built on one: a live '%' would
    // match everything and "5%OF" would prove nothing. Here "5%OF" finds "5%off", "a_" finds
    // "a_b", and a lone "%" finds nothing as no id begins with it.
    const Case cases[] = {
        { "a full id matches exactly, not an id it begins", full, "whole" },
        { "a full id in other letters matches nothing", full.toUpper(), "" },
        { "a shorter id is a prefix in any case", "5%OF", "percent" },
        { "'%' is a plain character", "%", "" },
        { "'_' is a plain character", "a_", "under" },
        { "'_' matches no other character", "ax", "" },
        { "an empty id matches nothing", "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const std::shared_ptr<CvBookNote> found = NoteSearchViewController::getNoteByEvernoteId(c.guid);
        // A missing note is turned into an empty string, so one comparison covers both outcomes.
        EXPECT_EQ(found ? found->noteid() : QString(), c.found);
    }
}

TEST_F(NotebookPaneImportTest, TheOpenBooksImportsShowTheDocumentBesideTheNotebook)
{
    host.reader = { book("Oak Book"), true };
    struct Case
    {
        const char *why;
        QString item;
        QString posted;
    };
    const Case cases[] = {
        { "contents", "CreateNoteFromTOC", "" },
        { "annotations", "CreateNoteFromPDF", notif::kWaitHUD },
        { "other notebooks' notes", "Import cards from other notebooks", notif::kQueryImportableNotes },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Set back before each case, since the case before has left the workspace side by side and
        // the check below would pass without any switch.
        study.mode = StudyDisplayMode::NotebookOnly;
        posted.clear();
        choose(c.item);
        EXPECT_EQ(pane->popover(), nullptr);
        EXPECT_EQ(study.mode, StudyDisplayMode::SideBySide);
        // Reading position 0 of an empty list gives an empty string, which is how the contents
        // case states that its first recorded name is none at all.
        EXPECT_EQ(postedNames().value(0), c.posted);
        // The contents import may leave its own alert up; it is dismissed so that the next case
        // starts from the bare pane.
        if (pane->tocAlert())
            pane->tocAlert()->dismissWithButtonIndex(0);
    }
    // The annotation import's outcome is read only after the clock has moved on, which lets its
    // deferred work run. The book has no annotations that became notes, so the pane has to say so.
    fnd::Clock::advance(10);
    ASSERT_NE(pane->alert(), nullptr) << "no annotation made a note";
    EXPECT_EQ(pane->alert()->message(), "AnnotationEmpty");
}

TEST_F(NotebookPaneImportTest, TheMapShowsTheImportedTreeATenthOfASecondLater)
{
    // The map has to be showing before the import, because the test is about an open map picking
    // up new notes and not about one built afterwards.
    pane->showMindMap({});
    ASSERT_NE(pane->mindmapView(), nullptr);
    choose("ImportFromMindMap");
    panel.complete(mapFile(kMap));
    advance(300);
    QStringList titles;
    // The map also holds the notebook's own notes, so the test looks for the three imported titles
    // and leaves the rest of the list open.
    for (const auto &node : pane->mindmapView()->notes())
        titles << node->note()->notetitle();
    EXPECT_TRUE(titles.contains("Centre") && titles.contains("Left") && titles.contains("Right"))
        << titles.join(", ").toStdString();
}
