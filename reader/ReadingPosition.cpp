// Where the reader is in its book.
#include "reader/ReadingPosition.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookConfig.h"
#include "pdf/view/PdfObjCAPI.h"
#include "pdf/view/PdfView.h"
#include "platform/foundation/Clock.h"
#include "reader/ReaderDocument.h"

ReadingPosition::ReadingPosition(const ReaderDocument &document)
    : m_document(document)
{
}

void ReadingPosition::setReadingPosition(int page, double percent)
{
    m_currPage = page;
    m_currPagePercent = percent;
}

void ReadingPosition::gotoPage(int page)
{
    PdfModel *pdf = m_document.handle();
    const QDateTime now = fnd::Clock::now();
    // An invalid date, as after a book closed, collects at once. Otherwise a turn 4999 ms after
    // the last collection skips it and one at 5000 ms collects. Skipped turns leave the date
    // alone, so steady page turning cannot put the collection off forever.
    if (pdf && (!m_lastGCDate.isValid() || m_lastGCDate.msecsTo(now) >= kEngineCollectionIntervalMs)) {
        PdfObjCAPI(pdf).runGC();
        m_lastGCDate = now;
    }
    // Recorded without a PDF too, where no engine has to move.
    m_currPage = page;
    if (pdf)
        pdfGotoPage(page);
}

void ReadingPosition::pdfGotoPage(int page)
{
    PdfModel *pdf = m_document.handle();
    int count = 0;
    if (!pdf || PdfViewGetPageCount(pdf, &count) != 0 || count <= 0)
        return;
    PdfViewSetPriorityPage(pdf, page);
    PdfViewGoToPage(pdf, page);
}

void ReadingPosition::readingPositionChanged()
{
    if (!m_currBookLocation)
        m_currBookLocation.emplace();
    m_currBookLocation->currpage = m_currPage;
}

void ReadingPosition::keepIn(CvBookConfig &config) const
{
    const std::optional<BookLocation> &at = m_currBookLocation;
    // The location's page wins over m_currPage: with 4 in the location and 9 current, 4 is written
    // until readingPositionChanged copies the 9 across.
    config.setValue(attr::kCurrpage, at && at->currpage.isValid() ? at->currpage : QVariant(m_currPage));
    if (at && at->currpageoff.isValid())
        config.setValue(attr::kCurrpageoff, at->currpageoff);
    config.setValue(attr::kCurrpagepercent,
        at && at->currpagepercent.isValid() ? at->currpagepercent : QVariant(m_currPagePercent));
}

void ReadingPosition::bookOpening()
{
    m_lastGCDate = fnd::Clock::now();
}

void ReadingPosition::bookClosed()
{
    // The invalid date lets the next gotoPage collect at once, unless bookOpening sets it first.
    // The current page and percent keep their values.
    m_lastGCDate = {};
    m_currBookLocation.reset();
}
