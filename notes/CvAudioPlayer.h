#pragma once
// The note audio player: plays the audio of notes and the action list of a note being played. A
// stand-in until audio playback is built: it plays nothing and records the calls (CallTrace).
// Thread contract: main thread only.
class CvAudioPlayer
{
public:
    static CvAudioPlayer &sharedInstance();

    // Stops playback and drops the action list and the note.
    void stopPlay();

private:
    CvAudioPlayer() = default;
};
