/*
 * Keeps a book's outline in two lists, all entries and the rows now shown, and answers the
 * contents table from the shown one. Folding flips a flag in the full list and derives the rows
 * from it again. Note counts lag behind the rows: a PDF cell built without a count queues
 * countTOCNotes, which counts the rows in one pass and fills the cells then visible. Stored counts
 * are matched to rows by position, so loading rows, new entries and clearing drop them. The import
 * walks the full list and nests the new notes by level.
 */
#include "reader/BookContents.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/FlatUIKit.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/NotePosition.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Uuid.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "platform/store/StoreError.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "reader/BookContentsHost.h"
#include "reader/TOCCell.h"
#include "reader/TOCTableSource.h"

namespace {

// The keys of an entry's map. Opening a book writes level and childCount while flattening;
// branchClose is added here, and an entry without it reads as unfolded.
const QString kTitle = QStringLiteral("title");
const QString kLevel = QStringLiteral("level");
const QString kLink = QStringLiteral("link");
const QString kChildCount = QStringLiteral("childCount");
const QString kBranchClose = QStringLiteral("branchClose");
// The end of the last row's section: past any page a book has.
constexpr int kLastSectionEnd = 1000000;
const QByteArray kCountTOCNotes = QByteArrayLiteral("countTOCNotes");

// The badge of a row: the page, with the book's place in the notebook before it for an extra book.
std::shared_ptr<ui::BadgeView> pageBadge(int bookIndex, int page)
{
    // The index is 0 for the main book and -1 for a book the notebook does not have, so both show
    // the bare page; extra book 2 on page 15 gives " (2) 15".
    const QString text
        = bookIndex > 0 ? QStringLiteral(" (%1) %2").arg(bookIndex).arg(page) : QString::number(page);
    ui::BadgeViewStyle style;
    style.text = toQColor(InterfaceTheme::defaultTextColor());
    style.inset = toQColor(InterfaceTheme::defaultBackgroundColor());
    style.framed = false;
    style.frame = Qt::white;
    style.shining = false;
    // Longer texts shrink so that scale times length stays 4: " (2) 15" has 7 characters and gets
    // about 0.57. Up to 5 characters the scale is 0.8, which is also 4 / 5, so the size does not
    // jump between the two cases.
    style.scale = text.size() < 6 ? 0.8 : 4.0 / text.size();
    auto badge = std::make_shared<ui::BadgeView>();
    badge->setStyle(style);
    badge->setHidesWhenZero(false);
    badge->setText(text);
    return badge;
}

} // namespace

BookContents::BookContents(BookContentsHost &host)
    : m_host(host)
{
}

// The table may outlive these contents (the pane holds it): the source lets go of it as it goes.
BookContents::~BookContents()
{
    // The queued count holds a plain pointer to this object, so it must not be left to run
    // afterwards.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

// ---- Entries --------------------------------------------------------------------------------

void BookContents::setEntries(QVariantList all)
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kCountTOCNotes, {});
    m_tocNoteCounts.reset();
    m_tocAll = std::move(all);
    m_toc.clear();
    for (QVariant &entry : m_tocAll) {
        QVariantMap row = entry.toMap();
        const int level = row.value(kLevel).toInt();
        // Level 0 branches stay open so that level 1 shows. The row is a copy, so the flag has to
        // be written back to the full list; the shown list takes the same flagged copy.
        if (level > 0 && row.value(kChildCount).toInt() > 0) {
            row.insert(kBranchClose, true);
            entry = row;
        }
        // tocRowIndexes would choose the same rows, now that the level 1 branches are folded:
        // levels 0, 1, 2, 1 show entries 0, 1 and 3.
        if (level == 0 || level == 1)
            m_toc.append(row);
    }
}

void BookContents::clear()
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kCountTOCNotes, {});
    m_tocNoteCounts.reset();
    // Emptied before the reload, because the table's row count is answered from this list.
    m_toc.clear();
    m_tocAll.clear();
    reloadTable();
}

void BookContents::reloadTable()
{
    if (m_tocView)
        m_tocView->reloadData();
}

// ---- The table ------------------------------------------------------------------------------

void BookContents::setTocView(std::shared_ptr<ui::TableView> table)
{
    if (!m_tocSource)
        m_tocSource = std::make_shared<TOCTableSource>(*this);
    m_tocView = std::move(table);
    m_tocSource->attach(m_tocView);
}

int BookContents::numberOfSectionsInTableView(ui::TableView *) const
{
    return 1;
}

