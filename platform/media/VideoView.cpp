/*
 * Decoded frames arrive through the sink, are kept as one image and are painted by drawRect(). The
 * end of the media goes through mediaEnded(), which defers the handler to a later turn of the
 * event loop. setSource(), play() and seek() clear m_endPosted, so that the next pass can report
 * its end again.
 */
#include "platform/media/VideoView.h"

#include "platform/media/MediaSetup.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

namespace ui {

VideoView::VideoView(const QRectF &frame)
    : View(frame)
{
    setBackgroundColor(Qt::black);
    m_sink = std::make_unique<QVideoSink>();
    m_player = std::make_unique<QMediaPlayer>();
    if (!QMediaDevices::defaultAudioOutput().isNull()) {
        m_audio = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_audio.get());
    }
    m_player->setVideoSink(m_sink.get());
    QObject::connect(
        m_sink.get(), &QVideoSink::videoFrameChanged, m_sink.get(), [this](const QVideoFrame &f) {
            const QImage image = f.toImage();
            // A frame that yields no image leaves the last picture standing instead of blanking
            // the view.
            if (image.isNull())
                return;
            m_frame = image;
            setNeedsDisplay();
        });
    QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, m_player.get(),
        [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia)
                mediaEnded();
        });
}

VideoView::~VideoView()
{
    // The player goes before the sink and the output it feeds.
    media::MediaSetup::releasePlayer(m_player);
}

void VideoView::setSource(const QUrl &url)
{
    m_source = url;
    m_endPosted = false;
    m_frame = QImage();
    m_player->setSource(url);
    setNeedsDisplay();
}

void VideoView::play()
{
    m_endPosted = false;
    m_player->play();
}

void VideoView::pause()
{
    m_player->pause();
}

void VideoView::seek(double seconds)
{
    m_endPosted = false;
    // The player counts in whole milliseconds: 1.25 seconds becomes 1250, and any smaller fraction
    // is cut off.
    m_player->setPosition(qint64(seconds * 1000));
}

double VideoView::position() const
{
    return m_player->position() / 1000.0;
}

double VideoView::duration() const
{
    return m_player->duration() / 1000.0;
}

bool VideoView::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

void VideoView::mediaEnded()
{
    if (m_endPosted)
        return;
    m_endPosted = true;
    // Expires when the view is destroyed before the timer fires; the lambda tests it first, so it
    // never reads m_endHandler through a dangling this.
    std::weak_ptr<int> alive = m_alive;
    QTimer::singleShot(0, [this, alive] {
        if (!alive.expired() && m_endHandler)
            m_endHandler();
    });
}

void VideoView::drawRect(QPainter &painter, const QRectF &)
{
    if (m_frame.isNull())
        return;
    const QRectF b = bounds();
    // A 1920x1080 frame in 400x400 bounds becomes 400x225 and is centred, leaving 87.5 of
    // background above and below.
    const QSizeF fit = QSizeF(m_frame.size()).scaled(b.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(b.center() - QPointF(fit.width() / 2, fit.height() / 2), fit), m_frame);
}

} // namespace ui
