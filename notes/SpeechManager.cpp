/*
 * Drives a SpeechPlayer through a list of notes. startSpeechNotes resets the state, picks one
 * voice for the list and starts the first readable note from the index on; when the player reports
 * the end, the index advances and a delayed check starts the next note or stops. A move by another
 * view changes the index and, if a different note is sounding, stops it and lets the same delayed
 * check resume there. Delayed calls are keyed by the manager and a name, so scheduling a step
 * again replaces the pending one.
 */
#include "notes/SpeechManager.h"

#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/LanguageGuess.h"
#include "platform/uikit/PopupMenu.h"

namespace {
// Delays of the manager's own steps, in milliseconds.
constexpr int kNextNoteMs = 100; // after a note ends, and the retry while paused
constexpr int kMovedNoteMs = 400; // after a move stopped the note being read
// The player's pauses after a line, in seconds: after the first line outside a review, after
// every other line.
constexpr double kFirstDelay = 0.1;
constexpr double kNormalDelay = 0.1;

fnd::NotificationCenter &center()
{
    return fnd::NotificationCenter::defaultCenter();
}

// Keeps an excerpt on one line, because line breaks separate the parts the player pauses between.
QString withoutNewlines(QString text)
{
    return text.remove(QLatin1Char('\n'));
}

// Puts the break before the line only when text is already there, so a note without a title starts
// with its excerpt, not with an empty line.
void appendLine(QString &text, const QString &line)
{
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    text += line;
}
} // namespace

SpeechManager &SpeechManager::sharedInstance()
{
    // Never destroyed: it is reached until the process ends, also from other statics' teardown.
    static SpeechManager *manager = new SpeechManager;
    return *manager;
}

QString SpeechManager::voiceLocaleOfLanguage(const QString &language)
{
    static const QList<std::pair<QString, QString>> kLocales {
        { "ar", "ar-SA" },
        { "cs", "cs-CZ" },
        { "da", "da-DK" },
        { "de", "de-DE" },
        { "el", "el-GR" },
        { "en", "en-US" },
        { "es", "es-ES" },
        { "fi", "fi-FI" },
        { "fr", "fr-FR" },
        { "hi", "hi-IN" },
        { "hu", "hu-HU" },
        { "id", "id-ID" },
        { "it", "it-IT" },
        { "ja", "ja-JP" },
        { "ko", "ko-KR" },
        { "nl", "nl-NL" },
        { "no", "no-NO" },
        { "pl", "pl-PL" },
        { "pt", "pt-BR" },
        { "ro", "ro-RO" },
        { "ru", "ru-RU" },
        { "sk", "sk-SK" },
        { "sv", "sv-SE" },
        { "th", "th-TH" },
        { "tr", "tr-TR" },
        { "zh", "zh-CN" },
    };
    // The first entry that matches wins. A prefix is enough, so "pt-PT" gives "pt-BR" and
    // "zh-Hans" gives "zh-CN".
    for (const auto &[code, locale] : kLocales) {
        const bool exactOnly = code == QLatin1String("ar");
        if (exactOnly ? language == code : language.startsWith(code))
            return locale;
    }
    return {};
}

SpeechManager::SpeechManager(std::unique_ptr<media::SpeechEngine> engine, SpeechAudio *audio)
    : m_player(std::move(engine), audio)
{
    m_player.setDelegate(this);
}

