#pragma once
// The study workspace's layout as the panes inside it ask and change it: which of its two panes
// show. The reader, its pane and the card editor all ask this one interface; the workspace
// installs itself (setCurrent) while it exists, tests install a fake. With none installed there
// is no workspace around the asking pane, and each caller says what that means for it.
// Thread contract: main thread only.

// The numbers are fixed: a hand-off to the user's other devices sends the layout as its number.
enum class StudyDisplayMode {
    NotebookOnly = 0,
    SideBySide = 1,
    DocumentOnly = 2,
};

// The mode a stored or received number names; `fallback` for a number that names none.
constexpr StudyDisplayMode studyDisplayModeFromNumber(int number, StudyDisplayMode fallback)
{
    return number >= 0 && number <= 2 ? StudyDisplayMode(number) : fallback;
}

class StudyWorkspaceState
{
public:
    virtual ~StudyWorkspaceState() = default;

    // The installed workspace (null when none).
    static StudyWorkspaceState *current() { return s_current; }
    static void setCurrent(StudyWorkspaceState *state) { s_current = state; }

    virtual StudyDisplayMode displayMode() const = 0;
    // Lays the workspace out again in `mode`.
    virtual void setDisplayMode(StudyDisplayMode mode) = 0;

private:
    static inline StudyWorkspaceState *s_current = nullptr;
};
