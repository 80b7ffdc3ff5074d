#pragma once
// When the study workspace saves the store while the user studies. Two triggers, both saving the
// main context through the model facade (savedb) and nothing else:
// - after an edit: every TopicSetDirty pushes one pending save to 3 s later, so a run of edits is
//   saved once, 3 s after its last edit (delaySave);
// - while the workspace is on screen (between start() and stop()), a check every 5 s (checkSave)
//   saves when the user has been idle and the store unsaved for 15 s, when the store has been
//   unsaved for 120 s whatever the user does, or after 60 s unsaved at the first idle second.
// A save the store refused because the file was busy or locked keeps its changes pending (the
// facade does that) and is not counted as done: the next check saves again whatever the rule
// says. Any other failed save is rolled back and logged by the facade; the next trigger simply
// saves what came after.
// Idle time is the shell's seconds since the last input of the main window; without a shell the
// user counts as always idle. Unsaved time runs from the facade's last save, which starts at its
// creation, so before the first save the unsaved time counts from launch.
// Thread contract: main thread only.

class StudyBoardSaving
{
public:
    StudyBoardSaving();
    ~StudyBoardSaving();
    StudyBoardSaving(const StudyBoardSaving &) = delete;
    StudyBoardSaving &operator=(const StudyBoardSaving &) = delete;

    // The workspace came on screen: starts the 5 s check (replacing a running one).
    void start();
    // The workspace left the screen: the check stops; a pending save after an edit still runs.
    void stop();
    bool isChecking() const { return m_checking; }

    // TopicSetDirty: the pending save moves to 3 s from now.
    void topicSetDirty();
    // The save after a run of edits.
    void delaySave();
    // One tick of the 5 s check.
    void checkSave();
    // The idle rule: save with `idle` seconds since the last input and `unsaved` seconds since the
    // last save.
    static bool idleRuleSaves(double idle, double unsaved);

    static constexpr int kSaveDelayMs = 3000;
    static constexpr int kCheckIntervalMs = 5000;

private:
    void scheduleCheck();
    // savedb; remembers a save the busy store postponed.
    void save();
    bool m_checking = false;
    bool m_postponed = false;
};
