#pragma once
// What the speech player asks of the note audio player: playing (or toggling) a note's audio
// list after its text, stopping it and whether it is playing or has finished. The application's
// one is the shared CvAudioPlayer (shared()); tests give the player a fake.
// Thread contract: main thread only.
#include <QStringList>

#include <memory>

class CvBookNote;

class SpeechAudio
{
public:
    virtual ~SpeechAudio() = default;

    // The shared CvAudioPlayer behind this interface.
    static SpeechAudio &shared();

    // Toggles the list when it is the one playing, else keeps it and starts its first item.
    virtual void playStopAudioList(const QStringList &audioLst, const std::shared_ptr<CvBookNote> &note) = 0;
    // Stops playback and drops the list.
    virtual void stopPlay() = 0;
    // An item is playing now (not paused).
    virtual bool isPlaying() const = 0;
    // The list given last.
    virtual QStringList audioLst() const = 0;
    // The list has played to its end.
    virtual bool finished() const = 0;
};
