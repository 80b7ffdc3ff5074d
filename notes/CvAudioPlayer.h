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
    // Toggles the list when it is the one playing, else keeps the list and the note and starts its
    // first item (recorded with the list).
    void playStopAudioList(const QStringList &audioLst, const std::shared_ptr<CvBookNote> &note);
    // Refreshes the recorded drawing actions being replayed (recorded).
    void refreshActionList();

private:
    CvAudioPlayer() = default;
};
