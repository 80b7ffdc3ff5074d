// Dragging onto the shelf's tags: a book of the grid dragged with the mouse onto a tag row takes the
// tag; files dropped from outside are imported, into the tag they were dropped on.
#include "BookGridFixture.h"
#include "LibraryHostFakes.h"
#include "base/views/FileIntakeNotifications.h"
#include "library/CvBookTagTableView.h"
#include "library/CvBookTagViewController.h"
#include "library/CvUIBookShelfViewController.h"
#include "library/CvUIHashtagViewController.h"
#include "library/CvUITopicSelectController.h"
#include "library/LibraryNotifications.h"
#include "library/ShelfTagDrops.h"
#include "model/CvBook.h"
#include "model/CvBookTag.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/TableViewCell.h"
#include "review/CvUIHomeNotesController.h"

#include <QMimeData>
#include <QUrl>

namespace {

// A whole shelf in a 1000 by 700 window, with books, topics, notes and tags controllers, so that
// drags pass through real touches and hit tests. Drags within the window go through drag(), files
// from outside through dropFiles(), and both end in m_posted, which keeps each notification's name
// with its user info.
class ShelfTagDropsTest : public vltest::BookGridFixture
{
protected:
    void SetUp() override
    {
        BookGridFixture::SetUp();
        // Sorting by name fixes the order: First is item 0 and Second item 1, which is what
        // bookCover() relies on.
        setSort(CvUITopicSwitchController::BookSort::Name);
        ui::AnimationClock::shared().setManual(true);
        // Stored before the shelf is created, so that it opens on tab 1, the book grid.
        fnd::UserDefaults::standardUserDefaults().setInteger(1, CvUIBookShelfViewController::kShelfIndexKey);
        addBook(m_first, "first.pdf");
        addConfig(m_first, "First");
        addBook(m_second, "second.pdf");
        // Second already carries the tag G, while First has none and is the book the drags move.
        addConfig(m_second, "Second", "G");
        addTopic("TF", m_first, vltest::day(1));
        addTopic("TS", m_second, vltest::day(2));
        addTag("G", "Garden");
        addTag("H", "House");
        save();
        m_shelf = std::make_shared<CvUIBookShelfViewController>();
        m_shelf->fBooksController = m_grid = std::make_shared<CvUITopicSwitchController>();
        m_shelf->fTopicsController = std::make_shared<CvUITopicSelectController>();
        m_shelf->fNotesController = std::make_shared<CvUIHomeNotesController>();
        m_shelf->fTagsController = std::make_shared<CvBookTagViewController>();
        m_host.hashtags = std::make_shared<CvUIHashtagViewController>();
        m_shelf->setHost(&m_host);
        m_window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 700));
        m_shelf->view()->setFrame(m_window->bounds());
        m_window->addSubview(m_shelf->sharedView());
        m_shelf->viewWillAppear(false);
        settle();
        // The observers come after the first layout has settled, so notifications posted while the
        // shelf appears are not counted as results of a drag.
        for (const QString &name :
            { notif::kSwitchTag, notif::kOpenMultipleFiles, notif::kRefreshTagOnShelf })
            fnd::NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this, name](const fnd::Notification &n) {
                    m_posted.append({ name, n.userInfo() });
                });
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        fnd::DelayedCalls::cancelAll(static_cast<const void *>(m_shelf.get()));
        m_shelf->setHost(nullptr);
        // The window goes before the shelf, so it no longer holds the shelf's view when the
        // controller is released.
        m_window.reset();
        m_shelf.reset();
        ui::AnimationClock::shared().setManual(false);
        BookGridFixture::TearDown();
    }
    // Brings the shelf to rest: one layout, then time for delayed calls and animations, then a
    // second layout for what they changed. The grid and the tag tree are laid out last, so that
    // their cells stand where the drags will look for them; either view may be absent.
    void settle()
    {
        m_window->layoutIfNeeded();
        m_shelf->viewWillLayoutSubviews();
        advance(1000);
        m_window->layoutIfNeeded();
        if (ui::CollectionView *grid = m_grid->collectionView())
            grid->layoutSubviews();
        if (CvBookTagTableView *tree = m_shelf->fTagsController->tagsView())
            tree->layoutSubviews();
    }
    // The centre of the tag row of `tagid` in the window.
    QPointF tagRow(const QString &tagid)
    {
        CvBookTagTableView *tree = m_shelf->fTagsController->tagsView();
        // The tag rows are in section 1, in the order of infoLst(), so an index in that list is
        // also the row.
        for (int row = 0; row < tree->infoLst().size(); ++row)
            if (tree->infoLst().at(row)->tag->tagid() == tagid)
                return tree->convertRectTo(tree->rectForRowAtIndexPath({ 1, row }), m_window.get()).center();
        // The failure is recorded but does not stop the test; the caller goes on with the point
        // (0, 0).
        ADD_FAILURE() << "no row for " << tagid.toStdString();
        return {};
    }
    QPointF bookCover(int item) { return centreOf(*cellAt(item)); }
    // A mouse drag from `from` to `to` in steps.
    void drag(const QPointF &from, const QPointF &to)
    {
        // Static, so the time keeps rising from one drag to the next, also across tests: the first
        // starts at 9010, the second at 9020. Touches with earlier times than the last drag could
        // not be told apart from old ones.
        static double t = 9000;
        t += 10;
        ui::AnimationClock::shared().advanceTo(t);
        const int id = m_window->beginTouch(from, t);
        // Eight moves, so the gesture sees a path and not a jump. The last lies exactly on the
        // target at t + 0.4, and the release follows there at t + 0.5.
        for (int step = 1; step <= 8; ++step)
            m_window->moveTouch(id, from + (to - from) * step / 8.0, t + step * 0.05);
        m_window->endTouch(id, to, t + 0.5);
    }
    QString tagsOf(const QString &md5)
    {
        // A null tag list and a missing row both read as an empty string, so the cases need no
        // separate check for either.
        return rows("select coalesce(taglist, '') from e_BookConfig where md5 = '" + md5.toUtf8() + "'")
            .value(0);
    }
    QStringList postedNames() const
    {
        QStringList names;
        for (const auto &p : m_posted)
            names << p.first;
        return names;
    }
    // Files dropped from outside at `inWindow`.
    bool dropFiles(const QPointF &inWindow, const QList<QUrl> &urls)
    {
        // Lives until the drop has been performed, because the drag info is made from its address.
        QMimeData mime;
        mime.setUrls(urls);
        const QVariantMap info = ui::DragInfo::make(&mime, inWindow, Qt::CopyAction, false);
        // The shelf picks the object that takes the drop from the point and the content; null
        // means the drop is refused and nothing is performed.
        CvUIDragProcess *target = m_shelf->checkDragging(info);
        if (!target)
            return false;
        return target->performDragOperation(info);
    }

    const QString m_first = vltest::md5Of("first"), m_second = vltest::md5Of("second");
    vltest::FakeShelfHost m_host;
    std::shared_ptr<CvUIBookShelfViewController> m_shelf;
    QList<std::pair<QString, QVariantMap>> m_posted;
};

} // namespace

