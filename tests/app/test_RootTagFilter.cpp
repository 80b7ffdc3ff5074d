// The library's tag filter on the root: what SwitchTag stores, shows and refreshes, the tags
// button's title, the tag editor popover of ShelfEditTags and the coalesced upkeep operations.
#include "RootStandIns.h"
#include "RootTestSupport.h"

#include "app/AppNotifications.h"
#include "app/RootLibraryPage.h"
#include "app/RootPopoverSlot.h"
#include "app/RootTagFilter.h"
#include "base/views/CvUIPopoverController.h"
#include "library/CvAllBooksTableCell.h"
#include "library/CvBookTagTableCell.h"
#include "library/CvBookTagTableView.h"
#include "library/HashtagUpdateOperation.h"
#include "model/CvBookTag.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/uikit/Button.h"

#include <QCoreApplication>

namespace {

using roottest::RootFixture;

// Runs the tag filter inside the full root. One tag named Physics is in the store, and the texts
// of the message notifications are collected.
class RootTagFilterTest : public RootFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: it installs the translation tables and the store which the lines
        // below use.
        RootFixture::SetUp();
        kAllBooks = QCoreApplication::translate("Localizable", "ViewAllBooks");
        tag = insert(QStringLiteral("BookTag"), { { "tagid", "tag-1" }, { "tagname", "Physics" } });
        // Registered for no particular sender, so a message is collected whoever posts it.
        m_hud = fnd::NotificationCenter::defaultCenter().addHandler(notif::kShowHUD, nullptr,
            [this](const fnd::Notification &n) { messages << n.value("message").toString(); });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it is removed before anything is taken down.
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_hud);
        RootFixture::TearDown();
    }
    void post(const QString &name, const QVariantMap &info)
    {
        fnd::NotificationCenter::defaultCenter().post(name, nullptr, info);
    }
    QString kAllBooks; // the translated text, once the fixture installed the tables
    QString buttonTitle() const
    {
        return root->libraryPage().tagsButton()->titleForState(ui::ControlStateNormal);
    }

    store::RecordPtr tag;
    QStringList messages;
    quint64 m_hud = 0;
};

// Sends the three kinds of request one after another to the same root and checks the stored
// default, the message, the button and the refresh for each.
TEST_F(RootTagFilterTest, SwitchTagStoresShowsAndRefreshesByTheUncategorizedRules)
{
    struct Case
    {
        const char *why;
        QVariantMap info;
        QString filter; // also the stored default; empty: removed
        QString shownName;
        QString button;
        bool rescans; // the library on screen is rebuilt from the documents folder, else its home page
                      // is refreshed
    };
    const QString uncategorized = QCoreApplication::translate("Localizable", "Uncategorized");
    // An uncategorized filter shows its own name in the message while the button keeps the title
    // for all books. The case that rescans has to be last: the waiting file becomes a book there
    // and stays one, and the cases before it expect it to be missing.
    const Case kCases[] = {
        { "uncategorized without a tag filters the untagged", { { "uncategorized", true } }, "Uncategorized",
            uncategorized, kAllBooks, false },
        { "a tag beats uncategorized", { { "tag", QVariant::fromValue(tag) }, { "uncategorized", true } },
            "tag-1", "Physics", "Physics", false },
        { "no key clears the filter and rebuilds the library", {}, QString(), kAllBooks, kAllBooks, true },
    };
    // The file lies in the documents folder without a record, so it turns into a book only if the
    // library is rebuilt.
    addBookFile(QStringLiteral("waiting.pdf"));
    // The shelf's tag tree shows its rows; the filter's row is the highlighted one.
    CvBookTagTableView *shelfTree = root->shelfController()->fTagsController->tagsView();
    // The tree needs a real height before it has visible cells to look through.
    shelfTree->setFrame(QRectF(0, 0, 300, 600));
    shelfTree->loadTags();
    // Turns the highlighted rows into the values the filter uses: the empty text for all books,
    // "Uncategorized", or a tag's id. The result can so be compared with the filter directly, and
    // a second highlighted row would make the list too long.
    const auto highlighted = [shelfTree] {
        shelfTree->layoutIfNeeded();
        QStringList rows;
        for (ui::TableViewCell *cell : shelfTree->visibleCells()) {
            if (auto *all = dynamic_cast<CvAllBooksTableCell *>(cell); all && all->currentSelect())
                rows << (all->uncategorized ? "Uncategorized" : "");
            if (auto *row = dynamic_cast<CvBookTagTableCell *>(cell); row && row->currentSelect())
                rows << row->tag()->tagid();
        }
        return rows;
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // A value from before is planted, so that a clearing which forgets to remove the default
        // fails, and so does a switch which forgets to write it.
        defaults().setObject(QStringLiteral("stale"), RootTagFilter::kCurrentTagKey);
        trace.clear();
        messages.clear();
        post(QStringLiteral("SwitchTag"), c.info);
        EXPECT_EQ(root->currentTag(), c.filter);
        EXPECT_EQ(defaults().objectForKey(RootTagFilter::kCurrentTagKey).isValid(), !c.filter.isEmpty());
        if (!c.filter.isEmpty())
            EXPECT_EQ(defaults().stringForKey(RootTagFilter::kCurrentTagKey), c.filter);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(c.shownName)) << messages[0].toStdString();
        EXPECT_EQ(buttonTitle(), c.button);
        EXPECT_EQ(libraryHolds(QStringLiteral("waiting.pdf")), c.rescans);
        EXPECT_EQ(trace.count("CvUIBookShelfViewController::refreshHome"), 1);
        EXPECT_EQ(highlighted(), QStringList { c.filter }) << "only the filter's row is highlighted";
        if (!c.rescans) {
            // The first refresh comes at once and the second after a delay on the test clock; when
            // the library is rescanned, no second one is checked.
            fnd::Clock::advance(50);
            EXPECT_EQ(trace.count("CvUIBookShelfViewController::refreshHome"), 2)
                << "the home page is reloaded after the refresh delay";
        }
    }
}