int BookContents::tableViewNumberOfRowsInSection(ui::TableView *, int)
{
    // The table loads its rows: their counts may have changed since (notes made or removed,
    // another folding), so they are counted again once the rows show.
    m_tocNoteCounts.reset();
    return int(m_toc.size());
}

qreal BookContents::tableViewHeightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) const
{
    return TOCCell::kRowHeight;
}

std::shared_ptr<ui::TableViewCell> BookContents::tableViewCellForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    std::shared_ptr<TOCCell> cell = tableView
        ? std::dynamic_pointer_cast<TOCCell>(
            tableView->dequeueReusableCellWithIdentifier(TOCCell::kReuseIdentifier))
        : nullptr;
    if (!cell)
        cell = std::make_shared<TOCCell>();
    cell->setBackgroundColor(Qt::transparent);
    const int row = indexPath.row;
    if (row < 0 || row >= m_toc.size())
        return cell;
    const QVariantMap entry = m_toc[row].toMap();
    // The reference is empty unless a shared_ptr owns these contents, so they have to be created
    // that way for the cell to reach them.
    cell->setController(weak_from_this());
    cell->setInfoDic(entry);
    // A reused cell may still carry the count and badge of its former row. An EPUB row sets
    // neither below and a PDF row may have no count yet, so both are cleared first.
    cell->notesLabel()->setText({});
    cell->setPageNoBadge(nullptr);
    if (!m_host.contentsBookIsEpub()) {
        const QString md5 = m_host.contentsBookMd5();
        const std::shared_ptr<CvTopic> topic
            = CvModelTool::sharedInstance()->getTopicFromId(m_host.contentsTopicId());
        // The rows show first; their counts follow from one pass on the next turn.
        if (m_tocNoteCounts && row < m_tocNoteCounts->size())
            showTOCNoteCount(cell.get(), m_tocNoteCounts->at(row));
        else
            fnd::DelayedCalls::perform(
                static_cast<const void *>(this), kCountTOCNotes, {}, 0, [this] { countTOCNotes(); });
        cell->setPageNoBadge(pageBadge(bookIndex(md5, topic.get()), tocEntryPage(entry)));
    }
    ui::Label *text = cell->textLabel();
    text->setText(entry.value(kTitle).toString());
    text->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
    text->setFont(ui::Font::systemFont(entry.value(kLevel).toInt() == 0 ? 16 : 14));
    return cell;
}

void BookContents::tableViewDidSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    const int row = indexPath.row;
    if (row < 0 || row >= m_toc.size())
        return;
    const int page = tocEntryPage(m_toc[row]);
    // Page 0 and pages past the end do not pass: in a book of 100 pages an entry for page 120
    // opens nothing.
    if (!m_host.contentsBookIsEpub() && page >= 1 && page <= m_host.contentsPageCount())
        m_host.openContentsPage(page);
    m_host.contentsRowChosen();
}

// ---- Focus row and folding ------------------------------------------------------------------

void BookContents::refreshFocusOfTOC()
{
    // Folding changes the list and the table one after the other, so a selection made in between
    // could name a row that only one of them has.
    if (m_lockTOCKRefresh)
        return;
    // Stamped before the checks below, so a call that finds nothing to select counts for the
    // throttle too.
    m_lastTOCRefreshDate = fnd::Clock::now();
    ui::TableView *table = m_tocView.get();
    if (!table || m_host.contentsBookIsEpub())
        return;
    const int currentPage = m_host.contentsCurrentPage();
    const std::optional<ui::IndexPath> selected = table->indexPathForSelectedRow();
    const bool sameRows = table->numberOfSections() > 0 && table->numberOfRowsInSection(0) == m_toc.size();
    // Any entry of the current page may stay selected.
    if (selected && sameRows && selected->row < m_toc.size()
        && tocEntryPage(m_toc[selected->row]) == currentPage)
        return;
    // The scan ends at the first row past the current page. With rows at pages 1, 5, 5 and 9, page
    // 6 gives row 2, the later of the two fives. If the first row already lies past the page,
    // focus stays -1 and the selection is left as it is.
    int focus = -1;
    for (int row = 0; row < m_toc.size(); ++row) {
        if (tocEntryPage(m_toc[row]) > currentPage)
            break;
        focus = row;
    }
    if (focus < 0 || !sameRows || (selected && selected->row == focus))
        return;
    table->selectRowAtIndexPath(ui::IndexPath::forRow(focus, 0), true, ui::TableView::ScrollPosition::None);
}

