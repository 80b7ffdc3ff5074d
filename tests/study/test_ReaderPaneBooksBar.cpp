// The reader pane's books bar: a cover per book of the notebook (the main book first unless the
// list places it, books missing from the library left out), the current book marked, "+" after
// them, the row centred when narrower than the bar; its position toggled and kept; a cover asking
// for its book in the notebook pane's notebook.
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"

#include "library/LibraryNotifications.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/ScrollView.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUINavigationBar.h"
#include "study/CvUIView.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

namespace {

// Identities are 32 copies of one character, so a failed comparison shows at once which book is
// meant. kLongC is 64 characters long and begins with kC, which makes the two the long and short
// form of one book. kGone is never inserted into the library.
const QString kA = QString(32, QLatin1Char('a'));
const QString kB = QString(32, QLatin1Char('b'));
const QString kC = QString(32, QLatin1Char('c'));
const QString kLongC = QString(32, QLatin1Char('c')) + QString(32, QLatin1Char('f'));
const QString kGone = QString(32, QLatin1Char('9'));

// Each test starts with books A, B and C stored and a laid-out pane. A test adds notebooks through
// notebook(), has the pane build its bar, and then reads the result back from the scroll view's
// buttons rather than from the list it passed in.
class ReaderPaneBooksBarTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // The bar's position outlives a pane in the user defaults. The key has to go before the
        // pane is built, or a position left by an earlier test would take the place of the
        // first-start one.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("corvane_booksbarstatus"));
        insert(entity::kBook, { { attr::kMd5, kA }, { attr::kFile, "a.pdf" } });
        insert(entity::kBook, { { attr::kMd5, kB }, { attr::kFile, "b.pdf" } });
        // C alone has a long identity too. Its cover is reported as kLongC even where a notebook
        // lists it as kC, so the expected lists below name the long form.
        insert(entity::kBook, { { attr::kMd5, kC }, { attr::kMd5long, kLongC }, { attr::kFile, "c.pdf" } });
        ASSERT_TRUE(tool()->savedb());
        pane = std::make_shared<CvUIDetailViewController>();
        // The bar takes the middle half of the pane: for a width of 768 it is 384 wide and starts
        // at 192. The frames checked below rest on this width and on the layout pass that follows.
        pane->view()->setFrame(QRectF(0, 0, 768, 1004));
        pane->view()->layoutIfNeeded();
    }
    void TearDown() override
    {
        // The observer of the cover test captures a list local to that test by reference, so it is
        // removed before anything else is taken down.
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        pane.reset();
        modeltest::StoreTest::TearDown();
    }
    void notebook(const QString &id, const QString &main, const QString &list)
    {
        insert(entity::kTopic,
            { { attr::kTopicid, id }, { attr::kLocalbookmd5, main }, { attr::kBooklist, list } });
        ASSERT_TRUE(tool()->savedb());
    }
    CvUIView &root() const { return *pane->fSkUIView(); }
    ui::ScrollView &scroll() const { return *root().booksScrollView(); }
    QList<ui::Button *> buttons() const
    {
        QList<ui::Button *> all;
        // A subview that is not a button would enter the list as null, and the tests use the
        // entries without a check. The scroll view must therefore hold nothing but buttons.
        for (const ui::ViewPtr &child : scroll().subviews())
            all << dynamic_cast<ui::Button *>(child.get());
        return all;
    }
    // The books of the covers, in order, by identity.
    QStringList covers() const
    {
        QStringList md5s;
        const QList<ui::Button *> all = buttons();
        // The last button is the plus and has no book, so the loop stops one short of it. With the
        // plus alone, 0 + 1 < 1 fails at once and the list comes back empty.
        for (int i = 0; i + 1 < all.size(); ++i) {
            // A cover's tag is its key in the pane's book map. A tag without a book gives "?",
            // which makes the comparison fail with a readable list instead of dereferencing null.
            const auto book = pane->refBooksMap().value(all.at(i)->tag());
            md5s << (book ? book->md5real() : QStringLiteral("?"));
        }
        return md5s;
    }

    vltest::FakeAppServices services;
    std::shared_ptr<CvUIDetailViewController> pane;
};

} // namespace

