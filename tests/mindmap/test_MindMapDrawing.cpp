// What a node and its subtree paint into a picture: the tree's order and what a collapsed node
// hides, the placeholder title, the bare and clear modes, the badge, picture comments and page
// regions at their sizes, themed pictures, hashtag marks, link icons by thread and target, and the
// far-out boxes of worker tiles. Pixels are probed where geometry matters; fonts are pinned to
// DejaVu Sans.
#include "MindMapDrawFixture.h"

#include <QPainter>

#include <thread>

using namespace mindmaptest;

// Each test builds notes with the fixture's helpers, lets the node lay itself out, and renders it
// through draw() into an image that starts as plain canvas. The geometry to probe comes from the
// node itself: frame(), switchBound(), titleFrame() and the rectangles in content(). Picture
// heights follow the laid-out frame, so a node has its note before its size is read. Modes, themes
// and flags are changed between draws to compare pictures of the same node, and those draws share
// one image cache.
class MindMapDrawingTest : public MindMapDrawTest
{
protected:
    // The tree of `root` drawn on a grey canvas of `size`, on this thread or on a worker, for
    // `target`.
    QImage draw(MindMapNote &root, const QSize &size, bool onWorker = false, QRectF clip = QRectF(),
        MindMapNote::DrawTarget target = MindMapNote::DrawTarget::Tile)
    {
        // A default or {} clip means the whole picture. Tests pass a clip of their own to imitate
        // a tile that covers a larger area than the picture shows.
        if (clip.isNull())
            clip = QRectF(QPointF(), size);
        // A new QImage holds undefined pixels, so the fill must come first. After it, a pixel that
        // differs from kCanvas was painted by the node.
        QImage shot(size, QImage::Format_ARGB32);
        shot.fill(kCanvas);
        // The painter lives only inside the lambda, so painting has ended before the image is
        // returned.
        auto paint = [&] {
            QPainter painter(&shot);
            root.drawTreeInContext(painter, m_cache, clip, target);
        };
        // The worker is joined at once, so the two paths differ in which thread paints and never
        // paint at the same time. That also keeps the captured references valid.
        if (onWorker)
            std::thread(paint).join();
        else
            paint();
        return shot;
    }
    // The cache outlives a single draw, so a second draw in a test meets whatever the first one
    // left there, for example after a change of theme.
    MindMapImageCache m_cache { 100, 64 << 20 };
};

TEST_F(MindMapDrawingTest, ACollapsedNodeDrawsItsSwitchButNoLinesOrChildrenAndALeafNoSwitch)
{
    auto parent = node(note("p", 0, { { "notetitle", "Parent" } }), 300);
    auto child = node(note("c", 1, { { "notetitle", "Child" } }), 300);
    auto leaf = node(note("l", 2, { { "notetitle", "Leaf" } }), 300);
    parent->setChildNotes({ child });
    // These rectangles are read after setChildNotes() and kept as copies, so the collapsed picture
    // is probed at the spots where the child and its line were.
    const QRectF c = child->frame();
    const QRectF sw = parent->switchBound();
    const QSize size(int(c.right()) + 20, int(qMax(c.bottom(), parent->frame().bottom())) + 20);
    // The middle of the gap between the switch's right edge and the child's left edge, at the mean
    // of their centre heights. The 24 by 24 box around it leaves room for a line that does not run
    // straight through that point.
    const QPointF lineMid((sw.right() + c.left()) / 2, (sw.center().y() + c.center().y()) / 2);
    const QRect lineProbe = QRectF(lineMid - QPointF(12, 12), QSizeF(24, 24)).toRect();

    const QImage open = draw(*parent, size);
    keep(open, "tree-open");
    EXPECT_EQ(open.pixelColor(c.center().toPoint() + QPoint(0, 30)), QColor(Qt::white)) << "the child's body";
    EXPECT_GT(pixelsNot(open, sw.toRect(), kCanvas), 0) << "the switch";

    parent->setExpandSwitch(false);
    const QImage closed = draw(*parent, size);
    keep(closed, "tree-collapsed");
    EXPECT_EQ(closed.pixelColor(c.center().toPoint() + QPoint(0, 30)), kCanvas) << "no child";
    EXPECT_EQ(pixelsNot(closed, lineProbe, kCanvas), 0) << "no line";
    EXPECT_GT(pixelsNot(closed, parent->switchBound().toRect(), kCanvas), 0) << "the switch, a plus now";

    // The leaf is placed at the origin with its height kept, so that it falls inside the picture
    // sized for the tree above.
    leaf->setFrame(QRectF(0, 0, 300, leaf->frame().height()));
    const QImage alone = draw(*leaf, size);
    const QRectF leafSwitch = leaf->switchBound();
    // The probe is cut to the picture and shrunk by 3 on each side, so edge pixels where the
    // leaf's own body may reach are not taken for a switch.
    EXPECT_EQ(pixelsNot(alone, leafSwitch.toRect().intersected(QRect(QPoint(), size)).adjusted(3, 3, -3, -3),
                  kCanvas),
        0)
        << "a leaf shows no switch";
}