TEST_F(ShelfTagDropsTest, ABookDraggedOntoATagTakesItOnceAndAReleaseElsewhereChangesNothing)
{
    ASSERT_NE(cellAt(0), nullptr) << "the grid shows the books";
    ASSERT_EQ(cellAt(0)->book->md5real(), m_first);
    // The rows build on one another: the third drags the same book onto the tag it took in the
    // second, and the stored list must still be "H" and not hold it twice.
    const struct
    {
        QString tagid; // the row let go on; none: beside the tags, in the grid
        QString stored;
        bool refreshed;
        const char *why;
    } kCases[] = {
        { {}, "", false, "released in the grid: nothing changes" },
        { "H", "H", true, "onto House: the book takes it" },
        { "H", "H", true, "onto House again: no duplicate, the shelf still refreshes" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        m_posted.clear();
        // The release beside the tags lies 40 below the centre of the second book, so it is over
        // the grid and the drag covers a real distance.
        const QPointF to = c.tagid.isEmpty() ? bookCover(1) + QPointF(0, 40) : tagRow(c.tagid);
        drag(bookCover(0), to);
        EXPECT_EQ(tagsOf(m_first), c.stored);
        EXPECT_EQ(postedNames().contains(notif::kRefreshTagOnShelf), c.refreshed);
        EXPECT_EQ(m_shelf->drops().dragPicture(), nullptr) << "the picture went";
        EXPECT_EQ(m_shelf->drops().dropHighlight(), nullptr);
    }
}

TEST_F(ShelfTagDropsTest, NoDragStartsOnEmptyGridSpaceOrOnTheNotesTab)
{
    // A point 20 in from the bottom right corner. The grid has just two books, which leaves this
    // corner empty.
    const QPointF empty = m_window->bounds().bottomRight() - QPointF(20, 20);
    drag(empty, tagRow("H"));
    EXPECT_EQ(tagsOf(m_first), "");
    EXPECT_TRUE(postedNames().isEmpty());

    m_shelf->selectIndex(CvUIBookShelfViewController::kNotes);
    settle();
    // Starts and ends at fixed points, since this tab has no book cells to aim at.
    drag(QPointF(400, 200), QPointF(100, 200));
    EXPECT_TRUE(postedNames().isEmpty());
    EXPECT_EQ(m_shelf->checkDragging(ui::DragInfo::make(nullptr, QPointF(100, 200), Qt::CopyAction, false)),
        nullptr)
        << "the notes tab takes no files";
}

TEST_F(ShelfTagDropsTest, FilesDroppedFromOutsideAreImportedIntoTheTagTheyWereDroppedOn)
{
    // The file is never created. The drop hands over paths, and opening them is the work of
    // whoever hears the notification.
    const QString pdf = QString::fromStdString(vltest::makeTempDir("drops")) + "/Roses.pdf";
    const struct
    {
        QString tagid; // none: dropped on the grid
        QList<QUrl> urls;
        QStringList posted;
        QStringList files;
        const char *why;
    } kCases[] = {
        { {}, { QUrl::fromLocalFile(pdf) }, { notif::kOpenMultipleFiles }, { pdf },
            "on the grid: the filter stays" },
        { "G", { QUrl::fromLocalFile(pdf) }, { notif::kSwitchTag, notif::kOpenMultipleFiles }, { pdf },
            "on Garden: the tag first, then the files" },
        { {}, { QUrl("https://example.org/a.pdf") }, { notif::kOpenMultipleFiles }, {},
            "no file: an empty list" },
    };
    // The order of the expected names counts: the tag has to be switched before the files are
    // announced, so that the import finds the new filter in place.
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        m_posted.clear();
        const QPointF at = c.tagid.isEmpty() ? bookCover(0) : tagRow(c.tagid);
        // The drop is accepted even for a web address, which shows that such an address is left
        // out of the list later and does not refuse the drop.
        ASSERT_TRUE(dropFiles(at, c.urls));
        EXPECT_EQ(postedNames(), c.posted);
        if (c.posted.first() == notif::kSwitchTag) {
            // The tag travels as a record in the user info, so its id is compared with that of the
            // row, not just the name of the notification.
            const auto tag = store::recordCast<CvBookTag>(
                m_posted.first().second.value("tag").value<store::RecordPtr>());
            ASSERT_NE(tag, nullptr);
            EXPECT_EQ(tag->tagid(), c.tagid);
        }
        // In all three cases the last notification is the one with the files; a web address leaves
        // its list empty, but it is still posted.
        EXPECT_EQ(m_posted.last().second.value("files").toStringList(), c.files);
        EXPECT_EQ(m_shelf->drops().dropHighlight(), nullptr);
    }
}
