/*
 * Shows a PDF as a column of page views that share one document. open() refuses files it cannot
 * show, loadView() builds the bar, the buttons and one view per page, and layoutPages() sizes the
 * column again whenever the layout changes. The buttons lead to done() and save(), which leave the
 * dismissal to the delegate. The controller must be owned by a shared_ptr, as open() arranges,
 * because the button handlers and save() take references to it from itself.
 */
#include "base/views/PdfPreviewController.h"

#include "base/Localized.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/View.h"

#include <QFileInfo>
#include <QPainter>

namespace {

// One page of the file, drawn over white at the view's size.
class PdfPreviewPageView : public ui::View
{
public:
    PdfPreviewPageView(std::shared_ptr<pdfkit::PdfDocument> document, int number)
        : m_document(std::move(document))
        , m_number(number)
    {
        setBackgroundColor(Qt::white);
    }

    // The page's height over its width (US Letter when it cannot be read).
    qreal aspect() const
    {
        // The page is fetched for this call and released at its end; only the document is kept.
        const std::unique_ptr<pdfkit::PdfPage> page = m_document->page(m_number);
        const QRectF box = page ? page->layoutBox() : QRectF(0, 0, 612, 792);
        // The test on the width avoids a division by zero; such a page gets the Letter ratio,
        // about 1.29.
        return box.width() > 0 ? box.height() / box.width() : 792.0 / 612.0;
    }

    void drawRect(QPainter &painter, const QRectF &) override
    {
        const std::unique_ptr<pdfkit::PdfPage> page = m_document->page(m_number);
        if (!page)
            return;
        const QRectF box = page->layoutBox();
        const QSizeF size = bounds().size();
        // An empty box would make the scale below divide by zero.
        if (box.isEmpty() || size.isEmpty())
            return;
        painter.save();
        painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
        // Page coordinates have y upwards: flip, then move the box's corner to the origin.
        painter.translate(0, size.height());
        // The negative y scale does the flip. A 612 x 792 box in a 748 x 968 view is scaled by
        // 11/9 on both axes.
        painter.scale(size.width() / box.width(), -size.height() / box.height());
        painter.translate(-box.x(), -box.y());
        page->draw(painter);
        painter.restore();
    }

private:
    std::shared_ptr<pdfkit::PdfDocument> m_document;
    int m_number;
};

} // namespace

std::shared_ptr<PdfPreviewController> PdfPreviewController::open(
    const QString &path, PdfPreviewControllerDelegate *delegate)
{
    std::unique_ptr<pdfkit::PdfDocument> document = pdfkit::PdfDocument::open(path);
    // The null test must come first. A document without pages is refused as well, so a preview
    // from here has at least one page.
    if (!document || document->isLocked() || document->pageCount() < 1)
        return nullptr;
    auto preview = std::make_shared<PdfPreviewController>(path, std::move(document));
    preview->setDelegate(delegate);
    return preview;
}

// The document arrives with a single owner and becomes shared here, so that each page view can
// hold it too.
PdfPreviewController::PdfPreviewController(QString path, std::unique_ptr<pdfkit::PdfDocument> document)
    : m_path(std::move(path))
    , m_document(std::move(document))
{
    setTitle(QFileInfo(m_path).fileName());
}

PdfPreviewController::~PdfPreviewController() = default;

int PdfPreviewController::pageCount() const
{
    // Without a document the count is 0, and loadView() then adds no page views.
    return m_document ? m_document->pageCount() : 0;
}

