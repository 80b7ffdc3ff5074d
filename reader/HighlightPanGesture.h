#pragma once
// The reader's pan for highlight sweeps, lasso and scratch strokes. It does not interpret the
// drag: it remembers where it began in its own view, which the reader reads when the pan begins
// (the pan is recognised only after the finger moved past the hysteresis, away from that point).
// Thread contract: main thread only.
#include "platform/uikit/PanGestureRecognizer.h"

class HighlightPanGesture : public ui::PanGestureRecognizer
{
public:
    using ui::PanGestureRecognizer::PanGestureRecognizer;

    // Set by the reader while the drag is a pen's.
    bool applePencilTouch() const { return m_applePencilTouch; }
    void setApplePencilTouch(bool on) { m_applePencilTouch = on; }
    // Where the latest touch sequence began, in the recogniser's view.
    QPointF startPos() const { return m_startPos; }
    void setStartPos(const QPointF &point) { m_startPos = point; }

protected:
    void touchesBegan(const ui::TouchSet &touches, ui::Event &event) override;

private:
    bool m_applePencilTouch = false;
    QPointF m_startPos;
};
