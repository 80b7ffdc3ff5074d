// The reader's render documents (the spare swapped in, the next one opened in the background),
// the insets that centre zoomed-out pages, and small services: closing the note badges and the
// author filter of shared notebooks.
#include "reader/BookViewController.h"

#include "base/AppServices.h"
#include "base/CallTrace.h"
#include "platform/foundation/Notification.h"
#include "platform/pdfkit/PdfDocument.h"

void BookViewController::resetRender()
{
    CallTrace::record(QStringLiteral("BookViewController::resetRender"));
    std::shared_ptr<pdfkit::PdfDocument> fresh;
    if (m_pdfDocumentURL.isLocalFile()) {
        const QString path = m_pdfDocumentURL.toLocalFile();
        fresh = pdfkit::PdfDocument::open(path);
        if (fresh && fresh->isLocked() && AppServices::current())
            fresh->unlock(AppServices::current()->passwordForFile(path).toUtf8());
    }
    setPdfDocumentForRender(std::move(fresh));
}

void BookViewController::delayResetRender(bool now)
{
    CallTrace::record(
        QStringLiteral("BookViewController::delayResetRender:"), { { QStringLiteral("now"), now } });
}

void BookViewController::delayResetInset()
{
    CallTrace::record(QStringLiteral("BookViewController::delayResetInset"));
}

void BookViewController::closeAllFootBadge(const fnd::Notification *)
{
    CallTrace::record(QStringLiteral("BookViewController::closeAllFootBadge:"));
}
