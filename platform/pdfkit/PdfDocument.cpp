#include "platform/pdfkit/PdfDocument.h"

#include "platform/pdfkit/MuContext.h"
#include "platform/pdfkit/PdfPage.h"

#include <QFileInfo>

#include <mupdf/pdf.h>

namespace pdfkit {
namespace {

// Small C-style wrappers: every fz_try lives here, with no C++ object in scope that a longjmp
// could skip.

pdf_document *tryOpen(fz_context *ctx, const char *path)
{
    pdf_document *doc = nullptr;
    fz_var(doc);
    fz_try(ctx)
    {
        doc = pdf_open_document(ctx, path);
        pdf_count_pages(ctx, doc); // a file with no readable page tree is not a PDF to us
    }
    fz_catch(ctx)
    {
        pdf_drop_document(ctx, doc);
        doc = nullptr;
    }
    return doc;
}

int tryCountPages(fz_context *ctx, pdf_document *doc)
{
    int count = 0;
    fz_var(count);
    fz_try(ctx)
    {
        count = pdf_count_pages(ctx, doc);
    }
    fz_catch(ctx)
    {
        count = 0;
    }
    return count;
}

pdf_obj *tryPageObject(fz_context *ctx, pdf_document *doc, int index)
{
    pdf_obj *obj = nullptr;
    fz_var(obj);
    fz_try(ctx)
    {
        obj = pdf_lookup_page_obj(ctx, doc, index);
    }
    fz_catch(ctx)
    {
        obj = nullptr;
    }
    return obj;
}

int tryPageNumber(fz_context *ctx, pdf_document *doc, pdf_obj *page)
{
    int index = -1;
    fz_var(index);
    fz_try(ctx)
    {
        index = pdf_lookup_page_number(ctx, doc, page);
    }
    fz_catch(ctx)
    {
        index = -1;
    }
    return index;
}

bool tryNeedsPassword(fz_context *ctx, pdf_document *doc)
{
    int needs = 1;
    fz_var(needs);
    fz_try(ctx)
    {
        needs = pdf_needs_password(ctx, doc);
    }
    fz_catch(ctx)
    {
        needs = 1;
    }
    return needs != 0;
}

int tryAuthenticate(fz_context *ctx, pdf_document *doc, const char *password)
{
    int ok = 0;
    fz_var(ok);
    fz_try(ctx)
    {
        ok = pdf_authenticate_password(ctx, doc, password);
    }
    fz_catch(ctx)
    {
        ok = 0;
    }
    return ok;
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
    fz_context *ctx = MuContext::current();
    if (!ctx)
        return nullptr;
    const QByteArray utf8 = path.toUtf8();
    pdf_document *doc = tryOpen(ctx, utf8.constData());
    if (!doc)
        return nullptr;
    auto data = std::make_shared<PdfDocumentData>(doc);
    // Asked once, before any password: asking again after an unlock would retry the empty password
    // and overwrite the key that the unlock computed.
    data->locked = tryNeedsPassword(ctx, doc);
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(data)));
}

bool PdfDocument::isLocked() const
{
    std::lock_guard<std::recursive_mutex> guard(m_data->mutex);
    return m_data->locked;
}

bool PdfDocument::unlock(const QByteArray &password)
{
    std::lock_guard<std::recursive_mutex> guard(m_data->mutex);
    // A failed attempt overwrites MuPDF's key buffer, so an unlocked document is never tried again.
    if (!m_data->locked)
        return true;
    if (tryAuthenticate(MuContext::current(), m_data->doc, password.constData()))
        m_data->locked = false;
    return !m_data->locked;
}

int PdfDocument::pageCount() const
{
    std::lock_guard<std::recursive_mutex> guard(m_data->mutex);
    return tryCountPages(MuContext::current(), m_data->doc);
}

std::unique_ptr<PdfPage> PdfDocument::page(int number) const
{
    std::lock_guard<std::recursive_mutex> guard(m_data->mutex);
    fz_context *ctx = MuContext::current();
    if (number < 1 || number > tryCountPages(ctx, m_data->doc))
        return nullptr;
    pdf_obj *obj = tryPageObject(ctx, m_data->doc, number - 1);
    if (!obj)
        return nullptr;
    return std::make_unique<PdfPage>(m_data, number, PdfObject(m_data, obj));
}

PdfObject PdfDocument::catalog() const
{
    std::lock_guard<std::recursive_mutex> guard(m_data->mutex);
    fz_context *ctx = MuContext::current();
    return PdfObject(m_data, pdf_dict_get(ctx, pdf_trailer(ctx, m_data->doc), PDF_NAME(Root)));
}

PdfObject PdfDocument::info() const
{
    std::lock_guard<std::recursive_mutex> guard(m_data->mutex);
    fz_context *ctx = MuContext::current();
    return PdfObject(m_data, pdf_dict_get(ctx, pdf_trailer(ctx, m_data->doc), PDF_NAME(Info)));
}

int PdfDocument::pageNumberOf(const PdfObject &pageDictionary) const
{
    if (!pageDictionary.raw() || pageDictionary.document() != m_data)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_data->mutex);
    fz_context *ctx = MuContext::current();
    pdf_obj *raw = pageDictionary.raw();
    pdf_obj *resolved = pdf_resolve_indirect(ctx, raw);
    if (!pdf_is_dict(ctx, resolved))
        return 0;
    // MuPDF finds a page by its object number, so only an indirect reference can be looked up
    // directly; a dictionary met directly is compared with each page's dictionary.
    if (pdf_is_indirect(ctx, raw)) {
        const int index = tryPageNumber(ctx, m_data->doc, raw);
        return index >= 0 ? index + 1 : 0;
    }
    const int count = tryCountPages(ctx, m_data->doc);
    for (int i = 0; i < count; ++i) {
        if (pdf_resolve_indirect(ctx, tryPageObject(ctx, m_data->doc, i)) == resolved)
            return i + 1;
    }
    return 0;
}

} // namespace pdfkit
