// Images: named lookup with scale variants, tinting, and stretching along cap insets.
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageTheme.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

using namespace ui;

namespace {
// The constructor leaves the pixels unset, so the fill is what gives a defined picture. One pixel
// counts as one point unless a scale is given.
QImage filled(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return img;
}
} // namespace

TEST(Image, NamedImagesPreferSharperVariants)
{
    const QDir dir(QString::fromStdString(vltest::makeTempDir("img")));
    filled(10, 10, Qt::red).save(dir.filePath("icon.png"));
    // Twenty pixels at scale 2 make 10 points, the same size as icon.png. The size check alone
    // can't tell the two files apart; the scale check does.
    filled(20, 20, Qt::red).save(dir.filePath("icon@2x.png"));
    filled(7, 3, Qt::blue).save(dir.filePath("plain.png"));
    Image::setImageDirectory(dir.path());
    struct Case
    {
        const char *why;
        QString name;
        qreal scale;
        QSizeF size;
    };
    const Case cases[] = {
        { "the @2x file wins and counts as 10 points", "icon", 2, { 10, 10 } },
        { "a name with its extension", "plain.png", 1, { 7, 3 } },
        { "a missing name is a null image", "nothing", 1, { 0, 0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const Image img = Image::imageNamed(c.name);
        EXPECT_EQ(img.size(), c.size);
        EXPECT_EQ(img.scale(), c.scale);
    }
    // The image directory is a static setting that outlives the test, so it is put back before
    // other tests look names up.
    Image::setImageDirectory({});
}

TEST(Image, TintKeepsAlpha)
{
    QImage src = filled(2, 1, Qt::transparent);
    // Both pixels are black, so red in the result can only come from the tint. One is opaque and
    // one half transparent, to show that alpha is carried over and not replaced.
    src.setPixelColor(0, 0, QColor(0, 0, 0, 255));
    src.setPixelColor(1, 0, QColor(0, 0, 0, 128));
    const QImage out = Image(src).imageWithTintColor(QColor(255, 0, 0)).qimage();
    EXPECT_EQ(out.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_NEAR(out.pixelColor(1, 0).alpha(), 128, 1);
    // pixelColor gives the colour with the premultiplication undone, so half-transparent red still
    // reads as full red, 255, while its alpha stays near 128.
    EXPECT_EQ(out.pixelColor(1, 0).red(), 255);
}

TEST(Image, StretchingKeepsTheCaps)
{
    // A 5x5 image: a 2-point blue frame around a red centre pixel.
    QImage src = filled(5, 5, Qt::blue);
    src.setPixelColor(2, 2, Qt::red);
    // Two points from each side of a 5-point image leave 5 - 2 - 2 = 1 point, so the red pixel at
    // (2, 2) is the only part that stretches both ways.
    const Image img = Image(src).resizableImageWithCapInsets({ 2, 2, 2, 2 });
    QImage canvas = filled(40, 20, Qt::transparent);
    {
        // The painter lives in its own block so that drawing has ended before the canvas is read.
        QPainter p(&canvas);
        img.drawInRect(p, QRectF(0, 0, 40, 20));
    }
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(Qt::blue)) << "corner";
    EXPECT_EQ(canvas.pixelColor(39, 19), QColor(Qt::blue)) << "opposite corner";
    EXPECT_EQ(canvas.pixelColor(1, 10), QColor(Qt::blue)) << "left edge keeps its width";
    EXPECT_EQ(canvas.pixelColor(20, 10), QColor(Qt::red)) << "the centre stretches";
    // Scaling the whole image from 5 to 40 wide would multiply each column by 8 and make the left
    // blue band 16 wide. Red at x 3 therefore shows that the cap was left unscaled.
    EXPECT_EQ(canvas.pixelColor(3, 10), QColor(Qt::red)) << "the cap ends at 2 points";
}

namespace {
// Counts the pixels that are more than half opaque; each comparison adds 0 or 1. Colour plays no
// part, so the counts before and after a tint can be compared.
int inked(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 128;
    return n;
}
} // namespace

TEST(ImageTheme, NamesDrawTheirThemeIconAtTheSizeTheyEndIn)
{
    // Without the icon theme the checks below would fail one by one for the same reason, so the
    // test stops here with the directory it looked in.
    ASSERT_FALSE(ImageTheme::iconFile(QStringLiteral("list-add-symbolic")).isEmpty())
        << "the icon theme is missing: " << ImageTheme::themeDirectory().toStdString();
    struct Case
    {
        const char *why;
        const char *name;
        qreal points;
    };
    const Case cases[] = {
        { "a name ends in its pixel size at scale 2", "plus50", 25 },
        { "a name with an extension", "play60.png", 30 },
        { "a letter after the size", "micro50w", 25 },
        { "a name without a size takes its row's", "loading", 15 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The scale changes only the bitmap, not the size in points: plus50 is 25 points both
        // times, drawn 25 pixels wide at scale 1 and 50 at scale 2.
        for (const qreal scale : { 1.0, 2.0 }) {
            const Image img = ImageTheme::imageNamed(QString::fromLatin1(c.name), scale);
            ASSERT_FALSE(img.isNull());
            EXPECT_EQ(img.size(), QSizeF(c.points, c.points));
            EXPECT_EQ(img.qimage().width(), qRound(c.points * scale));
            // Strokes, not a blank square and not a filled one.
            const int pixels = img.qimage().width() * img.qimage().height();
            // For a 25 x 25 bitmap of 625 pixels the count must be above 31 and below 562.
            EXPECT_GT(inked(img.qimage()), pixels / 20);
            EXPECT_LT(inked(img.qimage()), pixels * 9 / 10);
        }
    }
    // Named lookup falls back to the table and draws it sharp (scale 2); unknown names stay null.
    Image::setImageDirectory(QString::fromStdString(vltest::makeTempDir("noimages")));
    // Nothing was saved into this image directory, so the picture can't have come from a file
    // there.
    EXPECT_EQ(Image::imageNamed(QStringLiteral("trash50")).scale(), 2);
    // Only the last digit differs from the name above: a known stem with another number is not
    // enough, the size must match too.
    EXPECT_TRUE(Image::imageNamed(QStringLiteral("trash51")).isNull());
    // Tinting keeps the strokes and takes the colour.
    const Image red = Image::imageNamed(QStringLiteral("trash50")).imageWithTintColor(Qt::red);
    // The counts are equal because tinting leaves alpha alone, and alpha is all that inked looks
    // at.
    EXPECT_EQ(inked(red.qimage()), inked(Image::imageNamed(QStringLiteral("trash50")).qimage()));
    Image::setImageDirectory({});
}

TEST(ImageTheme, OurOwnDrawingsInTheImageFolderComeBeforeTheTheme)
{
    const QDir dir(QString::fromStdString(vltest::makeTempDir("ownsvg")));
    Image::setImageDirectory(dir.path());
    // No drawing yet: the theme has no tag, so the name has no picture.
    EXPECT_TRUE(ImageTheme::imageNamed(QStringLiteral("tag50"), 2).isNull());
    QFile svg(dir.filePath("note-tag.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
              R"(<rect fill="#000" width="16" height="16"/></svg>)");
    // Closing writes out what is still buffered, so the lookup below reads a complete drawing.
    svg.close();
    // The same name was asked for above and had no picture. That miss must not be remembered, or
    // the new file would go unseen.
    const Image tag = ImageTheme::imageNamed(QStringLiteral("tag50"), 2);
    ASSERT_FALSE(tag.isNull());
    // The rectangle fills the whole view box, so each of the 2500 pixels must be inked. A margin
    // or a shifted drawing would lower the count.
    EXPECT_EQ(inked(tag.qimage()), 50 * 50);
    Image::setImageDirectory({});
}

TEST(BadgeView, SizesToItsTextAndHidesWhenEmpty)
{
    struct Case
    {
        const char *why;
        QString text;
        bool hidden;
    };
    const Case cases[]
        = { { "a count shows", "3", false }, { "zero hides", "0", true }, { "empty hides", "", true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        BadgeView badge;
        badge.setText(c.text);
        EXPECT_EQ(badge.isHidden(), c.hidden);
        // This runs for the hidden rows as well, so a badge without a visible count must keep the
        // same proportion.
        EXPECT_GE(badge.bounds().width(), badge.bounds().height()) << "never narrower than tall";
    }
    BadgeView wide;
    wide.setText("12345");
    BadgeView narrow;
    narrow.setText("1");
    EXPECT_GT(wide.bounds().width(), narrow.bounds().width());
}

TEST(ProgressHud, ShowsOverItsViewAndGoes)
{
    auto host = std::make_shared<View>(QRectF(0, 0, 400, 300));
    auto hud = ProgressHud::showHUDAddedTo(host.get(), false);
    ASSERT_TRUE(hud);
    EXPECT_EQ(ProgressHud::HUDForView(host.get()), hud.get());
    EXPECT_EQ(hud->frame(), host->bounds()) << "covers the view and takes its touches";
    // Taken while the box has no label, as the width that the long label must exceed.
    const QRectF spinnerBox = hud->boxRect();
    hud->setLabelText("Working on something longer than the box");
    EXPECT_GT(hud->boxRect().width(), spinnerBox.width());
    hud->setMode(ProgressHud::Mode::Determinate);
    hud->setProgress(1.7);
    EXPECT_EQ(hud->progress(), 1) << "progress stays within 0 and 1";
    EXPECT_TRUE(ProgressHud::hideHUDForView(host.get(), false));
    EXPECT_EQ(ProgressHud::HUDForView(host.get()), nullptr);
    // The first hide already removed the HUD, so a second one finds nothing and reports that by
    // returning false.
    EXPECT_FALSE(ProgressHud::hideHUDForView(host.get(), false));
}

TEST(ImageView, TemplateImageFollowsTheTintAndTheImage)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 40, 20));
    QImage square(20, 20, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::white);
    const Image shape = Image(square).imageWithRenderingMode(Image::RenderingMode::AlwaysTemplate);
    auto view = std::make_shared<ImageView>(shape);
    window->addSubview(view);
    struct Step
    {
        const char *why;
        std::function<void()> change;
        QColor shown;
    };
    // The steps run in order on one view, and each starts from what the last one left. The final
    // step expects blue because the tint from the second step must survive while an original image
    // is shown.
    const Step steps[] = {
        { "a template takes the tint", [&] { view->setTintColor(Qt::red); }, Qt::red },
        { "a new tint tints again (the cached tint is per colour)", [&] { view->setTintColor(Qt::blue); },
            Qt::blue },
        { "an original image is drawn as it is", [&] { view->setImage(Image(square)); }, Qt::white },
        { "back to the template: tinted with the current colour", [&] { view->setImage(shape); }, Qt::blue },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        s.change();
        // The point (10, 10) is the middle of the 20 x 20 picture, away from its edges. A new
        // renderer is made for each step, so none of its state carries over.
        EXPECT_EQ(ViewRenderer().renderToImage(*window).pixelColor(10, 10), s.shown);
    }
}
