#include "platform/uikit/View.h"

#include <gtest/gtest.h>

TEST(ViewGeometry, FrameSetsBoundsAndCenter)
{
    auto v = std::make_shared<ui::View>(QRectF(10, 20, 100, 50));
    EXPECT_EQ(v->bounds(), QRectF(0, 0, 100, 50));
    EXPECT_EQ(v->center(), QPointF(60, 45));
}
