#pragma once
// The page picture of the crop editor with the crop overlay over it, and the arithmetic between
// the two. The overlay keeps the proportion of the page as displayed, grown so the page fills its
// middle 40 % x 70 %: the window can then reach 75 % of the page's width beyond each side and
// about 21 % of its height above and below, which the reader shows as white margin.
//
// cropRect is the rectangle being edited, as fractions of the page picture (y from the top, the
// page's rotation applied); every layout renders the page again at the picture's size
// (synchronously: the picture is in place when layout ends) and puts the overlay's window on
// cropRect; every KnobUpdate reads the window back into cropRect.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QRectF>
#include <QVariantMap>
#include <memory>

namespace pdfkit {
class PdfDocument;
}
namespace ui {
class ImageView;
}
class PDFDocumentCropOverlayView;

class PDFPageCropViewController : public ui::ViewController
{
public:
    // Share of the overlay the page takes across and down.
    static constexpr qreal kPageWidthShare = 0.4;
    static constexpr qreal kPageHeightShare = 0.7;

    PDFPageCropViewController();
    ~PDFPageCropViewController() override;

    // The open book's document (shared with the reader) and the 1-based page shown. Without a
    // document (or with a page it lacks) the editor shows a blank 612 x 792 page.
    const std::shared_ptr<pdfkit::PdfDocument> &pdf() const { return m_pdf; }
    void setPdf(std::shared_ptr<pdfkit::PdfDocument> pdf) { m_pdf = std::move(pdf); }
    qint64 pdfPageNo() const { return m_pdfPageNo; }
    void setPdfPageNo(qint64 pageNo) { m_pdfPageNo = pageNo; }
    QRectF cropRect() const { return m_cropRect; }
    // Takes effect on the overlay at the next layout.
    void setCropRect(const QRectF &rect);

    ui::ImageView *pdfImage() const { return m_pdfImage.get(); }
    PDFDocumentCropOverlayView *overlay() const { return m_overlay.get(); }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    // Reads the overlay's window into cropRect.
    void knobUpdate();
    // The render result ({"image": QImage}) shown in the page picture.
    void setImage(const QVariantMap &result);

private:
    // The page box as displayed: its size with the rotation applied.
    QSizeF displayedPageSize() const;

    std::shared_ptr<pdfkit::PdfDocument> m_pdf;
    qint64 m_pdfPageNo = 1;
    std::shared_ptr<ui::ImageView> m_pdfImage;
    std::shared_ptr<PDFDocumentCropOverlayView> m_overlay;
    QRectF m_cropRect { 0, 0, 1, 1 };
};