TEST_F(ReaderPaneBooksBarTest, TheBarHoldsTheNotebooksBooksAndPlus)
{
    struct Case
    {
        const char *why;
        QString main;
        QString list;
        QStringList books;
    };
    // In the third row the main book B is already in the list "A|B", so it keeps second place and
    // is not put in front again. In the last row the unknown book and the empty entries after the
    // final bars drop out, which leaves three covers.
    const Case cases[] = {
        { "no books: only plus", "", "", {} },
        { "the main book first", kA, kB + "|" + kC, { kA, kB, kLongC } },
        { "a main book in the list shows once at its place", kB, kA + "|" + kB, { kA, kB } },
        { "a book missing from the library leaves no gap", kA, kGone + "|" + kB, { kA, kB } },
        { "four books", kA, kB + "|" + kC + "|" + kGone + "||", { kA, kB, kLongC } },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The cases share one store, so each gets a notebook id of its own, T1 to T5.
        const QString id = QStringLiteral("T%1").arg(++n);
        notebook(id, c.main, c.list);
        // The empty second argument names no current book, so every cover must have the plain
        // shadow of 0.5 and 2.
        pane->refreshBooksForTopic(id, {});
        EXPECT_EQ(covers(), c.books);
        const QList<ui::Button *> all = buttons();
        // The size is asserted, not just expected, because the frame checks below index into the
        // list.
        ASSERT_EQ(all.size(), c.books.size() + 1);
        const int count = int(c.books.size());
        for (int i = 0; i < count; ++i) {
            // Covers stand 50 apart and are inset by 10, so the third one starts at 50 * 2 + 10 =
            // 110.
            EXPECT_EQ(all.at(i)->frame(), QRectF(50 * i + 10, 5, 30, 30));
            EXPECT_EQ(all.at(i)->layer()->shadowOpacity(), 0.5);
            EXPECT_EQ(all.at(i)->layer()->shadowRadius(), 2);
        }
        EXPECT_EQ(all.last()->frame(), QRectF(50 * count + 5, 0, 40, 40)) << "plus after the covers";
        EXPECT_EQ(scroll().contentSize(), QSizeF(50 * count + 50, 50));
        // Three covers and the plus need 50 * 3 + 50 = 200, which leaves (384 - 200) / 2 = 92 on
        // either side. The plus alone needs 50 and starts at 167.
        const qreal content = 50 * count + 50;
        EXPECT_EQ(scroll().frame(), QRectF((384 - content) / 2, 0, content, 40)) << "centred in the bar";
    }
    EXPECT_TRUE(root().booksView()->isHidden()) << "the pane keeps the bar hidden";
}

TEST_F(ReaderPaneBooksBarTest, TheCurrentBookIsMarkedByIdentityAndAWideRowFillsTheBar)
{
    // Eight listed books and the main book C make nine covers, ten buttons with the plus. Their 50
    // * 9 + 50 = 500 is more than the bar's 384, so the row can no longer be centred.
    QStringList list;
    for (int i = 0; i < 8; ++i) {
        const QString md5 = QString(32, QLatin1Char('0' + i));
        insert(entity::kBook, { { attr::kMd5, md5 }, { attr::kFile, md5 + ".pdf" } });
        list << md5;
    }
    notebook("T1", kC, list.join('|'));
    pane->refreshBooksForTopic("T1", kC); // the short form of the main book's identity
    const QList<ui::Button *> all = buttons();
    ASSERT_EQ(all.size(), 10);
    EXPECT_EQ(all.first()->layer()->shadowOpacity(), 0.8);
    EXPECT_EQ(all.first()->layer()->shadowRadius(), 4);
    // Index 0 is the marked main book and index 9 the plus, so the loop covers just the eight
    // unmarked books.
    for (int i = 1; i < 9; ++i)
        EXPECT_EQ(all.at(i)->layer()->shadowOpacity(), 0.5) << i;
    EXPECT_EQ(scroll().contentSize().width(), 500);
    EXPECT_EQ(scroll().frame(), root().booksView()->bounds()) << "wider than the bar: it fills it";
}

