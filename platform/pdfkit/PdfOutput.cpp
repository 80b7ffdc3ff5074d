/*
 * Records each output page as an ordered list of items while a single painter draws all pages into
 * one overlay PDF. Placed pages are only noted, and pieces go to files of their own; after either,
 * a new overlay segment starts so that later drawing lies above them. Positions are stored in
 * device points, taken from the painter's transform at the time of the call. close() must finish
 * the overlay before PdfOutputComposer reads it and the piece files to build the result. The first
 * error is kept, and from then on no page can be started and close() fails.
 */
#include "platform/pdfkit/PdfOutput.h"

#include "platform/foundation/StandardFolders.h"
#include "platform/pdfkit/PdfOutputComposer.h"
#include "platform/pdfkit/PdfPage.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <thread>
#include <vector>

namespace pdfkit {
namespace {

// The overlay's writer; its type tells a PdfOutput's painter from any other painter.
class OverlayWriter : public QPdfWriter
{
public:
    OverlayWriter(QIODevice *device, PdfOutput *owner)
        : QPdfWriter(device)
        , owner(owner)
    {
    }
    PdfOutput *const owner;
};

} // namespace

// Member order matters: destruction runs backwards, so the painter goes before the writer it
// paints on, and the writer before its file.
struct PdfOutput::Impl
{
    QString path;
    QSizeF defaultSize;
    QString error;
    std::unique_ptr<QTemporaryFile> overlayFile;
    std::vector<std::unique_ptr<QTemporaryFile>> pieceFiles; // read at close(), removed after
    std::unique_ptr<OverlayWriter> writer;
    QPainter painter;
    std::vector<PdfOutputPage> pages; // output page i is drawn on overlay page i
    QRectF marker; // the rectangle filled between segments of an overlay page
    int segmentsOnPage = 0; // segments begun on the current overlay page
    bool inPage = false;
    bool closed = false;
    BlendMode blend = BlendMode::Normal;

