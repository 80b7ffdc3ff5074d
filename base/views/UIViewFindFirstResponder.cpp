/*
 * Recursion stops at the first hit, so later siblings go unvisited; a null view gives null.
 */
#include "base/views/UIViewFindFirstResponder.h"

ui::View *findFirstResponder(ui::View *view)
{
    if (!view)
        return nullptr;
    if (view->isFirstResponder())
        return view;
    for (const ui::ViewPtr &sub : view->subviews())
        if (ui::View *hit = findFirstResponder(sub.get()))
            return hit;
    return nullptr;
}
