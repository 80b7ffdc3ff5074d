// The reader pane imports the notes other notebooks hold on the open book: a dialog lists those
// notebooks, and the chosen ones' notes are copied into the reader's notebook in one undo step,
// stored and marked for sync.
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include "library/CvUIUserSwitchController.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvUndoManager.h"
#include "notebook/NotebookNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kBook = QString(32, QLatin1Char('b'));

// Four notebooks share one book, and the reader has it open in MINE. Tests put notes into the
// notebooks, post the import query and follow what root presents, moving the animations on with
// settle() after each step that opens or closes something.
class ReaderPaneImportTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        ui::AnimationClock::shared().setManual(true);
        const QString path = fnd::StandardFolders::documentsFolder() + QStringLiteral("/book.pdf");
        ASSERT_TRUE(vltest::PdfBuilder::writeFile(
            path.toStdString(), vltest::PdfBuilder::simpleDocument(2, 400, 600)));
        insert(entity::kBook,
            { { attr::kMd5, kBook }, { attr::kFile, "book.pdf" }, { attr::kCurrenttopicid, "MINE" } });
        // EMPTY is on the same book but never gets a note, so it must not be offered for import.
        for (const char *id : { "MINE", "A", "B", "EMPTY" })
            insert(entity::kTopic, { { attr::kTopicid, id }, { attr::kLocalbookmd5, kBook } });
        ASSERT_TRUE(tool()->savedb());
        // The dialog is presented from root, so root has to be in the visible key window and the
        // pane's view inside it before a query is posted.
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        root->view()->addSubview(pane->sharedView());
        pane->view()->setFrame(QRectF(0, 0, 1000, 800));
        // The pane gets the test's own list controller, so the test can read the offered notebooks
        // and choose among them without searching the dialog.
        pane->fUserSwitchController = list;
        ASSERT_TRUE(pane->goToItem(kBook, "MINE", {}));
    }
    void TearDown() override
    {
        // SetUp may have stopped at a failed assertion before a book was opened, so there may be
        // no reader to close.
        if (const auto reader = pane->fBookViewController())
            reader->closeBook();
        pane->view()->removeFromSuperview();
        ActiveReader::setReader(nullptr);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    void note(const QString &id, const QString &topic)
    {
        // The title repeats the id. Copies get new ids but keep their titles, so a title still
        // tells which note a copy came from.
        insert(entity::kBookNote,
            { { attr::kNoteid, id }, { attr::kTopicid, topic }, { attr::kBookmd5, kBook },
                { attr::kNotetitle, id } });
    }
    // The animation clock takes an absolute time, so the time is added up over the calls: 5 after
    // the first, 10 after the second.
    void settle() { ui::AnimationClock::shared().advanceTo(m_time += 5); }
    QStringList titlesIn(const QString &topic)
    {
        QStringList titles;
        for (const auto &n : tool()->getTopicNotes(topic))
            titles << n->notetitle();
        // Sorting makes the comparison independent of the order in which the store returns the
        // notes.
        titles.sort();
        return titles;
    }

    vltest::FakeAppServices services;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 800));
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<CvUIDetailViewController> pane = std::make_shared<CvUIDetailViewController>();
    std::shared_ptr<CvUIUserSwitchController> list = std::make_shared<CvUIUserSwitchController>();
    double m_time = 0;
};

TEST_F(ReaderPaneImportTest, TwoChosenNotebooksAreCopiedInOneUndoStepAndStored)
{
    note("A1", "A");
    note("A2", "A");
    note("B1", "B");
    note("M1", "MINE");
    ASSERT_TRUE(tool()->savedb());
    // The query names neither book nor notebook; the pane takes both from what the reader has
    // open.
    fnd::NotificationCenter::defaultCenter().post(notif::kQueryImportableNotes, nullptr);
    settle();
    auto *dialog = dynamic_cast<ui::NavigationController *>(root->presentedViewController());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->topViewController(), list.get());
    EXPECT_TRUE(list->importNotesMode());
    QStringList offered = list->refTopics();
    offered.sort();
    EXPECT_EQ(offered, QStringList({ "A", "B" })) << "the other notebooks with notes on the book";
    EXPECT_EQ(dialog->preferredContentSize(), QSizeF(440, 320)) << "two rows of 160";
    ASSERT_EQ(list->navigationItem()->rightBarButtonItems().size(), 1);
    const ui::BarButtonItemPtr import = list->navigationItem()->rightBarButtonItems().first();
    EXPECT_FALSE(import->isEnabled()) << "nothing chosen yet";
    // The import button follows the selection, so it has to be enabled by this call alone, without
    // the dialog being shown again.
    list->setSelectedTopics({ "B", "A" });
    EXPECT_TRUE(import->isEnabled());

    auto *button = dynamic_cast<ui::Button *>(import->view());
    ASSERT_NE(button, nullptr);
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Three copies join MINE's own M1. A's two notes are checked next, because the import must
    // copy and not move.
    EXPECT_EQ(titlesIn("MINE"), QStringList({ "A1", "A2", "B1", "M1" }));
    EXPECT_EQ(titlesIn("A"), QStringList({ "A1", "A2" })) << "the sources keep their notes";
    // On disk under new ids, the receiving notebook marked for sync.
    QStringList stored;
    // Each note is looked up on disk by its id in memory, so a copy that was made but not saved
    // fails here. M1 passes the id check as well, since the excluded ids are those of the sources.
    for (const auto &n : tool()->getTopicNotes("MINE")) {
        const store::RecordPtr row = noteOnDisk(n->noteid());
        ASSERT_NE(row, nullptr);
        stored << row->value(attr::kNotetitle).toString();
        EXPECT_FALSE(QStringList({ "A1", "A2", "B1" }).contains(n->noteid()));
    }
    EXPECT_EQ(stored.size(), 4);
    EXPECT_TRUE(topicOnDisk("MINE")->value(attr::kSyncdirty).toBool());

    // Copies from A and B both have to go with a single undo, while M1, which was there before the
    // import, stays.
    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(titlesIn("MINE"), QStringList({ "M1" })) << "one undo reverts both notebooks' copies";
}

TEST_F(ReaderPaneImportTest, WithNothingToImportTheUserIsToldAndNoDialogOpens)
{
    // The one note on the book belongs to the reader's own notebook, which is not a source for
    // itself, so nothing is left to offer.
    note("M1", "MINE");
    ASSERT_TRUE(tool()->savedb());
    fnd::NotificationCenter::defaultCenter().post(notif::kQueryImportableNotes, nullptr);
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    ASSERT_NE(pane->importAlert(), nullptr);
    EXPECT_EQ(pane->importAlert()->message(), "NomatchNotebooks");
    // Everything was saved before the query, so a pending change here could only come from the
    // query itself.
    EXPECT_FALSE(main()->hasChanges());
}

} // namespace
