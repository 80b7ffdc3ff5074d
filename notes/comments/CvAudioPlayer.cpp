#include "notes/comments/CvAudioPlayer.h"

#include "base/CallTrace.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MediaPlayerPlayback.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcAudio, "vellorance.audio")
}

const QString CvAudioPlayer::kProgressNotification = QStringLiteral("CvAudioPlayerProgress");

CvAudioPlayer &CvAudioPlayer::sharedInstance()
{
    static CvAudioPlayer player(
        [] {
            // A media player must not outlive the application object it was made under.
            qAddPostRoutine([] { CvAudioPlayer::sharedInstance().dropPlayback(); });
            return std::make_unique<media::MediaPlayerPlayback>();
        },
        [](const QString &md5) {
            CvModelTool *tool = CvModelTool::sharedInstance();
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
    if (!m_playback && m_makePlayback) {
        m_playback = m_makePlayback();
        if (m_playback)
            m_playback->setListener([this](media::AudioPlayback::Event event) { playbackEvent(event); });
    }
    return m_playback.get();
}

void CvAudioPlayer::dropPlayback()
{
    m_playback.reset();
    m_index = -1;
    m_audioLst.clear();
    m_note.reset();
    m_finished = false;
}

QString CvAudioPlayer::currentPlay() const
{
    if (m_finished || m_index < 0 || m_index >= m_audioLst.size())
        return {};
    return m_audioLst.at(m_index);
}

bool CvAudioPlayer::isPaused() const
{
    return m_playback && !currentPlay().isEmpty()
        && m_playback->state() == media::AudioPlayback::State::Paused;
}

double CvAudioPlayer::currentTime() const
{
    return m_playback && !currentPlay().isEmpty() ? m_playback->positionMs() / 1000.0 : 0;
}

double CvAudioPlayer::duration() const
{
    return m_playback && !currentPlay().isEmpty() ? m_playback->durationMs() / 1000.0 : 0;
}

void CvAudioPlayer::stopPlay()
{
    const bool hadList = !m_audioLst.isEmpty() || m_note;
    if (m_playback)
        m_playback->unload();
    m_audioLst.clear();
    m_note.reset();
    m_index = -1;
    m_finished = false;
    if (hadList)
        postProgress();
}

void CvAudioPlayer::playStopAudioList(const QStringList &audioLst, const std::shared_ptr<CvBookNote> &note)
{
    if (audioLst == m_audioLst && !currentPlay().isEmpty() && m_playback) {
        if (m_playback->state() == media::AudioPlayback::State::Playing)
            m_playback->pause();
        else
            m_playback->play();
        postProgress();
        return;
    }
    m_audioLst = audioLst;
    m_note = note;
    m_finished = false;
    startItem(0);
}

void CvAudioPlayer::refreshActionList()
{
    CallTrace::record(QStringLiteral("CvAudioPlayer::refreshActionList"));
}

void CvAudioPlayer::startItem(int index)
{
    media::AudioPlayback *player = playback();
    for (; player && index < m_audioLst.size(); ++index) {
        const QString &md5 = m_audioLst.at(index);
        if (player->load(m_source ? m_source(md5) : QByteArray())) {
            m_index = index;
            player->play();
            postProgress();
            return;
        }
        qCWarning(lcAudio, "skipping audio %s: %s", qPrintable(md5), qPrintable(player->errorString()));
    }
    if (player)
        player->unload();
    m_index = int(m_audioLst.size()) - 1;
    m_finished = true;
    postProgress();
}

void CvAudioPlayer::playbackEvent(media::AudioPlayback::Event event)
{
    using Event = media::AudioPlayback::Event;
    switch (event) {
    case Event::DurationKnown:
    case Event::PositionChanged:
        postProgress();
        break;
    case Event::EndOfItem:
        startItem(m_index + 1);
        break;
    case Event::Error:
        qCWarning(lcAudio, "audio %s cannot be played: %s", qPrintable(currentPlay()),
            qPrintable(m_playback->errorString()));
        startItem(m_index + 1);
        break;
    }
}

void CvAudioPlayer::postProgress()
{
    fnd::NotificationCenter::defaultCenter().post(kProgressNotification, static_cast<const void *>(this));
}