void BookContents::expandOrCollapseTOCEntry(int row)
{
    const QList<int> before = tocRowIndexes();
    if (row < 0 || row >= before.size() || row >= m_toc.size())
        return;
    m_lockTOCKRefresh = true;
    const int index = before[row];
    QVariantMap entry = m_tocAll[index].toMap();
    // A missing flag counts as open, so the first call on a top-level branch folds it. The
    // descendants' flags are left alone: a branch folded inside this one is still folded when this
    // one opens again. An entry without descendants changes no row count, and only its own row is
    // reloaded.
    entry.insert(kBranchClose, !entry.value(kBranchClose).toBool());
    m_tocAll[index] = entry;

    const int oldCount = int(m_toc.size());
    ui::TableView *table = m_tocView.get();
    if (table)
        table->beginUpdates();
    rebuildRows();
    // Descendants stand directly after their entry, so the change in length tells which rows are
    // affected. Opening row 2 and gaining 4 rows gives d = 4 and inserts rows 3 to 6; folding it
    // again gives -4 and deletes the same rows.
    const int d = int(m_toc.size()) - oldCount;
    if (table) {
        QList<ui::IndexPath> changed;
        for (int i = 1; i <= qAbs(d); ++i)
            changed.append(ui::IndexPath::forRow(row + i, 0));
        if (d < 0)
            table->deleteRowsAtIndexPaths(changed, ui::TableView::RowAnimation::None);
        else if (d > 0)
            table->insertRowsAtIndexPaths(changed, ui::TableView::RowAnimation::None);
        table->reloadRowsAtIndexPaths({ ui::IndexPath::forRow(row, 0) }, ui::TableView::RowAnimation::None);
        // A table that showed other rows than toc (another reader's) cannot apply the batch.
        if (!table->endUpdates())
            table->reloadData();
    }
    m_lockTOCKRefresh = false;
}

// The shown list holds copies, so a flag changed in the full list reaches the cells only after
// this has run.
void BookContents::rebuildRows()
{
    m_toc.clear();
    for (int i : tocRowIndexes())
        m_toc.append(m_tocAll[i]);
}

QList<int> BookContents::tocRowIndexes() const
{
    QList<int> rows;
    int foldedLevel = -1; // the level of the folded entry whose descendants are skipped, or -1
    for (int i = 0; i < m_tocAll.size(); ++i) {
        const QVariantMap entry = m_tocAll[i].toMap();
        const int level = entry.value(kLevel).toInt();
        // A folded entry hides the deeper ones that follow it, up to the next entry of its own
        // level or above. Levels 0, 1 (folded), 2, 3, 1 give indexes 0, 1 and 4. A fold inside a
        // hidden branch is passed over before its flag is read, so it cannot end the outer fold
        // early.
        if (foldedLevel >= 0 && level > foldedLevel)
            continue;
        foldedLevel = entry.value(kBranchClose).toBool() ? level : -1;
        rows.append(i);
    }
    return rows;
}

int BookContents::tocEntryPage(const QVariant &entry)
{
    return entry.toMap().value(kLink).toInt();
}

// ---- Note counts and the book's place -----------------------------------------------------

int BookContents::notesCountOfTOCRow(int row) const
{
    if (row < 0 || row >= m_toc.size())
        return 0;
    const QString md5 = m_host.contentsBookMd5();
    const int page = tocEntryPage(m_toc[row]);
    // The next shown row ends the section, not the next entry, so folding can widen it and raise
    // the count. Rows at pages 5 and 9 give the first one pages 5 to 8.
    const int next = row + 1 < m_toc.size() ? tocEntryPage(m_toc[row + 1]) : kLastSectionEnd;
    // With both percents 0 a PDF note on the next entry's page is not counted here.
    return int(CvModelTool::sharedInstance()
                   ->getNotesOfTopic(m_host.contentsTopicId(), md5, page, 0, next, 0)
                   .size());
}

QList<int> BookContents::notesCountsOfTOCRows() const
{
    const QString md5 = m_host.contentsBookMd5();
    QList<CvModelTool::NoteRange> ranges;
    ranges.reserve(m_toc.size());
    for (qsizetype row = 0; row < m_toc.size(); ++row) {
        const int next = row + 1 < m_toc.size() ? tocEntryPage(m_toc[row + 1]) : kLastSectionEnd;
        // The ranges must match those of notesCountOfTOCRow, or a row would get two different
        // counts. Rows at pages 3, 7 and 12 give 3 to 7, 7 to 12 and 12 to 1000000. The answer is
        // read by position, so every row adds one range, in order.
        ranges.append({ tocEntryPage(m_toc[row]), 0, next, 0 });
    }
    return CvModelTool::sharedInstance()->getNoteCountsOfTopic(m_host.contentsTopicId(), md5, ranges);
}

