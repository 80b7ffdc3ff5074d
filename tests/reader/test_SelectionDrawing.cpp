// Selection lists drawn over a page: a note's colours by fill type, the selection's normal and
// provisional colours, and the drag handles (knobs, L-marks, which page draws which end, the
// pencil tool) seen in the pixels they leave.
#include "reader/PageViewFixture.h"

#include "model/HighlightStyle.h"
#include "pdf/view/PageCoords.h"
#include "reader/SelectionDrawing.h"

#include <QPainter>

using namespace vltest;

namespace {

// Colour 12 under the current theme (read in the test: the theme lives in the test's home).
QColor colour12()
{
    const RgbaColor c = HighlightStyle::colorFromIndex(12);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
}

QColor at(const QColor &c, double alpha)
{
    QColor out = c;
    out.setAlphaF(float(alpha));
    return out;
}

enum class Mark { Blank, Knob, Line };

// Sorts a pixel by colour, the knob first, because a knob colour would otherwise fall into the
// catch-all for lines. Blank needs exact white, so the faintest trace of ink counts as a mark. The
// point is rounded to the nearest pixel, so probes belong well inside a mark or well away from it.
Mark markAt(const QImage &image, QPointF p)
{
    const QColor c = image.pixelColor(p.toPoint());
    const PDFSelViewStyle &style = PDFSelViewStyle::standard();
    if (std::abs(c.red() - style.handleKnob.red()) <= 3 && std::abs(c.green() - style.handleKnob.green()) <= 3
        && std::abs(c.blue() - style.handleKnob.blue()) <= 3)
        return Mark::Knob;
    if (c.blue() > 200 && c.red() < 170 && c.green() < 170)
        return Mark::Line;
    return c == QColor(Qt::white) ? Mark::Blank : Mark::Line;
}

} // namespace

using SelectionDrawingTest = PageViewTest;

// Each row pairs a style string with the pen and fill expected from it. The digit before the last
// letter is the fill type and the letter c gives colour 12. In this table text mode matters only
// when the digit is missing: text then gets a half-opaque fill and an area gets none.
TEST_F(SelectionDrawingTest, NoteColoursFollowTheFillType)
{
    // One drawing among the highlights changes the outcome for type 1, which loses its fill and is
    // left with no colour, while type 0 keeps both.
    const QVariantList drawings { QVariantMap { { QStringLiteral("paint"), QStringLiteral("ab") } } };
    const QColor none(Qt::transparent);
    const QColor kC = colour12();
    struct Case
    {
        const char *why;
        const char *style;
        bool textMode;
        QVariantList highlights;
        QColor pen, fill;
    } cases[] = {
        { "0, text: line and fill", "tarnel-annotation0c", true, {}, kC, at(kC, 0.5) },
        { "0, area: line and fill", "tarnel-annotation0c", false, {}, kC, at(kC, 0.5) },
        { "1, text: fill only", "tarnel-annotation1c", true, {}, none, at(kC, 0.5) },
        { "1, area: fill only", "tarnel-annotation1c", false, {}, none, at(kC, 0.5) },
        { "no digit, text: line and fill", "tarnel-annotationc", true, {}, kC, at(kC, 0.5) },
        { "no digit, area: line only", "tarnel-annotationc", false, {}, kC, none },
        { "2, text: line only", "tarnel-annotation2c", true, {}, kC, none },
        { "2, area: line only", "tarnel-annotation2c", false, {}, kC, none },
        { "any other digit acts as 2", "tarnel-annotation7c", false, {}, kC, none },
        { "1c with drawings: no fill", "tarnel-annotation1c", false, drawings, none, none },
        { "0c with drawings keeps its fill", "tarnel-annotation0c", false, drawings, kC, at(kC, 0.5) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        auto n = note({}, c.textMode, c.style, false, { { QStringLiteral("highlights"), c.highlights } });
        const auto colours = SelectionDrawing::noteColours(*n, c.textMode, 0.5);
        // An invisible colour may still carry red, green and blue, and QColor compares those too,
        // so zero alpha is folded into Qt::transparent first.
        EXPECT_EQ(colours.pen.alpha() == 0 ? QColor(Qt::transparent) : colours.pen, c.pen);
        EXPECT_EQ(colours.fill.alpha() == 0 ? QColor(Qt::transparent) : colours.fill, c.fill);
    }
    auto plain = note({}, true, QString(), false);
    EXPECT_EQ(SelectionDrawing::noteColours(*plain, true, 0.5).pen, QColor(Qt::black)) << "no colour: black";
}

TEST_F(SelectionDrawingTest, SelectionColoursNormalAndProvisional)
{
    const PDFSelViewStyle &s = PDFSelViewStyle::standard();
    struct Case
    {
        const char *why;
        bool text, provisional;
        QColor pen, fill;
    } cases[] = {
        { "text is filled in blue at 0.2", true, false, Qt::transparent, QColor(0, 85, 165, 51) },
        { "an area is outlined in blue at 0.4", false, false, QColor(0, 85, 165, 102), Qt::transparent },
        { "provisional text: yellow at 0.5", true, true, Qt::transparent, QColor(253, 235, 117, 128) },
        { "provisional area: yellow outline", false, true, QColor(253, 235, 117), Qt::transparent },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const auto colours = SelectionDrawing::selectionColours(c.text, c.provisional, s);
        const auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
                && std::abs(a.blue() - b.blue()) <= 1 && std::abs(a.alpha() - b.alpha()) <= 1;
        };
        EXPECT_TRUE(near(colours.pen, c.pen)) << qPrintable(colours.pen.name(QColor::HexArgb));
        EXPECT_TRUE(near(colours.fill, c.fill)) << qPrintable(colours.fill.name(QColor::HexArgb));
    }
}

