#pragma once
// Where the reader is in its book: the current 1-based page, the position inside an EPUB page
// (0 for a PDF) and the location the book opened at, which follows the page as the user reads so
// that the workspace and the hand-off can store it. Moving to a page moves the engine there too;
// on the way the engine shrinks its object store, at most once every 5 s (page turns in a burst
// collect once). Opening a book restarts that interval, closing it forgets the location.
// Thread contract: main thread only.
#include "reader/BookLocation.h"

#include <QDateTime>

#include <optional>

class CvBookConfig;
class ReaderDocument;

class ReadingPosition
{
public:
    // `document` is the reader's open document, which outlives this part.
    explicit ReadingPosition(const ReaderDocument &document);

    // The current 1-based page and the position inside an EPUB page (0 for a PDF).
    int currPage() const { return m_currPage; }
    double currPagePercent() const { return m_currPagePercent; }
    void setCurrPage(int page) { m_currPage = page; }
    void setReadingPosition(int page, double percent);
    // Moves an EPUB reader to a page and a percent inside it.
    void openLinkWithEpubPageNo(int page, double percent) { setReadingPosition(page, percent); }

    // Makes a 1-based page current; with a PDF open the engine shrinks its object store first (at
    // most once every kEngineCollectionIntervalMs) and then moves to the page.
    void gotoPage(int page);
    // Moves the engine to a 1-based page (nothing while the open document has no page).
    void pdfGotoPage(int page);
    static constexpr qint64 kEngineCollectionIntervalMs = 5000;

    // The location the open book opened at (none while no book is open), following the page.
    const std::optional<BookLocation> &currBookLocation() const { return m_currBookLocation; }
    void setCurrBookLocation(const std::optional<BookLocation> &location) { m_currBookLocation = location; }
    // The current page is kept in the location (made when there is none).
    void readingPositionChanged();
    // Writes the place into the book's settings record, where the book opens next time: the
    // location's page, offset and percent, the current page and percent standing in for those the
    // location lacks (an offset is only written when the location has one). The caller saves.
    void keepIn(CvBookConfig &config) const;

    // A PDF opens: the engine collection interval starts now. A book closes: the interval and the
    // location are forgotten.
    void bookOpening();
    void bookClosed();

private:
    const ReaderDocument &m_document;
    int m_currPage = 1;
    double m_currPagePercent = 0;
    std::optional<BookLocation> m_currBookLocation;
    QDateTime m_lastGCDate;
};
