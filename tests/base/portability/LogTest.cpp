/*
 * Captures stderr around LogPrintf and checks the text that arrives. Each call must give a single
 * line with a process prefix and one line end, whether or not the message brought its own, and
 * even when the message is too long.
 */
#include "base/portability/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(Log, OneLinePerCall)
{
    struct Case
    {
        std::string message, tail;
        const char *why;
    } const kCases[] = {
        { "page %d", "] page 7\n", "a newline is added" },
        { "can't load file %d\r\n", "] can't load file 7\r\n",
            "a message's own line end is kept, not doubled" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        testing::internal::CaptureStderr();
        LogPrintf(c.message.c_str(), 7);
        const std::string line = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        ASSERT_GE(line.size(), c.tail.size());
        // Only the end of the line is compared, because the text before the message is not fixed
        // here.
        EXPECT_EQ(line.substr(line.size() - c.tail.size()), c.tail);
        EXPECT_NE(line.find(" vellorance["), std::string::npos) << "process prefix: " << line;
    }
    testing::internal::CaptureStderr();
    LogPrintf("%s", std::string(5000, 'x').c_str());
    const std::string cut = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cut.back(), '\n') << "an over-long message is cut but still ends its line";
    EXPECT_EQ(std::count(cut.begin(), cut.end(), '\n'), 1);
}
