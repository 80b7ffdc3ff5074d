#pragma once
// A movie inside the view tree: a QMediaPlayer plays a file and its frames, taken from a
// QVideoSink, are painted by the view (fitted to the bounds keeping their aspect ratio, on black),
// so the movie moves, fades and clips like any view and no native overlay is involved. Sound goes
// to the default audio output; without an audio device the movie plays silently.
// Reaching the end stops playback on the last frame and calls the end handler once, on the main
// thread's next turn; a seek back and play start a new pass that may end again.
// Thread contract: main thread only; needs a Q(Gui)Application.
#include "platform/uikit/View.h"

#include <QImage>
#include <QUrl>
#include <functional>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

namespace ui {

class VideoView : public View
{
public:
    explicit VideoView(const QRectF &frame = {});
    ~VideoView() override;

    void setSource(const QUrl &url);
    QUrl source() const { return m_source; }
    void play();
    void pause();
    // Seconds from the start; also allowed after the end.
    void seek(double seconds);
    double position() const;
    double duration() const;
    bool isPlaying() const;
    bool hasAudioOutput() const { return bool(m_audio); }
    void setEndHandler(std::function<void()> handler) { m_endHandler = std::move(handler); }

    // The frame shown now (null before the first one).
    QImage currentFrame() const { return m_frame; }

    void drawRect(QPainter &painter, const QRectF &rect) override;

private:
    void mediaEnded();

    QUrl m_source;
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<QMediaPlayer> m_player;
    std::function<void()> m_endHandler;
    QImage m_frame;
    bool m_endPosted = false;
    // Dropped with the view: an end posted before it went is not delivered afterwards.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace ui
