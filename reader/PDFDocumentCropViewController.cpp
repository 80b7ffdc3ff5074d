/*
 * Assembles the crop screen when its view loads and sends the result out when Done is pressed. The
 * reader is held weakly and consulted once, in viewDidLoad(), which copies its document, page
 * number and crop into the page controller. From then on the edited rectangle lives in that
 * controller, and done() takes it from there.
 */
#include "reader/PDFDocumentCropViewController.h"
#include "reader/ReaderDocument.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "reader/BookViewController.h"
#include "reader/PDFDocumentCropLayoutView.h"
#include "reader/PDFPageCropViewController.h"
#include "reader/ReaderNotifications.h"

PDFDocumentCropViewController::PDFDocumentCropViewController(std::weak_ptr<BookViewController> reader)
    : m_reader(std::move(reader))
{
}

PDFDocumentCropViewController::~PDFDocumentCropViewController() = default;

void PDFDocumentCropViewController::viewDidLoad()
{
    view()->setBackgroundColor(QColor::fromRgbF(0.5, 0.5, 0.5)); // the touch interface's grey
    m_layoutView = std::make_shared<PDFDocumentCropLayoutView>(view()->bounds());
    m_layoutView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    view()->addSubview(m_layoutView);

    m_pdfPageViewController = std::make_shared<PDFPageCropViewController>();
    QRectF crop(0, 0, 1, 1);
    if (const auto reader = m_reader.lock()) {
        m_pdfPageViewController->setPdf(reader->document().document());
        m_pdfPageViewController->setPdfPageNo(reader->currPage());
        crop = reader->document().cropRectInView(reader->currPage());
    }
    // A stored crop that misses the page entirely would leave nothing to see or grab.
    if (!crop.intersects(QRectF(0, 0, 1, 1)))
        crop = QRectF(0, 0, 1, 1);
    // The document and page number are set before this, because their setters merely store the
    // value, while setCropRect() also asks a loaded view for a new layout.
    m_pdfPageViewController->setCropRect(crop);
    addChildViewController(m_pdfPageViewController);
    ui::View *page = m_pdfPageViewController->view();
    // The page view fills the layout view, and both have flexible sizes, so they follow the screen
    // together.
    page->setFrame(m_layoutView->bounds());
    page->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_layoutView->addSubview(m_pdfPageViewController->sharedView());
    m_pdfPageViewController->didMoveToParentViewController(this);

    // The button hangs on this controller's own navigation item, so a strong capture would keep
    // the controller alive through itself. The cast below is sound because the pointer was taken
    // from this very object.
    const std::weak_ptr<ui::ViewController> weak = weak_from_this();
    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withTitle(
        QStringLiteral("Done"), ui::BarButtonItem::Style::Done, [weak](ui::BarButtonItem &) {
            if (const auto self = weak.lock())
                static_cast<PDFDocumentCropViewController *>(self.get())->done();
        }));
}

void PDFDocumentCropViewController::done()
{
    // The crop goes out before the dismissal starts, while the page controller is certain to
    // exist.
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshCropBox, static_cast<const void *>(this),
        { { QStringLiteral("cropRect"), m_pdfPageViewController->cropRect() } });
    // The screen is presented inside its navigation controller; whoever presented that takes it
    // down. A screen shown without presentation (embedded) has nothing to take down.
    ui::ViewController *shown
        = navigationController() ? static_cast<ui::ViewController *>(navigationController()) : this;
    // The completion may run after this controller is gone, so it captures the bare address, used
    // as the sender's identity and not dereferenced here.
    const void *sender = this;
    const auto posted
        = [sender] { fnd::NotificationCenter::defaultCenter().post(notif::kRefreshStatusBarPos, sender); };
    if (ui::ViewController *presenter = shown->presentingViewController())
        presenter->dismissViewController(true, posted);
    else
        posted();
}
