#pragma once
// The study workspace's speech bar while text to speech reads notes: shown from SpeechStarted to
// SpeechStopped of the shared speech manager. Until the workspace's bars are built it keeps only
// whether the bar shows, and tells the speech manager whether a study review runs, so that reading
// flips the card after its question.
// Thread contract: main thread only.

class CvUIRidovezuzeController;

class StudySpeechBar
{
public:
    explicit StudySpeechBar(CvUIRidovezuzeController &workspace);
    ~StudySpeechBar();
    StudySpeechBar(const StudySpeechBar &) = delete;
    StudySpeechBar &operator=(const StudySpeechBar &) = delete;

    bool isVisible() const { return m_visible; }
    // A study review of questions and answers runs with the card editor open in the reader
    // pane's note line.
    bool inStudyReview() const;

private:
    CvUIRidovezuzeController &m_workspace;
    bool m_visible = false;
};