TEST_F(MindMapDrawingTest, ModesDecidePlaceholderBoundaryAndBadge)
{
    const QVariantMap page { { "startpage", 12 }, { "startpos", "1.0,2.0" } };
    QVariantMap excerpt = page;
    excerpt.insert("highlight_text", "kept excerpt");
    const struct
    {
        const char *name;
        bool question, clear, clearColour;
        QVariantMap values;
        // The picture expected of each case. The clear flag removes boundary and badge, while a
        // clear background colour keeps both and only leaves the badge unfilled.
        bool placeholder, boundary, badge, badgeFilled;
    } cases[] = {
        { "placeholder", false, false, false, page, true, true, true, true },
        { "question", true, false, false, page, false, true, true, true },
        { "clear-flag", false, true, false, excerpt, true, false, false, false },
        { "clear-colour", false, false, true, excerpt, true, true, true, false },
    };
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto n = std::make_shared<MindMapNote>();
        n->setFrame(QRectF(0, 0, 400, 100));
        // The modes are set before setNote(), so the note arrives at a node already in its mode.
        n->setQuestionMode(c.question);
        n->setClearBackground(c.clear);
        if (c.clearColour)
            n->setBackgroundColor(RgbaColor::clear());
        n->setNote(note(QStringLiteral("m%1").arg(i++), 0, c.values));
        // The badge text is in the content in all four cases, so a badge missing from the picture
        // is a decision of the drawing and not of the layout.
        ASSERT_EQ(n->content().badgeText, "12");
        const QImage shot = draw(*n, QSize(420, int(n->frame().height()) + 20));
        keep(shot, QStringLiteral("mode-%1").arg(c.name));

        const QRect placeholderArea(40, 12, 260, 30);
        const int d = darkest(shot, placeholderArea);
        if (c.placeholder)
            EXPECT_LT(d, 200);
        else
            EXPECT_EQ(pixelsNot(shot, placeholderArea, Qt::white), 0);
        // Black at half strength over white gives about 128, which the limits 100 and 160 enclose.
        // The clear cases are left out because their text does not stand on a white body.
        if (c.placeholder && !c.clear && !c.clearColour) {
            EXPECT_GT(d, 100) << "half-strength text colour";
            EXPECT_LT(d, 160);
        }
        EXPECT_EQ(pixelsNot(shot, QRect(1, 40, 3, 20), kCanvas) > 0, c.boundary) << "the body's left edge";
        // The ring is compared with a point just left of it and must be more than 15 grey levels
        // darker, so the same check works on a white body and on bare canvas.
        const int beside = qGray(shot.pixel(320, 37));
        EXPECT_EQ(darkest(shot, QRect(331, 33, 5, 8)) < beside - 15, c.badge) << "the badge's ring";
        if (c.badge)
            EXPECT_EQ(shot.pixelColor(345, 45) != kCanvas, c.badgeFilled)
                << "inside the badge, beside its text";
        if (!c.values.value("highlight_text").toString().isEmpty())
            EXPECT_GT(vltest::darkPixels(shot, n->highlightTextFrame().toRect()), 20) << "the excerpt";
    }
}

