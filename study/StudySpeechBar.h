#pragma once
// The study workspace's floating speech bar while text to speech reads notes: stop, play or
// pause, back and forward, 250 x 50 pt centred 120 pt above the workspace's foot. It shows from
// SpeechStarted to SpeechStopped of the shared speech manager, and is the manager's host while it
// lives: it tells whether a study review runs, so that reading flips the card after its question
// (the newest workspace's bar, when tests make several).
// Thread contract: main thread only.
#include "notes/SpeechHost.h"

#include <memory>

class CvUIRidovezuzeController;
namespace ui {
class Button;
class View;
} // namespace ui

class StudySpeechBar : public SpeechHost
{
public:
    explicit StudySpeechBar(CvUIRidovezuzeController &workspace);
    ~StudySpeechBar() override;
    StudySpeechBar(const StudySpeechBar &) = delete;
    StudySpeechBar &operator=(const StudySpeechBar &) = delete;

    // Puts the bar (hidden until speech starts) into the workspace's view `board`.
    void install(ui::View &board);
    bool isVisible() const { return m_visible; }
    // A study review of questions and answers runs with the card editor open in the reader
    // pane's note line.
    bool inStudyReview() const override;

    // The bar and its buttons (null before install).
    ui::View *speechToolbar() const { return m_toolbar.get(); }
    ui::Button *stopBtn() const { return m_stopBtn.get(); }
    ui::Button *playBtn() const { return m_playBtn.get(); }
    ui::Button *prevBtn() const { return m_prevBtn.get(); }
    ui::Button *nextBtn() const { return m_nextBtn.get(); }
    // The play button's image name: "play50" while speech is paused, else "pause50".
    static const char *playImageName();

    // The buttons' actions on the shared speech manager.
    void stopSpeech();
    // Continues paused speech or pauses running speech.
    void playSpeech();
    void prevSpeech();
    void nextSpeech();
    // Back and forward are enabled as the speech manager allows (the workspace's once-a-second
    // refresh while the bar shows).
    void refreshStepButtons();
    // The bar's colours and images from the theme.
    void refreshTheme();

private:
    void setVisible(bool visible);
    void refreshPlayImage();

    CvUIRidovezuzeController &m_workspace;
    bool m_visible = false;
    std::shared_ptr<ui::View> m_toolbar;
    std::shared_ptr<ui::Button> m_stopBtn, m_playBtn, m_prevBtn, m_nextBtn;
};
