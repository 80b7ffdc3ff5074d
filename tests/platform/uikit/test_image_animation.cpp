// Frame animations of image views on the manual clock: animation images and a GIF made here.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/ViewRenderer.h"

#include <QByteArray>
#include <QImage>
#include <gtest/gtest.h>
#include <vector>

using namespace ui;

namespace {

// Plays frame animations in an ImageView on the shared manual clock and checks which frame is due
// and what is drawn. One test builds a small GIF byte by byte, so the colours and delays are known
// exactly; the other hands over plain images with a duration and a repeat count. The clock starts
// at 10 seconds and the steps count from there, so an animation must be started before the clock
// moves on.
class ImageAnimation : public testing::Test
{
public:
    void SetUp() override
    {
        AnimationClock::shared().setManual(true);
        AnimationClock::shared().setTime(10);
    }
    void at(double t) { AnimationClock::shared().advanceTo(10 + t); }
};

// Low byte first, as GIF stores its numbers: 300 is written as 2c 01. Bits above the sixteenth are
// dropped.
void put16(QByteArray &out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// A looping GIF of solid 4 x 4 frames. Palette: 0 red, 1 green, 2 blue, 3 black. The pixel data
// is LZW without compression: a clear code before every two pixels keeps the code width at
// three bits, so no dictionary is needed to write it.
QByteArray makeGif(const std::vector<int> &colors, const std::vector<int> &delaysCs)
{
    QByteArray g("GIF89a");
    put16(g, 4);
    put16(g, 4);
    g.append(char(0xf1)); // global colour table of 4 entries
    g.append(char(0));
    g.append(char(0));
    for (QRgb c : { 0xff0000u, 0x00ff00u, 0x0000ffu, 0x000000u }) {
        g.append(char(qRed(c)));
        g.append(char(qGreen(c)));
        g.append(char(qBlue(c)));
    }
    // The length is given because the block contains zero bytes, at which a plain append would
    // stop.
    g.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19); // loop forever
    // Needs a delay for each colour, as the index is not checked. Colours must be 0 to 3, or they
    // would collide with the clear and end codes.
    for (size_t f = 0; f < colors.size(); ++f) {
        g.append("\x21\xf9\x04\x04", 4); // graphic control: dispose "leave in place"
        // Delays are in hundredths of a second: 10 is 0.1 s.
        put16(g, delaysCs[f]);
        g.append(char(0));
        g.append(char(0));
        g.append(char(0x2c));
        put16(g, 0);
        put16(g, 0);
        put16(g, 4);
        put16(g, 4);
        g.append(char(0));
        g.append(char(2)); // minimum code size
        // With a minimum code size of 2, code 4 clears and code 5 ends. Eight groups of clear plus
        // two pixels and one end code make 25 codes.
        std::vector<int> codes;
        for (int p = 0; p < 16; p += 2)
            codes.insert(codes.end(), { 4, colors[f], colors[f] });
        codes.push_back(5);
        QByteArray data;
        unsigned acc = 0;
        int bits = 0;
        for (int code : codes) {
            // Codes fill a byte from its low bits up. For colour 1 the codes 4, 1, 1 give 4 + 8 +
            // 64 = 76, written as 4c, with one bit carried into the next byte.
            acc |= unsigned(code) << bits;
            bits += 3;
            while (bits >= 8) {
                data.append(char(acc & 0xff));
                acc >>= 8;
                bits -= 8;
            }
        }
        // 25 codes of three bits are 75 bits: nine full bytes and three bits left, which need a
        // tenth byte or the end code is lost.
        if (bits > 0)
            data.append(char(acc & 0xff));
        // The block length is a single byte, so data may not pass 255; here it is 10. The zero
        // after the data closes the chain of blocks.
        g.append(char(data.size()));
        g.append(data);
        g.append(char(0));
    }
    g.append(char(0x3b));
    return g;
}

} // namespace

TEST_F(ImageAnimation, ThreeFrameGifShowsEachFrameOnTime)
{
    auto view = std::make_shared<ImageView>(QRectF(0, 0, 4, 4));
    ASSERT_TRUE(view->setAnimatedImageData(makeGif({ 0, 1, 2 }, { 10, 20, 30 })));
    ASSERT_EQ(view->animationImages().size(), 3);
    // 10 + 20 + 30 hundredths.
    EXPECT_DOUBLE_EQ(view->animationDuration(), 0.6);
    view->startAnimating();
    struct Step
    {
        const char *why;
        double t;
        int frame;
        QColor color;
    };
    // The frames start at 0, 0.1 and 0.3 s, and a run lasts 0.6 s. At 1.0 s the second run is 0.4
    // s old, so the third frame is due although the clock jumped over others.
    const Step steps[] = {
        { "the first frame at once", 0, 0, Qt::red },
        { "still the first before 0.1 s", 0.09, 0, Qt::red },
        { "the second from 0.1 s", 0.1, 1, Qt::green },
        { "the third from 0.3 s", 0.35, 2, Qt::blue },
        { "the GIF loops: the first again at 0.6 s", 0.61, 0, Qt::red },
        { "a long step lands on the frame due", 1.0, 2, Qt::blue },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        at(s.t);
        EXPECT_EQ(view->currentFrameIndex(), s.frame);
        EXPECT_EQ(ViewRenderer().renderToImage(*view).pixelColor(2, 2), s.color);
    }
    view->stopAnimating();
    EXPECT_EQ(ViewRenderer().renderToImage(*view).pixelColor(2, 2), QColor(Qt::red)) << "the image again";
    EXPECT_FALSE(view->setAnimatedImageData("not a gif"));
    EXPECT_EQ(view->animationImages().size(), 3) << "unreadable data changes nothing";
}

TEST_F(ImageAnimation, AnimationImagesShareTheDurationAndStopAfterTheRepeats)
{
    QList<Image> frames;
    for (QColor c : { QColor(Qt::red), QColor(Qt::green) }) {
        QImage img(2, 2, QImage::Format_ARGB32_Premultiplied);
        img.fill(c);
        frames.append(Image(img));
    }
    auto view = std::make_shared<ImageView>(QRectF(0, 0, 2, 2));
    view->setAnimationImages(frames);
    // The time of one run, not of all repeats: two frames get 0.5 s each, and two runs end at 2.0
    // s.
    view->setAnimationDuration(1);
    view->setAnimationRepeatCount(2);
    view->startAnimating();
    const struct
    {
        double t;
        // -1 means that no frame is showing because the animation is over.
        int frame;
    } steps[] = { { 0.4, 0 }, { 0.5, 1 }, { 1.2, 0 }, { 1.9, 1 }, { 2.0, -1 } };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.t);
        at(s.t);
        EXPECT_EQ(view->currentFrameIndex(), s.frame);
    }
    EXPECT_FALSE(view->isAnimating()) << "two runs, then it stops by itself";
}
