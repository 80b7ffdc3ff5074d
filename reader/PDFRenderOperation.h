#pragma once
// PDFRenderOperation: renders one PDF page, or a fraction of it, into an image of a given size
// through the platform PDF document (not the engine's render thread), tints it for the reading
// theme and hands it to a target on the main thread. Page views queue one on the reader's serial
// operation queue for their page picture; the crop editor and link previews call syncLoad() on the
// main thread and have the image before it returns.
//
// The target receives {"image": QImage, "param": param}: "param" only when a param was given, and
// an empty map when no image could be made (an empty size, memory). A file that cannot be opened,
// a wrong or missing password or a page number out of range are no failures: the image is a blank
// page (white, tinted for the theme).
//
// Thread contract: made on the main thread (it reads the screen scale there); main() on any one
// queue thread, or syncLoad() on the main thread, once. The target always runs on the main thread.
#include "platform/foundation/Operation.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

namespace pdfkit {
class PdfDocument;
class PdfPage;
} // namespace pdfkit

class PDFRenderOperation : public fnd::Operation
{
public:
    // The receiver of the result (the object and selector of the caller); it holds whatever keeps
    // its object alive, or a weak guard when the object may go first.
    using Target = std::function<void(const QVariantMap &result)>;

    // An open document and one of its pages (both shared with the caller, who may render more
    // pages of the document meanwhile: calls serialise on the document).
    PDFRenderOperation(std::shared_ptr<pdfkit::PdfDocument> pdf, std::shared_ptr<const pdfkit::PdfPage> page,
        const QSizeF &size, const QRectF &cropRect, Target target, const QVariant &param = {});
    // A file URL and a 1-based page number; the document is opened (and unlocked with the password
    // the application keeps for its path) when the operation runs.
    PDFRenderOperation(const QUrl &pdfUrl, qint64 pageNo, const QSizeF &size, const QRectF &cropRect,
        Target target, const QVariant &param = {});
    ~PDFRenderOperation() override;

    // Renders and delivers: on the main thread the target has run when this returns; on any other
    // thread the call to the target is queued to the main thread.
    void syncLoad();

    // The page rectangle (page coordinates) that fills the image: the page's visible box (612 x 792
    // before the page is known, or without one) with the crop fractions applied.
    QRectF mediaRect() const;

protected:
    void main() override;

private:
    QImage render();

    Target object_;
    QVariant param_;
    QSizeF size_; // points; the image is made at scale 1
    std::shared_ptr<pdfkit::PdfDocument> pdf_;
    std::shared_ptr<const pdfkit::PdfPage> page_;
    QRectF cropRect_; // fractions of the visible box: x, y (from the bottom edge), width, height
    QUrl pdfUrl_;
    qint64 pageNo_ = 0;
    double screenScale_ = 0; // read when the operation is made
};
