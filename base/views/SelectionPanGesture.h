#pragma once
// The reader's pan for text selection (the flashcard mask editor uses it too). It does not
// interpret the drag: it remembers where it began, in window coordinates, so the reader can find
// the start again in whichever page view the drag ends up over. A mouse drag is a one-finger pan.
// Thread contract: main thread only.
#include "platform/uikit/PanGestureRecognizer.h"

class SelectionPanGesture : public ui::PanGestureRecognizer
{
public:
    using ui::PanGestureRecognizer::PanGestureRecognizer;

    // Set by the reader while the drag is a pen's.
    bool applePencilTouch() const { return m_applePencilTouch; }
    void setApplePencilTouch(bool on) { m_applePencilTouch = on; }
    // Where the latest touch sequence began, in the window's coordinates.
    QPointF panStartWindow() const { return m_panStartWindow; }
    void setPanStartWindow(const QPointF &point) { m_panStartWindow = point; }
    // panStartWindow in `view`'s coordinates (the view must be in the same window).
    QPointF panStartInView(const ui::View *view) const;

protected:
    void touchesBegan(const ui::TouchSet &touches, ui::Event &event) override;

private:
    bool m_applePencilTouch = false;
    QPointF m_panStartWindow;
};
