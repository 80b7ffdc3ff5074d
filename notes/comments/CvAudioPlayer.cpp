/*
 * Plays one audio item at a time, or a list in order, through a playback made on first need, and
 * keeps the host's sketch actions in step with the sound. playStopAudio() toggles the current item
 * or fetches, probes, loads and starts another; m_currentAudio is set only once that start
 * succeeded, and the queries answer empty or 0 without it. When an item ends, playbackEvent()
 * moves on through m_audioLst by the same method. Observers learn of changes through
 * postProgress().
 */
#include "notes/comments/CvAudioPlayer.h"

#include "base/JSONExtended.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "notes/comments/NoteEditHost.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MediaPlayerPlayback.h"
#include "platform/media/MediaProbe.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcAudio, "vellorance.audio")
}

const QString CvAudioPlayer::kProgressNotification = QStringLiteral("CvAudioPlayerProgress");

CvAudioPlayer &CvAudioPlayer::sharedInstance()
{
    // Constructing the player makes no media backend. The first lambda runs when playback() needs
    // one, and registers the application's clean-up at that moment.
    static CvAudioPlayer player(
        [] {
            // A media player must not outlive the application object it was made under.
            qAddPostRoutine([] { CvAudioPlayer::sharedInstance().dropPlayback(); });
            return std::make_unique<media::MediaPlayerPlayback>();
        },
        [](const QString &md5) {
            CvModelTool *tool = CvModelTool::sharedInstance();
            // Without a model tool the bytes are empty, which playStopAudio() answers with false,
            // as for an unknown hash.
            return tool ? tool->getMediaFromHash(md5) : QByteArray();
        });
    return player;
}

CvAudioPlayer::CvAudioPlayer(PlaybackFactory makePlayback, MediaSource source)
    : m_makePlayback(std::move(makePlayback))
    , m_source(std::move(source))
{
}

CvAudioPlayer::~CvAudioPlayer() = default;

media::AudioPlayback *CvAudioPlayer::playback()
{
    // A factory that returns null is asked again at the next call. The listener may capture `this`
    // because the playback belongs to this object.
    if (!m_playback && m_makePlayback) {
        m_playback = m_makePlayback();
        if (m_playback)
            m_playback->setListener([this](media::AudioPlayback::Event event) { playbackEvent(event); });
    }
    return m_playback.get();
}

void CvAudioPlayer::dropPlayback()
{
    // The item, note and list fields describe what the playback holds, so they are reset with it.
    // The factory stays, and a later playback() call can make a new one.
    m_playback.reset();
    m_currentAudio.clear();
    m_currentNoteId.clear();
    m_currentNote.reset();
    m_audioLst.clear();
    m_note.reset();
    m_finished = false;
}

QString CvAudioPlayer::currentPlay() const
{
    // Empty during a pause although m_currentAudio stays set; the methods below use it as the test
    // for audio that is playing now.
    const bool playing = m_playback && m_playback->state() == media::AudioPlayback::State::Playing;
    return playing ? m_currentAudio : QString();
}

bool CvAudioPlayer::isPaused() const
{
    return m_playback && !m_currentAudio.isEmpty()
        && m_playback->state() == media::AudioPlayback::State::Paused;
}

double CvAudioPlayer::currentTime() const
{
    // Milliseconds become seconds, 2500 giving 2.5. Without a current item the answer is 0,
    // whatever the playback reports.
    return m_playback && !m_currentAudio.isEmpty() ? m_playback->positionMs() / 1000.0 : 0;
}

double CvAudioPlayer::duration() const
{
    return m_playback && !m_currentAudio.isEmpty() ? m_playback->durationMs() / 1000.0 : 0;
}

double CvAudioPlayer::durationOf(const QString &md5) const
{
    // Fetches and probes the medium itself, so it works for an item that is not loaded and leaves
    // the running one alone.
    return media::MediaProbe::durationMs(m_source ? m_source(md5) : QByteArray()) / 1000.0;
}

bool CvAudioPlayer::playStopAudio(const QString &md5, const std::shared_ptr<CvBookNote> &note)
{
    using State = media::AudioPlayback::State;
    media::AudioPlayback *player = playback();
    if (!player)
        return false; // defensive: a player made without a playback factory
    // The same item again is a toggle: it pauses when playing, and otherwise plays on. An empty
    // hash never counts as the current item.
    if (!md5.isEmpty() && md5 == m_currentAudio && player->hasMedium()) {
        bool result = true;
        if (player->state() == State::Playing)
            player->pause();
        else {
            player->play();
            result = player->state() == State::Playing;
        }
        refreshActionList(true);
        postProgress();
        return result;
    }
    // The old item is unloaded and forgotten before the new one is tried, so a failure below
    // leaves no current item. Each failure still posts, so that observers can drop the old state.
    player->unload();
    m_currentAudio.clear();
    m_currentNoteId.clear();
    m_currentNote.reset();
    const QByteArray bytes = m_source ? m_source(md5) : QByteArray();
    // Bytes that only look like a sound would fail later in the backend; read at once, they answer
    // NO now, as a missing medium does.
    if (media::MediaProbe::durationMs(bytes) <= 0) {
        qCWarning(lcAudio, "audio %s cannot be played: no readable sound", qPrintable(md5));
        postProgress();
        return false;
    }
    if (!player->load(bytes)) {
        qCWarning(
            lcAudio, "audio %s cannot be played: %s", qPrintable(md5), qPrintable(player->errorString()));
        postProgress();
        return false;
    }
    player->play();
    // play() reports nothing itself, so the state read straight afterwards decides whether the
    // start counts.
    if (player->state() != State::Playing) {
        postProgress();
        return false;
    }
    // Set before the two calls below, which both depend on it: the actions are looked up by this
    // hash and note, and observers ask for the current item.
    m_currentAudio = md5;
    m_currentNoteId = note ? note->noteid() : QString();
    m_currentNote = note;
    refreshActionList(true);
    postProgress();
    return true;
}

