// Photo browser with three pictures, started on the second: paging by key and by code, a late
// picture replacing its placeholder, the grid picking the first, controls hiding after a while,
// a double click toggling fit and one to one, and Escape closing with the finish handler once.
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace ui;

namespace {

Image picture(QColor colour, QSize size = QSize(400, 300))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return Image(img);
}

struct Stage
{
    std::shared_ptr<Window> window = std::make_shared<Window>(QRectF(0, 0, 1024, 768));
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::function<void(const QImage &)> late; // the third picture's completion, once asked
    std::shared_ptr<PhotoBrowser> browser;
    int finished = 0;
    double t = 7000;

    Stage()
    {
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        AnimationClock::shared().setManual(true);
        AnimationClock::shared().setTime(t);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        browser = std::make_shared<PhotoBrowser>(QList<PhotoBrowserPhotoPtr> {
            PhotoBrowserPhoto::withImage(picture(Qt::red), "first"),
            PhotoBrowserPhoto::withImage(picture(Qt::green, QSize(2000, 1500)), "second"),
            PhotoBrowserPhoto::withLoader(
                [this](std::function<void(const QImage &)> done) { late = done; }, "third"),
        });
        browser->setCurrentPhotoIndex(1);
        browser->setFinishHandler([this](PhotoBrowser &) { ++finished; });
        browser->presentFrom(*root, false);
        window->layoutIfNeeded(); // as the host does before it paints
    }
    ~Stage() { fnd::Clock::setSystem(); }
    void click(const View &v, QPointF local, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            t += 0.1;
            AnimationClock::shared().advanceTo(t);
            const QPointF at = v.convertPointTo(local, nullptr);
            const int id = window->beginTouch(at, t);
            window->endTouch(id, at, t + 0.02);
        }
    }
    void settle()
    {
        t += 1;
        AnimationClock::shared().advanceTo(t);
    }
    qreal pageOffset() const
    {
        const ScrollView *pages = browser->pagingScrollView();
        return pages->contentOffset().x() / pages->bounds().width();
    }
};

} // namespace

TEST(PhotoBrowser, PagesLoadsLatePicturesPicksFromTheGridAndClosesOnce)
{
    Stage s;
    PhotoBrowser &b = *s.browser;
    ASSERT_NE(b.navigationController(), nullptr);
    EXPECT_EQ(b.navigationController()->modalPresentationStyle(), ModalPresentationStyle::FormSheet);
    EXPECT_EQ(s.root->presentedViewController(), b.navigationController());
    EXPECT_EQ(b.currentIndex(), 1);
    EXPECT_EQ(s.pageOffset(), 1);
    EXPECT_FALSE(b.showsPlaceholderAtIndex(1));
    EXPECT_TRUE(b.showsPlaceholderAtIndex(2)) << "the third picture is not there yet";
    ASSERT_TRUE(s.late) << "the neighbour of the shown page is asked for";

    // Paging by key: to the third and back.
    s.window->sendKeyPress(KeyCommand::kInputRightArrow, 0, false, s.t);
    s.settle();
    EXPECT_EQ(b.currentIndex(), 2);
    EXPECT_EQ(s.pageOffset(), 2);
    EXPECT_TRUE(b.showsPlaceholderAtIndex(2));
    s.late(picture(Qt::blue).qimage());
    EXPECT_FALSE(b.showsPlaceholderAtIndex(2)) << "the late picture replaces its placeholder";
    EXPECT_EQ(b.imageViewAtIndex(2)->image().qimage().pixelColor(5, 5), QColor(Qt::blue));
    s.window->sendKeyPress(KeyCommand::kInputRightArrow, 0, false, s.t);
    s.settle();
    EXPECT_EQ(b.currentIndex(), 2) << "no page past the last";
    s.window->sendKeyPress(KeyCommand::kInputLeftArrow, 0, false, s.t);
    s.settle();
    EXPECT_EQ(b.currentIndex(), 1);
    EXPECT_EQ(s.pageOffset(), 1);

    // The grid picks the first picture and goes.
    b.setGridShown(true);
    CollectionView *grid = b.gridView();
    ASSERT_FALSE(grid->isHidden());
    EXPECT_EQ(grid->visibleCells().size(), 3);
    s.click(*grid, grid->frameForItemAtIndexPath({ 0, 0 }).center());
    EXPECT_EQ(b.currentIndex(), 0);
    EXPECT_EQ(s.pageOffset(), 0);
    EXPECT_TRUE(grid->isHidden());

    // Controls go a while after the last use and come back with a click on the picture.
    EXPECT_FALSE(b.areControlsHidden());
    fnd::Clock::advance(PhotoBrowser::kControlsHideDelayMs + 10);
    EXPECT_TRUE(b.areControlsHidden());
    EXPECT_TRUE(b.navigationController()->isNavigationBarHidden());
    s.click(*b.pageAtIndex(0), b.pageAtIndex(0)->bounds().center());
    s.settle(); // the single click waits out a second one
    EXPECT_FALSE(b.areControlsHidden());

    // Escape closes once; a second close does nothing more.
    s.window->sendKeyPress(KeyCommand::kInputEscape, 0, false, s.t);
    s.settle();
    EXPECT_EQ(s.finished, 1);
    EXPECT_EQ(s.root->presentedViewController(), nullptr);
    b.close();
    EXPECT_EQ(s.finished, 1);
}

TEST(PhotoBrowser, ADoubleClickTogglesFitAndOneToOne)
{
    Stage s;
    PhotoBrowser &b = *s.browser;
    ScrollView *page = b.pageAtIndex(1); // 2000 x 1500 in a smaller page
    const QSizeF bounds = page->bounds().size();
    const qreal fit = std::min(bounds.width() / 2000, bounds.height() / 1500);
    ASSERT_LT(fit, 1);
    EXPECT_DOUBLE_EQ(page->zoomScale(), fit);
    s.click(*page, page->bounds().center(), 2);
    s.settle();
    EXPECT_DOUBLE_EQ(page->zoomScale(), 1);
    s.click(*page, page->bounds().center(), 2);
    s.settle();
    EXPECT_DOUBLE_EQ(page->zoomScale(), fit);
}
