#pragma once
// The note audio player: plays the audio comments of a note one after the other through the
// platform's sound playback, and tells its listeners how far the current item has played.
//
// State: the list last given (`audioLst`), its note, the index of the current item, and
// `finished`. While a list plays or is paused, `currentPlay` is the md5 of its current item; after
// its last item ended, `finished` is YES and `currentPlay` empty; stopPlay drops list and note
// (neither finished nor playing). An item whose medium is missing from the store, is not a sound
// or fails to decode counts as played and the next one starts, so one bad comment does not stop
// the rest.
//
// Every change of the current item, of its duration or of its position is posted as
// kProgressNotification with the player as sender (audio buttons follow it).
//
// Replaying the recorded drawing actions of a note is not built: refreshActionList only records
// its call (CallTrace).
//
// Thread contract: main thread only.
#include "platform/media/AudioPlayback.h"

#include <QStringList>

#include <functional>
#include <memory>

class CvBookNote;

class CvAudioPlayer
{
public:
    static const QString kProgressNotification; // "CvAudioPlayerProgress"

    using PlaybackFactory = std::function<std::unique_ptr<media::AudioPlayback>()>;
    // The bytes of a medium by its md5; empty when the store has none.
    using MediaSource = std::function<QByteArray(const QString &md5)>;

    // Plays through Qt Multimedia and reads media from the store. The playback is made on the
    // first list played and dropped when the application object goes.
    static CvAudioPlayer &sharedInstance();

    // A player over its own playback (made on first use) and media source.
    CvAudioPlayer(PlaybackFactory makePlayback, MediaSource source);
    ~CvAudioPlayer();
    CvAudioPlayer(const CvAudioPlayer &) = delete;
    CvAudioPlayer &operator=(const CvAudioPlayer &) = delete;

    // The md5 of the item playing or paused now; empty when none.
    QString currentPlay() const;
    QStringList audioLst() const { return m_audioLst; }
    std::shared_ptr<CvBookNote> note() const { return m_note; }
    // YES once the list has played to its end.
    bool finished() const { return m_finished; }
    bool isPaused() const;
    // The current item's played time and duration in seconds (0 while unknown or with none).
    double currentTime() const;
    double duration() const;

    // Stops playback and drops the list and the note.
    void stopPlay();
    // Toggles the list when it is the one playing (pause or resume its current item), else keeps
    // the list and the note and starts the list's first item. A list that has finished starts again.
    void playStopAudioList(const QStringList &audioLst, const std::shared_ptr<CvBookNote> &note);
    // Refreshes the recorded drawing actions being replayed (recorded only).
    void refreshActionList();

private:
    media::AudioPlayback *playback();
    // Starts the first playable item from `index` on; none left → finished.
    void startItem(int index);
    void playbackEvent(media::AudioPlayback::Event event);
    void postProgress();
    // Drops the playback (the shared player's, when the application object goes).
    void dropPlayback();

    PlaybackFactory m_makePlayback;
    MediaSource m_source;
    std::unique_ptr<media::AudioPlayback> m_playback;
    QStringList m_audioLst;
    std::shared_ptr<CvBookNote> m_note;
    int m_index = -1;
    bool m_finished = false;
};