TEST_F(ReaderPaneBooksBarTest, TwoTogglesRestoreThePositionAndTheStoredState)
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    // SetUp removed the key, so the value found here was stored by the pane itself while it
    // started. True goes with y = 40 and false with y = 0.
    EXPECT_TRUE(defaults.boolForKey("corvane_booksbarstatus")) << "a first start puts it below the bar";
    ui::View &bar = *root().booksView();
    EXPECT_EQ(bar.frame(), QRectF(192, 40, 384, 40));
    pane->switchBooksBar();
    EXPECT_EQ(bar.frame().y(), 0);
    EXPECT_FALSE(defaults.boolForKey("corvane_booksbarstatus"));
    pane->switchBooksBar();
    EXPECT_EQ(bar.frame(), QRectF(192, 40, 384, 40));
    EXPECT_TRUE(defaults.boolForKey("corvane_booksbarstatus"));
    // The navigation bar's title button toggles it too.
    root().fNavigationBar()->titleBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // This is the third toggle, so the bar ends at the top. The wider layout below must keep that
    // y of 0 while it works out x and width anew: 1000 / 4 = 250 and 1000 / 2 = 500.
    EXPECT_EQ(bar.frame().y(), 0);
    EXPECT_TRUE(root().fNavigationBar()->isHidden()) << "the pane keeps the navigation bar hidden";
    // The bar spans the middle half of a wider pane.
    pane->view()->setFrame(QRectF(0, 0, 1000, 1004));
    pane->view()->layoutIfNeeded();
    EXPECT_EQ(bar.frame(), QRectF(250, 0, 500, 40));
}

TEST_F(ReaderPaneBooksBarTest, ACoverAsksForItsBookInTheNotebookPanesNotebook)
{
    // The row becomes A, C, plus, so button 1 in this test is C's cover.
    notebook("T1", kA, kC);
    QList<QVariantMap> asked;
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        notif::kChangeCurrentTopic, nullptr, [&](const fnd::Notification &n) { asked << n.userInfo(); });
    pane->refreshBooksForTopic("T1", kA);
    buttons().at(1)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().isEmpty()) << "no notebook in the notebook pane: no keys";

    auto notebookPane = std::make_shared<NoteSearchViewController>();
    notebookPane->setCurrTopic("T1");
    pane->setNotebookPane(notebookPane);
    buttons().at(1)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(asked.size(), 2);
    // The notebook lists C by its short identity, but the request carries the long one.
    EXPECT_EQ(asked.last(), QVariantMap({ { "topicid", "T1" }, { "bookmd5", kLongC } }));

    // RefreshHomeWebView rebuilds it for the notebook pane's notebook.
    notebook("T2", kB, {});
    // The notification carries no notebook id, so the notebook pane must have its new notebook
    // before the post.
    notebookPane->setCurrTopic("T2");
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshHomeWebView, nullptr);
    EXPECT_EQ(covers(), QStringList({ kB }));
}

TEST_F(ReaderPaneBooksBarTest, OpeningABookRebuildsTheBarAndItsKeyTogglesIt)
{
    // The file name has to match the one stored for book A, and the file must exist before
    // goToItem is called.
    const QString path = fnd::StandardFolders::documentsFolder() + QStringLiteral("/a.pdf");
    ASSERT_TRUE(
        vltest::PdfBuilder::writeFile(path.toStdString(), vltest::PdfBuilder::simpleDocument(2, 400, 600)));
    notebook("T1", kA, kB);
    ASSERT_TRUE(pane->goToItem(kA, "T1", {}));
    ASSERT_TRUE(pane->fBookViewController() && pane->fBookViewController()->currBook());
    // No refresh was asked for here: opening the book has filled the bar.
    EXPECT_EQ(covers(), QStringList({ kA, kB }));
    EXPECT_EQ(buttons().first()->layer()->shadowOpacity(), 0.8) << "the open book is marked";

    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    bool checked = false;
    // The key's check mark follows the stored position: checked while the bar is below, unchecked
    // once keyDown has moved it to the top.
    ASSERT_TRUE(pane->canProcessKeyDown("BookDisplayTopList", 0, &checked));
    EXPECT_TRUE(checked);
    pane->keyDown("BookDisplayTopList", 0);
    EXPECT_EQ(root().booksView()->frame().y(), 0);
    EXPECT_FALSE(defaults.boolForKey("corvane_booksbarstatus"));
    ASSERT_TRUE(pane->canProcessKeyDown("BookDisplayTopList", 0, &checked));
    EXPECT_FALSE(checked);
    pane->fBookViewController()->closeBook();
}