void BookContents::countTOCNotes()
{
    // Several cells may each have queued a call; the first to run serves them all and cancels the
    // rest.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kCountTOCNotes, {});
    if (m_host.contentsBookIsEpub())
        return;
    const QList<int> counts = notesCountsOfTOCRows();
    // Stored before the visible cells are filled and even without a table: a cell built later, by
    // scrolling for example, takes its count from here and queues nothing.
    m_tocNoteCounts = counts;
    if (!m_tocView)
        return;
    for (ui::TableViewCell *visible : m_tocView->visibleCells()) {
        const std::optional<ui::IndexPath> path = m_tocView->indexPathForCell(visible);
        // The pane's table is shared and may show other cells or more rows than were counted, so
        // the type and the row number are both checked.
        auto *cell = dynamic_cast<TOCCell *>(visible);
        if (cell && path && path->row < counts.size())
            showTOCNoteCount(cell, counts.at(path->row));
    }
}

void BookContents::showTOCNoteCount(TOCCell *cell, int count) const
{
    ui::Label *label = cell->notesLabel();
    // A row without notes shows nothing rather than a zero; the text is emptied because the label
    // may still hold an earlier count.
    if (count <= 0) {
        label->setText({});
        return;
    }
    label->setText(localized("NotesCount").replace(QLatin1String("%d"), QString::number(count)));
    label->setFont(ui::Font::systemFont(12));
    label->setTextColor(toQColor(InterfaceTheme::defaultTintColor()));
}

int BookContents::bookIndex(const QString &bookmd5, const CvTopic *topic)
{
    return topic ? topic->bookIndex(bookmd5) : -1;
}

// ---- Importing the contents as notes ------------------------------------------------------

std::shared_ptr<CvBookNote> BookContents::importTOCNotes(const QString &topicid)
{
    if (m_toc.isEmpty())
        return nullptr;
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool->managedObjectContext())
        return nullptr;
    const QString md5 = m_host.contentsBookMd5();
    // Made ahead of the note itself, because the edit takes the root's id when it begins.
    const QString rootId = fnd::Uuid::createString();
    EditCommit edit(QStringLiteral("importTOC"),
        { { QStringLiteral("noteid"), rootId }, { QStringLiteral("topicid"), topicid } });

    auto newNote = [&](const QString &noteid) { return tool->makeNote(noteid, topicid, md5); };
    const std::shared_ptr<CvBookNote> root = newNote(rootId);
    if (!root)
        return nullptr;
    root->setNotetitle(localized("Table of Contents"));
    tool->updateTopicMindlinks(topicid, root);
    tool->addBook(md5, m_host.contentsTopicId());

    // Every note with its level (the root 0, an entry its level + 1), in contents order.
    QList<std::pair<std::shared_ptr<CvBookNote>, int>> notes { { root, 0 } };
    for (const QVariant &item : std::as_const(m_tocAll)) {
        const QVariantMap entry = item.toMap();
        const auto note = newNote(fnd::Uuid::createString());
        if (!note)
            continue;
        note->setNotetitle(entry.value(kTitle).toString());
        // An entry the engine could not place (page 0) becomes a note without a place in the book,
        // as a title note is, rather than a note on a page the book does not have.
        const int page = tocEntryPage(entry);
        if (page >= 1) {
            note->setStartpage(page);
            note->setEndpage(page);
            note->setStartpos(NotePosition::formatWhole(QPoint()));
            note->setEndpos(NotePosition::formatWhole(QPoint()));
        }
        notes.append({ note, entry.value(kLevel).toInt() + 1 });
    }
    // A note's children: the following notes one level deeper, up to the next note of its own
    // level or higher.
    for (int i = 0; i < notes.size(); ++i) {
        const int level = notes[i].second;
        QStringList children;
        // Levels 0, 1, 2, 2, 1 give the root notes 1 and 4, and note 1 notes 2 and 3. For note 1
        // the loop stops at note 4, which is not deeper, so a branch never takes the next one's
        // children. Deeper notes are passed over and linked when their own parent's turn comes.
        for (int j = i + 1; j < notes.size() && notes[j].second > level; ++j)
            if (notes[j].second == level + 1)
                children.append(notes[j].first->noteid());
        if (!children.isEmpty())
            notes[i].first->setMindlinks(CvModelTool::arrayToMindlinks(children));
    }
    // Committed once the links are set, so the notes and their nesting go into one save.
    const CommitResult result = edit.commit();

    m_host.contentsTurnedIntoNotes();
    // A failed save that was not a busy file rolled the context back: the notes are gone.
    if (result.state() == CommitResult::State::RolledBack)
        return nullptr;
    return root;
}
