#pragma once
// A study workspace's layout that the test sets and reads back; installed for the life of the
// object.
#include "base/views/StudyWorkspaceState.h"

namespace vltest {

class FakeStudyWorkspace : public StudyWorkspaceState
{
public:
    explicit FakeStudyWorkspace(StudyDisplayMode initial)
        : mode(initial)
    {
        StudyWorkspaceState::setCurrent(this);
    }
    ~FakeStudyWorkspace() override
    {
        if (StudyWorkspaceState::current() == this)
            StudyWorkspaceState::setCurrent(nullptr);
    }

    StudyDisplayMode displayMode() const override { return mode; }
    void setDisplayMode(StudyDisplayMode m) override { mode = m; }

    StudyDisplayMode mode;
};

} // namespace vltest