// Draws one list per row on white paper and probes single pixels. The y axis is flipped on an
// 800-high page: a piece with y 600 and height 20 has its top at 800 - 620 = 180. The start knob
// is looked for 10 above that, at (100, 170), and the end knob 10 below the bottom right corner,
// at (300, 210).
TEST_F(SelectionDrawingTest, HandlesByEditabilityPageAndTool)
{
    // Page pieces: (100, 600, 200, 20) is view (100, 180, 200, 20); a tall one (100, 500, 200, 100) is
    // view (100, 200, 200, 100).
    const QVariantList onePage { piece(1, QRectF(100, 600, 200, 20)) };
    // Tall enough to tell the two start-line rules apart: its view runs from y 200 to 300, so a
    // 20-long line stops at 220 and leaves 250 white, while a full-height one still shows at 295.
    const QVariantList tall { piece(1, QRectF(100, 500, 200, 100)) };
    // Page 4 holds two pieces to show that the last piece of a page need not be the end of the
    // selection. The second lies at view (50, 480, 400, 20), so a misplaced end knob would show at
    // (450, 510), which is probed.
    const QVariantList acrossPages { piece(4, QRectF(100, 600, 200, 20)), piece(4, QRectF(50, 300, 400, 20)),
        piece(5, QRectF(100, 600, 200, 20)) };
    struct Probe
    {
        QPointF point;
        Mark mark;
    };
    struct Case
    {
        const char *why;
        QVariantList list;
        qint64 page;
        bool text, readOnly;
        qint64 tool;
        QList<Probe> probes;
    } cases[] = {
        { "editable: knobs above the start and below the end", onePage, 1, false, false, 1,
            { { { 100, 170 }, Mark::Knob }, { { 300, 210 }, Mark::Knob } } },
        { "read-only: L-marks, no knobs", onePage, 1, false, true, 1,
            { { { 100, 170 }, Mark::Blank }, { { 110, 180 }, Mark::Line }, { { 300, 210 }, Mark::Blank },
                { { 290, 200 }, Mark::Line } } },
        { "pencil tool: no handles", onePage, 1, false, false, 4,
            { { { 100, 170 }, Mark::Blank }, { { 300, 210 }, Mark::Blank } } },
        { "lasso tool still has handles", onePage, 1, false, false, 3, { { { 100, 170 }, Mark::Knob } } },
        { "area mode: the start line is 20 long whatever the piece", tall, 1, false, false, 1,
            { { { 100, 215 }, Mark::Line }, { { 100, 250 }, Mark::Blank } } },
        { "text mode: the start line runs to the piece's bottom", tall, 1, true, false, 1,
            { { { 100, 250 }, Mark::Line }, { { 100, 295 }, Mark::Line } } },
        { "pages 4-5, page 4 draws only the start", acrossPages, 4, false, false, 1,
            { { { 100, 170 }, Mark::Knob }, { { 450, 510 }, Mark::Blank }, { { 300, 210 }, Mark::Blank } } },
        { "pages 4-5, page 5 draws only the end", acrossPages, 5, false, false, 1,
            { { { 100, 170 }, Mark::Blank }, { { 300, 210 }, Mark::Knob } } },
        { "a page between draws none", acrossPages, 6, false, false, 1,
            { { { 100, 170 }, Mark::Blank }, { { 300, 210 }, Mark::Blank } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        QImage image(600, 800, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            const SelectionDrawing::Page page { c.page, QSizeF(kW, kH), m_bridge->handle, c.tool };
            // Pen and fill are transparent, so the pieces themselves leave no ink and whatever the
            // probes find comes from the handles.
            SelectionDrawing::drawSelList(p, SelectionPiece::fromList(c.list), Qt::transparent,
                Qt::transparent, 2, c.text, true, c.readOnly, true, page);
        }
        for (const Probe &probe : c.probes) {
            SCOPED_TRACE(QStringLiteral("at %1, %2").arg(probe.point.x()).arg(probe.point.y()).toStdString());
            EXPECT_EQ(int(markAt(image, probe.point)), int(probe.mark));
        }
    }
}

TEST_F(SelectionDrawingTest, PiecesOfOtherPagesAndLassoPolygons)
{
    // A lasso piece fills its triangle, not its rectangle; a piece of another page draws nothing.
    const QVariantList list { piece(1, QRectF(100, 400, 200, 200),
                                  { { 100, 400 }, { 300, 400 }, { 100, 600 } }),
        piece(2, QRectF(400, 400, 100, 100)) };
    QImage image(600, 800, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        const SelectionDrawing::Page page { 1, QSizeF(kW, kH), m_bridge->handle, 0 };
        SelectionDrawing::drawSelList(p, SelectionPiece::fromList(list), Qt::transparent, Qt::black, 0, false,
            false, false, false, page);
    }
    // View: the triangle (100, 400), (300, 400), (100, 200).
    EXPECT_EQ(image.pixelColor(120, 380), QColor(Qt::black)) << "inside the triangle";
    // The slanted edge runs from (100, 200) to (300, 400), which is y = x + 100, and the triangle
    // lies below it. At x 280 the edge is at y 380, so y 220 is above it though still within the
    // bounding rectangle.
    EXPECT_EQ(image.pixelColor(280, 220), QColor(Qt::white)) << "inside the rectangle, outside the triangle";
    EXPECT_EQ(image.pixelColor(450, 350), QColor(Qt::white)) << "the page-2 piece";
}

TEST_F(SelectionDrawingTest, PageTransformConvertsAsPageCoordsDoesForEveryRotation)
{
    const QRectF pieces[] = { QRectF(100, 600, 200, 20), QRectF(50, 40, 10, 300), QRectF(0, 0, 600, 800) };
    for (int rotation : { 0, 90, 180, 270 }) {
        SCOPED_TRACE(rotation);
        // The page box starts at (50, 40) and not at zero, so a transform that forgets the box's
        // offset gives different results here.
        const QString path = writePage("turned" + std::to_string(rotation) + ".pdf", "", "[50 40 650 840]",
            "/Rotate " + std::to_string(rotation));
        Bridge bridge(path.toStdString());
        // The box is 600 by 800 and shown at half scale. A quarter turn swaps its sides, so the
        // view size has to swap too, or the scales along the two axes would differ.
        const QSizeF size = rotation % 180 ? QSizeF(400, 300) : QSizeF(300, 400);
        const SelectionDrawing::Page page(1, size, bridge.handle, 0);
        for (const QRectF &r : pieces) {
            const QRectF expected = PageCoords::cvtRectToView(r, 1, size, bridge.handle);
            const QRectF got = page.toView.mapRect(r);
            EXPECT_NEAR(got.x(), expected.x(), 1e-9);
            EXPECT_NEAR(got.y(), expected.y(), 1e-9);
            EXPECT_NEAR(got.width(), expected.width(), 1e-9);
            EXPECT_NEAR(got.height(), expected.height(), 1e-9);
            // mapRect returns a bounding box, which no longer tells which corner went where;
            // mapping one corner by itself catches a mirrored or turned result.
            EXPECT_EQ(
                page.toView.map(r.topLeft()), PageCoords::cvtToView(r.topLeft(), 1, size, bridge.handle));
        }
    }
}
