// The reader pane switches the workspace to another notebook and book, picking the book the
// notebook's saved layout or its book list names, shows the switchers of a notebook's books and of a
// book's notebooks, and copies a single note into another notebook.
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include "base/views/CvUIPopoverController.h"
#include "library/CvUIBookSwitchController.h"
#include "library/CvUICloneController.h"
#include "library/CvUITopicSelectController.h"
#include "library/CvUIUserSwitchController.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIDetailViewController.h"
#include "study/StudyNotifications.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The two books' ids, 32 characters long like an MD5 in hex. SetUp writes a PDF for kMain alone;
// kExtra has a store row but no file, and the cases below still expect it to count as present.
const QString kMain = QString(32, QLatin1Char('a'));
const QString kExtra = QString(32, QLatin1Char('e'));

// Each test starts from the same store of two books and five notebooks and from a fresh pane.
// Tests drive the pane by notification, by its buttons or by direct calls, then read what it
// posted from `posted`, what it changed from tool(), and what reached the file from the on-disk
// helpers. Two clocks are stepped by hand: fnd::Clock for delayed work such as the save after a
// switcher opens, and the animation clock, through settle(), for popovers and presented panes.
class ReaderPaneTopicsTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // A manual clock keeps delayed work waiting until a test calls Clock::advance(), so a test
        // can look at the state before and after a delay.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        const QString path = fnd::StandardFolders::documentsFolder() + QStringLiteral("/main.pdf");
        // goToItem() opens this file for kMain, so it has to exist before a test shows the book.
        ASSERT_TRUE(vltest::PdfBuilder::writeFile(
            path.toStdString(), vltest::PdfBuilder::simpleDocument(2, 400, 600)));
        insert(entity::kBook,
            { { attr::kMd5, kMain }, { attr::kFile, "main.pdf" }, { attr::kCurrenttopicid, "T1" } });
        insert(entity::kBook, { { attr::kMd5, kExtra }, { attr::kFile, "extra.pdf" } });
        insert(entity::kTopic, { { attr::kTopicid, "T1" }, { attr::kLocalbookmd5, kMain } });
        // The main book GONE has no row, and neither has NOPE, the first name in the list
        // separated by bars. Picking a book for T2 therefore passes over two ids before it reaches
        // kExtra.
        insert(entity::kTopic,
            { { attr::kTopicid, "T2" }, { attr::kLocalbookmd5, "GONE" },
                { attr::kBooklist, "NOPE|" + kExtra } });
        // T3 has a missing main book and no book list, so there is nothing to fall back to.
        insert(entity::kTopic, { { attr::kTopicid, "T3" }, { attr::kLocalbookmd5, "GONE" } });
        insert(entity::kTopic, { { attr::kTopicid, "T4" }, { attr::kLocalbookmd5, kMain } });
        insert(entity::kTopic, { { attr::kTopicid, "T5" }, { attr::kLocalbookmd5, kMain } });
        // Saving here leaves the context without pending changes, which the hasChanges() check
        // further down relies on.
        ASSERT_TRUE(tool()->savedb());
        // T4's layout had the extra book active in its second slot; T5's is damaged.
        const QVariantList locations { QVariantMap { { "md5", kMain } }, QVariantMap { { "md5", kExtra } } };
        // The index counts from 0, so bookindex 1 of T4 means kExtra, although T4's own main book
        // is kMain. T5's index is in range too, but its entries are a number and a string instead
        // of maps, so no book id can be read from them.
        ASSERT_TRUE(tool()->setUiStatus({ { "BookViewStatus",
            QVariantMap { { "T4", QVariantMap { { "booklocations", locations }, { "bookindex", 1 } } },
                { "T5",
                    QVariantMap {
                        { "booklocations", QVariantList { 7, "x" } }, { "bookindex", 1 } } } } } }));
        pane = std::make_shared<CvUIDetailViewController>();
        pane->view()->setFrame(QRectF(0, 0, 800, 1000));
        // Just these four notifications are recorded. They are kept in the order posted, so a test
        // can compare the whole sequence; one that is missing, repeated or out of order fails the
        // comparison.
        for (const QString &name :
            { notif::kOpenBookByInfo, notif::kResetNoteline, notif::kShowHUD, notif::kRefreshAfterDBChange })
            fnd::NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this](const fnd::Notification &n) {
                    posted.append({ n.name(), n.userInfo() });
                });
    }
    // The order matters. The observers capture this fixture, so they go before the reader closes,
    // and nothing that closing posts lands in `posted`. The book is closed while the pane still
    // exists, and the saved layout is cleared while tool() still has its store, before the base
    // class tears that down.
    void TearDown() override
    {
        window.reset();
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        if (const auto reader = pane->fBookViewController())
            reader->closeBook();
        pane.reset();
        ActiveReader::setReader(nullptr);
        // Empties the saved layouts so that those of T4 and T5 are not left behind for a later
        // test.
        tool()->setUiStatus({});
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // Drops the user info, so that the number and order of notifications can be checked in one
    // comparison.
    QStringList postedNames() const
    {
        QStringList names;
        for (const auto &[name, info] : posted)
            names << name;
        return names;
    }
    // Shows the pane in a window of its own on the manual animation clock; settle() moves it on.
    std::shared_ptr<ui::ViewController> showPane()
    {
        // Has to come before the window is built and anything is shown, so that no animation
        // starts on real time.
        ui::AnimationClock::shared().setManual(true);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 800));
        auto root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // The pane's view goes in as a plain subview of the root controller's view. The root is
        // returned because panes such as the clone pane are presented on it. A test that calls
        // this takes the view out again at its end.
        root->view()->addSubview(pane->sharedView());
        return root;
    }
    // The new total is stored and passed on in one step, so time runs 5, 10, 15 and so on within a
    // test. It leaves fnd::Clock alone: a delayed save does not fire because a popover has
    // finished opening.
    void settle() { ui::AnimationClock::shared().advanceTo(clockTime += 5); }
    // Asks for a notebook the way the rest of the program does, by notification. `info` carries
    // topicid and, if a certain book is wanted, bookmd5. The callers look at the result as soon as
    // this returns.
    void change(const QVariantMap &info)
    {
        fnd::NotificationCenter::defaultCenter().post(notif::kChangeCurrentTopic, nullptr, info);
    }

    vltest::FakeAppServices services;
    std::shared_ptr<CvUIDetailViewController> pane;
    std::shared_ptr<ui::Window> window;
    // The time last given to the animation clock by settle().
    double clockTime = 0;
    // Name and user info of the recorded notifications, oldest first. A test with several cases
    // clears it before each one.
    QList<QPair<QString, QVariantMap>> posted;
};

