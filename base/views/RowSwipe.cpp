/*
 * Measures a slide from the content's resting place, where its frame equals its bounds. slide()
 * sets the distance from there and slidOf() reads it back, so a new slide replaces the last one
 * and does not add to it.
 */
#include "base/views/RowSwipe.h"

#include "platform/uikit/View.h"

RowSwipe::Outcome RowSwipe::outcomeAt(qreal slid, qreal width)
{
    // Delete is tested first because its distance can pass the level limit too: at width 300, 210
    // deletes, 150 indents and exactly 20 changes nothing.
    if (beyondDelete(slid, width))
        return Outcome::Delete;
    if (slid < -kLevelDistance)
        return Outcome::Outdent;
    if (slid > kLevelDistance)
        return Outcome::Indent;
    return Outcome::None;
}

void RowSwipe::slide(ui::View &content, ui::View *mark, qreal slid, qreal width)
{
    content.setFrame(content.bounds().translated(slid, 0));
    if (mark)
        mark->setHidden(!beyondDelete(slid, width));
}

qreal RowSwipe::slidOf(const ui::View &content)
{
    return content.frame().x() - content.bounds().x();
}

void RowSwipe::slideBack(ui::View &content, ui::View *mark)
{
    if (mark)
        mark->setHidden(true);
    // The weak pointer keeps the animation from prolonging the content's life.
    const std::weak_ptr<ui::View> weak = content.sharedFromThis();
    ui::View::animate(kReturnSeconds, [weak] {
        if (const auto view = weak.lock())
            view->setFrame(view->bounds());
    });
}

void RowSwipe::putBack(ui::View &content, ui::View *mark)
{
    if (mark)
        mark->setHidden(true);
    content.setFrame(content.bounds());
}
