#pragma once
// The reader's page bookmarks and page notes.
//
// A bookmark is a note of the hidden bookmark notebook whose book, page and position name the
// current page; the store answers it by those fields, so at most one exists per page. Its id joins
// the bookmark notebook's own root list, so no notebook lists another notebook's note. A page note
// is a note of the current notebook at a point of a page, without an excerpt.
//
// Only PDF pages are served: a reader that shows no PDF page answers no page, so it makes neither.
// Every change is saved through the one edit path before the call returns.
// Thread contract: main thread only (the store's main context).
#include "reader/LocationString.h"

#include <QPointF>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class CvBookNote;

class PageBookmarks
{
public:
    // A point of a shown PDF page: its 1-based page and the point in the engine's page units.
    struct PagePoint
    {
        int page = 0;
        QPointF point;
    };

    // What the bookmarks ask of the reader that shows the pages. The reader's owner implements it.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // The open book as notes name it (empty: none), and the notebook read.
        virtual QString bookMd5() const = 0;
        virtual QString topicId() const = 0;
        // The current 1-based page of a shown PDF (below 1: no PDF page).
        virtual int currentPdfPage() const = 0;
        // The PDF page under a point in window coordinates (in the vertical layout the page at the
        // point's height in the middle of the view, in the paged layout the current page) and the
        // point at that height `xFraction` of the page's width from its left edge; nullopt when no
        // PDF page is there.
        virtual std::optional<PagePoint> pagePointAt(const QPointF &windowPoint, double xFraction) const = 0;
        // The notebook pane's focus note a new note follows (null: none, or not asked for).
        virtual std::shared_ptr<CvBookNote> notebookFocusNote() const = 0;
        // A page note was made and saved: the reader focuses it.
        virtual void focusNewNote(const std::shared_ptr<CvBookNote> &note) = 0;
        // The object the notifications name as their sender.
        virtual const void *sender() const = 0;
    };

    explicit PageBookmarks(std::unique_ptr<Reader> reader);
    ~PageBookmarks();
    PageBookmarks(const PageBookmarks &) = delete;
    PageBookmarks &operator=(const PageBookmarks &) = delete;

    // The location string (LocationString) of the current page for a bookmark, and of a point in
    // window coordinates for a page note, anchored a tenth of the page's width from its left edge.
    // Empty when no PDF page is there.
    QString getCurrentBookMark() const;
    QString getCurrentBookMarkFromWindowPos(const QPointF &point) const;
    // The bookmark note of the current page, or null (also when no page is open).
    std::shared_ptr<CvBookNote> currentBookmark() const;
    bool isCurrentPageBookmarking() const { return currentBookmark() != nullptr; }
    // Makes the bookmark of the current page in the bookmark notebook and saves; false when the page
    // has one already or there is no page. Removing deletes it and saves; false when there is none.
    // Both post RefreshAfterDBChange {topicid: the bookmark notebook} when they changed something.
    bool addBookmarkForCurrentPage();
    bool removeBookmarkOfCurrentPage();
    // A page note of the current notebook at a point in window coordinates (undo step
    // "addBookmark"), saved and focused; `initContent` (null, a string or a QImage) gives it a title
    // or its one comment. With corvane_insertafterfocus it follows the notebook pane's focus note.
    // Null when no page is under the point.
    std::shared_ptr<CvBookNote> addBookmarkForCurrentPageFromWindowPos(
        const QPointF &point, const QVariant &initContent);

private:
    // The bookmark fields of the current page in the bookmark notebook (nullopt: no page).
    std::optional<LocationString::Fields> currentBookmarkFields() const;

    std::unique_ptr<Reader> m_reader;
};