TEST_F(MindMapDrawingTest, ANullModeNodeDrawsItsTextsBareFromTheTopEdge)
{
    const QVariantList items { QVariantMap { { "type", "TextNote" }, { "text", "a comment" } } };
    auto n = node(note("bare", 0,
                      { { "notetitle", "Bare" }, { "highlight_text", "kept excerpt" }, { "startpage", 12 },
                          { "startpos", "1.0,2.0" }, { "notes", items } }),
        400);
    const MindMapContent c = n->content();
    // With exactly one comment laid out, at(0) below is valid and the check for its absence looks
    // at a place where a comment was measured.
    ASSERT_EQ(c.subRectArr.size(), 1);
    // Drawing follows the flag alone: the texts measured before stay in the content.
    n->setNullMode(true);
    const QImage shot = draw(*n, QSize(420, int(n->frame().height()) + 20));
    keep(shot, "mode-null");
    EXPECT_GT(vltest::darkPixels(shot, QRect(35, 0, 200, int(c.noteTextHeight) - 30)), 20)
        << "title at the top";
    EXPECT_EQ(pixelsNot(shot, QRect(1, 40, 3, 20), kCanvas), 0) << "no boundary";
    EXPECT_EQ(pixelsNot(shot, QRect(331, 10, 60, 120), kCanvas), 0) << "no badge";
    EXPECT_GT(vltest::darkPixels(shot, n->highlightTextFrame().toRect()), 20) << "the excerpt stays";
    EXPECT_EQ(vltest::darkPixels(shot, c.subRectArr.at(0).toRect()), 0) << "no comments";
}

TEST_F(MindMapDrawingTest, PictureCommentsTakeTheirSizesAndAreMultipliedOnlyUnderATheme)
{
    const QColor grey(200, 200, 120);
    const QString tall = picture(grey, QSize(100, 200));
    const QString regionPicture = picture(Qt::blue, QSize(100, 200));
    const QVariantList items {
        QVariantMap { { "type", "PaintNote" }, { "size", QSizeF(100, 200) }, { "paint", tall } },
        QVariantMap { { "type", "PaintNote" }, { "size", QSizeF(100, 200) },
            { "pdf_rect", "{{0,0},{100,200}}" }, { "paintPdfAll", regionPicture } },
    };
    auto n = node(note("pics", 0, { { "notetitle", "Pictures" }, { "notes", items } }), 570);
    const QSize size(600, int(n->frame().height()) + 20);

    const QImage plain = draw(*n, size);
    keep(plain, "pictures-default");
    // The 570 wide node leaves a 500 wide column. The 100 by 200 picture keeps its ratio here, as
    // 400 / 200 = 2.
    EXPECT_EQ(boxOf(plain, grey).size(), QSize(200, 400)) << "twice as high as wide at W = 500";
    const QRect region = boxOf(plain, Qt::blue);
    // At its own ratio a region 500 wide would be 1000 high, so a height of 400 shows that the
    // ratio is given up for the width.
    EXPECT_EQ(region.width(), 500) << "a page region keeps the width";
    EXPECT_NEAR(region.height(), 400, 1) << "and is squeezed to 400";

    InterfaceTheme::setCurrentTheme(QStringLiteral("Sepia"), this);
    const QImage sepia = draw(*n, size);
    keep(sepia, "pictures-sepia");
    EXPECT_TRUE(boxOf(sepia, grey).isEmpty()) << "multiplied with the theme's blend colour";
    const RgbaColor b = InterfaceTheme::defaultHighlightBlendColor();
    // Each channel is multiplied by the blend colour's channel, so a blend red of 0.9 would turn
    // 200 into 180.
    const QColor multiplied
        = QColor::fromRgbF(200 / 255.0 * b.red, 200 / 255.0 * b.green, 120 / 255.0 * b.blue);
    // A white blend colour would leave the picture unchanged, and the checks around this one could
    // not tell multiplied from untouched.
    EXPECT_NE(multiplied, grey);
    EXPECT_EQ(boxOf(sepia, multiplied).size(), QSize(200, 400));
}