// The empty request is the one that rebuilds a visible library, so the waiting file shows that the
// workspace on screen holds it back.
TEST_F(RootTagFilterTest, WithTheWorkspaceOnScreenOnlyTheNotebookChooserIsRefreshed)
{
    root->ridovezuzeController()->view()->setHidden(false);
    addBookFile(QStringLiteral("waiting.pdf"));
    post(QStringLiteral("SwitchTag"), {});
    EXPECT_FALSE(libraryHolds(QStringLiteral("waiting.pdf"))) << "the library is not rebuilt";
    EXPECT_EQ(trace.count("CvUIBookShelfViewController::refreshHome"), 0);
    EXPECT_EQ(trace.count("CvUITopicSelectController::updateSort:"), 1);
    EXPECT_EQ(trace.count("CvUITopicSelectController::refreshTagButton"), 1);
}

TEST_F(RootTagFilterTest, AnUnknownOrNamelessTagTitlesTheButtonViewAllBooks)
{
    insert(QStringLiteral("BookTag"), { { "tagid", "nameless" }, { "tagname", "" } });
    // An id without a record, a tag with an empty name, the reserved word and the empty text all
    // fall back to the same title.
    for (const char *filter : { "no-such-tag", "nameless", "Uncategorized", "" }) {
        SCOPED_TRACE(filter);
        root->setCurrentTag(QString::fromLatin1(filter));
        EXPECT_EQ(buttonTitle(), kAllBooks);
    }
    // The known tag shows that the title does follow the filter and was not just stuck on its
    // default.
    root->setCurrentTag(QStringLiteral("tag-1"));
    EXPECT_EQ(buttonTitle(), "Physics");
}

// Opens the editor with different selections and checks what the tree is told to edit. An absent
// selection and an empty one are different states, so has_value() is checked apart from the size.
TEST_F(RootTagFilterTest, TheTagEditorEditsTheFilteredItemsInAPopoverSizedByItsRows)
{
    const store::RecordPtr book = insert(QStringLiteral("Book"), { { "md5", "b1" } });
    const store::RecordPtr topic = insert(QStringLiteral("Topic"), { { "topicid", "t1" } });
    CvBookTagTableView *tree = root->tagFilter().chooser()->tagsView();
    for (const char *id : { "tag-2", "tag-3", "tag-4" }) // with tag-1, four rows
        insert(QStringLiteral("BookTag"), { { "tagid", id }, { "tagname", id } });
    struct Case
    {
        const char *why;
        QVariantMap info;
        int selected; // -1: no selection
    };
    // In the first case the list holds a notebook, a tag and a book; the tag is skipped, which
    // leaves 2, and the separate book entry is ignored. In the second the only item is skipped,
    // which leaves a selection of 0 and not no selection.
    const Case kCases[] = {
        { "items win over book; tags are skipped",
            { { "book", QVariant::fromValue(book) },
                { "items",
                    QVariantList {
                        QVariant::fromValue(topic), QVariant::fromValue(tag), QVariant::fromValue(book) } } },
            2 },
        { "items without books or notebooks select nothing, not nil",
            { { "items", QVariantList { QVariant::fromValue(tag) } } }, 0 },
        { "a book alone", { { "book", QVariant::fromValue(book) } }, 1 },
        { "neither", {}, -1 },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // Holding the previous popover keeps its address in use, so a new one cannot look the same
        // by being allocated in its place.
        const std::shared_ptr<CvUIPopoverController> before = root->popovers().current();
        post(QStringLiteral("ShelfEditTags"), c.info);
        ASSERT_TRUE(root->popovers().current());
        EXPECT_NE(root->popovers().current(), before) << "a new popover each time";
        EXPECT_TRUE(tree->tagsSelecting());
        EXPECT_EQ(tree->selectedBooks().has_value(), c.selected >= 0);
        if (c.selected >= 0)
            EXPECT_EQ(int(tree->selectedBooks()->size()), c.selected);
        EXPECT_EQ(root->popovers().current()->popoverPreferContentSize(), QSizeF(300, 294)) << "4 rows";
    }
}

