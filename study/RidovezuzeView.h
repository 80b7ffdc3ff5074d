#pragma once
// The study workspace's own view: it answers the pointer's shape over the whole workspace; the
// workspace says which, from what lies under the pointer.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <functional>

class RidovezuzeView : public ui::View
{
public:
    explicit RidovezuzeView(const QRectF &frame = {});

    // The shape over a point of this view (its coordinates); the arrow without an answer.
    void setCursorAnswer(std::function<ui::Cursor(const QPointF &point)> answer)
    {
        m_cursorAnswer = std::move(answer);
    }
    ui::Cursor cursorAtPoint(const QPointF &point) const override;

private:
    std::function<ui::Cursor(const QPointF &)> m_cursorAnswer;
};
