// What the reader's page containers report, and what follows.
#include "reader/PageContainerObserver.h"

#include "reader/PageLayout.h"
#include "reader/PageMotionCues.h"

PageContainerObserver::PageContainerObserver(
    std::unique_ptr<Reader> reader, PageLayout &layout, PageMotionCues &cues)
    : m_reader(std::move(reader))
    , m_layout(layout)
    , m_cues(cues)
{
}

PageContainerObserver::~PageContainerObserver() = default;

void PageContainerObserver::didZoom(float zoom)
{
    // Zoom changes made by the reader itself also arrive here. Returning early keeps them from
    // closing the drawing editor or storing the zoom again.
    if (m_layout.scrollDelegateLocked())
        return;
    m_reader->closeHighlightEdit();
    if (!m_layout.isVertical()) {
        m_layout.setPageZoom(zoom);
        // New pages open at this zoom.
        m_reader->setPdfZoomScale(zoom);
    }
}

// Unlike a zoom, a scroll is handled the same way in both layouts.
void PageContainerObserver::didScroll()
{
    if (m_layout.scrollDelegateLocked())
        return;
    m_reader->closeHighlightEdit();
    m_reader->refreshNotelineLater(kNotelineDelay);
}

void PageContainerObserver::beginZoom()
{
    m_reader->cacheDrawActions();
    m_cues.closeFootBadges();
}

void PageContainerObserver::endZoom()
{
    m_cues.scheduleOpenFootBadge();
}

// A drag starts like a pinch, plus the header, so beginZoom is reused; endDragging schedules the
// badges and the header itself.
void PageContainerObserver::beginDragging()
{
    m_cues.hideBookHeader();
    beginZoom();
}

void PageContainerObserver::endDragging()
{
    m_cues.scheduleShowHeader();
    m_cues.scheduleOpenFootBadge();
}
