// Page bitmaps: the theme's multiply tint, the per-thread no-tint switch (also under
// ThreadSanitizer, with a picture for a note and a page render on two threads at once), lent
// buffers tinted in place, and the move-only owner that gives rendered bitmaps back.
#include "pdf/view/PageBitmap.h"
#include "pdf/view/AutoReleaseBmp.h"

#include "base/InterfaceTheme.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Rgba = std::array<int, 4>;

// The theme name is kept in the shared user defaults and the switch belongs to the thread, so both
// outlive a test and are put back after each one.
class PageBitmapTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        PageBitmapSetNoTint(0);
        // An empty QVariant replaces the stored name, so the next test does not start with this
        // one's theme.
        fnd::UserDefaults::standardUserDefaults().setObject(QVariant(), InterfaceTheme::kThemeKey);
    }
    static void useTheme(const char *name)
    {
        fnd::UserDefaults::standardUserDefaults().setObject(
            QString::fromLatin1(name), InterfaceTheme::kThemeKey);
    }
};

// Four pixels side by side: opaque white, opaque black, opaque mid grey, transparent.
std::vector<unsigned char> samplePixels()
{
    return { 255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 255, 0, 0, 0, 0 };
}

// Reads the first row only, at four bytes a pixel in the order red, green, blue, alpha.
Rgba pixelAt(const PageBitmap &bitmap, int x)
{
    const unsigned char *p = bitmap.image().constScanLine(0) + 4 * x;
    return { p[0], p[1], p[2], p[3] };
}

// One step of difference is allowed for rounding: 128 * 220 / 255 is 110.4.
void expectNear(const Rgba &got, const Rgba &want)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], want[c], 1) << "channel " << c;
}

