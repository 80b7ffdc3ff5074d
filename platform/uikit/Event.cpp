#include "platform/uikit/Event.h"

#include "platform/uikit/Touch.h"
#include "platform/uikit/View.h"

namespace ui {

QList<Touch *> Event::touchesForView(const View *view) const
{
    QList<Touch *> out;
    for (Touch *t : m_touches) {
        if (t->view() == view)
            out.append(t);
    }
    return out;
}

QPointF Event::locationInView(const View *view) const
{
    return view ? view->convertPointFrom(m_location, nullptr) : m_location;
}

} // namespace ui
