/*
 * Forwards the speech player's audio requests to the shared CvAudioPlayer, which is asked again on
 * each call, so the adapter holds no playback state.
 */
#include "notes/SpeechAudio.h"

#include "notes/comments/CvAudioPlayer.h"

namespace {
class SharedAudioPlayer : public SpeechAudio
{
public:
    void playStopAudioList(const QStringList &audioLst, const std::shared_ptr<CvBookNote> &note) override
    {
        CvAudioPlayer::sharedInstance().playStopAudioList(audioLst, note);
    }
    void stopPlay() override { CvAudioPlayer::sharedInstance().stopPlay(); }
    bool isPlaying() const override
    {
        const CvAudioPlayer &player = CvAudioPlayer::sharedInstance();
        // A paused item still counts as current, so having one is not enough: it must also not be
        // paused.
        return !player.currentPlay().isEmpty() && !player.isPaused();
    }
    QStringList audioLst() const override { return CvAudioPlayer::sharedInstance().audioLst(); }
    bool finished() const override { return CvAudioPlayer::sharedInstance().finished(); }
};
} // namespace

SpeechAudio &SpeechAudio::shared()
{
    static SharedAudioPlayer audio;
    return audio;
}
