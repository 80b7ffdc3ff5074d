#pragma once
// A speech-bubble tooltip: a rounded bubble with an arrow whose tip touches a spot in a host view,
// a centred multi-line text and optionally one button or one two-segment choice below it. It is
// placed at a point or at a side of a target view, animates in and out, and (by default) goes away
// when tapped anywhere but on its button or choice. Callers hold it until they hide it.
//
// Arrow directions: 0 arrow on the top edge pointing up (bubble below the spot), 1 pointing right,
// 2 on the bottom edge pointing down (bubble above the spot), 3 pointing left. The geometry
// functions are plain computations and are public for that reason.
// Thread contract: main thread only.
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/View.h"

#include <QColor>
#include <QFont>
#include <functional>
#include <memory>

namespace ui {
class Button;
class Label;
class TapGestureRecognizer;
} // namespace ui
class FUISegmentedControl;

class JDFTooltipView : public ui::View, private ui::GestureRecognizerDelegate
{
public:
    static constexpr qreal arrowHeight = 14;
    static constexpr qreal arrowWidth = 14;
    static constexpr qreal minimumArrowPadding = 10;
    static constexpr qreal labelPadding = 20;
    static constexpr qreal minimumPaddingToSuperview = 5;

    JDFTooltipView(ui::View *targetView, ui::View *hostView, const QString &tooltipText, int arrowDirection,
        qreal width);
    JDFTooltipView(const QPointF &targetPoint, ui::View *hostView, const QString &tooltipText,
        int arrowDirection, qreal width);
    ~JDFTooltipView() override;

    const QString &tooltipText() const { return m_tooltipText; }
    void setTooltipText(const QString &text);
    const QString &tooltipButtonTitle() const { return m_tooltipButtonTitle; }
    void setTooltipButtonTitle(const QString &title);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor textColour() const { return m_textColour; }
    void setTextColour(const QColor &colour);
    QColor tooltipBackgroundColour() const { return m_tooltipBackgroundColour; }
    void setTooltipBackgroundColour(const QColor &colour);
    QColor buttonTintColor() const { return m_buttonTintColor; }
    void setButtonTintColor(const QColor &colour) { m_buttonTintColor = colour; }
    QColor shadowColour() const { return m_shadowColour; }
    void setShadowColour(const QColor &colour);
    int arrowDirection() const { return m_arrowDirection; }
    void setArrowDirection(int direction) { m_arrowDirection = direction; }
    QPointF arrowPoint() const { return m_arrowPoint; }
    qreal width() const { return m_width; }
    void setWidth(qreal width) { m_width = width; }
    bool dismissOnTouch() const { return m_dismissOnTouch; }
    void setDismissOnTouch(bool on) { m_dismissOnTouch = on; }
    void setShowCompletionBlock(std::function<void()> block) { m_showCompletionBlock = std::move(block); }
    void setHideCompletionBlock(std::function<void()> block) { m_hideCompletionBlock = std::move(block); }

    ui::Label *tooltipTextLabel() const { return m_tooltipTextLabel.get(); }
    ui::Button *tooltipButton() const { return m_tooltipButton.get(); }
    FUISegmentedControl *tooltipSegment() const { return m_tooltipSegment.get(); }
    ui::TapGestureRecognizer *tapGestureRecogniser() const { return m_tap.get(); }

    void showInView(ui::View *view);
    void show();
    void showAtPoint(const QPointF &point, ui::View *view, qreal width, int arrowDirection);
    void hideAnimated(bool animated);
    void handleTapGesture();

    // ---- Geometry --------------------------------------------------------------------------
    QPointF pointForTargetView(const ui::View *targetView, int arrowDirection) const;
    // Reads the label's own frame; `labelFrame` plays no part. Sets the control frames it implies.
    QRectF tooltipFrameForArrowPoint(const QPointF &point, qreal width, const QRectF &labelFrame,
        int arrowDirection, const QSizeF &hostViewSize);
    static qreal overflowAdjustmentForFrame(const QRectF &frame, const QSizeF &hostViewSize);
    void sanitiseArrowPointWithWidth(qreal width);
    qreal arrowAngle() const;

    void drawRect(QPainter &painter, const QRectF &rect) override;
    void drawCanvas1WithFrame(QPainter &painter, const QRectF &frame);

private:
    void commonInit();
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;
    bool controlVisible() const;

    QString m_tooltipText;
    QString m_tooltipButtonTitle;
    QFont m_font;
    QColor m_textColour { Qt::white };
    QColor m_tooltipBackgroundColour { Qt::darkGray };
    QColor m_buttonTintColor { Qt::black };
    QColor m_shadowColour { Qt::gray };
    int m_arrowDirection = 0;
    QPointF m_arrowPoint;
    qreal m_width = 0;
    std::weak_ptr<ui::View> m_tooltipSuperview;
    std::weak_ptr<ui::View> m_targetView;
    bool m_dismissOnTouch = true;
    std::function<void()> m_showCompletionBlock;
    std::function<void()> m_hideCompletionBlock;
    std::shared_ptr<ui::Label> m_tooltipTextLabel;
    std::shared_ptr<ui::Button> m_tooltipButton;
    std::shared_ptr<FUISegmentedControl> m_tooltipSegment;
    std::shared_ptr<ui::TapGestureRecognizer> m_tap;
};
