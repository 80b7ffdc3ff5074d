/*
 * Shows the stored bookmarks in a table and acts on the chosen row. No copy of the list is kept:
 * each callback reads BrowserBookmarks::all() afresh, and a row number is used directly as an
 * index into that list. A change to the store must therefore be followed by reloadData() and
 * refreshEmptyNote(), as the delete path does. Opening is left entirely to the `m_open` callback.
 */
#include "epub/BrowserBookmarkListController.h"

#include "base/Localized.h"
#include "epub/BrowserBookmarks.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"

namespace {

const QString kCellIdentifier = QStringLiteral("bookmark");

} // namespace

BrowserBookmarkListController::BrowserBookmarkListController(std::function<void(const QUrl &)> open)
    : m_open(std::move(open))
{
    setTitle(localized("BrowserBookmarks"));
    setPreferredContentSize(QSizeF(320, 150));
}

BrowserBookmarkListController::~BrowserBookmarkListController()
{
    // The table keeps this controller as data source and delegate, and the view tree shares
    // ownership of the table, so it could call back after the controller is gone. It is null if
    // loadView() never ran.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

void BrowserBookmarkListController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(0, 0, 320, 150));
    root->setBackgroundColor(Qt::white);
    setView(root);
    m_table = std::make_shared<ui::TableView>(root->bounds());
    m_table->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    root->addSubview(m_table);
    m_empty = std::make_shared<ui::Label>(root->bounds());
    m_empty->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_empty->setText(localized("BrowserNoBookmarks"));
    m_empty->setTextAlignment(ui::TextAlignment::Center);
    m_empty->setTextColor(QColor(0x80, 0x80, 0x80));
    // The label is added after the table and covers it completely; with interaction off, clicks
    // and swipes reach the rows beneath.
    m_empty->setUserInteractionEnabled(false);
    root->addSubview(m_empty);
    // Comes after the data source is set, so the rows can be asked for; the note is then matched
    // to the same stored list.
    m_table->reloadData();
    refreshEmptyNote();
}

void BrowserBookmarkListController::refreshEmptyNote()
{
    if (m_empty)
        m_empty->setHidden(!BrowserBookmarks::all().isEmpty());
}

int BrowserBookmarkListController::numberOfRowsInSection(ui::TableView *, int)
{
    return int(BrowserBookmarks::all().size());
}

std::shared_ptr<ui::TableViewCell> BrowserBookmarkListController::cellForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    // A reused cell still carries the text of its former row, so text and font are set on every
    // path and only the creation is conditional.
    std::shared_ptr<ui::TableViewCell> cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kCellIdentifier);
    const QList<BrowserBookmark> bookmarks = BrowserBookmarks::all();
    // value() gives an empty bookmark for a row beyond the list, where at() would require a valid
    // index.
    const BrowserBookmark bookmark = bookmarks.value(indexPath.row);
    // A title of only spaces counts as missing, so the row shows the address and never looks
    // blank.
    cell->textLabel()->setText(bookmark.title.trimmed().isEmpty() ? bookmark.url.toString() : bookmark.title);
    cell->textLabel()->setFont(ui::Font::systemFont(15));
    return cell;
}

bool BrowserBookmarkListController::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &)
{
    // Every row can be edited, which is what lets the swipe offer deletion.
    return true;
}

void BrowserBookmarkListController::commitEditingStyle(
    ui::TableView *tableView, EditingStyle style, const ui::IndexPath &indexPath)
{
    if (style != EditingStyle::Delete)
        return;
    // The entry leaves the store before the reload, so the table counts the shortened list. The
    // row is a valid index because removeAt() works on the same filtered list as all().
    BrowserBookmarks::removeAt(indexPath.row);
    tableView->reloadData();
    refreshEmptyNote();
}

std::optional<qreal> BrowserBookmarkListController::heightForRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &)
{
    return kRowHeight;
}

void BrowserBookmarkListController::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    const QList<BrowserBookmark> bookmarks = BrowserBookmarks::all();
    // The list is read again at the click, so a row that no longer exists in the store is ignored.
    if (indexPath.row < 0 || indexPath.row >= bookmarks.size())
        return;
    if (m_open)
        m_open(bookmarks.at(indexPath.row).url);
}
