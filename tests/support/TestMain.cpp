/*
 * Installs the private home before GoogleTest starts, then runs the tests.
 */
#include "support/TestHome.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    vltest::installTestHome();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
