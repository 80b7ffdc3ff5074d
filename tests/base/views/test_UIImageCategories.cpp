// Image archiving and clipping, the first-responder search and the theme-tinted button images.
#include "base/InterfaceTheme.h"
#include "base/views/UIButtonUIEx.h"
#include "base/views/UIImageCategories.h"
#include "base/views/UIViewFindFirstResponder.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Window.h"
#include "support/TestHome.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace ui;

namespace {
// A picture of one colour, with its size given in pixels.
Image solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return Image(img);
}

// A view that agrees to become first responder, which the search test needs for both of its nested
// views.
class Focusable : public View
{
public:
    using View::View;
    bool canBecomeFirstResponder() const override { return true; }
};
} // namespace

TEST(UIImageCategories, ArchiveRoundTripAndBadArchives)
{
    const Image img = solid(3, 2, Qt::red);
    const std::optional<Image> back = decodeImage(encodeImage(img));
    // Stops the test here if decoding failed, because the comparison below dereferences the
    // result.
    ASSERT_TRUE(back.has_value());
    // QImage equality also compares the pixel format, and an image read back from PNG need not
    // have the premultiplied format it was made with. Converting both sides leaves only size and
    // pixels to differ.
    EXPECT_EQ(back->qimage().convertToFormat(QImage::Format_ARGB32),
        img.qimage().convertToFormat(QImage::Format_ARGB32));
    // Decoding reports failure with an empty optional, both when the key is absent and when its
    // bytes are no image.
    EXPECT_FALSE(decodeImage({}).has_value()) << "missing key";
    EXPECT_FALSE(decodeImage({ { kImageArchiveKey, QByteArray("not a png") } }).has_value())
        << "unreadable bytes";
}

TEST(UIImageCategories, ClipToRect)
{
    // Columns 0 and 1 are blue, 2 and 3 green, so the top left pixel of a clip tells which part of
    // the image it came from.
    QImage halves(4, 4, QImage::Format_ARGB32_Premultiplied);
    halves.fill(Qt::blue);
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            halves.setPixelColor(x, y, Qt::green);
    struct Case
    {
        const char *why;
        QRectF rect;
        QColor topLeft;
    };
    const Case cases[] = {
        { "the right half", { 2, 0, 2, 4 }, Qt::green },
        { "the left half", { 0, 0, 2, 2 }, Qt::blue },
        { "outside the image: fully transparent", { 10, 10, 3, 3 }, Qt::transparent },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const Image out = clipToRect(Image(halves), c.rect);
        // The result has the rectangle's size even where the image does not reach it; the
        // uncovered part is transparent. For the right half, source pixel (2, 0) lands at (0, 0).
        EXPECT_EQ(out.size(), c.rect.size());
        EXPECT_EQ(out.qimage().pixelColor(0, 0).rgba(), c.topLeft.rgba());
    }
}

// The search starts at the window and covers nested views. It gives null while nobody holds the
// focus, finds the inner view two levels down, and gives the outer one as soon as that takes over.
TEST(UIViewFindFirstResponder, OuterViewFirst)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 200, 200));
    auto outer = std::make_shared<Focusable>(QRectF(0, 0, 100, 100));
    auto inner = std::make_shared<Focusable>(QRectF(0, 0, 10, 10));
    window->addSubview(outer);
    outer->addSubview(inner);
    EXPECT_EQ(findFirstResponder(window.get()), nullptr);
    ASSERT_TRUE(inner->becomeFirstResponder());
    EXPECT_EQ(findFirstResponder(window.get()), inner.get());
    ASSERT_TRUE(outer->becomeFirstResponder());
    EXPECT_EQ(findFirstResponder(window.get()), outer.get());
}

TEST(UIButtonUIEx, ThemeTintedStateImages)
{
    // The order matters: the file has to exist, the image directory has to point at it and the
    // theme has to be set before setSimpleImage looks up "tool" and tints it.
    const QString dir = QString::fromStdString(vltest::makeTempDir("images"));
    solid(4, 4, Qt::black).qimage().save(QDir(dir).filePath("tool.png"));
    Image::setImageDirectory(dir);
    InterfaceTheme::setCurrentTheme("Default", nullptr);
    Button button;
    const Image marker = solid(1, 1, Qt::yellow);
    // Set beforehand, so the test can see that the helpers leave the selected state's image alone.
    button.setImage(marker, ControlStateSelected);
    setSimpleImage(button, "tool");
    // Reads the image afresh on each call, so the same helper serves before and after the images
    // are replaced.
    auto pixel = [&](ControlState s) { return button.imageForState(s).qimage().pixelColor(1, 1); };
    EXPECT_EQ(pixel(ControlStateNormal), QColor(105, 122, 180));
    // 0.3 of the tint plus 0.7 of white, in 8-bit channels.
    const QColor hl = pixel(ControlStateHighlighted);
    // With red 105 this is 0.3 * 105 + 0.7 * 255 = 210, and with blue 180 it is 232.5. The
    // tolerance is just over one 8-bit step, which allows for rounding at each stage.
    EXPECT_NEAR(hl.redF(), 0.3 * 105 / 255 + 0.7, 1.01 / 255);
    EXPECT_NEAR(hl.blueF(), 0.3 * 180 / 255 + 0.7, 1.01 / 255);
    EXPECT_EQ(button.imageForState(ControlStateSelected), marker) << "the selected image is left alone";

    // The inverse form draws the shape in white for the normal state and does not renew the
    // disabled image set by the earlier call.
    setSimpleImageInverse(button, "tool");
    EXPECT_EQ(pixel(ControlStateNormal), QColor(Qt::white));
    EXPECT_EQ(pixel(ControlStateDisabled), QColor(204, 204, 204)) << "the disabled image stays as it was";

    // A null name takes the tinted image away. Asking for the normal state may then give no image
    // or the selected one, and both are accepted.
    setSimpleImage(button, QString());
    EXPECT_TRUE(button.imageForState(ControlStateNormal).isNull()
        || button.imageForState(ControlStateNormal) == marker);
    EXPECT_EQ(button.imageForState(ControlStateSelected), marker);
    // The image directory is shared by the whole process, so it is reset for the tests that
    // follow.
    Image::setImageDirectory({});
}
