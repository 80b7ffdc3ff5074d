#include "platform/media/MediaPlayerPlayback.h"

#include "platform/media/MediaProbe.h"
#include "platform/media/MediaSetup.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QMetaObject>
#include <QUrl>

namespace media {

MediaPlayerPlayback::MediaPlayerPlayback()
    : m_output(std::make_unique<QAudioOutput>())
{
}

MediaPlayerPlayback::~MediaPlayerPlayback()
{
    // The player goes first: it must not read a buffer that is already gone.
    MediaSetup::releasePlayer(m_player);
}

template <class Report> void MediaPlayerPlayback::post(Report report)
{
    // Queued on the player: a player dropped meanwhile takes its pending reports with it.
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
    QString suffix = AudioFormat::suffix(kind);
    // GStreamer has no Core Audio demuxer here: the sound goes over into a QuickTime file, which it
    // reads. Bytes that cannot be carried over stay as they are and fail as unplayable.
    if (kind == AudioFormat::Kind::Caf) {
        const QByteArray carried = MediaProbe::remuxToQuickTime(bytes);
        if (!carried.isEmpty()) {
            m_bytes = carried;
            suffix = QStringLiteral("mov");
        }
    }
    m_buffer = std::make_unique<QBuffer>(&m_bytes);
    m_buffer->open(QIODevice::ReadOnly);

    // A fresh player for every medium: after a medium failed, the GStreamer backend's player
    // fails the next one too (its pipeline keeps the stream error).
    m_player = std::make_unique<QMediaPlayer>();
    m_player->setAudioOutput(m_output.get());
    QMediaPlayer *player = m_player.get();
    QObject::connect(player, &QMediaPlayer::durationChanged, player, [this](qint64 duration) {
        if (duration > 0)
            post([this] { reportDuration(); });
    });
    QObject::connect(player, &QMediaPlayer::positionChanged, player,
        [this](qint64) { post([this] { reportPosition(); }); });
    QObject::connect(
        player, &QMediaPlayer::mediaStatusChanged, player, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia)
                post([this] { reportEnd(); });
            else if (status == QMediaPlayer::InvalidMedia)
                post([this, message = m_player->errorString()] {
                    reportError(message.isEmpty() ? QStringLiteral("the medium cannot be decoded") : message);
                });
        });
    QObject::connect(
        player, &QMediaPlayer::errorOccurred, player, [this](QMediaPlayer::Error, const QString &message) {
            post([this, message] { reportError(message); });
        });

    // The URL only names the format to the backend; nothing is read from it.
    m_player->setSourceDevice(m_buffer.get(), QUrl(QStringLiteral("medium.") + suffix));
}

void MediaPlayerPlayback::backendUnload()
{
    MediaSetup::releasePlayer(m_player);
    m_buffer.reset();
    m_bytes.clear();
    // Whatever is still queued belongs to the old medium.
    ++m_load;
}

void MediaPlayerPlayback::backendPlay()
{
    if (m_player)
        m_player->play();
}

void MediaPlayerPlayback::backendPause()
{
    if (m_player)
        m_player->pause();
}

void MediaPlayerPlayback::backendStop()
{
    if (m_player)
        m_player->stop();
}

qint64 MediaPlayerPlayback::backendPosition() const
{
    return m_player ? m_player->position() : 0;
}

qint64 MediaPlayerPlayback::backendDuration() const
{
    return m_player ? m_player->duration() : 0;
}

} // namespace media