TEST_F(MindMapDrawingTest, OnlyHashtagsAreMarked)
{
    InterfaceTheme::setCurrentTheme(QStringLiteral("Sepia"), this);
    const QVariantList items { QVariantMap { { "type", "TextNote" }, { "text", "#tag @handle" } } };
    auto n = node(note("hot", 0, { { "notetitle", "Words" }, { "notes", items } }), 570);
    const MindMapContent c = n->content();
    const MindMapLayoutRecord record = c.heightMap.value("#tag @handle");
    // The string is dereferenced in the loop, so the test has to stop here if the layout kept
    // none.
    ASSERT_TRUE(record.attrString);
    ASSERT_GE(record.rangesOfHotWords.size(), 2) << "a hashtag and a handle";
    const QImage shot = draw(*n, QSize(600, int(n->frame().height()) + 20));
    keep(shot, "hashtags");
    const RgbaColor b = InterfaceTheme::defaultHighlightBlendColor();
    const QColor mark = QColor::fromRgbF(b.red, b.green, b.blue);
    const QRectF band = c.subRectArr.at(0);
    for (const HotWordRecord &hot : record.rangesOfHotWords) {
        SCOPED_TRACE(hot.hotWord);
        // The rectangle is relative to the text's own origin and is moved to the comment's band.
        // The extra 20 in height gives the text room, so that its last line is not cut off.
        const QRectF r = MindMapNote::boundingRectForCharacter(
            *record.attrString, hot.location, hot.length, QSizeF(500, band.height() + 20))
                             .translated(band.topLeft());
        // The strip above the glyphs, inside the 5-point growth of the mark.
        const QRect strip = QRectF(r.left() + 6, r.top() - 4, r.width() - 12, 3).toRect();
        // pixelsNot() counts the pixels that differ, so the rest of the strip carries the mark's
        // colour. A word at left 10, top 20 and 40 wide gives a strip at (16, 16) of 28 by 3, and
        // a hashtag must fill all 84 pixels.
        const int marked = strip.width() * strip.height() - pixelsNot(shot, strip, mark);
        if (hot.hotWord == HotWordHashtag)
            EXPECT_EQ(marked, strip.width() * strip.height());
        else
            EXPECT_EQ(marked, 0);
    }
}

TEST_F(MindMapDrawingTest, MindLinksShowTheirIconOnlyOffTheMainThreadAndNeverOnAPdfPage)
{
    // The linked note is created first, so that both links have a note to point to.
    note("target", 0, { { "highlight_text", "the linked passage" } });
    const QVariantList items {
        QVariantMap { { "type", "TextNote" }, { "text", "see revuvivudivud://note/target" } },
        QVariantMap { { "type", "LinkNote" }, { "noteid", "target" }, { "q_htext", "the linked passage" } },
    };
    auto n = node(note("links", 0, { { "notetitle", "Links" }, { "notes", items } }), 570);
    const MindMapContent c = n->content();
    ASSERT_EQ(c.subRectArr.size(), 2);
    // The LinkNote was given second but comes first in c.items, so an index there is not the
    // position in the list above. The probes below index subRectArr.
    ASSERT_EQ(c.items.at(0).value("type").toString(), "LinkNote");
    const QSize size(600, int(n->frame().height()) + 20);
    // The column runs from x = 35 to 535, which puts the icon's centre at 510, halfway down the
    // band.
    auto iconCentre = [&](int i) {
        const QRectF band = c.subRectArr.at(i);
        return QPoint(int(35 + 500 - 25), int(band.y() + band.height() / 2));
    };
    // A point at x = 455, near the band's top, serves as the reference for the box's fill.
    // Comparing with it avoids naming the fill colour, and equal pixels mean no icon.
    auto boxFill = [&](int i) { return QPoint(int(35 + 500 - 80), int(c.subRectArr.at(i).y() + 3)); };

    const QImage worker = draw(*n, size, true);
    keep(worker, "links-worker");
    EXPECT_NE(worker.pixelColor(iconCentre(0)), worker.pixelColor(boxFill(0))) << "a mind link's icon";
    EXPECT_EQ(worker.pixelColor(iconCentre(1)), worker.pixelColor(boxFill(1)))
        << "an item with its own noteid";

    const QImage main = draw(*n, size);
    EXPECT_EQ(main.pixelColor(iconCentre(0)), main.pixelColor(boxFill(0))) << "no icon on the main thread";

    // A PDF page is drawn in pieces on workers; each shows what the main thread draws.
    const QImage pdfOnWorker = draw(*n, size, true, {}, MindMapNote::DrawTarget::PdfPage);
    const QImage pdfOnMain = draw(*n, size, false, {}, MindMapNote::DrawTarget::PdfPage);
    EXPECT_EQ(pdfOnWorker.pixelColor(iconCentre(0)), pdfOnWorker.pixelColor(boxFill(0)));
    // The whole pictures are compared, so a difference in text or boxes would show as well as one
    // in the icon.
    EXPECT_TRUE(pdfOnWorker == pdfOnMain) << "a PDF page draws the same on any thread";
}

