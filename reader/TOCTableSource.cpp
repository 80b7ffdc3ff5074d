/*
 * Hands the table's questions and selections straight to the contents, and otherwise only manages
 * which table has this object in its two roles. attach() lets go of the previous table before it
 * takes the next, so one table at a time is served; the destructor ends in the same detach(). The
 * table is held weakly, so one that is already gone needs no undoing.
 */
#include "reader/TOCTableSource.h"

#include "platform/uikit/TableView.h"
#include "reader/BookContents.h"

TOCTableSource::TOCTableSource(BookContents &contents)
    : m_contents(contents)
{
}

TOCTableSource::~TOCTableSource()
{
    detach();
}

void TOCTableSource::attach(const std::shared_ptr<ui::TableView> &table)
{
    // Also ends here for null when no live table is served.
    if (table == m_table.lock())
        return;
    detach();
    m_table = table;
    if (!table)
        return;
    table->setDataSource(this);
    table->setDelegate(this);
}

// Only a table that still names this source is changed: another reader may have taken it since.
void TOCTableSource::detach()
{
    const std::shared_ptr<ui::TableView> table = m_table.lock();
    m_table.reset();
    if (!table)
        return;
    // The two roles are checked apart, since another object may have taken just one of them.
    if (table->dataSource() == this)
        table->setDataSource(nullptr);
    if (table->tableDelegate() == this)
        table->setDelegate(nullptr);
}

int TOCTableSource::numberOfSectionsInTableView(ui::TableView *tableView)
{
    return m_contents.numberOfSectionsInTableView(tableView);
}

int TOCTableSource::numberOfRowsInSection(ui::TableView *tableView, int section)
{
    return m_contents.tableViewNumberOfRowsInSection(tableView, section);
}

std::shared_ptr<ui::TableViewCell> TOCTableSource::cellForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    return m_contents.tableViewCellForRowAtIndexPath(tableView, indexPath);
}

std::optional<qreal> TOCTableSource::heightForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    return m_contents.tableViewHeightForRowAtIndexPath(tableView, indexPath);
}

void TOCTableSource::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    m_contents.tableViewDidSelectRowAtIndexPath(tableView, indexPath);
}
