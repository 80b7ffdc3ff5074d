#pragma once
// Reads notes aloud: a list of notes one after another (each note's title, excerpt and text
// comments, then its recorded audio), in a voice for the language guessed once over the whole
// list, with a current index that other views move; in a flashcard study review it flips the card
// to its answer once the question has been read. It also reads single texts (playText).
//
// States: idle (not speaking(): no list), reading (from startSpeechNotes() until stopSpeech(), by
// a caller, at the end of the list, or when no note of the list has anything to read), and
// paused within reading. While reading it observes ChangeSpeechNote, ActiveDigestNote and
// FocusNoteInDigestView of other posters to move to their note, and it posts SpeechStarted and
// SpeechStopped (the study workspace shows its speech bar in between), ActiveDigestNote and
// FocusNoteInDigestView when a note starts (unless note switching is locked) and FlipFlashcard in
// a study review; all with the manager as sender.
//
// Invariant: speechSynthesizerCanceled is set whenever the player was stopped for a stop or a
// move, so the end of that note does not advance the index; it is cleared when a note starts.
// Thread contract: main thread only; delayed steps are delayed calls on the manager.
#include "notes/SpeechHost.h"
#include "notes/SpeechPlayer.h"
#include "notes/SpeechPlayerDelegate.h"

#include <QList>
#include <QString>
#include <memory>

class CvBookNote;
class SpeechAudio;
namespace fnd {
class Notification;
}

class SpeechManager : public SpeechPlayerDelegate
{
public:
    using NoteList = QList<std::shared_ptr<CvBookNote>>;
    // Seconds between the end of a flashcard's question and its flip; also the pause after it.
    static constexpr double flipDelay() { return 0.8; }

    // The manager of the application, made on first use; it lives for the whole process.
    static SpeechManager &sharedInstance();
    // The voice locale for a guessed language ("de" -> "de-DE"; "ar" only exactly, every other
    // language by its start); "" when it has none.
    static QString voiceLocaleOfLanguage(const QString &language);

    // `engine` and `audio` as SpeechPlayer takes them (null: the application's).
    explicit SpeechManager(std::unique_ptr<media::SpeechEngine> engine = {}, SpeechAudio *audio = nullptr);
    ~SpeechManager() override;
    SpeechManager(const SpeechManager &) = delete;
    SpeechManager &operator=(const SpeechManager &) = delete;

    // What the manager asks of the workspace that reads notes aloud (SpeechHost.h); it outlives
    // its use. Null: no study review runs.
    void setHost(SpeechHost *host) { m_host = host; }
    SpeechHost *host() const { return m_host; }

    // ---- Reading a list ---------------------------------------------------------------------
    // Stops any reading (keeping a note-switch lock), then reads `notes` from `startNote`
    // (matched by noteid, the last match wins; the first note when null or not listed).
    void startSpeechNotes(const NoteList &notes, const std::shared_ptr<CvBookNote> &startNote = nullptr);
    void stopSpeech();
    void pauseSpeech();
    void continueSpeech();
    void prevSpeech();
    void nextSpeech();
    bool canPrev() const { return m_speechingIndex > 0; }
    bool canNext() const { return m_reading && m_speechingIndex + 1 < m_speechNotes.size(); }
    // For `seconds`, starting a note does not announce it to the other views.
    void lockNoteSwitch(double seconds);
    void unlockNoteSwitch();

    // ---- Reading one text -------------------------------------------------------------------
    // Stops any reading and speaks `text` in the language of `languageText` (of `text` itself for
    // the one-argument form). Nothing is posted and speaking() stays false.
    void playText(const QString &text);
    void playText(const QString &text, const QString &languageText);

    // ---- State ------------------------------------------------------------------------------
    bool speaking() const { return m_reading; }
    bool paused() const { return m_paused; }
    // The notebook of the first note of the list ("" when not reading).
    QString speakingTopicId() const;
    const NoteList &speechNotes() const { return m_speechNotes; }
    int speechIndex() const { return m_speechingIndex; }
    // The voice locale of the list or text being read ("" for the default voice).
    const QString &languageCode() const { return m_languageCode; }
    SpeechPlayer &player() { return m_player; }

    // ---- SpeechPlayerDelegate ------------------------------------------------------------------
    void speechSynthesizerDidFinishUtterance(const QString &line) override;
    void speechSynthesizerDidFinishSpeaking(SpeechPlayer &player) override;

private:
    enum class KeepLock { No, Yes };
    void stopReading(KeepLock keepLock);
    bool playSpeechNotes();
    bool playSpeechOfNoteIndex(int index);
    void delayCheckNext();
    void scheduleCheckNext(int delayMs);
    void delayFlip();
    void changeSpeechIndex(const QString &noteid);
    void observeNotes();
    bool inStudyReview() const { return m_host && m_host->inStudyReview(); }

    SpeechPlayer m_player;
    SpeechHost *m_host = nullptr;
    bool m_reading = false; // speechNotes is not nil
    NoteList m_speechNotes;
    int m_speechingIndex = 0;
    bool m_paused = false;
    bool m_speechSynthesizerCanceled = false;
    QString m_languageCode;
    bool m_noteSwitchLocked = false;
    int m_utteranceIndex = 0;
};
