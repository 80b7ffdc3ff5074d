// Opening an EPUB book and counting its pages (see the header).
#include "reader/EpubOpening.h"

#include "base/EpubCache.h"
#include "epub/EPubDocument.h"
#include "epub/EPubWebView.h"
#include "epub/EpubSearch.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/ScrollView.h"
#include "reader/BookContents.h"
#include "reader/BookOpening.h"
#include "reader/EpubPages.h"
#include "reader/OpenBook.h"
#include "reader/PageLayout.h"
#include "reader/PageSlider.h"
#include "reader/ReadingPosition.h"

#include <cmath>

namespace {

// Each delayed call has its own name, so one can be withdrawn or queued again without touching the
// other two; close withdraws them all.
const QByteArray kPoll = QByteArrayLiteral("checkRefreshOver");
const QByteArray kProgress = QByteArrayLiteral("showProgress");
const QByteArray kUpdateSlider = QByteArrayLiteral("updateSlider");

// Children are converted by recursion, which keeps the nesting; an entry without children gets an
// empty list.
QVariantList tocEntries(const std::vector<EpubTocEntry> &entries)
{
    QVariantList list;
    for (const EpubTocEntry &entry : entries)
        list.append(
            QVariantMap { { QStringLiteral("title"), entry.title }, { QStringLiteral("link"), entry.link },
                { QStringLiteral("childrenContents"), tocEntries(entry.children) } });
    return list;
}

} // namespace

EpubOpening::EpubOpening(std::unique_ptr<Reader> reader, OpenBook &book, ReadingPosition &position,
    PageLayout &layout, EpubPages &pages, PageSlider &slider, BookContents &contents)
    : m_reader(std::move(reader))
    , m_book(book)
    , m_position(position)
    , m_layout(layout)
    , m_pages(pages)
    , m_slider(slider)
    , m_contents(contents)
{
}

// close still calls the pages and the book record, so both must be alive when this object goes.
EpubOpening::~EpubOpening()
{
    close();
}

