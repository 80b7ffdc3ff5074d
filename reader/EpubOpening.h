#pragma once
// Opening an EPUB book in a reader and counting its screen pages: the package is unpacked once into
// the book's cache folder (EpubCache), the book's document and search are made from it, the font,
// text size and place come back from the book's settings record, and the counting of every spine
// page's screen pages starts (EPubDocument), polled every kPollMs until it ends; meanwhile the
// slider is hidden and, after kProgressDelayMs, the progress bar shows the share counted. Once
// counted the slider runs over the screen pages of the whole book, its value the screen page shown
// (updateSlider), its label "(spine page:percent) value / maximum".
//
// States: closed (no document) -> open, counting -> open, counted; a new text size, font or layout
// counts again; close() stops counting and search and forgets the document.
// Thread contract: main thread only.
#include "reader/BookLocation.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class BookContents;
class CvBook;
class CvBookConfig;
class EPubDocument;
class EPubWebView;
class EpubPages;
class EpubSearch;
class OpenBook;
class PageLayout;
class PageSlider;
class ReadingPosition;
struct EpubPageRange;

class EpubOpening
{
public:
    // What the opening asks of the reader.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // The note audio player stops; the reader's queue runs one operation at a time for a second.
        virtual void stopAudio() = 0;
        virtual void throttleQueue() = 0;
        // The paging scroll view back at its origin for the book's slots, paging, not zooming.
        virtual void resetPagingView() = 0;
        // The paging scroll view's size (the size every screen page is counted at).
        virtual QSizeF pageSize() const = 0;
        // The scroll handling once, as if the paging scroll view had scrolled (the slider shows).
        virtual void scrolledOnce() = 0;
        // A visible container counted again (its range corrected).
        virtual void pageCountChanged(EPubWebView &view) = 0;
        // The note line takes the book's notes afresh `seconds` from now.
        virtual void refreshNotesLater(double seconds) = 0;
        // The progress display of the open goes `seconds` from now.
        virtual void stopHudLater(double seconds) = 0;
        // The notebook the book opens in: its last visit becomes the book's.
        virtual void touchLastVisit(CvBook &book) = 0;
    };

    static constexpr int kDefaultFontSize = 116;
    static constexpr int kMinimumFontSize = 100;
    static inline const QString kDefaultFontName = QStringLiteral("Helvetica Neue");
    static constexpr int kPollMs = 500;
    static constexpr int kProgressDelayMs = 800;
    static constexpr double kOpenCountDelay = 3.0;
    static constexpr double kChangeCountDelay = 0.1;
    static constexpr int kSliderRetryMs = 100;

    EpubOpening(std::unique_ptr<Reader> reader, OpenBook &book, ReadingPosition &position, PageLayout &layout,
        EpubPages &pages, PageSlider &slider, BookContents &contents);
    ~EpubOpening();
    EpubOpening(const EpubOpening &) = delete;
    EpubOpening &operator=(const EpubOpening &) = delete;

    // Opens the book (its suffix was checked) at the note `noteid`, the location or the stored
    // place; false when the package cannot be unpacked or read (the reader stays closed).
    bool epubOpenBook(const std::shared_ptr<CvBook> &book, std::shared_ptr<CvBookConfig> config,
        const QString &noteid, const std::optional<BookLocation> &location);
    // Stops counting and search and forgets the document.
    void close();

    EPubDocument *document() const { return m_document.get(); }
    EpubSearch *search() const { return m_search.get(); }
    const QString &folder() const { return m_folder; }

    // ---- Text size and font -------------------------------------------------------------------
    int epubFontSize() const { return m_fontSize; }
    // Below kMinimumFontSize it is kMinimumFontSize; with a book open it is stored, given to the
    // visible pages and counted again (unless an open restores it).
    void setEpubFontSize(int size);
    const QString &epubFontName() const { return m_fontName; }
    void setEpubFontName(const QString &name);

    // ---- Counting and the slider --------------------------------------------------------------
    // Counting for the current layout starts `delaySeconds` from now.
    void refreshEpubPages(double delaySeconds);
    // The poll: the progress while counting; at the end the slider spans every screen page.
    void checkRefreshOver();
    bool counting() const { return m_polling; }
    // The slider range of the open book: 1 to the spine pages, or to the screen pages once counted.
    void refeshSliderRange();
    // The slider on the screen page shown; the place inside the spine page kept in the location.
    void updateSlider();
    // The slider was let go at a value: the spine page and column it names.
    void refreshSlider();
    // The slider moves: its label names the spine page and percent of the value.
    void refreshSliderLabel();
    // The 1-based spine page and its fraction a 1-based slider value lands on (paged: 0.2 into the
    // column); nullopt outside the ranges.
    static std::optional<std::pair<int, double>> placeOfValue(
        const QList<EpubPageRange> &ranges, int value, bool paged);
    // "(%d:%02d) %d / %d".
    static QString placeLabel(int page, int percent, int value, int maximum);

private:
    void schedulePoll();
    void showProgress();

    std::unique_ptr<Reader> m_reader;
    OpenBook &m_book;
    ReadingPosition &m_position;
    PageLayout &m_layout;
    EpubPages &m_pages;
    PageSlider &m_slider;
    BookContents &m_contents;
    std::unique_ptr<EPubDocument> m_document;
    std::unique_ptr<EpubSearch> m_search;
    QString m_folder;
    int m_fontSize = kDefaultFontSize;
    QString m_fontName = kDefaultFontName;
    bool m_disableRefresh = false;
    bool m_polling = false;
    bool m_lockSlider = false; // while counting: the slider waits
};
