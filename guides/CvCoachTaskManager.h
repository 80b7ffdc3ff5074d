#pragma once
// The coach-mark tours. A stand-in until the guides are built: no tour ever plays unless a test
// says one does.
// Thread contract: main thread only.
class CvCoachTaskManager
{
public:
    static CvCoachTaskManager &sharedInstance();

    // True while a coach-mark tour is on screen.
    bool isPlaying() const { return m_playing; }
    // Stand-in state: a tour is on screen.
    void setPlaying(bool playing) { m_playing = playing; }

private:
    CvCoachTaskManager() = default;
    bool m_playing = false;
};
