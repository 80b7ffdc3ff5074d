#pragma once
// What the reader asks of the notes' audio: the shared note audio player (playing a note's
// recordings, stopping, its action player and the drawing actions it replays) and the workspace's
// recorder of sketches with sound. The reader's owner sets it on the reader (ReaderHosts); tests
// set a fake.
// Thread contract: main thread only.
#include <QList>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class CvBookNote;

class ReaderAudio
{
public:
    virtual ~ReaderAudio() = default;

    // A tap on a note with audio: the player plays that list, or stops when it already plays it.
    virtual void playStopAudioList(const QStringList &audios, const std::shared_ptr<CvBookNote> &note) = 0;
    // Whether the reader pane has an action player (a note's actions being played).
    virtual bool hasActionsPlayController() const = 0;
    // Stops the player and its action list.
    virtual void stopAudioPlayer() = 0;
    // The player refreshes the recorded drawing actions it replays.
    virtual void refreshAudioActionList() = 0;
    // The workspace's recorder: whether it records a sketch with audio now, its recorded drawing
    // actions, and taking the actions of a closed drawing editor.
    virtual bool recordingSketch() const = 0;
    virtual QVariantList recordedDrawActionList() const = 0;
    virtual void appendDrawActionList(const QVariantList &actions) = 0;
    // The seconds the workspace's open recorder has recorded, pauses left out (nullopt: none open).
    virtual std::optional<double> recordTimeStamp() const = 0;
};
