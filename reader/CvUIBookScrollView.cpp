/*
 * Wheel events zoom only while the reader is alive, its layout is 0 and a modifier is held;
 * otherwise the base scrolls.
 */
#include "reader/CvUIBookScrollView.h"

#include "platform/uikit/Event.h"
#include "reader/BookViewController.h"
#include "reader/WheelZoomStep.h"

bool CvUIBookScrollView::scrollWheel(ui::Event &event)
{
    const BookViewController *reader = controller();
    if (reader && reader->pageLayout() == 0 && WheelZoomStep::isZoomModifier(event.modifierFlags()))
        return WheelZoomStep::apply(*this, event);
    return ui::ScrollView::scrollWheel(event);
}
