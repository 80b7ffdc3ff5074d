// The reader's side of importing its PDF's own annotations: the import and its question are the
// reader's annotation part (PdfAnnotationImport); this source answers what the part asks of the
// reader and hands it the page views' notices.
// Thread contract: main thread only.
#include "reader/BookViewControllerParts.h"

#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "reader/HighlightMaker.h"
#include "reader/PdfAnnotationImport.h"

#include <QUrl>

namespace {
const QByteArray kRefreshAfterImport = QByteArrayLiteral("RefreshHighlights");
constexpr int kRefreshDelayMs = 100;
} // namespace

// The reader as its annotation part sees it; it lives inside that part, so never longer than the
// reader.
class BookViewController::Parts::AnnotationReader : public PdfAnnotationImport::Reader
{
public:
    explicit AnnotationReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    QString topicId() const override { return m_reader.m_parts->book->topicId(); }
    QString bookMd5() const override { return m_reader.m_parts->book->notesMd5(); }
    std::shared_ptr<CvBookNote> highlightWithRect(const QRectF &rect, int page) override
    {
        return m_reader.m_parts->highlightMaker->highlightWithRect(rect, page);
    }
    // Keyed as every other delayed highlight refresh of the reader, so that they run once.
    void refreshHighlightsSoon() override
    {
        BookViewController &reader = m_reader;
        fnd::DelayedCalls::perform(static_cast<const void *>(&reader), kRefreshAfterImport, {},
            kRefreshDelayMs, [&reader] { reader.RefreshHighlights({}); });
    }
    ui::View *view() const override { return m_reader.readerView(); }
    const void *sender() const override { return static_cast<const void *>(&m_reader); }

private:
    BookViewController &m_reader;
};

std::unique_ptr<PdfAnnotationImport> BookViewController::Parts::makeAnnotationImport()
{
    return std::make_unique<PdfAnnotationImport>(*document, std::make_unique<AnnotationReader>(reader));
}
