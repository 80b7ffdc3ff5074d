// The page slider on its own, with plain controls: what the label says and when it hides, where
// the thumb goes, what showing and hiding do to the slider and the progress bar that shares its
// place, and that a part without controls or gone before its hide touches nothing.
#include "reader/PageSlider.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/Slider.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The fixture stops the clock at a fixed instant and gives one part a slider, a label, a progress
// bar and a caption. The tests call the part and read the outcome back from those same controls.
// The label's delayed hide comes due only when advanceMs moves the clock, so the wait is checked
// to the millisecond without sleeping. TearDown returns to the system clock, because the manual
// one is set through static calls and would outlast the test.
class PageSliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        // Starting hidden, a label found visible later must have been shown by the part.
        label->setHidden(true);
        part.setControls(slider, label, progress, caption);
    }
    void TearDown() override { fnd::Clock::setSystem(); }
    static void advanceMs(qint64 ms) { fnd::Clock::advance(ms); }

    std::shared_ptr<ui::Slider> slider = std::make_shared<ui::Slider>(QRectF(0, 0, 300, 30));
    std::shared_ptr<ui::Label> label = std::make_shared<ui::Label>(QRectF(0, 0, 100, 20));
    std::shared_ptr<ui::ProgressView> progress = std::make_shared<ui::ProgressView>();
    std::shared_ptr<ui::Label> caption = std::make_shared<ui::Label>();
    PageSlider part;
};

TEST_F(PageSliderTest, ATurnedPageMovesTheThumbAndIsNamedUntilTwoSecondsAfterTheLastTurn)
{
    part.setPageCount(9);
    EXPECT_EQ(slider->minimumValue(), 1);
    EXPECT_EQ(slider->maximumValue(), 9);

    part.showPage(4, 9);
    EXPECT_EQ(slider->value(), 4);
    EXPECT_EQ(part.page(), 4);
    EXPECT_EQ(label->text(), QStringLiteral("4 / 9"));
    EXPECT_FALSE(label->isHidden());
    // By the two seconds in the test's name, the first turn's hide would be due at 2000 ms. The
    // second turn at 1500 moves it to 3500, so the label is still there at 3499.
    advanceMs(1500);
    part.showPage(5, 9);
    advanceMs(PageSlider::kLabelHideMs - 1);
    EXPECT_FALSE(label->isHidden()) << "each turn restarts the wait";
    advanceMs(1);
    EXPECT_TRUE(label->isHidden());
    EXPECT_EQ(label->text(), QStringLiteral("5 / 9"));
}

TEST_F(PageSliderTest, AMovedThumbNamesItsTruncatedPageOfTheSlidersLastPage)
{
    part.setPageCount(6);
    struct Case
    {
        const char *why;
        float value;
        const char *text;
        int page;
    } cases[] = {
        { "the first page", 1, "1 / 6", 1 },
        { "between pages: the lower one", 3.7f, "3 / 6", 3 },
        { "the last page", 6, "6 / 6", 6 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Setting the value alone is not enough; the label is read after the refresh. 3.7 must
        // give page 3, where rounding would give 4.
        slider->setValue(c.value);
        part.refreshSliderLabel();
        EXPECT_EQ(label->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(part.page(), c.page);
        EXPECT_FALSE(label->isHidden());
    }
}

TEST_F(PageSliderTest, ShowingGivesTheSliderItsPlaceAndHidingEmptiesTheProgressBar)
{
    progress->setHidden(false);
    progress->setProgress(0.6f);
    caption->setHidden(false);
    part.showSlider(true);
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_EQ(slider->alpha(), 1);
    EXPECT_EQ(label->alpha(), 1);
    EXPECT_TRUE(progress->isHidden()) << "the progress gives way to the slider";
    EXPECT_TRUE(caption->isHidden());

    // showSlider(true) has just hidden the bar, so it is shown again by hand. Hiding the slider
    // must then leave the bar visible and only set its progress to 0.
    progress->setHidden(false);
    part.showSlider(false);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(slider->alpha(), 0);
    EXPECT_EQ(label->alpha(), 0);
    EXPECT_FALSE(progress->isHidden()) << "a running job keeps its bar";
    EXPECT_EQ(progress->progress(), 0);
}

TEST_F(PageSliderTest, WithoutControlsOrAfterThePartWentNothingIsTouched)
{
    PageSlider bare;
    bare.setPageCount(3);
    bare.showPage(2, 3);
    bare.refreshSliderLabel();
    bare.showSlider(false);
    EXPECT_EQ(bare.page(), 0);
    advanceMs(PageSlider::kLabelHideMs);
    EXPECT_EQ(fnd::DelayedCalls::pendingCount(&bare), 0);

    // The optional lets the part be destroyed in mid-test while the fixture keeps the label alive
    // to be looked at.
    std::optional<PageSlider> gone;
    gone.emplace();
    // Taken while the part exists, since an empty optional may not be dereferenced; afterwards the
    // address serves only as a lookup key.
    const void *goneKey = &*gone;
    gone->setControls(slider, label, nullptr, nullptr);
    gone->showPage(2, 3);
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(fnd::DelayedCalls::pendingCount(goneKey), 1);
    gone.reset();
    EXPECT_EQ(fnd::DelayedCalls::pendingCount(goneKey), 0) << "the hide went with the part";
    // The fixture's own part never showed a page here, so a label hidden now could only be the
    // work of the destroyed part.
    advanceMs(PageSlider::kLabelHideMs);
    EXPECT_FALSE(label->isHidden());
}

} // namespace