bool EpubOpening::epubOpenBook(const std::shared_ptr<CvBook> &book, std::shared_ptr<CvBookConfig> config,
    const QString &noteid, const std::optional<BookLocation> &location)
{
    m_reader->stopAudio();
    m_pages.setLastFocusEpubPage(0);
    m_reader->throttleQueue();

    // A record from a backup, package or sync peer may name anything: only a file inside the
    // library's documents folder is opened, into a folder named by a hexadecimal md5real.
    const QString relative
        = book->path().isEmpty() ? book->file() : book->path() + QLatin1Char('/') + book->file();
    const QString path = CvModelTool::libraryFilePath(relative);
    const QString folder = EpubCache::readerFolderFor(book->md5real(), book->file());
    if (path.isEmpty() || folder.isEmpty() || !EpubCache::unpackBook(path, folder))
        return false;

    // The path and the unpacking are checked before this point, so a book refused there leaves the
    // current document in place. From here on the old pages are gone, and a failed document leaves
    // m_document null.
    m_pages.clear();
    m_document = EPubDocument::initWithFilename(folder, book);
    if (!m_document)
        return false;
    m_search = EpubSearch::initWithFilename(folder, book);
    m_document->setManagedObjectContext(CvModelTool::sharedInstance()->managedObjectContext());
    m_folder = folder;
    m_book.setEpub(true);

    // The page count and the paging view change under this lock; the pages are tiled by explicit
    // calls further down, once the page to show is known.
    m_layout.setTilingLocked(true);
    m_contents.setEntries(BookOpening::transTOC(tocEntries(m_document->getTOC())));
    // A provisional range: when counting is over, checkRefreshOver replaces it with the end of the
    // last counted range.
    m_slider.setPageCount(m_document->pageCount());
    m_reader->resetPagingView();
    m_layout.setTilingLocked(false);
    m_slider.showSlider(false);
    // Keeps setEpubFontSize below from starting a count of its own. The flag is cleared at the
    // end, just before the single count for the new book starts.
    m_disableRefresh = true;

    // Has to come before the font steps, because setEpubFontSize writes the size into
    // m_book.config(), which must be the new book's record by then.
    m_book.setRecords(book, config);
    if (location) {
        m_position.setCurrBookLocation(location);
    } else {
        BookLocation stored;
        if (config) {
            stored.currpage = config->value(QString(attr::kCurrpage));
            stored.currpageoff = config->value(QString(attr::kCurrpageoff));
            stored.currpagepercent = config->value(QString(attr::kCurrpagepercent));
        }
        m_position.setCurrBookLocation(stored);
    }

    m_fontName = kDefaultFontName;
    if (config) {
        const QString stored = config->string(QString(attr::kFontName));
        if (stored.isEmpty())
            config->setValue(QString(attr::kFontName), kDefaultFontName);
        else
            m_fontName = stored;
        // A scale that was not stored reads as 0; then m_fontSize as it stands is written to the
        // record. A stored fraction is cut off, so 110.5 becomes 110.
        const float scale = config->value(QString(attr::kFontScale)).toFloat();
        if (scale != 0)
            setEpubFontSize(int(scale));
        else
            config->setValue(QString(attr::kFontScale), double(m_fontSize));
    }

    const QDateTime now = fnd::Clock::now();
    book->setValue(QString(attr::kLastvisit), now);
    m_reader->touchLastVisit(*book);

    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto note = noteid.isEmpty() ? nullptr : tool->getNoteFromId(noteid);
    // A note that is found and has a start page decides the place, ahead of any location.
    // startpage counts from 1, the index from 0.
    if (note && note->startpage().isValid()) {
        const int index = m_document->transPageToMem(note->startpage().toInt() - 1);
        m_layout.setPageAtIndex(index);
        // Tiling goes before pageAt, which may still return null; the book then opens at the page
        // without going to the note.
        m_layout.tilePages();
        if (EPubWebView *page = m_pages.pageAt(index))
            page->setAnchorNote(note->noteid(), false, false);
    } else {
        // Relies on the location set above, which happens in both branches, so there is a value to
        // dereference.
        const BookLocation &at = *m_position.currBookLocation();
        // currpage counts from 1. A missing value reads as 0, is raised to 1 and gives 0 for
        // transPageToMem; a stored 5 gives 4.
        const int index = m_document->transPageToMem(qMax(1, at.currpage.toInt()) - 1);
        m_layout.setPageAtIndex(index);
        m_layout.tilePages();
        if (EPubWebView *page = m_pages.pageAt(index)) {
            // A paged layout goes back by column, a vertical one by fraction. A place saved in
            // vertical layout has no currpageoff, so a paged layout falls back to the fraction
            // too.
            if (!m_layout.isVertical() && at.currpageoff.isValid())
                page->setPageOff(at.currpageoff.toInt());
            else if (at.currpagepercent.isValid())
                page->setPercent(at.currpagepercent.toDouble());
        }
    }
    m_reader->stopHudLater(3.0);

    m_layout.tilePages();
    m_disableRefresh = false;
    refreshEpubPages(kOpenCountDelay);
    m_contents.reloadTable();
    m_reader->refreshNotesLater(0.2);
    return true;
}

void EpubOpening::close()
{
    const void *self = this;
    // The queued calls capture this, so they are withdrawn before anything else is taken down. The
    // null checks below let close run again when nothing is open.
    fnd::DelayedCalls::cancelAll(self);
    m_polling = false;
    m_pages.clear();
    if (m_document)
        m_document->stopRefresh();
    if (m_search)
        m_search->stopRefresh();
    m_document.reset();
    m_search.reset();
    m_folder.clear();
    m_book.setEpub(false);
}

// ---- Text size and font -------------------------------------------------------------------------

void EpubOpening::setEpubFontSize(int size)
{
    // Smaller sizes are raised to kMinimumFontSize. The value is kept even with no document open,
    // and a book without a stored scale then takes it over.
    m_fontSize = qMax(kMinimumFontSize, size);
    if (!m_document)
        return;
    if (const auto &config = m_book.config())
        config->setValue(QString(attr::kFontScale), double(m_fontSize));
    m_pages.setFontSize(m_fontSize);
    // The counted ranges belong to the old size, so the slider is hidden until a new count brings
    // it back.
    m_slider.showSlider(false);
    if (!m_disableRefresh)
        refreshEpubPages(kChangeCountDelay);
}

