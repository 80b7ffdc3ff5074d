// The pen filters the stroke engine smooths widths with: start values, equal timestamps, the
// halfway step at 100 Hz and 10 ms, a restored status, and a high-pass filter's decay.
#include "drawing/HighpassFilter.h"
#include "drawing/LowpassFilter.h"

#include <gtest/gtest.h>

namespace {

// Feeds timed samples to the filters and compares their outputs with values worked out by hand. In
// the low-pass rows a step moves the output by dt / (RC + dt) of its distance to the sample, with
// RC = 1 / cutoff: at 100 Hz and 10 ms that is 0.01 / 0.02, one half, and at 10 Hz 0.01 / 0.11,
// one eleventh. The first sample moves nothing. A filter keeps its state between samples, so the
// order of the steps matters.
TEST(PenFilters, LowpassStepsMatchTheirRule)
{
    struct Step
    {
        double x, t, expected;
    };
    struct Case
    {
        const char *why;
        double cutoff, startX;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "a start value survives the first sample, whatever it is", 100, 0.75, { { 9, 0.0, 0.75 } } },
        { "equal timestamps leave the output (alpha 0)", 100, 0,
            { { 0, 0, 0 }, { 1, 0.01, 0.5 }, { 8, 0.01, 0.5 } } },
        { "RC 0.01 with 10 ms steps moves halfway each time", 100, 0,
            { { 0, 0, 0 }, { 1, 0.01, 0.5 }, { 1, 0.02, 0.75 }, { 1, 0.03, 0.875 } } },
        { "10 Hz and 10 ms steps move a eleventh", 10, 0, { { 0, 0, 0 }, { 11, 0.01, 1 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        LowpassFilter f(c.cutoff, c.startX, 0);
        for (const Step &s : c.steps) {
            f.addAcceleration(s.x, 0, s.t);
            EXPECT_NEAR(f.x(), s.expected, 1e-9);
        }
    }
}

TEST(PenFilters, ARestoredStatusFedTheSameSampleRepeatsTheOutput)
{
    LowpassFilter f(100);
    f.setAdaptive(true);
    f.addAcceleration(0, 0, 0);
    f.addAcceleration(3, 1, 0.01);
    // Saved before the sample at 0.02 that will be repeated, so the status has to carry the clock
    // as well as the outputs.
    const QVariantMap saved = f.filterStatus();
    f.addAcceleration(40, 2, 0.02);
    const double first = f.x(), firstY = f.y();
    // This sample moves both the outputs and the clock, to 0.05. Without a restored time, the
    // repeated sample at 0.02 would lie in the past and give another step.
    f.addAcceleration(-7, 9, 0.05);
    f.setFilterStatus(saved);
    f.addAcceleration(40, 2, 0.02);
    EXPECT_DOUBLE_EQ(f.x(), first);
    EXPECT_DOUBLE_EQ(f.y(), firstY);
    EXPECT_EQ(f.name(), "Adaptive Lowpass Filter");

    AccelerometerFilter other;
    other.setFilterStatus({ { "x", 2.0 } });
    EXPECT_EQ(other.RC(), 0) << "a missing key restores as 0";
    EXPECT_EQ(other.x(), 2.0);
}

TEST(PenFilters, AHighpassFilterFedAConstantDecaysByAlpha)
{
    HighpassFilter f(100);
    const double c = 2.0, alpha = 0.01 / (0.01 + 0.01);
    f.addAcceleration(c, c, 0);
    EXPECT_EQ(f.x(), 0) << "the first sample only starts the clock";
    // Starts from the constant, not from the 0 just read, since the first timed step gives 2 x 0.5
    // = 1. After that come 0.5, 0.25 and 0.125.
    double expected = c;
    for (int i = 1; i <= 4; ++i) {
        f.addAcceleration(c, c, 0.01 * i);
        expected *= alpha;
        EXPECT_NEAR(f.x(), expected, 1e-12) << "step " << i;
        EXPECT_NEAR(f.y(), expected, 1e-12);
    }
    EXPECT_EQ(f.name(), "Highpass Filter");
    EXPECT_EQ(AccelerometerFilter().name(), "You should not see this");
}

} // namespace