SpeechManager::~SpeechManager()
{
    // Stops while the members are still alive; listeners still get SpeechStopped if a list was
    // being read.
    stopSpeech();
    m_player.setDelegate(nullptr);
    // Also drops a pending flip, which stopSpeech does not cancel; the delayed calls capture a raw
    // this.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

QString SpeechManager::speakingTopicId() const
{
    return m_reading && !m_speechNotes.isEmpty() && m_speechNotes.first() ? m_speechNotes.first()->topicid()
                                                                          : QString();
}

void SpeechManager::startSpeechNotes(const NoteList &notes, const std::shared_ptr<CvBookNote> &startNote)
{
    // A lock taken just before the start (the notebook pane takes one) must outlive it.
    stopReading(KeepLock::Yes);
    m_reading = true;
    m_speechNotes = notes;
    m_speechingIndex = 0;
    m_paused = false;

    QString sample;
    for (int i = 0; i < m_speechNotes.size(); ++i) {
        const std::shared_ptr<CvBookNote> &note = m_speechNotes[i];
        if (!note)
            continue;
        // No break after a match, because the loop must still collect the text of the remaining
        // notes for the language guess.
        if (startNote && note->noteid() == startNote->noteid())
            m_speechingIndex = i;
        for (const QString &part : { note->notetitle(), note->highlight_text(), note->notes_text() }) {
            if (!part.isEmpty())
                sample += part;
        }
    }
    m_languageCode = voiceLocaleOfLanguage(services::LanguageGuess::bestLanguage(sample));

    const void *self = this;
    // Posted after the state is set, so listeners already see speaking() true, and before the
    // first note, so a list with nothing to read still gives a started and stopped pair.
    center().post(notif::kSpeechStarted, self);
    if (!playSpeechNotes()) {
        stopSpeech();
        return; // nothing to read: no one to listen to
    }
    observeNotes();
}

void SpeechManager::observeNotes()
{
    const void *self = this;
    // The manager posts two of these names itself when a note starts; the sender test keeps it
    // from reacting to its own posts.
    auto fromOthers = [self](const fnd::Notification &n) { return n.sender() != self; };
    center().addObserver(
        self, notif::kChangeSpeechNote, nullptr, [this, fromOthers](const fnd::Notification &n) {
            if (fromOthers(n)) {
                if (auto note
                    = n.userInfo().value(QStringLiteral("note")).value<std::shared_ptr<CvBookNote>>())
                    changeSpeechIndex(note->noteid());
            }
        });
    center().addObserver(
        self, notif::kFocusNoteInDigestView, nullptr, [this, fromOthers](const fnd::Notification &n) {
            if (fromOthers(n)) {
                if (auto note
                    = n.userInfo().value(QStringLiteral("note")).value<std::shared_ptr<CvBookNote>>())
                    changeSpeechIndex(note->noteid());
            }
        });
    // This notification carries the id instead of the note; a missing one reads as an empty
    // string, which changeSpeechIndex ignores.
    center().addObserver(
        self, notif::kActiveDigestNote, nullptr, [this, fromOthers](const fnd::Notification &n) {
            if (fromOthers(n))
                changeSpeechIndex(n.userInfo().value(QStringLiteral("noteid")).toString());
        });
}

bool SpeechManager::playSpeechNotes()
{
    // An index equal to the size is the normal end of the list, reached after the last note has
    // advanced it.
    if (!m_reading || m_speechingIndex >= m_speechNotes.size())
        return false;
    // Passes over null notes and notes without text. From index 2, with 2 and 3 empty and 4
    // readable, note 4 starts and the index becomes 4, since each attempt stores its own index.
    for (int i = m_speechingIndex; i < m_speechNotes.size(); ++i) {
        if (playSpeechOfNoteIndex(i))
            return true;
    }
    return false;
}

bool SpeechManager::playSpeechOfNoteIndex(int index)
{
    if (index < 0 || index >= m_speechNotes.size())
        return false;
    m_speechingIndex = index;
    // A copy, not a reference: the posts below run observers that may clear or replace the list.
    const std::shared_ptr<CvBookNote> note = m_speechNotes[index];
    if (!note)
        return false;
    const void *self = this;
    // The lock silences only these announcements; the note is read all the same.
    if (!m_noteSwitchLocked) {
        center().post(notif::kActiveDigestNote, self,
            { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() } });
        center().post(
            notif::kFocusNoteInDigestView, self, { { QStringLiteral("note"), QVariant::fromValue(note) } });
    }

    QString text = note->notetitle();
    ui::PopupMenu::dismissShownMenu(false);
    if (!note->highlight_text().isEmpty())
        appendLine(text, withoutNewlines(note->highlight_text()));
    if (!note->notes_text().isEmpty()) {
        for (const QVariant &value : note->notes()) {
            const QVariantMap item = CvBookNote::transLinkNote(value.toMap(), true);
            const QString type = item.value(QStringLiteral("type")).toString();
            if (type == CvBookNote::kHtmlNote || type == CvBookNote::kTextNote) {
                const QString comment = CvBookNote::itemText(item);
                if (!comment.isEmpty())
                    appendLine(text, comment);
            } else if (type == CvBookNote::kLinkNote) {
                const QString excerpt = item.value(QStringLiteral("q_htext")).toString();
                if (!excerpt.isEmpty())
                    appendLine(text, withoutNewlines(excerpt));
            }
        }
        // Runs over the whole text collected so far, title and excerpt included, so "a<br/>b" is
        // read as two lines.
        text.replace(QStringLiteral("<br/>"), QStringLiteral("\n"));
    }
    // False sends playSpeechNotes on to the next note. Recordings do not count here: they are
    // handed over only together with text.
    if (text.isEmpty())
        return false;

    m_speechSynthesizerCanceled = false;
    // Counts the finished lines of this note, so that the flip follows the first one only.
    m_utteranceIndex = 0;
    // In a study review the pause after the first line is 0.8 seconds, the same delay the flip is
    // scheduled with, so the answer is not read well ahead of the card turning.
    const double firstDelay = inStudyReview() ? flipDelay() : kFirstDelay;
    m_player.startSpeaking(text, m_languageCode, note->getAudioLst(), note, kNormalDelay, firstDelay);
    return true;
}