void EpubOpening::setEpubFontName(const QString &name)
{
    // With no document open the name stays only in this member, and epubOpenBook sets it anew from
    // the record or the default.
    m_fontName = name;
    if (!m_document)
        return;
    if (const auto &config = m_book.config())
        config->setValue(QString(attr::kFontName), name);
    m_pages.setFontName(name);
    m_slider.showSlider(false);
    if (!m_disableRefresh)
        refreshEpubPages(kChangeCountDelay);
}

// ---- Counting -------------------------------------------------------------------------------------

void EpubOpening::refreshEpubPages(double delaySeconds)
{
    if (!m_document)
        return;
    // Held until checkRefreshOver sees the ranges complete; meanwhile updateSlider only puts
    // itself off.
    m_lockSlider = true;
    const EPubWebView *current = m_pages.pageAt(m_position.currPage() - 1);
    // The margin comes from the view of the current page; when that page has no view, 0 is used.
    const double margin = current ? current->marginPro() : 0;
    m_document->refreshPages(m_reader->pageSize(), m_fontSize, m_fontName, margin, delaySeconds);
    const void *self = this;
    // Withdrawing first leaves one progress call waiting, however often the font changes in a row;
    // each change starts the delay again.
    fnd::DelayedCalls::cancel(self, kProgress, {});
    fnd::DelayedCalls::perform(self, kProgress, {}, kProgressDelayMs, [this] { showProgress(); });
    m_polling = true;
    schedulePoll();
}

void EpubOpening::schedulePoll()
{
    const void *self = this;
    // At most one poll waits at a time, and checkRefreshOver queues the next one only while the
    // count is unfinished.
    fnd::DelayedCalls::cancel(self, kPoll, {});
    fnd::DelayedCalls::perform(self, kPoll, {}, kPollMs, [this] { checkRefreshOver(); });
}

void EpubOpening::showProgress()
{
    m_slider.showProgress();
}

void EpubOpening::checkRefreshOver()
{
    if (!m_document) {
        m_polling = false;
        return;
    }
    if (!m_document->pageRangeOK()) {
        const int count = m_document->pageCount();
        m_slider.showSlider(false);
        // Progress is the share of ranges already counted: 3 ranges of 12 pages show 0.25. The
        // guard avoids dividing by 0 in a document without pages.
        m_slider.setProgress(count > 0 ? double(m_document->pageRangeLst().size()) / count : 0);
        schedulePoll();
        return;
    }
    m_polling = false;
    const QList<EpubPageRange> &ranges = m_document->pageRangeLst();
    // The end of the last range is the total: a last range at 10 with length 5 gives 15.
    if (!ranges.isEmpty())
        m_slider.setPageCount(ranges.last().location + ranges.last().length);
    m_reader->scrolledOnce();
    // Must be released before updateSlider at the end, which would otherwise only queue itself
    // again.
    m_lockSlider = false;
    for (const auto &page : m_pages.visiblePages())
        m_reader->pageCountChanged(*page);
    updateSlider();
}

void EpubOpening::refeshSliderRange()
{
    if (!m_document)
        return;
    // The document's own page count serves until every range is known, the same provisional range
    // that opening a book sets.
    int maximum = m_document->pageCount();
    const QList<EpubPageRange> &ranges = m_document->pageRangeLst();
    if (m_document->pageRangeOK() && !ranges.isEmpty())
        maximum = ranges.last().location + ranges.last().length;
    m_slider.setPageCount(maximum);
}

// ---- The slider -------------------------------------------------------------------------------------

