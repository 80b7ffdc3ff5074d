#include "platform/media/MediaPlayerPlayback.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QMetaObject>
#include <QUrl>

namespace media {

MediaPlayerPlayback::MediaPlayerPlayback()
    : m_output(std::make_unique<QAudioOutput>())
    , m_player(std::make_unique<QMediaPlayer>())
{
    m_player->setAudioOutput(m_output.get());
    QObject::connect(m_player.get(), &QMediaPlayer::durationChanged, m_player.get(), [this](qint64 duration) {
        if (duration > 0)
            post([this] { reportDuration(); });
    });
    QObject::connect(m_player.get(), &QMediaPlayer::positionChanged, m_player.get(),
        [this](qint64) { post([this] { reportPosition(); }); });
    QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, m_player.get(),
        [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia)
                post([this] { reportEnd(); });
            else if (status == QMediaPlayer::InvalidMedia)
                post([this, message = m_player->errorString()] {
                    reportError(message.isEmpty() ? QStringLiteral("the medium cannot be decoded") : message);
                });
        });
    QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, m_player.get(),
        [this](QMediaPlayer::Error, const QString &message) {
            post([this, message] { reportError(message); });
        });
}

MediaPlayerPlayback::~MediaPlayerPlayback()
{
    // The player goes first: it must not read a buffer that is already gone.
    m_player.reset();
}

template <class Report> void MediaPlayerPlayback::post(Report report)
{
    QMetaObject::invokeMethod(
        m_player.get(),
        [this, load = m_load, report] {
            if (load == m_load)
                report();
        },
        Qt::QueuedConnection);
}

void MediaPlayerPlayback::backendLoad(const QByteArray &bytes, AudioFormat::Kind kind)
{
    backendUnload();
    m_bytes = bytes;
    m_buffer = std::make_unique<QBuffer>(&m_bytes);
    m_buffer->open(QIODevice::ReadOnly);
    // The URL only names the format to the backend; nothing is read from it.
    m_player->setSourceDevice(m_buffer.get(), QUrl(QStringLiteral("medium.") + AudioFormat::suffix(kind)));
}

void MediaPlayerPlayback::backendUnload()
{
    m_player->stop();
    m_player->setSource(QUrl());
    m_buffer.reset();
    m_bytes.clear();
    // What the player said while letting go belongs to the old medium.
    ++m_load;
}

void MediaPlayerPlayback::backendPlay()
{
    m_player->play();
}

void MediaPlayerPlayback::backendPause()
{
    m_player->pause();
}

void MediaPlayerPlayback::backendStop()
{
    m_player->stop();
}

qint64 MediaPlayerPlayback::backendPosition() const
{
    return m_player->position();
}

qint64 MediaPlayerPlayback::backendDuration() const
{
    return m_player->duration();
}

} // namespace media