void SpeechManager::speechSynthesizerDidFinishUtterance(const QString &)
{
    ++m_utteranceIndex;
    // The first line is the question: the title or, without one, the next part that has text. The
    // flip is due 800 ms after it ends.
    if (m_utteranceIndex == 1 && inStudyReview()) {
        const void *self = this;
        fnd::DelayedCalls::cancel(self, "delayFlip", {});
        fnd::DelayedCalls::perform(self, "delayFlip", {}, int(flipDelay() * 1000), [this] { delayFlip(); });
    }
}

void SpeechManager::delayFlip()
{
    const void *self = this;
    center().post(notif::kFlipFlashcard, self);
}

void SpeechManager::speechSynthesizerDidFinishSpeaking(SpeechPlayer &)
{
    // After a stop or a move the index has already been set; advancing it here would skip a note.
    if (m_speechSynthesizerCanceled)
        return;
    ++m_speechingIndex;
    scheduleCheckNext(kNextNoteMs);
}

void SpeechManager::scheduleCheckNext(int delayMs)
{
    const void *self = this;
    fnd::DelayedCalls::cancel(self, "delayCheckNext", {});
    fnd::DelayedCalls::perform(self, "delayCheckNext", {}, delayMs, [this] { delayCheckNext(); });
}

void SpeechManager::delayCheckNext()
{
    // The end of a single text from playText can also lead here, with no list to continue.
    if (!m_reading)
        return;
    // Checks again every 100 ms until reading continues. This covers a pause that falls between
    // two notes, when the player has nothing left to resume.
    if (m_paused) {
        scheduleCheckNext(kNextNoteMs);
        return;
    }
    if (!playSpeechNotes())
        stopSpeech(); // the end of the list
}

void SpeechManager::changeSpeechIndex(const QString &noteid)
{
    if (noteid.isEmpty())
        return;
    for (int i = 0; i < m_speechNotes.size(); ++i) {
        if (!m_speechNotes[i] || m_speechNotes[i]->noteid() != noteid)
            continue;
        // Between notes nothing is sounding, so setting the index is enough: the check already
        // pending starts from it. A move to the note being read does not restart it.
        if (m_player.speaking() && i != m_speechingIndex) {
            // Set before the stop, which may report the end of speaking. Moving from 1 to 4 then
            // resumes at 4 after 400 ms, not at 5.
            m_speechSynthesizerCanceled = true;
            m_player.stopSpeaking(media::SpeechBoundary::Immediate);
            scheduleCheckNext(kMovedNoteMs);
        }
        m_speechingIndex = i;
        return;
    }
}