// Follows the delay on the test clock: a new request starts it over, so several requests close
// together end in one collection.
TEST_F(RootTagFilterTest, HashtagRequestsHalfASecondApartOrLessStartOneCollectionAfterTheLast)
{
    auto topic = insert(QStringLiteral("Topic"), { { "topicid", "T1" }, { "hashtags", "#x" } });
    ASSERT_TRUE(m_store->managedObjectContext()->save());
    // Stored beforehand, so that a collection which runs too early is seen as a change of this
    // value.
    HashtagUpdateOperation::writeHashtags({ "#old" });
    // What the queue's operations leave once they and their hand-overs to the main thread ran.
    const auto stored = [this] {
        // The order matters: the operations must have finished before their hand-overs to the main
        // thread can be in the event queue, and then those are processed.
        root->detailController()->queue().waitUntilAllOperationsAreFinished();
        QCoreApplication::processEvents();
        return HashtagUpdateOperation::storedHashtags();
    };

    post(notif::kUpdateHashtags, {});
    fnd::Clock::advance(200);
    post(notif::kUpdateHashtags, {});
    // This is 699 ms after the first request but 499 ms after the second, so a delay counted from
    // the first would already have fired. One more millisecond makes the full 500.
    fnd::Clock::advance(499);
    EXPECT_EQ(stored(), QStringList { "#old" }) << "0.5 s after the last request, not the first";
    fnd::Clock::advance(1);
    EXPECT_EQ(stored(), QStringList { "#x" });

    // One collection only: a later change without a request stays uncollected.
    topic->setValue(QStringLiteral("hashtags"), QStringLiteral("#y"));
    // The new value is saved but not requested; 2 s later the old result must still stand, so the
    // collection does not repeat itself.
    ASSERT_TRUE(m_store->managedObjectContext()->save());
    fnd::Clock::advance(2000);
    EXPECT_EQ(stored(), QStringList { "#x" });

    // The comment upgrade, 0.5 s after its request, asks for a collection when it is done.
    post(notif::kUpgradeComments, {});
    fnd::Clock::advance(500);
    // More than a check: stored() lets the upgrade finish and its hand-over run, and that is what
    // asks for the collection. Without it the next 500 ms could pass before the request was made.
    EXPECT_EQ(stored(), QStringList { "#x" });
    fnd::Clock::advance(500);
    EXPECT_EQ(stored(), QStringList { "#y" });
    // The stored list lives in the defaults, so it is removed to keep it out of later tests.
    defaults().removeObjectForKey(HashtagUpdateOperation::kHashtagsKey);
}

} // namespace

namespace {

// The tag filter on its own: stand-ins of the root hold the panes the case sets up and count the
// library's home page reloads and rescans; the library's page is built into the stand-in root's
// view for its tags button.
class RootTagFilterOnItsOwn : public rootstandin::LoneRootFixture
{
protected:
    void SetUp() override
    {
        LoneRootFixture::SetUp();
        kAllBooks = QCoreApplication::translate("Localizable", "ViewAllBooks");
        tag = insert(QStringLiteral("BookTag"), { { "tagid", "tag-1" }, { "tagname", "Physics" } });
        // The tags button exists only once the page has been built, and the filter writes its
        // title there.
        library.page.build(*panes.root->view());
        ASSERT_TRUE(library.page.tagsButton());
        m_hud = fnd::NotificationCenter::defaultCenter().addHandler(notif::kShowHUD, nullptr,
            [this](const fnd::Notification &n) { messages << n.value("message").toString(); });
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_hud);
        // The workspace controller is released before the base fixture takes down what it was
        // created in.
        panes.workspace.reset();
        LoneRootFixture::TearDown();
    }
    QString buttonTitle() const { return library.page.tagsButton()->titleForState(ui::ControlStateNormal); }