bool CvAudioPlayer::playStopAudioList(const QStringList &audioLst, const std::shared_ptr<CvBookNote> &note)
{
    // The same list while it plays pauses the current item and keeps the place in the list. During
    // a pause currentPlay() is empty, so the call goes on to the first item, which resumes if it
    // is the current one.
    if (!currentPlay().isEmpty() && !audioLst.isEmpty() && audioLst == m_audioLst)
        return playStopAudio(m_currentAudio, m_note);
    // An empty list after a filled one ends the list and its sketch actions, and the method
    // returns false.
    if (!m_audioLst.isEmpty() && audioLst.isEmpty()) {
        if (NoteEditHost *host = m_editHost)
            host->stopActionList();
    }
    m_audioLst.clear();
    m_note.reset();
    m_finished = false;
    if (audioLst.isEmpty())
        return false;
    m_audioLst = audioLst;
    m_note = note;
    return playStopAudio(audioLst.first(), note);
}

void CvAudioPlayer::stopPlay()
{
    if (NoteEditHost *host = m_editHost)
        host->stopActionList();
    // With the list empty, the end of an item no longer starts a next one. m_currentAudio is kept,
    // which lets a later playStopAudio() toggle the same item.
    m_audioLst.clear();
    m_note.reset();
    m_finished = false;
    if (m_playback && m_playback->state() == media::AudioPlayback::State::Playing)
        m_playback->pause(); // stopped where it was: asking for it again plays on from there
    // Nothing plays at this point, so `false` selects stopActionList() rather than a pause.
    refreshActionList(false);
    postProgress();
}

void CvAudioPlayer::refreshActionList(bool pause)
{
    NoteEditHost *host = m_editHost;
    if (!host)
        return;
    // While audio plays, its actions are handed over with the current time, so that the host can
    // join in the middle. `pause` matters only when nothing plays.
    if (!currentPlay().isEmpty()) {
        const QVariantList actions = getActionMedia(m_currentAudio, m_currentNote);
        if (!actions.isEmpty())
            host->playActionList(actions, currentTime());
        return;
    }
    if (pause)
        host->pauseActionList();
    else
        host->stopActionList();
}

QVariantList CvAudioPlayer::getActionMedia(const QString &md5, const std::shared_ptr<CvBookNote> &note) const
{
    if (!note || md5.isEmpty())
        return {};
    // `actions` holds the hash of a JSON medium, not the actions themselves. The first AudioNote
    // item with this audio and a non-empty `actions` decides; JSON that cannot be read as an array
    // gives an empty list.
    for (const QVariant &item : note->notes()) {
        const QVariantMap map = item.toMap();
        const QString actions = map.value(QStringLiteral("actions")).toString();
        if (map.value(QStringLiteral("type")).toString() != QLatin1String("AudioNote")
            || map.value(QStringLiteral("audio")).toString() != md5 || actions.isEmpty())
            continue;
        return JSONExtended::arrayFromJSONData(m_source ? m_source(actions) : QByteArray())
            .value_or(QVariantList());
    }
    return {};
}

void CvAudioPlayer::playbackEvent(media::AudioPlayback::Event event)
{
    using Event = media::AudioPlayback::Event;
    switch (event) {
    case Event::DurationKnown:
    // Nothing to update here; both events go on to postProgress() below, which moves the
    // observers' displays.
    case Event::PositionChanged:
        break;
    case Event::EndOfItem: {
        // In a list of three, the end of the second item has index 1, and 2 < 3 starts the third.
        // At the end of the third, 3 < 3 fails and the list is finished. An item outside the list
        // gives -1 and does neither.
        const qsizetype index = m_audioLst.indexOf(m_currentAudio);
        if (index >= 0 && index + 1 < m_audioLst.size()) {
            playStopAudio(m_audioLst.at(index + 1), m_note);
            // playStopAudio() has already posted the progress, for success and failure alike.
            return;
        }
        if (index >= 0)
            m_finished = true;
        break;
    }
    case Event::Error:
        qCWarning(lcAudio, "Playback finished unsuccessfully (%s: %s)", qPrintable(m_currentAudio),
            qPrintable(m_playback->errorString()));
        break;
    }
    postProgress();
}

void CvAudioPlayer::postProgress()
{
    // The post carries no values, only this player as its object; observers read time, duration
    // and item from it.
    fnd::NotificationCenter::defaultCenter().post(kProgressNotification, static_cast<const void *>(this));
}