    bool startWriter(PdfOutput *owner, const QPageSize &size);
    void startSegment();
};

// Called by the first beginPage(), so an output without pages never makes an overlay file. A
// failure leaves `error` set, which stops later pages and close().
bool PdfOutput::Impl::startWriter(PdfOutput *owner, const QPageSize &size)
{
    const QString folder = fnd::StandardFolders::temporaryFolder();
    if (folder.isEmpty()) {
        error = QStringLiteral("no private temporary folder for the overlay");
        return false;
    }
    overlayFile = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/overlay-XXXXXX.pdf"));
    if (!overlayFile->open()) {
        error = QStringLiteral("cannot make the overlay file: ") + overlayFile->errorString();
        return false;
    }
    writer = std::make_unique<OverlayWriter>(overlayFile.get(), owner);
    // At 72 dots per inch one device unit is one point, so painter coordinates are page points.
    writer->setResolution(72);
    writer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    // Must come before begin(), which opens the first page at this size.
    writer->setPageSize(size);
    if (!painter.begin(writer.get())) {
        error = QStringLiteral("cannot paint the overlay file");
        return false;
    }
    return true;
}

// Every output page is one overlay page, whatever its segments: a page of QPdfWriter costs far
// more to write than what is drawn on it. Segments are cut apart again when the file is composed,
// at a fill of the marker rectangle drawn between them with the painter's state put aside.
void PdfOutput::Impl::startSegment()
{
    painter.save();
    // The marker has to reach the file at its exact coordinates for the splitter to find it; a
    // page clip would also cut it away, since it lies outside the page.
    painter.resetTransform();
    painter.setClipping(false);
    painter.setOpacity(1);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(marker, Qt::black);
    painter.restore();
    PdfOutputItem segment;
    segment.overlayPage = int(pages.size()) - 1;
    // beginPage() makes segment 0 and sets the counter to 1, so the first call here on a page
    // yields segment 1.
    segment.overlaySegment = segmentsOnPage++;
    segment.multiply = blend == BlendMode::Multiply;
    pages.back().items.push_back(std::move(segment));
}

PdfOutput::PdfOutput(const QString &path, QSizeF pageSize)
    : d(std::make_unique<Impl>())
{
    d->path = path;
    d->defaultSize = pageSize;
    // Far outside any page, and unlike anything drawn on purpose.
    QRandomGenerator *random = QRandomGenerator::global();
    // bounded(n) gives 0 to n-1, so x and y fall between -29999 and -20000, the width between 1
    // and 97 and the height between 1 and 89.
    d->marker = QRectF(-20000 - random->bounded(10000), -20000 - random->bounded(10000),
        1 + random->bounded(97), 1 + random->bounded(89));
}

// Ends the painter while its writer and file still exist.
PdfOutput::~PdfOutput()
{
    endPage();
    if (d->painter.isActive())
        d->painter.end();
}

PdfOutput *PdfOutput::forPainter(const QPainter &painter)
{
    // The painters of drawPieces() sit on a plain QPdfWriter, so they yield null here.
    auto *writer = dynamic_cast<OverlayWriter *>(painter.device());
    return writer ? writer->owner : nullptr;
}

QPainter *PdfOutput::beginPage(QSizeF size)
{
    if (d->closed || d->inPage || !d->error.isEmpty())
        return nullptr;
    if (size.isEmpty())
        size = d->defaultSize;
    const QPageSize pageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch);
    if (!d->writer) {
        if (!d->startWriter(this, pageSize))
            return nullptr;
    } else {
        // The size applies to the page that newPage() opens. The first page skips this branch
        // because begin() has already opened it; another newPage() there would put overlay and
        // output pages out of step.
        d->writer->setPageSize(pageSize);
        d->writer->newPage();
    }
    d->pages.push_back(PdfOutputPage { size, {}, {} });
    d->blend = BlendMode::Normal;
    // The first segment is added without startSegment(): markers stand between segments, so none
    // may precede it.
    PdfOutputItem segment;
    segment.overlayPage = int(d->pages.size()) - 1;
    d->segmentsOnPage = 1;
    d->pages.back().items.push_back(std::move(segment));
    // Matched by the restore() in endPage(), which keeps this page's transform, clip and pen from
    // the next one. Callers must balance their own save() calls.
    d->painter.save();
    d->inPage = true;
    return &d->painter;
}

void PdfOutput::endPage()
{
    if (!d->inPage)
        return;
    d->painter.restore();
    d->inPage = false;
}

bool PdfOutput::isInPage() const
{
    return d->inPage;
}

int PdfOutput::pageCount() const
{
    return int(d->pages.size());
}

void PdfOutput::placePage(const PdfPage &page, const QTransform &pageToPainter)
{
    if (!d->inPage)
        return;
    if (page.document()->isLocked())
        return; // a locked document shows nothing, as when drawn on a bitmap
    PdfOutputItem placed;
    placed.multiply = d->blend == BlendMode::Multiply;
    placed.source = page.document();
    placed.pageNumber = page.number();
    placed.cropBox = page.layoutBox();
    const QTransform toDevice = d->painter.combinedTransform();
    // Qt applies the left factor first: page to painter, then painter to device. If pageToPainter
    // sends (0, 800) to (0, 0) and the painter is translated by (50, 20), that corner lands at
    // (50, 20).
    placed.toDevice = pageToPainter * toDevice;
    // Only the bounding rectangle of the clip is kept, so a placed page is not cut to a curved or
    // slanted outline.
    if (d->painter.hasClipping())
        placed.clip = toDevice.mapRect(d->painter.clipBoundingRect());
    d->pages.back().items.push_back(std::move(placed));
    d->startSegment();
}