// The expected book follows an order of choice: the book asked for, then the active book of the
// saved layout, then the main book if the store has it, then the first listed extra book that the
// store has, and finally the main book's id even though no row matches it.
TEST_F(ReaderPaneTopicsTest, ANotebookOpensWithTheBookItsLayoutOrItsBookListNames)
{
    // The first two cases expect nothing to happen because the pane already shows T1 with kMain,
    // so that state must be reached first.
    ASSERT_TRUE(pane->goToItem(kMain, "T1", {}));
    struct Case
    {
        const char *why;
        QVariantMap info;
        QString opened; // the book asked for; empty: nothing is posted
    };
    const Case cases[] = {
        { "the notebook and book already shown: nothing", { { "topicid", "T1" }, { "bookmd5", kMain } }, {} },
        { "the notebook shown, its book by default: nothing", { { "topicid", "T1" } }, {} },
        { "the book asked for", { { "topicid", "T1" }, { "bookmd5", kExtra } }, kExtra },
        { "the main book gone: the first extra book present", { { "topicid", "T2" } }, kExtra },
        { "no book present: the main book's id all the same", { { "topicid", "T3" } }, "GONE" },
        { "the saved layout's active book", { { "topicid", "T4" } }, kExtra },
        { "a damaged saved layout: the main book", { { "topicid", "T5" } }, kMain },
        { "no notebook", { { "bookmd5", kMain } }, {} },
        { "an unknown notebook", { { "topicid", "NO_SUCH" } }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        posted.clear();
        // Clears changes left by the case before, so that hasChanges() below speaks for this case
        // alone.
        ASSERT_TRUE(tool()->savedb());
        change(c.info);
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(posted.isEmpty()) << postedNames().join(' ').toStdString();
            EXPECT_FALSE(main()->hasChanges()) << "nothing is written";
            continue;
        }
        // The request to open the book comes last, after the note line is reset and the message is
        // shown. This is an ASSERT because the lines below index into `posted`.
        ASSERT_EQ(
            postedNames(), QStringList({ notif::kResetNoteline, notif::kShowHUD, notif::kOpenBookByInfo }));
        EXPECT_EQ(posted[1].second.value("message"), "SwitchBook");
        // The whole map is compared, so an additional key would fail as well. The id is the one
        // the pane settled on, which for T2, T3 and T4 was not in the request.
        EXPECT_EQ(posted[2].second,
            QVariantMap({ { "bookmd5", c.opened }, { "topicid", c.info.value("topicid") } }));
    }
}