void EpubOpening::updateSlider()
{
    const void *self = this;
    const int currPage = m_position.currPage();
    const QList<EpubPageRange> ranges = m_document ? m_document->pageRangeLst() : QList<EpubPageRange>();
    if (m_document && m_document->pageRangeOK() && currPage >= 1 && ranges.size() >= currPage) {
        EPubWebView *page = m_pages.pageAt(currPage - 1);
        // During a count, or while the page's view has no page count yet, the place cannot be
        // worked out. The slider stays as it is and the whole method runs again after
        // kSliderRetryMs.
        if (m_lockSlider || (page && page->pageCount() == 0)) {
            fnd::DelayedCalls::cancel(self, kUpdateSlider, {});
            fnd::DelayedCalls::perform(self, kUpdateSlider, {}, kSliderRetryMs, [this] { updateSlider(); });
            return;
        }
        const EpubPageRange &range = ranges.at(currPage - 1);
        int column = 0;
        double percent = 0;
        if (page) {
            const double p = page->percent();
            const ui::ScrollView *inner = page->innerScrollView();
            std::optional<BookLocation> at = m_position.currBookLocation();
            if (!at)
                at = BookLocation();
            double edge = p;
            if (m_layout.isVertical()) {
                column = int(p * range.length);
                at->currpageoff = QVariant();
                const double height = inner ? inner->contentSize().height() : 0;
                // The stored fraction lies half a view before p: with p 0.5, a view 600 high and
                // content 3000 high it is 0.5 - 600 / 6000 = 0.4. The label keeps using p itself.
                edge = height > 0 ? p - page->bounds().height() / (2 * height) : p;
            } else {
                column = EpubPages::columnOf(*page);
                at->currpageoff = column;
                const double width = inner ? inner->contentSize().width() : 0;
                edge = width > 0 ? p - page->bounds().width() / (2 * width) : p;
            }
            // Near the start half a view can exceed p, so the fraction is held at 0.
            at->currpagepercent = qMax(0.0, edge);
            m_position.setCurrBookLocation(at);
            percent = p;
        }
        // The slider counts from 1 over all ranges: location 10 and column 3 give 14. placeOfValue
        // takes the 1 off again.
        const int value = range.location + column + 1;
        m_slider.setPage(value);
        m_slider.showPlace(placeLabel(currPage, int(percent * 100), value, m_slider.maximum()));
    }
    // Also reached when the ranges are not complete or the current page has none; the slider is
    // then shown with its value unchanged.
    m_slider.showSlider(true);
    fnd::DelayedCalls::cancel(self, kUpdateSlider, {});
}

std::optional<std::pair<int, double>> EpubOpening::placeOfValue(
    const QList<EpubPageRange> &ranges, int value, bool paged)
{
    // With ranges of length 10 at 0 and length 4 at 10, value 12 gives v = 11, one column into the
    // second range: page 2 and 1 / 4 = 0.25. A paged layout adds 0.2 of a column, giving 1.2 / 4 =
    // 0.3, which lies inside the column and not on its edge. Value 15 gives v = 14, past the last
    // range, and so no place.
    const int v = value - 1;
    for (int i = 0; i < ranges.size(); ++i) {
        const EpubPageRange &r = ranges.at(i);
        if (r.location <= v && v < r.location + r.length) {
            const double f = r.length > 0 ? (v - r.location + (paged ? 0.2 : 0)) / r.length : 0;
            return std::make_pair(i + 1, f);
        }
    }
    return std::nullopt;
}

QString EpubOpening::placeLabel(int page, int percent, int value, int maximum)
{
    // Page 2, percent 7, value 12 and maximum 14 read "(2:07) 12 / 14". Two digits are the least
    // width, so 100 is shown in full.
    return QStringLiteral("(%1:%2) %3 / %4")
        .arg(page)
        .arg(percent, 2, 10, QLatin1Char('0'))
        .arg(value)
        .arg(maximum);
}

void EpubOpening::refreshSlider()
{
    if (!m_document || !m_document->pageRangeOK())
        return;
    const auto place = placeOfValue(m_document->pageRangeLst(), m_slider.page(), !m_layout.isVertical());
    if (!place)
        return;
    // The page is set before its view is asked for; without a view the move ends at the page and
    // the fraction is dropped. placeOfValue counts pages from 1, hence the - 1.
    m_layout.setPageAtIndex(place->first - 1);
    if (EPubWebView *page = m_pages.pageAt(place->first - 1))
        page->setPercent(place->second);
}

void EpubOpening::refreshSliderLabel()
{
    if (!m_document || !m_document->pageRangeOK())
        return;
    // Uses the same mapping as refreshSlider, so the label names the place that call would go to,
    // but neither page nor position changes here.
    const auto place = placeOfValue(m_document->pageRangeLst(), m_slider.page(), !m_layout.isVertical());
    if (!place)
        return;
    m_slider.showPlace(
        placeLabel(place->first, int(place->second * 100), m_slider.page(), m_slider.maximum()));
}
