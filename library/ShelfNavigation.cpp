/*
 * Supplies the rows, looks and clicks of a fixed five-entry table and translates between table
 * paths and a flat index from 0 to 4. That index picks the title and icon from kRows and is what
 * the selection handler receives. Cells are pooled, so cellForRowAtIndexPath sets the content
 * again on each use and then applies the selected state, which colours text and icon together.
 */
#include "library/ShelfNavigation.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"

namespace {

const QString kCellPool = QStringLiteral("HomeLinkCell");

struct Row
{
    const char *titleKey;
    const char *imageName;
};

// By index: the Dropbox home, books, notebooks, notes, the review queue.
constexpr Row kRows[] = {
    { "Dropbox", "dropboxC50" },
    { "Books", "literature50" },
    { "Ridovezuzes", "mind_map50" },
    { "Notes", "tag50" },
    { "ReviewQueue", "review50" },
};

constexpr qreal kBadgeX = 34;
// In a 70 point high content view starting at 0 the middle is 35, so the badge's top lies at 13.
constexpr qreal kBadgeAboveMiddle = 22;

} // namespace

CvNavBarTableCell::CvNavBarTableCell(const QString &reuseIdentifier)
    : ui::TableViewCell(Style::Default, reuseIdentifier)
{
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    textLabel()->setBackgroundColor(Qt::transparent);
}

void CvNavBarTableCell::setSelected(bool selected, bool animated)
{
    ui::TableViewCell::setSelected(selected, animated);
    applyState(selected);
}

// The icon is tinted with the text colour, so imageName must be set before the state is applied;
// with an empty name the image view is left as it is.
void CvNavBarTableCell::applyState(bool selected)
{
    const QColor colour = selected ? QColor(Qt::white) : toQColor(InterfaceTheme::defaultTextColor());
    textLabel()->setTextColor(colour);
    setAccessoryType(selected ? AccessoryType::DisclosureIndicator : AccessoryType::None);
    if (!imageName.isEmpty())
        imageView()->setImage(ui::Image::imageNamed(imageName).imageWithTintColor(colour));
}

void CvNavBarTableCell::layoutSubviews()
{
    // The base class lays out first, because the badge is placed from the content view's resulting
    // frame.
    ui::TableViewCell::layoutSubviews();
    if (!badge)
        return;
    const QRectF content = contentView()->frame();
    const QSizeF size = badge->frame().size();
    badge->setFrame(QRectF(kBadgeX, content.center().y() - kBadgeAboveMiddle, size.width(), size.height()));
}

ShelfNavigation::ShelfNavigation(std::function<void(int index)> selected, std::function<bool()> narrow)
    : m_selected(std::move(selected))
    , m_narrow(std::move(narrow))
    , m_table(std::make_shared<ui::TableView>())
{
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
}

ShelfNavigation::~ShelfNavigation()
{
    // sharedTable() hands out ownership, so the table can outlive this object and must not keep
    // pointers to it.
    m_table->setDataSource(nullptr);
    m_table->setDelegate(nullptr);
}

int ShelfNavigation::indexOf(const ui::IndexPath &path)
{
    // The offsets continue the count across sections: section 1, row 2 gives 3, and section 2, row
    // 0 gives 4.
    return path.section == 0 ? path.row : path.section == 1 ? path.row + 1 : path.row + 4;
}

ui::IndexPath ShelfNavigation::pathOf(int index)
{
    // The inverse of indexOf for 0 to 4. Values outside are clamped to the ends: -1 gives the row
    // of section 0, 9 that of section 2. forRow takes the row first, then the section.
    if (index < 1)
        return ui::IndexPath::forRow(0, 0);
    if (index > 3)
        return ui::IndexPath::forRow(0, 2);
    return ui::IndexPath::forRow(index - 1, 1);
}

int ShelfNavigation::numberOfSectionsInTableView(ui::TableView *)
{
    return 3;
}

int ShelfNavigation::numberOfRowsInSection(ui::TableView *, int section)
{
    return section == 1 ? 3 : 1;
}

std::shared_ptr<ui::TableViewCell> ShelfNavigation::cellForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    std::shared_ptr<CvNavBarTableCell> cell = std::dynamic_pointer_cast<CvNavBarTableCell>(
        tableView->dequeueReusableCellWithIdentifier(kCellPool));
    if (!cell)
        cell = std::make_shared<CvNavBarTableCell>(kCellPool);
    // A reused cell may still carry the badge of the row it showed before.
    if (cell->badge) {
        cell->badge->removeFromSuperview();
        cell->badge.reset();
    }
    // The bound keeps an unexpected path from reading past the five entries of kRows.
    const Row &row = kRows[qBound(0, indexOf(indexPath), 4)];
    cell->textLabel()->setText(localized(row.titleKey));
    cell->textLabel()->setFont(ui::Font::fontWithNameOrSystem(
        QStringLiteral("HelveticaNeue-Light"), m_narrow && m_narrow() ? kNarrowFontSize : kFontSize));
    cell->imageName = QString::fromLatin1(row.imageName);
    cell->setSelectedBackgroundColor(toQColor(InterfaceTheme::defaultTintColorForDarkBackground()));
    // Comes last because it tints the icon named above. With no selected row the optional is empty
    // and compares unequal, so the cell is drawn unselected.
    cell->setSelected(tableView->indexPathForSelectedRow() == std::optional<ui::IndexPath>(indexPath));
    return cell;
}

std::optional<qreal> ShelfNavigation::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    // The rows of sections 0 and 2 exist at height 0, so pathOf's results for 0 and 4 remain valid
    // paths in the table.
    return indexPath.section == 1 ? kRowHeight : 0;
}

std::optional<qreal> ShelfNavigation::heightForHeaderInSection(ui::TableView *, int)
{
    return 0;
}

std::optional<qreal> ShelfNavigation::heightForFooterInSection(ui::TableView *, int)
{
    return 0;
}

void ShelfNavigation::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    if (m_selected)
        m_selected(indexOf(indexPath));
}