void PdfPreviewController::loadView()
{
    // Only a starting size: the autoresizing masks let the root, the bar and the scroll view
    // follow the real one.
    const QRectF frame(0, 0, 768, 1024);
    auto root = std::make_shared<ui::View>(frame);
    root->setBackgroundColor(QColor(0xe8, 0xe8, 0xe8));
    root->setAutoresizingMask(
        ui::AutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight));

    auto bar = std::make_shared<ui::View>(QRectF(0, 0, frame.width(), kBarHeight));
    bar->setBackgroundColor(QColor(0xf7, 0xf7, 0xf7));
    bar->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    root->addSubview(bar);

    auto title = std::make_shared<ui::Label>(QRectF(100, 0, frame.width() - 200, kBarHeight));
    title->setText(this->title());
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setFont(ui::Font::boldSystemFont(16));
    title->setBackgroundColor(Qt::transparent);
    title->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    bar->addSubview(title);

    const auto makeButton = [&](const QString &text, QRectF rect, ui::AutoresizingMask mask,
                                void (PdfPreviewController::*run)()) {
        auto button = ui::Button::buttonWithType(ui::Button::ButtonType::System);
        button->setFrame(rect);
        button->setTitle(text, ui::ControlStateNormal);
        button->setAutoresizingMask(mask);
        // A strong reference here would let the preview's own button keep it alive. If no
        // shared_ptr owns the preview, this is empty and the buttons do nothing.
        const std::weak_ptr<ui::ViewController> self = weak_from_this();
        button->addTarget(
            [this, self, run](ui::Control &, ui::Event *) {
                // The lock only tests that the preview still exists and is not held during the
                // call; save() therefore takes its own reference.
                if (self.lock())
                    (this->*run)();
            },
            ui::ControlEventTouchUpInside);
        bar->addSubview(button);
        return button;
    };
    // The flexible right margin keeps Save at the left edge; the flexible left margin of Done
    // keeps it at the right.
    m_saveButton = makeButton(localized("Save"), QRectF(10, 0, 80, kBarHeight),
        ui::AutoresizingFlexibleRightMargin, &PdfPreviewController::save);
    m_doneButton = makeButton(localized("Done"), QRectF(frame.width() - 90, 0, 80, kBarHeight),
        ui::AutoresizingFlexibleLeftMargin, &PdfPreviewController::done);

    m_scrollView
        = std::make_shared<ui::ScrollView>(QRectF(0, kBarHeight, frame.width(), frame.height() - kBarHeight));
    m_scrollView->setAutoresizingMask(
        ui::AutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight));
    m_scrollView->setBackgroundColor(QColor(0xe8, 0xe8, 0xe8));
    root->addSubview(m_scrollView);
    // Page numbers start at 1, so the last page equals the count.
    for (int number = 1; number <= pageCount(); ++number) {
        auto page = std::make_shared<PdfPreviewPageView>(m_document, number);
        m_scrollView->addSubview(page);
        // layoutPages() casts the entries of this list to PdfPreviewPageView, so no other kind of
        // view may be added.
        m_pageViews.append(page);
    }
    setView(root);
    layoutPages();
}

void PdfPreviewController::viewDidLayoutSubviews()
{
    layoutPages();
}

void PdfPreviewController::layoutPages()
{
    // A layout pass before loadView() has nothing to measure or place.
    if (!m_scrollView)
        return;
    // The lower bound of 1 keeps the width positive when the scroll view is narrower than its two
    // side gaps.
    const qreal width = qMax<qreal>(1, m_scrollView->bounds().width() - 2 * kPageGap);
    qreal y = kPageGap;
    for (const std::shared_ptr<ui::View> &view : std::as_const(m_pageViews)) {
        const qreal height = width * static_cast<PdfPreviewPageView &>(*view).aspect();
        const QRectF frame(kPageGap, y, width, height);
        // Unchanged frames are skipped, so a layout pass at the same width causes no page to be
        // redrawn.
        if (view->frame() != frame) {
            view->setFrame(frame);
            view->setNeedsDisplay();
        }
        // At a scroll view width of 768 a page is 748 wide; a Letter page is then 968 high, and
        // the next one starts at 10 + 968 + 10 = 988.
        y += height + kPageGap;
    }
    // Here y already includes the gap below the last page. The content is as wide as the scroll
    // view, so there is nothing to scroll sideways.
    m_scrollView->setContentSize(QSizeF(m_scrollView->bounds().width(), y));
}

void PdfPreviewController::done()
{
    // Without a delegate Done has no effect.
    if (m_delegate)
        m_delegate->dismissReaderViewController(this);
}

void PdfPreviewController::save()
{
    // The delegate may let go of the preview while it dismisses it.
    const std::shared_ptr<ui::ViewController> keep = shared_from_this();
    if (m_delegate)
        m_delegate->dismissReaderViewController(this);
    // Posted even without a delegate. It still reads m_path and passes this preview as the object,
    // which is why the reference above has to last until here.
    fnd::NotificationCenter::defaultCenter().post(
        kSavePdfFile, static_cast<const void *>(this), { { QStringLiteral("file"), m_path } });
}
