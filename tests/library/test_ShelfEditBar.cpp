// The shelf's edit bar: how it opens over the side column, how the selection enables its commands,
// and what a deletion leaves in the store and the defaults.
#include "BookGridFixture.h"
#include "LibraryHostFakes.h"
#include "base/Localized.h"
#include "library/CvUIBookShelfViewController.h"
#include "library/LibraryNotifications.h"
#include "library/ShelfEditBar.h"
#include "model/CvBook.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UbiquitousKeyValueStore.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"

namespace {

// A shelf in a 1200 by 800 window on top of the shared book grid fixture, driven by notifications
// as the lists would drive it. Time is under the tests' control: the animation clock is moved by
// hand to finish the bar's slides, and fnd::Clock is advanced to let delayed calls run. m_posted
// keeps the names of the notifications that ask for a rebuild, in order and with repeats.
class ShelfEditBarTest : public vltest::BookGridFixture
{
protected:
    void SetUp() override
    {
        BookGridFixture::SetUp();
        // With a manual clock the bar's slide ends when a test moves the time, not when the
        // machine gets round to it.
        ui::AnimationClock::shared().setManual(true);
        // The defaults are shared by the whole process, so hidden books or a tab remembered from
        // an earlier test are removed before the shelf is built.
        defaults().removeObjectForKey(ShelfEditBar::kHiddenBooksKey);
        defaults().removeObjectForKey(CvUIBookShelfViewController::kShelfIndexKey);
        m_shelf = std::make_shared<CvUIBookShelfViewController>();
        m_shelf->setHost(&m_host);
        m_window = std::make_shared<ui::Window>(QRectF(0, 0, 1200, 800));
        m_shelf->view()->setFrame(m_window->bounds());
        m_window->addSubview(m_shelf->sharedView());
        // The loop captures the name by value, because each observer outlives its pass through the
        // loop.
        for (const QString &name : { notif::kPopulateShelf, notif::kUpdateBooks, notif::kUpdateHashtags })
            fnd::NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this, name](const fnd::Notification &) { m_posted << name; });
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        // A deletion leaves a delayed call behind for the shelf. It is cancelled while the shelf
        // still exists, so that it cannot fire on a destroyed object.
        fnd::DelayedCalls::cancelAll(static_cast<const void *>(m_shelf.get()));
        m_shelf->setHost(nullptr);
        m_shelf.reset();
        // The clock is shared too, so it goes back to running by itself for other tests.
        ui::AnimationClock::shared().setManual(false);
        BookGridFixture::TearDown();
    }
    static fnd::UserDefaults &defaults() { return fnd::UserDefaults::standardUserDefaults(); }
    ShelfEditBar &bar() { return m_shelf->edit(); }

    // The lists' edit mode starts on `tab` and reports `selection`.
    void editOn(int tab, const QList<store::RecordPtr> &selection)
    {
        // The tab comes first, because changing it closes the bar. Then edit mode opens the bar,
        // and the selection is reported last, since opening disables the commands and would undo
        // an earlier one.
        m_shelf->selectIndex(tab);
        fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
        center.post(notif::kSwitchBar, nullptr, { { "editmode", true } });
        // One second is enough for the opening slide to finish, so the frame checked afterwards is
        // the final one.
        ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + 1);
        QVariantList items;
        // The records travel as RecordPtr values inside variants, and the list is posted even when
        // it is empty.
        for (const auto &record : selection)
            items << QVariant::fromValue(record);
        center.post(notif::kUpdateShelfEditSelection, nullptr, { { "selection", items } });
    }
    store::RecordPtr book(const QString &md5) { return CvModelTool::sharedInstance()->getBookFromMd5(md5); }
    store::RecordPtr topic(const QString &id) { return CvModelTool::sharedInstance()->getTopicFromId(id); }
    // Answers the delete question OK, then the second one with `yes`.
    void answerDelete(bool yes)
    {
        bar().deleteButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        ASSERT_NE(bar().alert(), nullptr);
        EXPECT_EQ(bar().alert()->message(), localized("DeleteBookSetAlertMsg"));
        // Button 1 confirms the first question.
        bar().alert()->dismissWithButtonIndex(1);
        // The second question is not up at once; it appears when the clock moves on.
        fnd::Clock::advance(1);
        ASSERT_NE(bar().alert(), nullptr) << "the second question";
        ASSERT_EQ(bar().alert()->actions().size(), 2);
        EXPECT_EQ(bar().alert()->actions().at(0).title, localized("NoButton"));
        // No is button 0, as the title check above confirms, so yes maps to button 1.
        bar().alert()->dismissWithButtonIndex(yes ? 1 : 0);
    }
    QStringList deletedTopics()
    {
        // Deleted notebook ids are kept under "deltopics" in the setting's uistatus; a missing
        // entry reads as an empty list.
        const auto setting = CvModelTool::sharedInstance()->getSetting();
        QStringList ids;
        for (const QVariant &id : setting->uistatus().value("deltopics").toList())
            ids << id.toString();
        return ids;
    }
    // Decodes an archived list of md5s. The local defaults and the cloud store hold the same form,
    // so one helper reads both.
    static QStringList hiddenBooks(const QByteArray &archive)
    {
        QStringList md5s;
        for (const QVariant &md5 : fnd::ArchiveCodec::decode(archive).toList())
            md5s << md5.toString();
        return md5s;
    }

    vltest::FakeShelfHost m_host;
    std::shared_ptr<CvUIBookShelfViewController> m_shelf;
    std::shared_ptr<ui::Window> m_window;
    QStringList m_posted;
};

} // namespace