// The test does not save after calling cloneNote(), so finding the copy and the notebook's mark in
// the file shows that the call saved them itself.
TEST_F(ReaderPaneTopicsTest, CopyingANoteWithItsSubnotesMarksTheTargetAndSavesIt)
{
    const auto note = insert(entity::kBookNote,
        { { attr::kNoteid, "N1" }, { attr::kTopicid, "T1" }, { attr::kBookmd5, kMain },
            { attr::kNotetitle, "cell" } });
    const auto child = insert(entity::kBookNote,
        { { attr::kNoteid, "N2" }, { attr::kTopicid, "T1" }, { attr::kBookmd5, kMain },
            { attr::kNotetitle, "wall" } });
    // Makes N2 a subnote of N1. The test passes N1 alone to cloneNote(), so N2 can reach T2 just
    // by way of this link.
    store::recordCast<CvBookNote>(note)->addChild(store::recordCast<CvBookNote>(child));
    ASSERT_TRUE(tool()->savedb());

    const std::shared_ptr<CvBookNote> copy = pane->cloneNote(store::recordCast<CvBookNote>(note), "T2");
    ASSERT_NE(copy, nullptr);
    // The copy needs an id of its own; with N1's id it could not be told from the original in the
    // store.
    EXPECT_NE(copy->noteid(), "N1");
    EXPECT_EQ(copy->topicid(), "T2");
    const store::RecordPtr stored = noteOnDisk(copy->noteid());
    ASSERT_NE(stored, nullptr) << "on disk when the call returns";
    EXPECT_EQ(stored->value(attr::kNotetitle), "cell");
    EXPECT_TRUE(topicOnDisk("T2")->value(attr::kSyncdirty).toBool());
    // T2 starts without notes, so the two found here are the copies of N1 and N2.
    EXPECT_EQ(tool()->getTopicNotes("T2").size(), 2) << "the note and its subnote";
    ASSERT_EQ(postedNames(), QStringList({ notif::kRefreshAfterDBChange, notif::kShowHUD }));
    EXPECT_EQ(posted[0].second.value("topicid"), "T2");
    // This test installs no translator, so the message is the bare key, which has no place for a
    // number.
    EXPECT_EQ(posted[1].second.value("message"), "CopyNoteMsg") << "the count is filled into the text";
}

