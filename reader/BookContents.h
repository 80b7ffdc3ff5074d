#pragma once
// The contents of the open book as the reader pane's contents table shows them: the rows and their
// entries, folding, the focus row that follows the reading place, the rows' note counts and page
// badges, and turning the contents into a tree of notes.
//
// Rows and entries: tocAll holds every entry depth first and changes only when a book opens or
// closes (setEntries, clear); toc holds the rows shown, which are tocAll without the descendants of
// folded entries ("branchClose"). Only folding and setEntries rebuild toc, always from tocAll, so
// the two never disagree.
//
// The book, the place and what a chosen row leads to are the host's (BookContentsHost): the reader
// that owns these contents.
// Thread contract: main thread only.
#include <QDateTime>
#include <QList>
#include <QVariant>

#include <memory>
#include <optional>

class BookContentsHost;
class CvBookNote;
class CvTopic;
class TOCCell;
class TOCTableSource;

namespace ui {
class TableView;
class TableViewCell;
struct IndexPath;
} // namespace ui

class BookContents : public std::enable_shared_from_this<BookContents>
{
public:
    explicit BookContents(BookContentsHost &host);
    ~BookContents();
    BookContents(const BookContents &) = delete;
    BookContents &operator=(const BookContents &) = delete;

    // ---- Entries ------------------------------------------------------------------------------
    // Takes the book's contents flattened depth first (each entry with "title", "link" (its page,
    // 0 when the engine could not place it), "level" and "childCount"): every branch below the top
    // level starts folded, so the rows shown are the entries of levels 0 and 1. The table is not
    // reloaded: the opening book does that once its pages are laid out (reloadTable).
    void setEntries(QVariantList all);
    // Forgets the entries (a book closes) and reloads the table.
    void clear();
    void reloadTable();
    // The rows shown, and every entry flattened.
    const QVariantList &toc() const { return m_toc; }
    const QVariantList &tocAll() const { return m_tocAll; }

    // ---- The table ----------------------------------------------------------------------------
    // The reader pane's contents table (null: none). Setting one makes these contents its data
    // source and delegate; the pane shares one table between its readers and hands it to the
    // active one.
    const std::shared_ptr<ui::TableView> &tocView() const { return m_tocView; }
    void setTocView(std::shared_ptr<ui::TableView> table);
    // The table's questions: one section, a row per shown entry, 60 points a row, a TOCCell per row
    // (its note count and page badge only for a PDF). The table asks for the rows whenever it
    // loads them: the rows' note counts are then counted again, all in one pass, a turn after the
    // rows show (the cells show their counts once it ran).
    int numberOfSectionsInTableView(ui::TableView *tableView) const;
    int tableViewNumberOfRowsInSection(ui::TableView *tableView, int section);
    qreal tableViewHeightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) const;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath);
    // A chosen row: a PDF goes to the entry's page, then the host hears that a row was chosen, so
    // that the popover closes. An entry without a page of the document (an outline destination the
    // engine could not resolve reads as page 0) goes nowhere; the popover still closes. A row
    // outside the list does nothing.
    void tableViewDidSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath);

    // ---- Focus row and folding ----------------------------------------------------------------
    // Selects the row of the last entry at or before the current page in the contents table.
    // Nothing while a fold changes the table, when the table shows a different number of rows
    // (another reader's contents), or when the selected row already is that row or already names
    // the current page. Stamps lastTOCRefreshDate (the scrolling's throttle reads it).
    void refreshFocusOfTOC();
    const QDateTime &lastTOCRefreshDate() const { return m_lastTOCRefreshDate; }
    bool lockTOCKRefresh() const { return m_lockTOCKRefresh; }
    // Folds or unfolds the entry shown at `row`: its descendants leave or rejoin the rows in one
    // batch of row changes (deleted or inserted right after it, its own row reloaded). A table
    // that refuses the batch is reloaded whole. Rows outside the list do nothing.
    void expandOrCollapseTOCEntry(int row);

    // ---- Note counts and the book's place -----------------------------------------------------
    // The notes of the current notebook on this book in the section of the PDF entry shown at
    // `row`: from its page up to, not including, the next row's page (1000000 after the last row).
    int notesCountOfTOCRow(int row) const;
    // notesCountOfTOCRow of every row, in one pass over the notebook's notes on the book.
    QList<int> notesCountsOfTOCRows() const;
    // Where a book stands in a notebook: 0 its main book, n >= 1 entry n of its extra books, -1
    // neither (also for a null notebook).
    static int bookIndex(const QString &bookmd5, const CvTopic *topic);

    // ---- Importing the contents as notes ------------------------------------------------------
    // Turns every contents entry (folded or not) into a note of notebook `topicid` under a new
    // root note "Table of Contents", nested as the entries are, as the one undo step "importTOC",
    // and saves. An entry on a page gets that page and the place "0,0"; one without a page of the
    // book gets no place. Answers the root, or null when there are no contents rows (nothing is
    // made) or the save failed and the store dropped the notes again.
    std::shared_ptr<CvBookNote> importTOCNotes(const QString &topicid);

private:
    void countTOCNotes();
    void showTOCNoteCount(TOCCell *cell, int count) const;
    // The index in tocAll of each shown row: every entry but the descendants of folded ones.
    QList<int> tocRowIndexes() const;
    void rebuildRows();
    // The page of a contents entry ("link"); 0 when the engine could not place it.
    static int tocEntryPage(const QVariant &entry);

    BookContentsHost &m_host;
    QVariantList m_toc;
    QVariantList m_tocAll;
    std::shared_ptr<ui::TableView> m_tocView;
    std::shared_ptr<TOCTableSource> m_tocSource;
    // The rows' note counts of the last count, until the table loads its rows again.
    std::optional<QList<int>> m_tocNoteCounts;
    QDateTime m_lastTOCRefreshDate;
    bool m_lockTOCKRefresh = false;
};