bool PdfOutput::drawPieces(int count, const std::function<void(QPainter &, int)> &draw)
{
    if (!d->inPage || count < 1)
        return false;
    const QString folder = fnd::StandardFolders::temporaryFolder();
    if (folder.isEmpty())
        return false;
    std::vector<std::unique_ptr<QTemporaryFile>> files;
    for (int i = 0; i < count; ++i) {
        files.push_back(std::make_unique<QTemporaryFile>(folder + QStringLiteral("/piece-XXXXXX.pdf")));
        if (!files.back()->open())
            return false;
    }
    const QPageSize pageSize(d->pages.back().size, QPageSize::Point, QString(), QPageSize::ExactMatch);
    const QTransform transform = d->painter.combinedTransform();
    const bool clipped = d->painter.hasClipping();
    // Held in device coordinates, hence set on each piece's painter before its transform; set
    // afterwards, it would be transformed twice.
    const QPainterPath clip = clipped ? transform.map(d->painter.clipPath()) : QPainterPath();
    // Chars rather than vector<bool>, whose packed bits would make threads write to the same byte.
    std::vector<char> drawn(size_t(count), 0);
    // Each piece has its writer, painter and fonts to itself; its file is touched by no other
    // thread until every piece is done.
    auto drawOne = [&](int i) {
        QPdfWriter writer(files[size_t(i)].get());
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setPageSize(pageSize);
        QPainter painter;
        if (!painter.begin(&writer))
            return;
        if (clipped)
            painter.setClipPath(clip);
        painter.setTransform(transform);
        draw(painter, i);
        drawn[size_t(i)] = painter.end();
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(count - 1));
    for (int i = 1; i < count; ++i)
        threads.emplace_back(drawOne, i);
    // With a count of 4, three threads draw pieces 1 to 3 while the caller draws piece 0.
    drawOne(0);
    // All threads must be done before the results are read and before the locals they use by
    // reference go away.
    for (std::thread &thread : threads)
        thread.join();
    // Every piece is checked before any is added, so the page gets all of them or none. The file
    // is closed first, because buffered data may fail only when written out.
    for (int i = 0; i < count; ++i) {
        files[size_t(i)]->close();
        if (!drawn[size_t(i)] || files[size_t(i)]->error() != QFileDevice::NoError)
            return false;
    }
    for (auto &file : files) {
        PdfOutputItem piece;
        piece.pieceFile = file->fileName();
        piece.multiply = d->blend == BlendMode::Multiply;
        d->pages.back().items.push_back(std::move(piece));
        // The file object is kept because its destruction deletes the file, which the composer
        // opens by name in close().
        d->pieceFiles.push_back(std::move(file));
    }
    d->startSegment();
    return true;
}

void PdfOutput::setBlendMode(BlendMode mode)
{
    if (!d->inPage || mode == d->blend)
        return;
    // Set before startSegment(), which copies the mode into the new segment.
    d->blend = mode;
    d->startSegment();
}

PdfOutput::BlendMode PdfOutput::blendMode() const
{
    return d->blend;
}

void PdfOutput::addLink(const QRectF &rect, const QString &uri)
{
    if (!d->inPage || uri.isEmpty())
        return;
    // Under a rotated transform this is the bounding rectangle of the turned area.
    d->pages.back().links.push_back(
        PdfOutputLink { d->painter.combinedTransform().mapRect(rect), uri.toUtf8() });
}

bool PdfOutput::close()
{
    // A repeated call writes nothing and reports the first outcome again.
    if (d->closed)
        return d->error.isEmpty();
    endPage();
    d->closed = true;
    if (d->painter.isActive())
        d->painter.end();
    // The order matters: ending the painter completes the PDF, and closing the file after the
    // writer is gone puts all of it on disk for the composer.
    d->writer.reset();
    if (d->overlayFile)
        d->overlayFile->close();
    if (!d->error.isEmpty())
        return false;
    // The overlay path is empty when no page was ever begun.
    const bool ok = PdfOutputComposer::write(
        d->overlayFile ? d->overlayFile->fileName() : QString(), d->marker, d->pages, d->path, &d->error);
    d->overlayFile.reset();
    d->pieceFiles.clear();
    return ok;
}

QString PdfOutput::errorString() const
{
    return d->error;
}

QString PdfOutput::path() const
{
    return d->path;
}

} // namespace pdfkit
