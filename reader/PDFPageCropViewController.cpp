/*
 * Places the page picture and the overlay in the view and converts the crop between fractions of
 * the one and fractions of the other. A layout goes forward: it sizes both frames, turns
 * m_cropRect into the overlay's window and renders the page. A drag goes back: the overlay's
 * notification calls knobUpdate(), which recomputes m_cropRect without a layout. The two
 * conversions are inverses and must be changed together.
 */
#include "reader/PDFPageCropViewController.h"

#include "base/views/PageDrawing.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"
#include "platform/uikit/ImageView.h"
#include "reader/PDFDocumentCropOverlayView.h"
#include "reader/PDFRenderOperation.h"

#include <QImage>
#include <algorithm>

PDFPageCropViewController::PDFPageCropViewController() = default;

PDFPageCropViewController::~PDFPageCropViewController()
{
    // The observer block captures a bare `this`, so it must be gone before the object is.
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
}

void PDFPageCropViewController::setCropRect(const QRectF &rect)
{
    m_cropRect = rect;
    // Before the view loads there is no overlay to update; the value waits for the first layout.
    if (isViewLoaded())
        view()->setNeedsLayout();
}

void PDFPageCropViewController::viewDidLoad()
{
    m_pdfImage = std::make_shared<ui::ImageView>(QRectF(0, 0, 100, 100));
    m_pdfImage->setBackgroundColor(Qt::white);
    m_pdfImage->setContentMode(ui::ContentMode::ScaleAspectFill);
    // The picture is added before the overlay so that the overlay lies on top. Both 100 x 100
    // frames last until the first layout.
    view()->addSubview(m_pdfImage);
    m_overlay = std::make_shared<PDFDocumentCropOverlayView>(QRectF(0, 0, 100, 100));
    view()->addSubview(m_overlay);
    // Any sender, as the screen has one overlay; a window moved elsewhere leaves cropRect as it is.
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        PDFDocumentCropOverlayView::kKnobUpdate, nullptr,
        [this](const fnd::Notification &) { knobUpdate(); });
}

QSizeF PDFPageCropViewController::displayedPageSize() const
{
    std::unique_ptr<pdfkit::PdfPage> page;
    if (m_pdf && m_pdfPageNo >= 1 && m_pdfPageNo <= m_pdf->pageCount())
        page = m_pdf->page(int(m_pdfPageNo));
    if (!page)
        return { 612, 792 };
    const QSizeF box = PageDrawing::visibleBox(*page).size();
    const int rotation = PageDrawing::rotation(*page);
    // A quarter turn swaps the sides: a 612 x 792 box is displayed as 792 x 612.
    return rotation == 90 || rotation == 270 ? box.transposed() : box;
}

void PDFPageCropViewController::viewWillLayoutSubviews()
{
    const QSizeF v = view()->bounds().size();
    const QSizeF page = displayedPageSize();
    // A 612 x 792 page asks for an overlay of 1530 x 1131.4. In a 1000 x 600 view the height
    // limits it to about 811.4 x 600, and the picture becomes 324.5 x 420, still in the page's
    // proportion.
    const qreal ow = page.width() / kPageWidthShare, oh = page.height() / kPageHeightShare;
    const qreal width = std::min(v.width(), v.height() * ow / oh);
    const qreal height = std::min(v.height(), oh * v.width() / ow);
    const QRectF o((v.width() - width) / 2, (v.height() - height) / 2, width, height);
    // The overlay needs its new frame before setCropRect() below, which multiplies the fractions
    // by the overlay's current bounds.
    m_overlay->setFrame(o);
    const qreal mx = (1 - kPageWidthShare) / 2, my = (1 - kPageHeightShare) / 2;
    const QRectF image = o.adjusted(mx * width, my * height, -mx * width, -my * height);
    m_pdfImage->setFrame(image);

    // Before the first real layout (a view of no size) there is no window to place and nothing
    // to render; cropRect waits for the next layout unchanged.
    if (image.isEmpty())
        return;
    // The picture's offset inside the overlay shifts the crop: the whole page (0, 0, 1, 1) becomes
    // the window (0.3, 0.15, 0.4, 0.7).
    const QPointF at = image.topLeft() - o.topLeft();
    const QRectF c = m_cropRect;
    m_overlay->setCropRect(
        QRectF((c.x() * image.width() + at.x()) / o.width(), (c.y() * image.height() + at.y()) / o.height(),
            c.width() * image.width() / o.width(), c.height() * image.height() / o.height()));

    std::shared_ptr<const pdfkit::PdfPage> pdfPage;
    if (m_pdf && m_pdfPageNo >= 1 && m_pdfPageNo <= m_pdf->pageCount())
        pdfPage = m_pdf->page(int(m_pdfPageNo));
    // The target runs inside syncLoad, while this controller is alive.
    auto render = std::make_shared<PDFRenderOperation>(
        m_pdf, pdfPage, image.size(), QRectF(0, 0, 1, 1), [this](const QVariantMap &r) { setImage(r); });
    render->syncLoad();
}

void PDFPageCropViewController::knobUpdate()
{
    if (!m_overlay)
        return;
    const QRectF f = m_overlay->frame();
    const QRectF i = m_pdfImage->frame();
    // Both sizes are divisors, the overlay's inside its cropRect() and the picture's below.
    if (i.isEmpty() || f.isEmpty())
        return;
    const QRectF c = m_overlay->cropRect();
    // With the overlay at x 0, 1000 wide, and the picture at x 300, 400 wide, a window at fraction
    // 0.5 gives (500 - 300) / 400 = 0.5. A window left of the picture gives a negative x, down to
    // -0.75.
    m_cropRect = QRectF((c.x() * f.width() + f.x() - i.x()) / i.width(),
        (c.y() * f.height() + f.y() - i.y()) / i.height(), c.width() * f.width() / i.width(),
        c.height() * f.height() / i.height());
}

void PDFPageCropViewController::setImage(const QVariantMap &result)
{
    m_pdfImage->setImage(ui::Image(result.value(QStringLiteral("image")).value<QImage>()));
}