    QString kAllBooks;
    store::RecordPtr tag;
    // The panes, the library and the popover slot belong to the fixture, so they outlive the
    // filter that a test builds on them.
    rootstandin::Panes panes;
    rootstandin::Library library;
    RootPopoverSlot popovers;
    QStringList messages;
    quint64 m_hud = 0;
};

TEST_F(RootTagFilterOnItsOwn, ASwitchStoresTheFilterTitlesTheButtonAndRefreshesOnlyTheLibraryOnScreen)
{
    const QString uncategorized = QCoreApplication::translate("Localizable", "Uncategorized");
    struct Case
    {
        const char *why;
        QVariantMap info;
        bool workspaceShows;
        QString filter; // also the stored default; empty: removed
        QString shown; // in the message and on the tags button
        int homePageReloads;
        int rescans;
    };
    // With the library showing, a filter leads to one reload and no filter to one rescan, never
    // both. Under the workspace the filter, message and button change in the same way, but both
    // counts stay 0.
    const Case kCases[] = {
        { "a tag on the library reloads its home page", { { "tag", QVariant::fromValue(tag) } }, false,
            "tag-1", "Physics", 1, 0 },
        { "uncategorized on the library reloads its home page", { { "uncategorized", true } }, false,
            "Uncategorized", uncategorized, 1, 0 },
        { "no filter on the library rescans the documents folder", {}, false, QString(), kAllBooks, 0, 1 },
        { "a tag under the workspace leaves the library alone", { { "tag", QVariant::fromValue(tag) } }, true,
            "tag-1", "Physics", 0, 0 },
        { "no filter under the workspace leaves the library alone", {}, true, QString(), kAllBooks, 0, 0 },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // A new workspace for each case, hidden when the library is meant to be on screen; its
        // visibility is what tells the filter which of the two is showing.
        panes.workspace = std::make_shared<CvUIRidovezuzeController>();
        panes.workspace->view()->setHidden(!c.workspaceShows);
        library.homePageReloads = library.rescans = 0;
        messages.clear();
        defaults().setObject(QStringLiteral("stale"), RootTagFilter::kCurrentTagKey);
        // Built anew after the stale default was planted, so no state from the case before can
        // stand in for a missing update.
        RootTagFilter filter(panes, library, popovers);
        filter.switchTag(c.info);
        EXPECT_EQ(filter.currentTag(), c.filter);
        EXPECT_EQ(defaults().objectForKey(RootTagFilter::kCurrentTagKey).isValid(), !c.filter.isEmpty());
        if (!c.filter.isEmpty())
            EXPECT_EQ(defaults().stringForKey(RootTagFilter::kCurrentTagKey), c.filter);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(c.shown)) << messages[0].toStdString();
        // The message and the button differ in one case: for the uncategorized filter the button
        // shows the title for all books.
        EXPECT_EQ(buttonTitle(), c.shown == uncategorized ? kAllBooks : c.shown);
        EXPECT_EQ(library.homePageReloads, c.homePageReloads);
        EXPECT_EQ(library.rescans, c.rescans);
    }
}

TEST_F(RootTagFilterOnItsOwn, TheTagEditorShowsInTheRootsPopoverOnlyOnceTheRootHasATagChooser)
{
    const store::RecordPtr book = insert(QStringLiteral("Book"), { { "md5", "b1" } });
    RootTagFilter filter(panes, library, popovers);
    // Without a chooser the request ends quietly and the slot stays empty; the same request works
    // once a chooser has been set.
    filter.shelfEditTags({ { "book", QVariant::fromValue(book) } });
    EXPECT_TRUE(popovers.isEmpty()) << "no tag chooser yet: nothing to show";

    filter.setChooser(std::make_shared<CvBookTagViewController>());
    CvBookTagTableView *tree = filter.chooser()->tagsView();
    // Added after the chooser was created but before the editor opens, so the expected height
    // holds only if the rows are counted at the time of opening.
    insert(QStringLiteral("BookTag"), { { "tagid", "tag-2" }, { "tagname", "Chemistry" } }); // two rows
    filter.shelfEditTags({ { "book", QVariant::fromValue(book) } });
    ASSERT_FALSE(popovers.isEmpty());
    EXPECT_TRUE(tree->tagsSelecting());
    ASSERT_TRUE(tree->selectedBooks().has_value());
    EXPECT_EQ(tree->selectedBooks()->size(), 1);
    // The height is one row height per tag, here two for Physics and Chemistry, plus a fixed
    // extra; the width does not depend on the rows.
    EXPECT_EQ(popovers.current()->popoverPreferContentSize(),
        QSizeF(RootTagFilter::kPopoverWidth,
            2 * RootTagFilter::kPopoverRowHeight + RootTagFilter::kPopoverExtraHeight));
}

} // namespace
