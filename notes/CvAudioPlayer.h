#pragma once
// The note audio player: plays the audio of notes and the action list of a note being played. A
// stand-in until audio playback is built: it plays nothing and records the calls (CallTrace).
// Thread contract: main thread only.
#include <QStringList>

#include <memory>

class CvBookNote;

class CvAudioPlayer
{
public:
    static CvAudioPlayer &sharedInstance();

    // Stops playback and drops the action list and the note.
    void stopPlay();
    // Plays the audio files of a note in order, or stops when that note's list is playing.
    void playStopAudioList(const QStringList &audios, const std::shared_ptr<CvBookNote> &note);

private:
    CvAudioPlayer() = default;
};
