#pragma once
// A PDF file written page by page through a QPainter, with pages of other PDF files placed in as
// vector drawing, multiply-blended drawing and link annotations, which a QPdfWriter alone cannot
// give.
//
// The painter works in points, y down, with its origin at the page's top-left corner. What it
// paints goes into an overlay file in the private temporary folder, one overlay page per output
// page, cut into segments: beginPage() starts a segment, and so does every placed page and every
// blend change, so that the z order of drawing and placed pages is kept. The painter's own state
// (transform, clip, pen) runs on across segments. close() composes the file: every segment that
// paints and every placed page becomes a form of the output page, placed pages with their
// annotations' appearances. Pieces drawn at once on several threads go into files of their own,
// each a form of the output page in its place in the z order.
//
// States: open (no page) -> in page (beginPage .. endPage) -> open ... -> closed. Calls in the
// wrong state do nothing. A page placed from a document some other object is drawing from is read
// under that document's lock at close().
// Thread contract: one thread at a time; the painter lives on the thread that made the output.

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <functional>
#include <memory>

class QPainter;

namespace pdfkit {

class PdfPage;

class PdfOutput
{
public:
    enum class BlendMode { Normal, Multiply };

    // An output file at `path`, written only by close(); pages default to `pageSize` (points).
    PdfOutput(const QString &path, QSizeF pageSize);
    // Without close(), nothing is written and the overlay file is removed.
    ~PdfOutput();
    PdfOutput(const PdfOutput &) = delete;
    PdfOutput &operator=(const PdfOutput &) = delete;

    // The output a painter from beginPage() belongs to; null for any other painter.
    static PdfOutput *forPainter(const QPainter &painter);

    // Starts a page of `size` points (the default size when empty) and answers its painter, in a
    // fresh state; null when no page can be started (closed, or the overlay file cannot be made).
    QPainter *beginPage(QSizeF size = QSizeF());
    void endPage();
    bool isInPage() const;
    int pageCount() const;

    // Puts `page` into the current page above what is drawn so far: its content and annotation
    // appearances, clipped to its crop box and to the painter's clip. `pageToPainter` maps the
    // page's own coordinates (PDF user space, y up) to the painter's logical coordinates; the
    // painter's current transform applies on top.
    void placePage(const PdfPage &page, const QTransform &pageToPainter);
    // Draws the next part of the current page in `count` pieces at once, piece i by `draw(painter, i)`
    // on a thread of its own (piece 0 on the calling thread) with a painter of its own that starts
    // with this page's current transform and clip. The pieces lie on the page in their order, above
    // what is drawn so far and below what the page's painter draws next, with the current blend
    // mode. `draw` must not call this output; what it reads it shares with the other pieces. False
    // when a piece could not be drawn: then none of them is on the page.
    bool drawPieces(int count, const std::function<void(QPainter &, int)> &draw);
    // How drawing from now on in this page combines with what lies under it.
    void setBlendMode(BlendMode mode);
    BlendMode blendMode() const;
    // A link to `uri` over `rect` (painter coordinates at the time of the call) on the current page.
    void addLink(const QRectF &rect, const QString &uri);

    // Ends an open page and writes the file: to a temporary name beside `path`, then renamed over
    // it, so a failure leaves no file and keeps an existing one. False with errorString() on
    // failure (overlay not written, a folder that cannot be written, MuPDF failing).
    bool close();
    QString errorString() const;
    QString path() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace pdfkit
