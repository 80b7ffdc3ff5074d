// The reader's scrolling and zooming: the paging scroll view's and the page containers' delegate
// calls, vertical stepping, the page slider and its label, the bars and the note badges.
#include "reader/BookViewController.h"

#include "base/CallTrace.h"

void BookViewController::didZoom(float zoom)
{
    CallTrace::record(QStringLiteral("BookViewController::didZoom"), { { QStringLiteral("zoom"), zoom } });
    if (m_viewmode == 0)
        m_pageZoom = zoom;
}

void BookViewController::didScroll()
{
    CallTrace::record(QStringLiteral("BookViewController::didScroll"));
}

void BookViewController::beginZoom()
{
    CallTrace::record(QStringLiteral("BookViewController::beginZoom"));
}

void BookViewController::endZoom()
{
    CallTrace::record(QStringLiteral("BookViewController::endZoom"));
}

void BookViewController::beginDragging()
{
    CallTrace::record(QStringLiteral("BookViewController::beginDragging"));
}

void BookViewController::endDragging()
{
    CallTrace::record(QStringLiteral("BookViewController::endDragging"));
}

void BookViewController::refreshSlider()
{
    CallTrace::record(QStringLiteral("BookViewController::refreshSlider"));
}

void BookViewController::refreshSliderLabel()
{
    CallTrace::record(QStringLiteral("BookViewController::refreshSliderLabel"));
}
