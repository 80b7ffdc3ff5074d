/*
 * Draws a button image with a ring around it that fills clockwise with the played part of an
 * audio, and can turn a loading image on top. Progress comes from setProgress or, after
 * followAudio, from the player's notifications, which showProgressOf turns into a fraction. The
 * setters only store a value and ask for a repaint; drawRect works out the shapes afresh from the
 * bounds, m_progress and m_ring. Spinning is a chain of single turns, each started by the end of
 * the one before.
 */
#include "notes/comments/AudioButton.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "notes/comments/CvAudioPlayer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/LayerAnimation.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kSpinSeconds = 2.0;
const QString kSpinKey = QStringLiteral("rotationAnimation");
} // namespace

AudioButton::AudioButton(const QRectF &frame)
    : ui::Button(ui::Button::ButtonType::Custom, frame)
{
    setOpaque(false);
    setHidden(false);
    setAlpha(1);
    setBackgroundColor(Qt::transparent);
    m_image = ui::Image::imageNamed(QStringLiteral("play60.png"))
                  .imageWithTintColor(toQColor(InterfaceTheme::defaultTintColor()));
}

AudioButton::~AudioButton()
{
    // The observer's handler captures this, so it has to go with the button. If removing the
    // animations calls didStop, nothing happens, because its weak pointer no longer locks during
    // destruction.
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    if (m_loadingView)
        m_loadingView->layer()->removeAllAnimations();
}

void AudioButton::setProgress(double progress)
{
    m_progress = progress;
    setNeedsDisplay();
}

void AudioButton::setColour(double r, double g, double b, double a)
{
    m_ring = QColor::fromRgbF(float(r), float(g), float(b), float(a));
    setNeedsDisplay();
}

void AudioButton::setImage(const ui::Image &image)
{
    m_image = image;
    setNeedsDisplay();
}

void AudioButton::followAudio(const CvAudioPlayer &player, const QString &md5)
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // The old observer goes first, so the button follows one player at a time. An empty md5 stops
    // there and leaves the progress as it was.
    center.removeObserver(static_cast<const void *>(this), CvAudioPlayer::kProgressNotification);
    m_followedAudio = md5;
    if (md5.isEmpty())
        return;
    // The handler runs only inside a post of `player`, so the player is alive whenever it runs.
    center.addObserver(static_cast<const void *>(this), CvAudioPlayer::kProgressNotification, &player,
        [this, &player](const fnd::Notification &) { showProgressOf(player); });
    showProgressOf(player);
}

void AudioButton::showProgressOf(const CvAudioPlayer &player)
{
    const double duration = player.duration();
    // The player may have moved on to another audio, whose position must not show here, and a
    // duration of 0 must not become a divisor. At 30 s of 120 s the progress is 0.25.
    if (player.currentAudio() != m_followedAudio || duration <= 0)
        return;
    setProgress(std::clamp(player.currentTime() / duration, 0.0, 1.0));
}