TEST_F(MindMapDrawingTest, FarOutWorkerTilesDrawSimplifiedBoxesDimmedWhenDeactive)
{
    auto n = node(note("far", 0, { { "notetitle", "Far out" } }), 400);
    n->setBackgroundColor(RgbaColor::rgb255(255, 200, 0));
    // This is the limit the clips are tried against: a clip 1000 wide on a worker gives the plain
    // box, one 999 wide the full node.
    n->setMaxBoxSize(1000);
    const QSize size(420, int(n->frame().height()) + 20);
    const QRectF wide(0, 0, 1000, 1000);
    const QRect title = n->titleFrame().toRect();

    const QImage box = draw(*n, size, true, wide);
    keep(box, "far-box");
    EXPECT_EQ(box.pixelColor(title.center()), QColor(255, 200, 0)) << "no text in a box";
    EXPECT_EQ(vltest::darkPixels(box, title), 0);

    n->setDeactive(true);
    const QImage dimmed = draw(*n, size, true, wide);
    keep(dimmed, "far-box-dimmed");
    // Green is 0.8 * 255 + 0.2 * 200 = 244 and blue is 0.8 * 255 + 0.2 * 0 = 204, while red stays
    // at 255.
    EXPECT_EQ(dimmed.pixelColor(title.center()), QColor(255, 244, 204)) << "white at 0.8 over the fill";

    // The dimming is taken off again, so that the text in the next two pictures is judged at full
    // strength.
    n->setDeactive(false);
    const QImage near = draw(*n, size, true, QRectF(0, 0, 999, 999));
    EXPECT_GT(vltest::darkPixels(near, title), 20) << "narrower clips draw the node in full";
    const QImage onMain = draw(*n, size, false, wide);
    EXPECT_GT(vltest::darkPixels(onMain, title), 20) << "the main thread always draws in full";
}

TEST_F(MindMapDrawingTest, TheBadgeShowsThePageWithTheBookNumberOrTheEpubFraction)
{
    const QString second(32, QLatin1Char('d'));
    // The topic must exist before the loop builds the node that looks its book up. The book is
    // second in the list, hence the "(2)" in its badge.
    topic("T2", { { "booklist", QString(32, QLatin1Char('c')) + "|" + second } });
    const struct
    {
        const char *id;
        QVariantMap values;
        // The epub case takes the fraction after the last bar of startpos, 0.45, and shows it as
        // 45 behind page 7. The first case names no topic or book and shows the bare page.
        const char *text;
    } cases[] = {
        { "pdf", { { "startpage", 12 }, { "startpos", "1.0,2.0" } }, "12" },
        { "second",
            { { "topicid", "T2" }, { "bookmd5", second }, { "startpage", 12 }, { "startpos", "1.0,2.0" } },
            " (2) 12" },
        { "epub", { { "startpage", 7 }, { "startpos", "/4/2|3|0.45" } }, "7:45" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        auto n = node(note(c.id, 0, c.values), 400);
        EXPECT_EQ(n->content().badgeText, c.text);
        const QImage shot = draw(*n, QSize(420, int(n->frame().height()) + 20));
        keep(shot, QStringLiteral("badge-%1").arg(c.id));
        // The probe covers x from 338 to 387 near the right end of the 400 wide node, where the
        // badge sits.
        EXPECT_GT(vltest::darkPixels(shot, QRect(400 - 62, 20, 50, 34)), 10) << "its text in the circle";
    }
}