// The chooser is nested in the clone pane. selectTopicOnRect() fills and presents both, and
// chooseTopic() copies the notes and closes them. The same two controllers serve all three
// openings, so state left over from one would show in the next.
TEST_F(ReaderPaneTopicsTest, TheChooserOpensInTheClonePaneAndCopiesTheNotesIntoTheChosenNotebook)
{
    // The pane's titles as the application's English table words them.
    class Titles : public QTranslator
    {
    public:
        // A null string tells Qt that this translator has no entry, and Qt then falls back to the
        // source text. Other keys therefore still come out as themselves.
        QString translate(const char *, const char *source, const char *, int) const override
        {
            const QByteArray key(source);
            return key == "CloneNotesTitle" ? QStringLiteral("Copy %d notes")
                : key == "ImportNotesTitle" ? QStringLiteral("Import notes")
                                            : QString();
        }
        // QTranslator calls itself empty when no file is loaded, and installTranslator() then
        // returns false and sends no language change event. The override is needed because these
        // texts are in code.
        bool isEmpty() const override { return false; }
    } titles;
    QCoreApplication::installTranslator(&titles);
    const auto root = showPane();
    const auto chooser = std::make_shared<CvUITopicSelectController>();
    const auto clone = std::make_shared<CvUICloneController>();
    // Links the two controllers before the pane gets them; the clone pane shows the chooser's view
    // inside its own container.
    clone->setSelectController(chooser);
    pane->topicSelectController = chooser;
    pane->cloneController = clone;
    const auto note = store::recordCast<CvBookNote>(insert(entity::kBookNote,
        { { attr::kNoteid, "N1" }, { attr::kTopicid, "T1" }, { attr::kBookmd5, kMain },
            { attr::kNotetitle, "cell" } }));
    ASSERT_TRUE(tool()->savedb());

    // The second round checks that the chooser's view is put back into the container after the
    // first closing took it out.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The list holds one note as a shared pointer in a QVariant. Its size is the number in the
        // title: "Copy %d notes" becomes "Copy 1 notes".
        pane->selectTopicOnRect({}, "T1", { QVariant::fromValue(note) });
        settle();
        ASSERT_EQ(root->presentedViewController(), clone.get());
        EXPECT_EQ(clone->titleLabel()->text(), "Copy 1 notes");
        EXPECT_EQ(chooser->view()->superview(), clone->containerView()) << "shown each time it opens";
        EXPECT_EQ(chooser->currentTopic(), "T1");
        // The chooser gets one entry, the main book of T1, found through the notebook's id. With
        // the unknown id used further down there is no book to look up and the list is empty.
        EXPECT_EQ(chooser->books(),
            QVariantList({ QVariantMap { { "offset", 0 }, { "count", 1 }, { "localbookmd5", kMain } } }));
        // The test never closes the clone pane itself; choosing a notebook has to do both the
        // copying and the closing.
        chooser->chooseTopic("T2");
        settle();
        EXPECT_EQ(root->presentedViewController(), nullptr) << "the chooser's DismissClone closed it";
        EXPECT_EQ(chooser->view()->superview(), nullptr);
    }
    // T2 starts empty and one note is copied in each of the two rounds, which makes 2.
    EXPECT_EQ(tool()->getTopicNotes("T2").size(), 2) << "a copy each time";
    EXPECT_TRUE(topicOnDisk("T2")->value(attr::kSyncdirty).toBool());
    const QList<std::shared_ptr<CvBookNote>> copies = tool()->getTopicNotes("T2");
    ASSERT_FALSE(copies.isEmpty());
    EXPECT_NE(noteOnDisk(copies.first()->noteid()), nullptr) << "on disk when chosen";

    // A file path with no notes turns the same pane into the import chooser. The test does not
    // create that file; it checks the title, the empty book list and the closing, not what is
    // imported.
    pane->selectTopicOnRect({}, "NO_SUCH", {}, "/tmp/map.mmap");
    settle();
    EXPECT_EQ(clone->titleLabel()->text(), "Import notes");
    EXPECT_TRUE(chooser->books().isEmpty()) << "no notebook, no book to start at";
    chooser->chooseTopic("T2");
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Takes the English titles away again, so that tests comparing bare keys keep working.
    QCoreApplication::removeTranslator(&titles);
    // TearDown drops the window before the pane, so the pane's view leaves the window's tree
    // first.
    pane->view()->removeFromSuperview();
}