void AudioButton::drawRect(QPainter &painter, const QRectF &rect)
{
    ui::Button::drawRect(painter, rect);
    if (!m_image.isNull())
        m_image.drawInRect(painter, rect);

    const QSizeF size = bounds().size();
    const int f = int(std::min(size.width(), size.height()));
    // The circle is centred with integer division: at 61 by 40, f is 40 and the left edge is 21 /
    // 2 = 10.
    m_outerCircleRect = QRectF((int(size.width()) - f) / 2, (int(size.height()) - f) / 2, f, f);
    m_innerCircleRect = m_outerCircleRect.adjusted(
        m_style.innerInset, m_style.innerInset, -m_style.innerInset, -m_style.innerInset);
    const QPointF c = m_outerCircleRect.center();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The sector of the ring played so far. Angles grow clockwise on screen from 12 o'clock; Qt's
    // arcs grow counter-clockwise, hence the negative sweeps.
    const double sweep = m_progress * 360.0;
    const qreal outer = f / 2.0 - m_style.ringOuterInset, inner = f / 2.0 - m_style.ringInnerInset;
    QPainterPath sector;
    // The path runs out along the outer arc and back along the inner one. At progress 0.25 the
    // sweep is 90: the outer arc goes from 90 degrees (12 o'clock) to 0 (3 o'clock), the inner one
    // from 0 back to 90, and closing joins the ends.
    sector.moveTo(c.x(), m_outerCircleRect.top() + m_style.ringOuterInset);
    sector.arcTo(QRectF(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer), 90, -sweep);
    sector.arcTo(QRectF(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner), 90 - sweep, sweep);
    sector.closeSubpath();
    if (m_progress > 0) {
        // The clip also cuts the two circle outlines drawn below, so they show only along the
        // played part; restore() lifts it.
        painter.setClipPath(sector);

        // The gradient runs between the inner circle's radius and the outer one and draws nothing
        // beyond them (no extension), so its fill is limited to that band.
        auto raise = [this](double v) { return std::min(1.0, v + m_style.raise); };
        const QColor middle = QColor::fromRgbF(float(raise(m_ring.redF())), float(raise(m_ring.greenF())),
            float(raise(m_ring.blueF())), float(raise(m_ring.alphaF())));
        const qreal startRadius = m_innerCircleRect.width() / 2, endRadius = f / 2.0;
        QRadialGradient gradient(c, endRadius, c, startRadius);
        gradient.setColorAt(0, m_ring);
        gradient.setColorAt(0.5, middle);
        gradient.setColorAt(1, m_ring);
        QPainterPath band;
        band.addEllipse(c, endRadius, endRadius);
        band.addEllipse(c, startRadius, startRadius);
        // Even-odd filling leaves out the inner disc, where the two ellipses overlap.
        band.setFillRule(Qt::OddEvenFill);
        painter.fillPath(band, gradient);

        painter.setPen(QPen(m_ring, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(m_outerCircleRect);
        painter.drawEllipse(m_innerCircleRect);
    }
    painter.restore();
}

bool AudioButton::isSpinning() const
{
    return m_loadingView && !m_loadingView->isHidden();
}

void AudioButton::startSpin()
{
    if (!m_loadingView) {
        const QRectF b = bounds();
        m_loadingView = std::make_shared<ui::ImageView>(QRectF(m_style.innerInset, m_style.innerInset,
            b.width() - 2 * m_style.innerInset, b.height() - 2 * m_style.innerInset));
        m_loadingView->setImage(ui::Image::imageNamed(QStringLiteral("loading")));
        addSubview(m_loadingView);
    }
    m_loadingView->setHidden(false);
    setColour(0, 0, 0, 0);

    ui::LayerAnimation turn;
    turn.keyPath = ui::LayerAnimation::KeyPath::RotationZ;
    turn.from = 0.0;
    turn.to = 6.2831855;
    turn.duration = kSpinSeconds;
    // With a weak pointer the animation does not keep the button alive, and a turn that ends after
    // the button is gone does nothing.
    std::weak_ptr<ui::View> self = weak_from_this();
    turn.didStop = [self](bool finished) {
        if (auto button = std::static_pointer_cast<AudioButton>(self.lock()))
            button->animationDidStop(finished);
    };
    m_loadingView->layer()->addAnimation(turn, kSpinKey);
}

void AudioButton::animationDidStop(bool finished)
{
    // A turn that runs to its end starts the next one; one reported as unfinished ends the chain.
    if (finished)
        startSpin();
}

void AudioButton::stopSpin()
{
    if (m_loadingView) {
        m_loadingView->layer()->removeAllAnimations();
        m_loadingView->setHidden(true);
    }
    // startSpin replaced the ring colour with a transparent one. The style's colour comes back
    // here, not one given to setColour before the spin.
    m_ring = m_style.ring;
    setNeedsDisplay();
}
