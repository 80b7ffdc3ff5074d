// The marks of a map selection as drawn: each handle of a selection of several nodes shows the
// resize picture in the marks' blue on the theme's background, the same on every node.
#include "MindMapDrawFixture.h"

#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/SelContainView.h"
#include "model/CvModelTool.h"
#include "platform/uikit/ViewRenderer.h"

using namespace mindmaptest;

namespace {

const QColor kMarkBlue(0, 122, 255);

// Pixels of `area` close to `colour`.
int pixelsLike(const QImage &shot, const QRect &area, const QColor &colour)
{
    return area.width() * area.height() - pixelsNot(shot, area, colour);
}

} // namespace

using MindMapSelectionMarksTest = MindMapDrawTest;

TEST_F(MindMapSelectionMarksTest, EveryHandleOfASelectionShowsTheResizePictureInBlue)
{
    ui::View::setAnimationsEnabled(false);
    note("a", 1, { { "notetitle", "Alpha" } });
    note("b", 2, { { "notetitle", "Beta" } });
    note("c", 3, { { "notetitle", "Gamma" } });
    ASSERT_TRUE(tool()->savedb());
    auto map = std::make_shared<MindMapScrollView>(QRectF(0, 0, 1000, 800));
    map->setCurrBook(kBook);
    map->setCurrTopic("T1");
    map->initTemplate();
    map->setZoomScale(1);
    MindMapCanvas &canvas = *map->mindmapView();
    QList<MindMapSelEntry> entries;
    for (const auto &node : canvas.notes())
        entries.append({ node, nullptr });
    ASSERT_EQ(entries.size(), 3);
    canvas.setSelViewLst(entries);

    QList<QImage> handles;
    for (const MindMapSelEntry &entry : canvas.selViewLst()) {
        ui::View *handle = entry.view->viewWithTag(SelContainView::kResizeHandleTag);
        ASSERT_TRUE(handle);
        handles.append(ui::ViewRenderer(1).renderToImage(*handle, 1));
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
