#include "platform/pdfkit/PdfDocument.h"

#include "pdf/MuCalls.h"
#include "pdf/MuContext.h"

#include "platform/pdfkit/PdfPage.h"

#include <QFileInfo>

namespace pdfkit {
namespace {

// A PDF whose page tree cannot be read is not a document to us; null for both.
pdf_document *openReadable(fz_context *ctx, const char *path)
{
    fz_stream *stream = mu::openFile(ctx, path);
    pdf_document *doc = stream ? mu::openDocument(ctx, stream) : nullptr;
    if (doc && mu::countPages(ctx, doc) < 0) {
        pdf_drop_document(ctx, doc);
        doc = nullptr;
    }
    return doc;
}

// A page count that failed reads as no pages.
int pageCountOf(fz_context *ctx, pdf_document *doc)
{
    const int count = mu::countPages(ctx, doc);
    return count < 0 ? 0 : count;
}

} // namespace

PdfDocument::PdfDocument(PdfDocumentDataPtr data)
    : m_data(std::move(data))
{
}

PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::open(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    fz_context *ctx = MuContext::Get();
    if (!ctx)
        return nullptr;
    const QByteArray utf8 = path.toUtf8();
    pdf_document *doc = openReadable(ctx, utf8.constData());
    if (!doc)
        return nullptr;
    auto data = std::make_shared<PdfDocumentData>(doc);
    data->filePath = QFileInfo(path).absoluteFilePath();
    // Asked once, before any password: asking again after an unlock would retry the empty password
    // and overwrite the key that the unlock computed.
    data->locked = mu::needsPassword(ctx, doc);
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(data)));
}

bool PdfDocument::isLocked() const
{
    return m_data->isLocked();
}

bool PdfDocument::unlock(const QByteArray &password)
{
    std::lock_guard<std::recursive_mutex> guard(m_data->mutex);
    // A failed attempt overwrites MuPDF's key buffer, so an unlocked document is never tried again.
    if (!m_data->locked)
        return true;
    if (mu::authenticate(MuContext::Get(), m_data->doc, password.constData()))
        m_data->locked = false;
    return !m_data->locked;
}

int PdfDocument::pageCount() const
{
    std::lock_guard<std::recursive_mutex> guard(m_data->mutex);
    return pageCountOf(MuContext::Get(), m_data->doc);
}

std::unique_ptr<PdfPage> PdfDocument::page(int number) const
{
    std::lock_guard<std::recursive_mutex> guard(m_data->mutex);
    fz_context *ctx = MuContext::Get();
    if (number < 1 || number > pageCountOf(ctx, m_data->doc))
        return nullptr;
    pdf_obj *obj = mu::lookupPageObj(ctx, m_data->doc, number - 1);
    if (!obj)
        return nullptr;
    return std::make_unique<PdfPage>(m_data, number, PdfObject(m_data, obj));
}

PdfObject PdfDocument::catalog() const
{
    std::lock_guard<std::recursive_mutex> guard(m_data->mutex);
    fz_context *ctx = MuContext::Get();
    return PdfObject(m_data, pdf_dict_get(ctx, pdf_trailer(ctx, m_data->doc), PDF_NAME(Root)));
}

PdfObject PdfDocument::info() const
{
    std::lock_guard<std::recursive_mutex> guard(m_data->mutex);
    fz_context *ctx = MuContext::Get();
    return PdfObject(m_data, pdf_dict_get(ctx, pdf_trailer(ctx, m_data->doc), PDF_NAME(Info)));
}

int PdfDocument::pageNumberOf(const PdfObject &pageDictionary) const
{
    if (!pageDictionary.raw() || pageDictionary.document() != m_data)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_data->mutex);
    fz_context *ctx = MuContext::Get();
    pdf_obj *raw = pageDictionary.raw();
    pdf_obj *resolved = pdf_resolve_indirect(ctx, raw);
    if (!pdf_is_dict(ctx, resolved))
        return 0;
    // MuPDF finds a page by its object number, so only an indirect reference can be looked up
    // directly; a dictionary met directly is compared with each page's dictionary.
    if (pdf_is_indirect(ctx, raw)) {
        const int index = mu::lookupPageNumber(ctx, m_data->doc, raw);
        return index >= 0 ? index + 1 : 0;
    }
    const int count = pageCountOf(ctx, m_data->doc);
    for (int i = 0; i < count; ++i) {
        if (pdf_resolve_indirect(ctx, mu::lookupPageObj(ctx, m_data->doc, i)) == resolved)
            return i + 1;
    }
    return 0;
}

} // namespace pdfkit
