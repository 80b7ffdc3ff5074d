#pragma once
// The one player of note audio: voice comments and the audio media of rich comments, by media
// hash, through the platform's sound playback.
//
// State: the item loaded (`currentAudio`, with the note it was asked for, `currentNoteId`), and a
// list played on behalf of a note (`audioLst`, `note`, `finished`).
// - One item: asking again for the loaded item toggles pause and play; another hash replaces it
//   and starts from 0. Data that cannot be loaded as a sound answers NO and leaves nothing loaded.
// - A list: asked again while one of its items plays, the list pauses that item; otherwise the
//   list starts from its first item (so a list paused on a later item starts over). After an item
//   ends successfully the next starts; after the last `finished` is YES. An item that ends
//   unsuccessfully is logged and the list does not advance.
// - stopPlay() stops the sound and drops list and note; the item stays loaded, so asking for it
//   again plays on from where it stopped.
// `currentPlay` is the hash playing now (empty while paused or idle).
//
// The drawing recorded with a voice comment is replayed by the reader pane in step with the sound,
// through the NoteEditHost the workspace hands the player (nothing without one).
//
// Every change of the loaded item, its state, duration or position is posted as
// kProgressNotification with the player as sender (audio buttons follow it).
//
// Thread contract: main thread only.
#include "platform/media/AudioPlayback.h"

#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class CvBookNote;
class NoteEditHost;

class CvAudioPlayer
{
public:
    static const QString kProgressNotification; // "CvAudioPlayerProgress"

    using PlaybackFactory = std::function<std::unique_ptr<media::AudioPlayback>()>;
    // The bytes of a medium by its md5; empty when the store has none.
    using MediaSource = std::function<QByteArray(const QString &md5)>;

    // Plays through Qt Multimedia and reads media from the store. The playback is made on the
    // first item played and dropped when the application object goes.
    static CvAudioPlayer &sharedInstance();

    // A player over its own playback (made on first use) and media source.
    CvAudioPlayer(PlaybackFactory makePlayback, MediaSource source);
    ~CvAudioPlayer();
    CvAudioPlayer(const CvAudioPlayer &) = delete;
    CvAudioPlayer &operator=(const CvAudioPlayer &) = delete;

    // The workspace whose reader pane replays drawings (not owned; null: none). The workspace
    // takes it back before it goes.
    void setNoteEditHost(NoteEditHost *host) { m_editHost = host; }
    NoteEditHost *noteEditHost() const { return m_editHost; }

    // The hash playing now; empty while paused or idle.
    QString currentPlay() const;
    // The hash loaded, also while paused or stopped; empty when none or the last load failed.
    QString currentAudio() const { return m_currentAudio; }
    QString currentNoteId() const { return m_currentNoteId; }
    QStringList audioLst() const { return m_audioLst; }
    std::shared_ptr<CvBookNote> note() const { return m_note; }
    // YES once the last item of the list has played to its end; NO again with a new list.
    bool finished() const { return m_finished; }
    bool isPaused() const;
    // The loaded item's played time and duration in seconds (0 while unknown or with none).
    double currentTime() const;
    double duration() const;
    // The length in seconds of the medium `md5`, read at once from its bytes; 0 when it is missing
    // or no sound. The class form asks the shared player's store.
    double durationOf(const QString &md5) const;
    static double duration(const QString &md5) { return sharedInstance().durationOf(md5); }

    // Toggles the loaded item, or loads and plays `md5`; answers whether it plays (a pause of
    // the loaded item answers YES).
    bool playStopAudio(const QString &md5, const std::shared_ptr<CvBookNote> &note = nullptr);
    // Pauses the list's playing item when the same list is asked again, else starts `audioLst`
    // from its first item for `note`; an empty list stops the replay and answers NO.
    bool playStopAudioList(const QStringList &audioLst, const std::shared_ptr<CvBookNote> &note);
    // Stops the sound and the replay and drops list and note; the item stays loaded.
    void stopPlay();
    // Brings the reader pane's replay in step: replays the loaded item's drawing from the current
    // time while it plays, else pauses (`pause`) or removes the replay.
    void refreshActionList(bool pause = false);
    // The drawing recorded with the voice comment `md5` of `note`: the first "AudioNote" item with
    // that audio and an "actions" medium, read as a JSON array; empty when there is none.
    QVariantList getActionMedia(const QString &md5, const std::shared_ptr<CvBookNote> &note) const;

private:
    media::AudioPlayback *playback();
    void playbackEvent(media::AudioPlayback::Event event);
    void postProgress();
    // Drops the playback (the shared player's, when the application object goes).
    void dropPlayback();

    NoteEditHost *m_editHost = nullptr;
    PlaybackFactory m_makePlayback;
    MediaSource m_source;
    std::unique_ptr<media::AudioPlayback> m_playback;
    QString m_currentAudio;
    QString m_currentNoteId;
    std::shared_ptr<CvBookNote> m_currentNote;
    QStringList m_audioLst;
    std::shared_ptr<CvBookNote> m_note;
    bool m_finished = false;
};