void SpeechManager::prevSpeech()
{
    // canPrev looks only at the index, which can lie past the list once a single text has
    // finished, so the size is tested too.
    if (canPrev() && m_speechingIndex - 1 < m_speechNotes.size() && m_speechNotes[m_speechingIndex - 1])
        changeSpeechIndex(m_speechNotes[m_speechingIndex - 1]->noteid());
}

void SpeechManager::nextSpeech()
{
    // canNext has already checked the upper bound; a null neighbour leaves the index unchanged.
    if (canNext() && m_speechNotes[m_speechingIndex + 1])
        changeSpeechIndex(m_speechNotes[m_speechingIndex + 1]->noteid());
}

void SpeechManager::lockNoteSwitch(double seconds)
{
    m_noteSwitchLocked = true;
    const void *self = this;
    fnd::DelayedCalls::cancel(self, "unlockNoteSwitch", {});
    // Rounded to the nearest millisecond: 0.0126 seconds gives 13. A new lock replaces the old
    // expiry, even with an earlier one: 1 second taken during a lock of 5 ends after that 1
    // second.
    fnd::DelayedCalls::perform(
        self, "unlockNoteSwitch", {}, int(seconds * 1000 + 0.5), [this] { unlockNoteSwitch(); });
}

void SpeechManager::unlockNoteSwitch()
{
    m_noteSwitchLocked = false;
}

void SpeechManager::stopSpeech()
{
    stopReading(KeepLock::No);
}

void SpeechManager::stopReading(KeepLock keepLock)
{
    const void *self = this;
    // Remembers whether a list was being read, so a stop while idle posts nothing.
    const bool wasReading = std::exchange(m_reading, false);
    m_speechNotes.clear();
    m_speechingIndex = 0;
    m_paused = false;
    fnd::DelayedCalls::cancel(self, "delayCheckNext", {});
    // When the lock is kept, its timer is kept too, so it still expires at its own time.
    if (keepLock == KeepLock::No) {
        fnd::DelayedCalls::cancel(self, "unlockNoteSwitch", {});
        m_noteSwitchLocked = false;
    }
    center().removeObserver(self);
    if (m_player.speaking()) {
        m_speechSynthesizerCanceled = true;
        m_player.stopSpeaking(media::SpeechBoundary::Immediate);
    }
    // Posted last, when the list is cleared and the observers are gone, so listeners see the idle
    // state.
    if (wasReading)
        center().post(notif::kSpeechStopped, self);
}

void SpeechManager::pauseSpeech()
{
    if (!m_player.paused())
        m_player.pauseSpeaking(media::SpeechBoundary::Immediate);
    // Set whatever the player's state, so a pause between notes also holds back the next one in
    // delayCheckNext.
    m_paused = true;
}

void SpeechManager::continueSpeech()
{
    m_paused = false;
    if (m_player.paused())
        m_player.continueSpeaking();
}

void SpeechManager::playText(const QString &text)
{
    playText(text, text);
}

void SpeechManager::playText(const QString &text, const QString &languageText)
{
    if (m_reading)
        stopSpeech();
    // Stopping a list has already stopped the player; this catches an earlier single text that is
    // still sounding.
    if (m_player.speaking()) {
        m_speechSynthesizerCanceled = true;
        m_player.stopSpeaking(media::SpeechBoundary::Immediate);
    }
    m_languageCode = voiceLocaleOfLanguage(services::LanguageGuess::bestLanguage(languageText));
    // No recordings and no note go with a single text, and its first line gets no pause.
    m_player.startSpeaking(text, m_languageCode, {}, nullptr, kNormalDelay, 0);
}