TEST_F(ShelfEditBarTest, TheSelectionEnablesTheCommandsAndOpeningDisablesThemAll)
{
    const QString a = vltest::md5Of("a");
    addBook(a, "a.pdf");
    addTopic("T1", a, vltest::day(1));
    addTopic("T2", a, vltest::day(2));
    // Saved before the table is built, since its rows look the records up while they are
    // constructed.
    ASSERT_TRUE(CvModelTool::sharedInstance()->savedb());
    // Rename, manage and cover need exactly one item, while merge needs more than one: with T1 and
    // T2 selected, merge turns on and those three turn off.
    const struct
    {
        int tab;
        QList<store::RecordPtr> selection;
        bool rename, del, category, manage, cover, merge;
        bool notebookCommands; // manage, clone and merge shown
        const char *why;
    } kCases[] = {
        { 2, {}, false, false, false, false, false, false, true, "opening: nothing enabled" },
        { 2, { topic("T1") }, true, true, true, true, true, false, true, "one notebook" },
        { 2, { topic("T1"), topic("T2") }, false, true, true, false, false, true, true,
            "two notebooks: delete, categories and merge" },
        { 1, { book(a) }, true, true, true, true, true, false, false, "a book: no notebook commands" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        editOn(c.tab, c.selection);
        EXPECT_EQ(m_shelf->editBar()->frame().x(), 0) << "the bar lies over the side column";
        EXPECT_FALSE(m_shelf->editBar()->isHidden());
        EXPECT_EQ(bar().renameButton()->isEnabled(), c.rename);
        EXPECT_EQ(bar().deleteButton()->isEnabled(), c.del);
        EXPECT_EQ(bar().categoryButton()->isEnabled(), c.category);
        EXPECT_EQ(bar().manageButton()->isEnabled(), c.manage);
        EXPECT_EQ(bar().coverButton()->isEnabled(), c.cover);
        EXPECT_EQ(bar().mergeButton()->isEnabled(), c.merge);
        // The three buttons share one flag, since they are shown or hidden together: visible on
        // tab 2, hidden on tab 1. A hidden button can still be enabled, as the book row shows.
        for (ui::Button *b : { bar().manageButton(), bar().coverButton(), bar().mergeButton() })
            EXPECT_EQ(b->isHidden(), !c.notebookCommands);
        EXPECT_EQ(bar().manageButton()->titleForState(ui::ControlStateNormal),
            localized(c.tab == 1 ? "ManageBoards" : "ManageReferences"));
        // A tab change closes the bar under the content panel.
        m_shelf->selectIndex(c.tab == 1 ? 2 : 1);
        // Lets the closing slide finish; the bar is expected to be hidden only at its end.
        ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + 1);
        EXPECT_GT(m_shelf->editBar()->frame().x(), 0);
        EXPECT_TRUE(m_shelf->editBar()->isHidden());
    }
}

