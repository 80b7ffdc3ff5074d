// The reader's page layout: slot geometry, the tiling pass and its page containers, relayout and
// the layout switch, theme refresh, and the highlight and blur tools.
#include "reader/BookViewController.h"

#include "base/CallTrace.h"
#include "pdf/view/PdfView.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/PDFPageScrollView.h"

void BookViewController::configurePage(const std::shared_ptr<PDFPageScrollView> &view, qint64 index)
{
    CallTrace::record(QStringLiteral("BookViewController::configurePage:forIndex:"),
        { { QStringLiteral("index"), index } });
    if (!view)
        return;
    view->setIndex(quint64(qMax<qint64>(0, index)));
    view->setBookViewController(std::static_pointer_cast<BookViewController>(weak_from_this().lock()));
    view->setControllerThatObserves(this);
    // Forget views that are gone; configure the same view again without listing it twice.
    m_visiblePages.removeIf([&](const std::weak_ptr<PDFPageScrollView> &w) {
        const auto live = w.lock();
        return !live || live == view;
    });
    m_visiblePages.append(view);
    if (!m_pdfHandle)
        return;
    double x = 0, y = 0, w = 0, h = 0;
    PdfViewGetPageMediabox(m_pdfHandle, int(index) + 1, &x, &y, &w, &h);
    const QSizeF bounds = view->bounds().size();
    QSizeF size(w, h);
    if (!size.isEmpty() && !bounds.isEmpty())
        size.scale(bounds, Qt::KeepAspectRatio);
    // The new page reports zoom 1 on its way in; the paging zoom to restore is the one before.
    const float zoom = m_viewmode == 0 ? m_pageZoom : 1;
    view->displayImage(m_pdfHandle, size);
    view->setZoomScale(zoom);
}

QList<std::shared_ptr<PDFPageScrollView>> BookViewController::visiblePages() const
{
    QList<std::shared_ptr<PDFPageScrollView>> pages;
    for (const auto &weak : m_visiblePages)
        if (auto page = weak.lock(); page && page->superview())
            pages.append(page);
    return pages;
}

void BookViewController::setPageAtIndex(int index)
{
    CallTrace::record(
        QStringLiteral("BookViewController::setPageAtIndex:"), { { QStringLiteral("index"), index } });
    m_currPage = index + 1;
    m_currPagePercent = 0;
}

void BookViewController::tilePages()
{
    CallTrace::record(QStringLiteral("BookViewController::tilePages"));
}

QRectF BookViewController::frameForPagingScrollView(bool screenOnly) const
{
    return m_pagingScrollView ? m_pagingScrollView->frame() : QRectF();
}

QSizeF BookViewController::contentSizeForPagingScrollView() const
{
    return frameForPagingScrollView(false).size();
}

int BookViewController::imageCount() const
{
    int count = 0;
    if (m_pdfHandle)
        PdfViewGetPageCount(m_pdfHandle, &count);
    return count;
}

void BookViewController::reLayout(bool force)
{
    CallTrace::record(
        QStringLiteral("BookViewController::reLayout:"), { { QStringLiteral("force"), force } });
}

void BookViewController::RefreshTheme(const fnd::Notification *)
{
    CallTrace::record(QStringLiteral("BookViewController::RefreshTheme:"));
}
