#pragma once
// The spinner. Its spokes are drawn once; turning is a repeating keyed z-rotation of its layer
// (key kSpinKey), so it costs no redraw per frame and the transform shows the angle. The
// animation lives while the spinner animates and is in a window: leaving the window removes it
// (its didStop runs with false), coming back adds it again. Hidden when stopped if asked.
// Thread contract: main thread only.
#include "platform/uikit/ActivityIndicatorStyle.h"
#include "platform/uikit/View.h"

namespace ui {

class ActivityIndicatorView : public View
{
public:
    enum class Kind { WhiteLarge, White, Gray };
    static inline const QString kSpinKey = QStringLiteral("spin");

    explicit ActivityIndicatorView(Kind kind = Kind::White);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    // Invalid: the kind's colour.
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    const ActivityIndicatorStyle &style() const { return m_style; }
    void setStyle(const ActivityIndicatorStyle &style);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    QSizeF sizeThatFits(const QSizeF &size) const override;
    void drawRect(QPainter &painter, const QRectF &rect) override;
    void didMoveToWindow() override;

private:
    qreal side() const;
    void addSpin();

    Kind m_kind;
    QColor m_color;
    ActivityIndicatorStyle m_style;
    bool m_hidesWhenStopped = true;
    bool m_animating = false;
};

} // namespace ui