TEST_F(ShelfEditBarTest, DeletingNotebooksKeepsTheirBooksOnNoAndTakesThemOnYes)
{
    // The answer decides about the book, and the remaining notebooks decide about the rebuild, so
    // the two are varied separately.
    const struct
    {
        bool yes;
        bool secondNotebook; // the book keeps another visible notebook
        bool bookStays, populate;
        const char *why;
    } kCases[] = {
        { false, false, true, true, "No: the book stays; its only notebook went" },
        { true, false, false, true, "Yes: the associated book goes too" },
        { false, true, true, false, "one of two notebooks: no rebuild" },
    };
    int run = 0;
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // Each run has its own book and notebook, such as N1 with 1.pdf and then N2 with 2.pdf, so
        // what an earlier run left behind does not affect the counts.
        const QString md5 = vltest::md5Of(QString::number(++run));
        const QString id = QStringLiteral("N%1").arg(run);
        addBook(md5, QStringLiteral("%1.pdf").arg(run));
        addTopic(id, md5, vltest::day(1));
        // The second notebook, N3b in the third run, is not selected and so keeps the book in use
        // after N3 is gone.
        if (c.secondNotebook)
            addTopic(id + "b", md5, vltest::day(2));
        ASSERT_TRUE(CvModelTool::sharedInstance()->savedb());
        // Cleared just before the deletion, because the observers also hear what earlier runs
        // posted.
        m_posted.clear();
        editOn(2, { topic(id) });
        answerDelete(c.yes);
        EXPECT_EQ(
            rows("select count(*) from e_Topic where topicid = '" + id.toUtf8() + "'"), QStringList { "0" });
        EXPECT_EQ(rows("select count(*) from e_Book where md5 = '" + md5.toUtf8() + "'"),
            QStringList { c.bookStays ? "1" : "0" });
        EXPECT_TRUE(deletedTopics().contains(id)) << "the sync engines learn of it";
        // The book is listed as hidden after each of the three deletions, even where it stays in
        // the store or keeps another notebook.
        EXPECT_TRUE(hiddenBooks(defaults().dataForKey(ShelfEditBar::kHiddenBooksKey)).contains(md5));
        EXPECT_TRUE(hiddenBooks(
            fnd::UbiquitousKeyValueStore::defaultStore().dataForKey(ShelfEditBar::kHiddenBooksKey))
                        .contains(md5))
            << "the cloud's copy too";
        // A rebuild is asked for when the book has lost its last notebook. The hashtags are
        // refreshed in all three cases.
        EXPECT_EQ(m_posted.contains(notif::kPopulateShelf), c.populate);
        EXPECT_TRUE(m_posted.contains(notif::kUpdateHashtags));
    }
}

TEST_F(ShelfEditBarTest, DeletedBooksRebuildTheBookListOnceHalfASecondAfterAndOpenItemsStay)
{
    const QString a = vltest::md5Of("a"), b = vltest::md5Of("b"), open = vltest::md5Of("open");
    addBook(a, "a.pdf");
    addBook(b, "b.pdf");
    addBook(open, "open.pdf");
    addTopic("TA", a, vltest::day(1));
    ASSERT_TRUE(CvModelTool::sharedInstance()->savedb());
    // The host reports this book as open, and the selection below still includes it, so one
    // deletion mixes allowed and refused items.
    m_host.openBooks << open;
    editOn(1, { book(a), book(b), book(open) });
    answerDelete(true);
    // The refusal is up as soon as the second question is answered, after the other two books have
    // been dealt with.
    ASSERT_NE(bar().alert(), nullptr);
    EXPECT_EQ(bar().alert()->message(), localized("CannotDeleteCurrent")) << "the open book is refused";
    EXPECT_EQ(rows("select md5 from e_Book"), QStringList { open }) << "the rest of the selection went";
    EXPECT_EQ(rows("select count(*) from e_Topic"), QStringList { "0" }) << "Yes took the book's notebook";
    EXPECT_TRUE(deletedTopics().contains("TA"));
    // The host is told of the deleted books by file name, in the order of the selection, and not
    // of the refused one.
    EXPECT_EQ(m_host.droppedBooks, (QStringList { "a.pdf", "b.pdf" }));
    bar().alert()->dismissWithButtonIndex(0);
    EXPECT_FALSE(m_posted.contains(notif::kUpdateBooks)) << "not yet";
    // Stops one millisecond short of the delay and then takes the last one, so a call that comes
    // early fails the check as surely as one that comes late.
    fnd::Clock::advance(ShelfEditBar::kUpdateBooksDelayMs - 1);
    EXPECT_FALSE(m_posted.contains(notif::kUpdateBooks));
    fnd::Clock::advance(1);
    // Two books were deleted, yet there is one request: their rebuilds are gathered into a single
    // delayed call.
    EXPECT_EQ(m_posted.count(notif::kUpdateBooks), 1) << "once, however many books went";
    EXPECT_FALSE(CvModelTool::sharedInstance()->deleteLockFlag()) << "the lock is let go";
}

TEST_F(ShelfEditBarTest, ANotebookOpenInTheWorkspaceIsNeverDeleted)
{
    const QString a = vltest::md5Of("a");
    addBook(a, "a.pdf");
    addTopic("OPEN", a, vltest::day(1));
    addTopic("OTHER", a, vltest::day(2));
    ASSERT_TRUE(CvModelTool::sharedInstance()->savedb());
    // Both notebooks belong to the same book and are selected together, so the test shows that the
    // refusal applies to the notebook and not to the whole selection.
    m_host.openNotebooks << "OPEN";
    editOn(2, { topic("OPEN"), topic("OTHER") });
    answerDelete(false);
    EXPECT_EQ(bar().alert()->message(), localized("CannotDeleteCurrent"));
    EXPECT_EQ(rows("select topicid from e_Topic"), QStringList { "OPEN" });
    // The refused notebook must not be listed as deleted, as it is still in the store.
    EXPECT_EQ(deletedTopics(), QStringList { "OTHER" });
}
