#pragma once
// The round play button of a note's recorded audio: the play image, a ring that fills clockwise
// from 12 o'clock as the audio plays, and a loading image that turns once every 2 s while spinning.
//
// States: idle (the ring shows `progress` in the ring colour) and spinning (between startSpin and
// stopSpin: the ring colour is transparent, the loading image turns). The spin restarts itself
// after each full turn; an interrupted turn (stopSpin) does not restart.
// A button may follow one audio item of a player: while the player's current item is that item,
// the ring shows its played time over its duration.
// Thread contract: main thread only.
#include "notes/comments/AudioButtonStyle.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Image.h"

#include <QColor>

class CvAudioPlayer;

namespace ui {
class ImageView;
}

class AudioButton : public ui::Button
{
public:
    explicit AudioButton(const QRectF &frame = {});
    ~AudioButton() override;

    double progress() const { return m_progress; }
    // The played fraction, 0 to 1; redraws.
    void setProgress(double progress);
    QColor ringColor() const { return m_ring; }
    void setColour(double r, double g, double b, double a);
    // The image drawn under the ring (the play image at first).
    const ui::Image &image() const { return m_image; }
    void setImage(const ui::Image &image);

    // Follows the item `md5` of `player`: each progress the player posts while that item is its
    // current one sets `progress`; other posts leave the ring as it is. An empty md5 ends following.
    void followAudio(const CvAudioPlayer &player, const QString &md5);

    void startSpin();
    void stopSpin();
    bool isSpinning() const;
    ui::ImageView *loadingView() const { return m_loadingView.get(); }

    // The ring's circles as the last drawing placed them: a square of the smaller side centred in
    // the bounds, and that square inset by 3.
    QRectF outerCircleRect() const { return m_outerCircleRect; }
    QRectF innerCircleRect() const { return m_innerCircleRect; }

    void drawRect(QPainter &painter, const QRectF &rect) override;

    const AudioButtonStyle &style() const { return m_style; }

private:
    void animationDidStop(bool finished);
    void showProgressOf(const CvAudioPlayer &player);

    const AudioButtonStyle m_style;
    QColor m_ring = m_style.ring;
    double m_progress = 0;
    QRectF m_outerCircleRect;
    QRectF m_innerCircleRect;
    ui::Image m_image;
    std::shared_ptr<ui::ImageView> m_loadingView;
    QString m_followedAudio;
};