// Both switchers share one popover, popoverTopicSwitch(). The test opens one switcher after
// another without closing any, so each opening has to replace what was shown, and a change of
// notebook has to close it for good.
TEST_F(ReaderPaneTopicsTest, TheSwitchersShowTheBooksOfANotebookAndTheNotebooksOfABookAndSaveSoonAfter)
{
    showPane();
    const auto books = std::make_shared<CvUIBookSwitchController>();
    const auto notebooks = std::make_shared<CvUIUserSwitchController>();
    pane->bookSwitchController = books;
    pane->fUserSwitchController = notebooks;
    ASSERT_TRUE(pane->goToItem(kMain, "T1", {}));
    int saves = 0;
    // Registered under `this`, so that TearDown's removeObserver() takes it away together with the
    // recording observers.
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kSaveDatabase, nullptr, [&saves](const fnd::Notification &) { ++saves; });
    // A popover alone is not enough: the list's view must also be in this test's window.
    // isViewLoaded() is asked first so that the check itself does not cause the view to be loaded.
    const auto shown = [&](ui::ViewController &list) {
        return pane->popoverTopicSwitch() && list.isViewLoaded() && list.view()->window() == window.get();
    };

    // The title button: the books of the reader's notebook, the search text cleared.
    books->setSearchText("old");
    pane->bookTitleButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    settle();
    EXPECT_TRUE(shown(*books)) << "the book switcher shows in the switchers' popover";
    EXPECT_EQ(books->currentTopic(), "T1");
    EXPECT_EQ(books->searchText(), QString());
    EXPECT_TRUE(pane->refBooksOfCurrentTopic().isEmpty()) << "T1 has no extra books";
    EXPECT_EQ(saves, 0);
    // settle() moved the animation clock alone, so the save is still waiting here. Advancing by
    // 500 ms makes it fire exactly once.
    fnd::Clock::advance(500);
    EXPECT_EQ(saves, 1) << "the store is saved 0.5 s after the switcher opens";

    // Another notebook's books, the switcher opened again at once.
    pane->popTopicList(pane->bookTitleButton(), "T2", ui::PopoverArrowDirectionLeft);
    settle();
    EXPECT_TRUE(shown(*books)) << "a switcher opened twice in a row still shows";
    EXPECT_EQ(books->currentTopic(), "T2");
    // The notebook's list is split at the bars and kept whole. NOPE stays in it although the store
    // has no such book, unlike when a book is picked for opening.
    EXPECT_EQ(pane->refBooksOfCurrentTopic(), QStringList({ "NOPE", kExtra }));

    // The notebooks of a book replace the books, in manage mode, sized by their rows.
    struct Case
    {
        const char *why;
        QString md5;
        QStringList topics, refTopics;
    };
    // T1, T4 and T5 have kMain as their main book, while T2 names kExtra in its book list. T3
    // refers to neither, so it appears in no case.
    const Case cases[] = {
        { "three notebooks of the book itself", kMain, { "T1", "T4", "T5" }, {} },
        { "one notebook using the book as an extra book", kExtra, {}, { "T2" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Set beforehand so that userSwitch() has something to undo; manage mode and import mode
        // must not both be on.
        notebooks->setImportNotesMode(true);
        pane->userSwitch(pane->bookTitleButton(), tool()->getBookFromMd5(c.md5));
        settle();
        EXPECT_TRUE(shown(*notebooks));
        EXPECT_FALSE(books->view()->window()) << "the book switcher went";
        EXPECT_TRUE(notebooks->editMode());
        EXPECT_FALSE(notebooks->importNotesMode());
        // Sorted because the order of the notebooks is not what this test fixes.
        QStringList topics = notebooks->topics();
        topics.sort();
        EXPECT_EQ(topics, c.topics);
        EXPECT_EQ(notebooks->refTopics(), c.refTopics);
        // The height is 160 for each row plus 74: three notebooks give 3 * 160 + 74 = 554, one
        // gives 234. Both kinds of notebook count as rows.
        EXPECT_EQ(pane->popoverTopicSwitch()->popoverPreferContentSize(),
            QSizeF(400, (c.topics.size() + c.refTopics.size()) * 160 + 74));
    }
    // Without a book nothing changes.
    CvUIPopoverController *open = pane->popoverTopicSwitch();
    pane->userSwitch(nullptr, nullptr);
    EXPECT_EQ(pane->popoverTopicSwitch(), open);

    // Switching notebook closes the switcher.
    change({ { "topicid", "T4" } });
    settle();
    EXPECT_EQ(pane->popoverTopicSwitch(), nullptr);
    EXPECT_FALSE(notebooks->view()->window());
    pane->view()->removeFromSuperview();
}

} // namespace
