// Text layers: wrapping, alignment and end truncation as a label lays them out, at the top of the
// bounds; upright in a painter whose y axis points up; turned with the layer's transform; the same
// pixels from the rasterised bitmap.
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TextLayer.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace ui;

namespace {

const QString kLong = QStringLiteral("Seven silver swans swam silently seaward past the sleepy harbour");

// The box of every pixel that is not the background.
QRect ink(const QImage &image, QColor background = Qt::white)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

QImage drawn(TextLayer &layer, QSize size = QSize(240, 160), bool flipped = false)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    if (flipped) {
        // A y-up painter, as a PDF page or a flipped bitmap context sets it up.
        p.translate(0, size.height());
        p.scale(1, -1);
    }
    if (flipped)
        layer.drawInFlippedContext(p);
    else
        layer.drawInContext(p);
    return image;
}

std::shared_ptr<TextLayer> makeLayer(const QString &text, QSizeF size = QSizeF(200, 120))
{
    auto layer = std::make_shared<TextLayer>();
    layer->setBounds(QRectF(QPointF(0, 0), size));
    layer->setPosition(QPointF(size.width() / 2, size.height() / 2));
    layer->setString(text);
    layer->setFontSize(16);
    layer->setForegroundColor(Qt::black);
    return layer;
}

} // namespace

TEST(TextLayer, WrappingAlignmentAndTruncationAsALabel)
{
    struct Case
    {
        const char *why;
        QString text;
        bool wrapped;
        TextAlignment alignment;
        TextLayer::TruncationMode truncation;
        int lines; // lines of ink
        bool truncated;
    };
    const Case cases[] = {
        { "one line, cut at the edge", kLong, false, TextAlignment::Left, TextLayer::TruncationMode::None, 1,
            true },
        { "one line with an ellipsis", kLong, false, TextAlignment::Left, TextLayer::TruncationMode::End, 1,
            true },
        { "wrapped onto lines", kLong, true, TextAlignment::Left, TextLayer::TruncationMode::None, 3, false },
        { "short, centred", "Swans", false, TextAlignment::Center, TextLayer::TruncationMode::None, 1,
            false },
        { "short, right", "Swans", false, TextAlignment::Right, TextLayer::TruncationMode::None, 1, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto layer = makeLayer(c.text);
        layer->setWrapped(c.wrapped);
        layer->setAlignmentMode(c.alignment);
        layer->setTruncationMode(c.truncation);
        const QRect box = ink(drawn(*layer));
        ASSERT_FALSE(box.isEmpty());
        EXPECT_EQ(layer->isTruncated(), c.truncated);
        // The label with the same settings, one line tall per line, draws the same box (a label
        // centres its text vertically; sized to its text, that is the top).
        auto window = std::make_shared<Window>(QRectF(0, 0, 240, 160));
        window->setBackgroundColor(Qt::white);
        auto label = std::make_shared<Label>();
        label->setFont(Font::systemFont(16));
        label->setTextColor(Qt::black);
        label->setText(c.text);
        label->setTextAlignment(c.alignment);
        label->setNumberOfLines(c.wrapped ? 0 : 1);
        label->setLineBreakMode(c.truncation == TextLayer::TruncationMode::End
                ? LineBreakMode::TruncateTail
                : (c.wrapped ? LineBreakMode::WordWrap : LineBreakMode::Clip));
        const QSizeF fits = label->sizeThatFits(QSizeF(200, 0));
        label->setFrame(QRectF(0, 0, 200, std::min<qreal>(120, fits.height())));
        window->addSubview(label);
        const QRect expected = ink(ViewRenderer(1).renderToImage(*window, 1));
        EXPECT_NEAR(box.left(), expected.left(), 1);
        EXPECT_NEAR(box.right(), expected.right(), 1);
        EXPECT_NEAR(box.top(), expected.top(), 1);
        EXPECT_NEAR(box.bottom(), expected.bottom(), 1);
        const qreal lineHeight = QFontMetricsF(Font::systemFont(16)).lineSpacing();
        // Ink of n lines: n - 1 line spacings and one line's glyphs.
        EXPECT_NEAR(box.height() / lineHeight, c.lines - 0.2, 0.45);
        EXPECT_LE(box.right(), 200);
        switch (c.alignment) {
        case TextAlignment::Center:
            EXPECT_NEAR(box.center().x(), 100, 2);
            break;
        case TextAlignment::Right:
            EXPECT_GT(box.right(), 195);
            break;
        default:
            EXPECT_LT(box.left(), 5);
        }
    }
}

TEST(TextLayer, UprightInAFlippedPainterAndTheSameWhenRasterised)
{
    auto layer = makeLayer(QStringLiteral("Upright"));
    const QImage plain = drawn(*layer);
    const QImage flipped = drawn(*layer, QSize(240, 160), true);
    // In the y-up painter the layer spans image rows 40 to 160 and its top, as seen, is row 40:
    // the text shows there, upright, as in the plain drawing (not mirrored: mostly the same ink).
    const QImage shown = flipped.copy(0, 40, 240, 120);
    const QImage expected = plain.copy(0, 0, 240, 120);
    EXPECT_EQ(ink(shown), ink(expected));
    int inked = 0, same = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 240; ++x)
            if (expected.pixelColor(x, y) != QColor(Qt::white)) {
                ++inked;
                same += shown.pixelColor(x, y) != QColor(Qt::white);
            }
    ASSERT_GT(inked, 50);
    EXPECT_GT(same, inked * 9 / 10);
    layer->setShouldRasterize(true);
    layer->setRasterizationScale(1);
    const QImage raster = drawn(*layer);
    EXPECT_EQ(ink(raster), ink(plain));
}

TEST(TextLayer, ARotatedFlippedLayerTurnsTheLabelsBox)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 400, 400));
    window->setBackgroundColor(Qt::white);
    auto host = std::make_shared<View>(QRectF(0, 0, 400, 400));
    window->addSubview(host);
    auto layer = makeLayer(QStringLiteral("Turned text"), QSizeF(160, 40));
    layer->setPosition(QPointF(200, 200));
    host->layer()->addSublayer(layer);
    const QRect upright = ink(ViewRenderer(1).renderToImage(*window, 1));
    ASSERT_FALSE(upright.isEmpty());
    // A quarter turn and a mirror about the anchor (the middle of the layer).
    const QTransform turn = QTransform().rotate(90).scale(1, -1);
    layer->setTransform(turn);
    const QRect turned = ink(ViewRenderer(1).renderToImage(*window, 1));
    const QTransform aboutAnchor
        = QTransform::fromTranslate(-200, -200) * turn * QTransform::fromTranslate(200, 200);
    const QRectF expected = aboutAnchor.mapRect(QRectF(upright).adjusted(0, 0, 1, 1));
    EXPECT_NEAR(turned.left(), expected.left(), 2.5);
    EXPECT_NEAR(turned.top(), expected.top(), 2.5);
    EXPECT_NEAR(turned.right() + 1, expected.right(), 2.5);
    EXPECT_NEAR(turned.bottom() + 1, expected.bottom(), 2.5);
    EXPECT_GT(turned.height(), turned.width()) << "a line of text stands upright after a quarter turn";
}
