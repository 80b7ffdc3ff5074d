// Tab bar: the items' frames for three and five items, which item shows selected, selection by
// click (told) and by code (not told), and new items fading in on the animation clock.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/TabBar.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// A solid black square, so the exact pixel sampled inside it doesn't matter. The tests expect the
// tint or the unselected colour there, never black, which shows that the bar colours the image
// itself.
Image square()
{
    QImage img(30, 30, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    return Image(img);
}

// Titles and tags count from 0. The returned list shares ownership of the items, so the raw
// pointers the tests compare stay valid even after an item is taken off the bar.
QList<TabBarItemPtr> makeItems(int n)
{
    QList<TabBarItemPtr> items;
    for (int i = 0; i < n; ++i)
        items << std::make_shared<TabBarItem>(QString("Tab %1").arg(i), square(), i);
    return items;
}

struct Recorder : TabBarDelegate
{
    QList<TabBarItem *> told;
    void tabBarDidSelectItem(TabBar *, TabBarItem *item) override { told << item; }
};

struct Stage
{
    std::shared_ptr<Window> window = std::make_shared<Window>(QRectF(0, 0, 320, 100));
    // Placed at 51 so that the 49 point bar ends exactly at the window's bottom edge, 100.
    std::shared_ptr<TabBar> bar = std::make_shared<TabBar>(QRectF(0, 51, 320, TabBar::kDefaultHeight));
    Stage()
    {
        // The clock is shared by the whole process, so each stage takes manual control and sets it
        // to 500. The fade test counts its times from there, even if an earlier click had moved
        // the clock past 3000.
        AnimationClock::shared().setManual(true);
        AnimationClock::shared().setTime(500);
        window->addSubview(bar);
    }
    void click(QPointF p)
    {
        // Static, so touch times go on rising across stages; each click comes a full second after
        // the one before and lifts at the same point 0.05 s later.
        static double t = 3000;
        t += 1;
        AnimationClock::shared().advanceTo(t);
        const int id = window->beginTouch(p, t);
        window->endTouch(id, p, t + 0.05);
    }
    // The colour at the middle of an item's image.
    QColor imageColour(const TabBarItem *item)
    {
        // At scale 1 a window point is a pixel of the shot, so the item's frame is first converted
        // from the bar's coordinates to the window's. The sample is taken at the item's centre
        // line, 12 points below its top.
        const QImage shot = ViewRenderer(1).renderToImage(*window, 1);
        const QRectF f = bar->convertRectTo(bar->frameForItem(item), nullptr);
        return shot.pixelColor(QPointF(f.center().x(), f.top() + 12).toPoint());
    }
};

} // namespace

TEST(TabBar, ItemsShareTheWidthInWholePoints)
{
    struct Case
    {
        const char *why;
        int count;
        // The edges are rounded, not the widths. For three items 320 / 3 puts them at 106.67 and
        // 213.33, so 107 and 213, which gives widths 107, 106 and 107 with no gap and no overlap.
        QList<QRectF> frames;
    } cases[] = {
        { "three items", 3, { { 0, 0, 107, 49 }, { 107, 0, 106, 49 }, { 213, 0, 107, 49 } } },
        { "five items", 5,
            { { 0, 0, 64, 49 }, { 64, 0, 64, 49 }, { 128, 0, 64, 49 }, { 192, 0, 64, 49 },
                { 256, 0, 64, 49 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        const QList<TabBarItemPtr> items = makeItems(c.count);
        s.bar->setItems(items);
        QList<QRectF> frames;
        for (const TabBarItemPtr &item : items)
            frames << s.bar->frameForItem(item.get());
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(s.bar->viewForItem(items[1].get())->frame(), c.frames[1]) << "a badge goes over this view";
    }
}

TEST(TabBar, ClickSelectsAndTellsCodeSelectsQuietly)
{
    Stage s;
    Recorder rec;
    s.bar->setDelegate(&rec);
    const QList<TabBarItemPtr> items = makeItems(3);
    s.bar->setItems(items);
    s.bar->setSelectedItem(items[0].get());
    EXPECT_TRUE(rec.told.isEmpty());
    const QColor tint = s.bar->tintColor();
    EXPECT_EQ(s.imageColour(items[0].get()), tint);
    EXPECT_EQ(s.imageColour(items[1].get()), s.bar->barStyle().unselected);

    // Goes through the window's touch handling, unlike setSelectedItem above; that is why the
    // delegate hears of this selection and not of the first.
    s.click(s.bar->convertPointTo(s.bar->frameForItem(items[2].get()).center(), nullptr));
    EXPECT_EQ(rec.told, QList<TabBarItem *> { items[2].get() });
    EXPECT_EQ(s.bar->selectedItem(), items[2].get());
    EXPECT_EQ(s.imageColour(items[2].get()), tint);
    EXPECT_EQ(s.imageColour(items[0].get()), s.bar->barStyle().unselected);

    // A new set without the selected item selects nothing; one that keeps it keeps it.
    s.bar->setItems({ items[0], items[2] });
    // Selection follows the item and not its place: the item moved from the third position to the
    // second and is still selected.
    EXPECT_EQ(s.bar->selectedItem(), items[2].get());
    s.bar->setItems({ items[0], items[1] });
    EXPECT_EQ(s.bar->selectedItem(), nullptr);
    // This item left the bar with the setItems call above, though the test's list still keeps it
    // alive.
    s.bar->setSelectedItem(items[2].get());
    EXPECT_EQ(s.bar->selectedItem(), nullptr) << "an item not on the bar";
    // rec is destroyed before the stage, so the bar drops its pointer first.
    s.bar->setDelegate(nullptr);
}

TEST(TabBar, NewItemsFadeInWhenSetAnimated)
{
    Stage s;
    const QList<TabBarItemPtr> items = makeItems(3);
    // Set without animation, so the first two items are at full opacity before the third arrives.
    s.bar->setItems({ items[0], items[1] });
    s.bar->setItems(items, true);
    const Layer *kept = s.bar->viewForItem(items[0].get())->layer();
    const Layer *added = s.bar->viewForItem(items[2].get())->layer();
    // An eighth of a second in, the new item must be part way. The bounds 0.2 to 0.8 leave room
    // for any easing curve, and 0.3 s must be enough to finish.
    AnimationClock::shared().advanceTo(500.125);
    EXPECT_EQ(kept->presentationOpacity(), 1);
    EXPECT_GT(added->presentationOpacity(), 0.2);
    EXPECT_LT(added->presentationOpacity(), 0.8);
    AnimationClock::shared().advanceTo(500.3);
    EXPECT_EQ(added->presentationOpacity(), 1);
}
