// The whole outline into the pages of a PDF file, drawn as the screen draws it: the table is made
// one page tall and scrolled page by page, and each page is cut after whole rows, so no row is ever
// split between two pages. Pictures load at once for the whole call, so every row is complete when
// it is drawn; the table's frame, content offset and loading mode are as before afterwards.
#include "outline/DigestTableView.h"

#include "base/AppServices.h"
#include "model/CvBookNote.h"
#include "outline/DigestTableViewCell.h"
#include "outline/OutlineHost.h"
#include "platform/pdfkit/PdfOutput.h"
#include "platform/uikit/ViewRenderer.h"

#include <QPainter>

namespace {

// The rows of one page: from `first` while the running sum of their heights stays within `limit`,
// and then the first row that passes it, so a page is at least `limit` tall unless the rows run
// out, and a row taller than `limit` fills a page alone. The sums are 32-bit floats, as the row
// heights are kept.
struct PageRows
{
    int end = 0; // one past the page's last row
    float height = 0;
};

PageRows pageFrom(const QList<float> &heights, int first, float limit)
{
    PageRows page { first, 0 };
    while (page.end < heights.size()) {
        page.height += heights.at(page.end++);
        if (page.height > limit)
            break;
    }
    return page;
}

} // namespace

int DigestTableView::s_pageRendering = 0;

QList<float> DigestTableView::pagingHeights() const
{
    // A sorted outline's section header belongs to the page of its section's first row.
    QList<float> heights;
    heights.reserve(m_infoLst.size());
    for (qsizetype i = 0; i < m_infoLst.size(); ++i)
        heights.append(float(m_infoLst.at(i)->currHeight));
    for (qsizetype s = 0; s < m_sectionLst.size() && s < numberOfSections(); ++s) {
        const Section &section = m_sectionLst.at(s);
        if (section.count > 0 && section.offset >= 0 && section.offset < heights.size())
            heights[section.offset] += float(rectForHeaderInSection(int(s)).height());
    }
    return heights;
}

void DigestTableView::renderToPDFPages(pdfkit::PdfOutput &context, const QSizeF &pageSize)
{
    const QPointF savedOffset = contentOffset();
    const QRectF savedFrame = frame();
    OutlineHost *host = m_host;
    const bool hostSyncLoads = host && host->syncLoadImages();
    if (host)
        host->setSyncLoadImages(true);
    ++s_pageRendering;
    AppServices *services = AppServices::current();
    setContentOffset(QPointF(0, 0));

    const QList<float> heights = pagingHeights();
    const float limit = float(pageSize.height());
    int next = 0;
    float top = 0;
    do {
        const PageRows rows = pageFrom(heights, next, limit);
        // Only rows of height 0 are left: they show nothing on a page of their own.
        if (next > 0 && rows.height <= 0)
            break;
        // An outline without rows still gives one page, of the size asked for: a page of height 0
        // has no valid page box.
        const qreal height = rows.height > 0 ? qreal(rows.height) : pageSize.height();
        QPainter *painter = context.beginPage(QSizeF(pageSize.width(), height));
        if (!painter)
            break;
        if (services)
            services->setPdfRendering(true);
        setFrame(QRectF(savedFrame.topLeft(), QSizeF(pageSize.width(), height)));
        setContentOffset(QPointF(0, qreal(top)));
        layoutIfNeeded();

        // The painter now works in the table's own coordinates, as far down as this page begins;
        // the links are measured in them too, wherever the table stands in its superview.
        painter->save();
        painter->translate(-bounds().topLeft());
        ui::ViewRenderer().render(*this, *painter, QRectF());
        for (int i = next; i < rows.end; ++i) {
            const std::shared_ptr<NoteInfo> row = m_infoLst.at(i);
            const int section = findSection(i);
            if (!row->note || section < 0 || row->currHeight <= 0)
                continue;
            const ui::IndexPath path { section, i - m_sectionLst.at(section).offset };
            const auto *cell = dynamic_cast<DigestTableViewCell *>(cellForRowAtIndexPath(path));
            ui::View *badge = cell ? cell->pageNoView() : nullptr;
            if (!badge || badge->isHidden() || row->note->noteid().isEmpty())
                continue;
            context.addLink(
                badge->convertRectTo(badge->bounds(), this), CvBookNote::noteUrl(row->note->noteid()));
        }
        painter->restore();
        if (services)
            services->setPdfRendering(false);
        context.endPage();
        next = rows.end;
        top += rows.height;
    } while (next < heights.size());

    --s_pageRendering;
    if (host)
        host->setSyncLoadImages(hostSyncLoads);
    setFrame(savedFrame);
    setContentOffset(savedOffset);
    layoutIfNeeded();
}