TEST_F(PageBitmapTest, ThemePageColourMultipliesThePicture)
{
    struct Case
    {
        const char *why;
        const char *theme;
        Rgba white, black, grey;
    };
    // Each colour channel becomes value * page colour / 255 and alpha stays. For Sepia the grey is
    // 128 * 245 / 255 = 123, 128 * 239 / 255 = 120 and 128 * 220 / 255 = 110; white becomes the
    // page colour itself and black stays 0.
    const Case cases[] = {
        { "Default's page colour is white: no tint pass", "Default", { 255, 255, 255, 255 }, { 0, 0, 0, 255 },
            { 128, 128, 128, 255 } },
        { "White's page colour is white too", "White", { 255, 255, 255, 255 }, { 0, 0, 0, 255 },
            { 128, 128, 128, 255 } },
        { "Sepia turns white paper into the page colour and keeps black ink", "Sepia", { 245, 239, 220, 255 },
            { 0, 0, 0, 255 }, { 123, 120, 110, 255 } },
        { "Green multiplies by its own page colour", "Green", { 223, 241, 189, 255 }, { 0, 0, 0, 255 },
            { 112, 121, 95, 255 } },
        { "Gray's page colour is black: engine pictures go dark (the page views invert instead)", "Gray",
            { 0, 0, 0, 255 }, { 0, 0, 0, 255 }, { 0, 0, 0, 255 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The theme has to be set before the bitmap is made, because this constructor already
        // applies the tint.
        useTheme(c.theme);
        const std::vector<unsigned char> pixels = samplePixels();
        const PageBitmap bitmap(pixels.data(), 4, 1);
        ASSERT_FALSE(bitmap.image().isNull());
        expectNear(pixelAt(bitmap, 0), c.white);
        expectNear(pixelAt(bitmap, 1), c.black);
        expectNear(pixelAt(bitmap, 2), c.grey);
        EXPECT_EQ(pixels, samplePixels()) << "the caller's pixels are never changed";
    }
}

TEST_F(PageBitmapTest, NoTintSwitchKeepsWhitePaperOnItsThread)
{
    useTheme("Sepia");
    const std::vector<unsigned char> pixels = samplePixels();
    // The switch counts at the moment a bitmap is made: the first picture keeps its white paper
    // although the switch is off again before its pixels are read.
    PageBitmapSetNoTint(1);
    const PageBitmap untinted(pixels.data(), 4, 1);
    PageBitmapSetNoTint(0);
    const PageBitmap tinted(pixels.data(), 4, 1);
    expectNear(pixelAt(untinted, 0), { 255, 255, 255, 255 });
    expectNear(pixelAt(tinted, 0), { 245, 239, 220, 255 });
}

// A picture for a note (switch set) on one thread while the render thread makes a page picture:
// the page must come out tinted. With one process-wide switch it came out untinted.
TEST_F(PageBitmapTest, NoTintOnOneThreadLeavesConcurrentPageRenderTinted)
{
    useTheme("Sepia");
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by the mutex. The two steps force the one order that matters: switch set, page
    // rendered on the other thread, note picture made, switch cleared.
    int step = 0; // 1: the note thread has set its switch; 2: the page render is done
    Rgba page {};
    Rgba note {};

    std::thread noteThread([&] {
        PageBitmapSetNoTint(1);
        {
            std::lock_guard lock(mutex);
            step = 1;
        }
        changed.notify_all();
        std::unique_lock lock(mutex);
        // The switch stays set during this whole wait, so the page render surely falls inside that
        // time.
        changed.wait(lock, [&] { return step == 2; });
        lock.unlock();
        const std::vector<unsigned char> pixels = samplePixels();
        // Made after the page render, so it also shows that the other thread's work did not clear
        // the switch here.
        note = pixelAt(PageBitmap(pixels.data(), 4, 1), 0);
        // TearDown runs on another thread, so its reset does not reach the switch of this one.
        PageBitmapSetNoTint(0);
    });
    std::thread renderThread([&] {
        {
            std::unique_lock lock(mutex);
            // Without this wait the page could be rendered before the switch is set, and the test
            // would pass without proving anything.
            changed.wait(lock, [&] { return step == 1; });
        }
        const std::vector<unsigned char> pixels = samplePixels();
        page = pixelAt(PageBitmap(pixels.data(), 4, 1), 0);
        {
            std::lock_guard lock(mutex);
            step = 2;
        }
        changed.notify_all();
    });
    // Both joins come before page and note are read; they make the plain variables readable here
    // without a lock.
    renderThread.join();
    noteThread.join();
    expectNear(page, { 245, 239, 220, 255 });
    expectNear(note, { 255, 255, 255, 255 });
}

TEST_F(PageBitmapTest, LentBufferIsTintedInPlace)
{
    useTheme("Sepia");
    // Three pixels of four bytes make rows of 12 bytes with no padding, which is why the copy
    // below can step by 12. The fourth sample pixel is left out.
    PageBitmap bitmap(3, 2);
    unsigned char *buffer = bitmap.pixels();
    ASSERT_NE(buffer, nullptr);
    const std::vector<unsigned char> pixels = samplePixels();
    for (int y = 0; y < 2; ++y)
        std::copy(pixels.begin(), pixels.begin() + 12, buffer + 12 * y);
    // The buffer is filled after construction, so the tint has to be asked for once the pixels are
    // in it.
    bitmap.tint();
    // The address must be the one lent out before: a QImage that detached during the tint would
    // show another.
    EXPECT_EQ(bitmap.image().constBits(), buffer) << "no second copy of the rendered pixels";
    expectNear(pixelAt(bitmap, 0), { 245, 239, 220, 255 });
    expectNear(pixelAt(bitmap, 1), { 0, 0, 0, 255 });
}

TEST_F(PageBitmapTest, EmptyOrMissingPixelsGiveANullPicture)
{
    useTheme("Sepia");
    const std::vector<unsigned char> pixels = samplePixels();
    struct Case
    {
        const char *why;
        const unsigned char *pixels;
        int width, height;
    };
    // One bad argument at a time, the others being valid, so each check is proved by itself.
    const Case cases[] = {
        { "zero width", pixels.data(), 0, 1 },
        { "negative height", pixels.data(), 4, -1 },
        { "no pixels at all", nullptr, 4, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        PageBitmap bitmap(c.pixels, c.width, c.height);
        EXPECT_TRUE(bitmap.image().isNull());
        // A null picture has no buffer to lend, so callers have to test the pointer before they
        // write.
        EXPECT_EQ(bitmap.pixels(), nullptr);
        EXPECT_EQ(bitmap.width(), 0);
        bitmap.tint(); // harmless on a null picture
    }
}

// Counts what the owner callback gets back.
class CountingOwner : public RenderImageCallback
{
public:
    void *ProvidePixels(int, int, int, int, int, int, float, void *) override { return nullptr; }
    void *TakeRenderedPixels(const unsigned char *, int, int, void *) override { return nullptr; }
    // Null handles are not recorded. The vector keeps order and repeats, so a handle given back
    // twice would show up as two entries.
    void ReleasePixels(void *handle) override
    {
        if (handle)
            released.push_back(handle);
    }
    std::vector<void *> released;
};

// The bitmap only points to its owner, so the owner must outlive it. The handle serves as an
// identity and is not read through.
RenderedBitmap *makeBitmap(CountingOwner &owner, void *handle)
{
    auto *bitmap = new RenderedBitmap;
    bitmap->handle = handle;
    bitmap->width = 4;
    bitmap->height = 1;
    bitmap->owner = &owner;
    return bitmap;
}

TEST(AutoReleaseBmp, GivesTheHandleBackExactlyOnceWhereverItEnds)
{
    CountingOwner owner;
    // Their addresses are the handles; being distinct, they tell the three bitmaps apart.
    int a = 0, b = 0, c = 0;
    {
        AutoReleaseBmp empty;
        EXPECT_FALSE(empty);
        EXPECT_EQ(empty.handle(), nullptr);
    }
    EXPECT_TRUE(owner.released.empty()) << "an empty owner gives nothing back";

    {
        // Both objects end with this block, yet only the one moved to may release: a second entry
        // for a would fail the comparison after it.
        AutoReleaseBmp first(makeBitmap(owner, &a));
        EXPECT_EQ(first.handle(), &a);
        AutoReleaseBmp moved(std::move(first));
        EXPECT_FALSE(first); // NOLINT(bugprone-use-after-move): moved-from state is specified
        EXPECT_TRUE(owner.released.empty()) << "moving hands the bitmap on, it does not release it";
    }
    EXPECT_EQ(owner.released, std::vector<void *>({ &a }));

    {
        AutoReleaseBmp held(makeBitmap(owner, &b));
        // Assigning over a held bitmap must release b at this statement and not at the end of the
        // block, while c stays alive until then.
        held = AutoReleaseBmp(makeBitmap(owner, &c));
        EXPECT_EQ(owner.released, std::vector<void *>({ &a, &b })) << "the replaced bitmap goes back at once";
        EXPECT_EQ(held.handle(), &c);
    }
    EXPECT_EQ(owner.released, std::vector<void *>({ &a, &b, &c }));
}

} // namespace
