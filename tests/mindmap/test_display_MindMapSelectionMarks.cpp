// The marks of a map selection as drawn: each handle of a selection of several nodes shows the
// resize picture in the marks' blue on the theme's background, the same on every node.
#include "MindMapDrawFixture.h"

#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/SelContainView.h"
#include "model/CvModelTool.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ViewRenderer.h"

#include <QPainter>

using namespace mindmaptest;

namespace {

const QColor kMarkBlue(0, 122, 255);

// Pixels of `area` close to `colour`.
int pixelsLike(const QImage &shot, const QRect &area, const QColor &colour)
{
    return area.width() * area.height() - pixelsNot(shot, area, colour);
}

} // namespace

class MindMapSelectionMarksTest : public MindMapDrawTest
{
protected:
    // A map at full size of one root note per title, every node selected.
    std::shared_ptr<MindMapScrollView> mapWithEveryNoteSelected(const QStringList &titles)
    {
        for (int i = 0; i < titles.size(); ++i)
            note(QString(QChar(u'a' + i)), i + 1, { { "notetitle", titles.at(i) } });
        EXPECT_TRUE(tool()->savedb());
        auto map = std::make_shared<MindMapScrollView>(QRectF(0, 0, 1000, 800));
        map->setCurrBook(kBook);
        map->setCurrTopic("T1");
        map->initTemplate();
        map->setZoomScale(1);
        MindMapCanvas &canvas = *map->mindmapView();
        QList<MindMapSelEntry> entries;
        for (const auto &node : canvas.notes())
            entries.append({ node, nullptr });
        canvas.setSelViewLst(entries);
        return map;
    }
};

TEST_F(MindMapSelectionMarksTest, EveryHandleOfASelectionShowsTheResizePictureInBlue)
{
    ui::View::setAnimationsEnabled(false);
    const auto map = mapWithEveryNoteSelected({ "Alpha", "Beta", "Gamma" });
    MindMapCanvas &canvas = *map->mindmapView();
    ASSERT_EQ(canvas.selViewLst().size(), 3);

    QList<QImage> handles;
    for (const MindMapSelEntry &entry : canvas.selViewLst()) {
        // Where the mark draws its handle over its node's corner, as the mark is painted.
        auto &mark = dynamic_cast<SelContainView &>(*entry.view);
        const QRectF handle = mark.resizeHandleRect();
        ASSERT_FALSE(handle.isEmpty());
        ASSERT_GT(handle.right(), mark.bounds().right()) << "it reaches past the corner";
        ASSERT_TRUE(mark.visualExtent().contains(handle)) << "what the mark repaints holds it";
        QImage shot(handle.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        QPainter painter(&shot);
        painter.translate(-handle.topLeft());
        ui::ViewRenderer(1).render(mark, painter, handle);
        painter.end();
        handles.append(shot);
    }
    const QImage &shot = handles.first();
    keep(shot, "selection-handle");
    // Inside the blue ring: the picture in blue over the background.
    const QRect inside = shot.rect().adjusted(4, 4, -4, -4);
    ASSERT_FALSE(inside.isEmpty());
    EXPECT_GT(pixelsLike(shot, inside, kMarkBlue), inside.width() * inside.height() / 20)
        << "the picture drawn in the marks' blue";
    const RgbaColor bg = InterfaceTheme::defaultBackgroundColor();
    EXPECT_GT(pixelsLike(shot, inside, QColor::fromRgbF(float(bg.red), float(bg.green), float(bg.blue))), 0)
        << "around it the theme's background";
    for (const QImage &other : handles)
        EXPECT_EQ(other, shot) << "every handle alike";
    ui::View::setAnimationsEnabled(true);
}

TEST_F(MindMapSelectionMarksTest, EveryMarkOfASelectionFramesItsNodeInBlueAndLeavesItClear)
{
    ui::View::setAnimationsEnabled(false);
    const auto map = mapWithEveryNoteSelected({ "Alpha", "Beta" });
    MindMapCanvas &canvas = *map->mindmapView();
    ASSERT_EQ(canvas.selViewLst().size(), 2);

    for (const MindMapSelEntry &entry : canvas.selViewLst()) {
        const QImage shot = ui::ViewRenderer(1).renderToImage(*entry.view, 1);
        ASSERT_GT(shot.height(), 40);
        ASSERT_GT(shot.width(), 80);
        keep(shot, "selection-mark");
        const int middle = shot.height() / 2;
        EXPECT_GT(pixelsLike(shot, QRect(0, middle - 4, 3, 8), kMarkBlue), 0) << "its left side in blue";
        EXPECT_GT(pixelsLike(shot, QRect(shot.width() / 2 - 4, 0, 8, 3), kMarkBlue), 0) << "its top in blue";
        const QRect inside(shot.width() / 4, shot.height() / 4, shot.width() / 2, shot.height() / 2);
        EXPECT_EQ(pixelsLike(shot, inside, kMarkBlue), 0) << "the node itself shows through";
    }
    ui::View::setAnimationsEnabled(true);
}

TEST_F(MindMapSelectionMarksTest, AHandleFollowsItsMarksCornerWhileTheMarksSizeAnimates)
{
    ui::AnimationClock &clock = ui::AnimationClock::shared();
    clock.setManual(true);
    clock.advanceTo(10);
    const auto map = mapWithEveryNoteSelected({ "Alpha" });
    MindMapCanvas &canvas = *map->mindmapView();
    ASSERT_EQ(canvas.selViewLst().size(), 1);
    auto &mark = dynamic_cast<SelContainView &>(*canvas.selViewLst().first().view);
    ASSERT_FALSE(mark.resizeHandleRect().isEmpty());
    const QRectF start = mark.frame();
    const qreal grown = start.width() + 200;
    ui::View::animate(1, [&] { mark.setFrame(QRectF(start.topLeft(), QSizeF(grown, start.height()))); });
    clock.advanceTo(10.5);
    const QRectF shown = mark.layer()->presentationBounds();
    ASSERT_GT(shown.width(), start.width() + 40) << "halfway through, the mark is wider";
    ASSERT_LT(shown.width(), grown - 40) << "and not yet at its new width";

    // The mark as painted now, over all it may paint and the place its corner goes to.
    const QRectF extent = mark.visualExtent(true).united(QRectF(0, 0, grown + 20, shown.height() + 20));
    QImage shot(extent.size().toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::magenta);
    QPainter painter(&shot);
    painter.translate(-extent.topLeft());
    ui::ViewRenderer(1).render(mark, painter, extent);
    painter.end();
    keep(shot, "selection-handle-animating");
    // Below the mark's bottom edge only the handle paints: under the corner it has now, not under
    // the one it goes to.
    const int below = int(shown.bottom() - extent.top()) + 3;
    const auto strip = [&](qreal x) { return QRect(int(x - extent.left()) - 3, below, 6, 3); };
    EXPECT_GT(pixelsNot(shot, strip(shown.right()), Qt::magenta), 0) << "the handle at the shown corner";
    EXPECT_EQ(pixelsNot(shot, strip(grown), Qt::magenta), 0) << "none at the final one";
    ui::AnimationClock::shared().setManual(false);
}
