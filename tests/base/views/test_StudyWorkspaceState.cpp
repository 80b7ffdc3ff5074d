/*
 * Checks that the numbers 0, 1 and 2 each select one study layout and that a number outside them
 * gives the fallback the caller passed in.
 */
#include "base/views/StudyWorkspaceState.h"

#include <gtest/gtest.h>

TEST(StudyWorkspaceState, ANumberFromAnotherDeviceNamesALayoutOrLeavesTheFallback)
{
    struct Case
    {
        const char *why;
        int number;
        StudyDisplayMode expected;
    };
    const Case cases[] = {
        { "0: the notebook alone", 0, StudyDisplayMode::NotebookOnly },
        { "1: both side by side", 1, StudyDisplayMode::SideBySide },
        { "2: the document alone", 2, StudyDisplayMode::DocumentOnly },
        { "a number past the layouts keeps the fallback", 3, StudyDisplayMode::SideBySide },
        { "a negative number keeps the fallback", -1, StudyDisplayMode::SideBySide },
    };
    // SideBySide is the fallback in each case: 0 and 2 show that a known number wins over it, 3
    // and -1 that it is returned unchanged.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(studyDisplayModeFromNumber(c.number, StudyDisplayMode::SideBySide), c.expected);
    }
}
