#pragma once
// Where a table view gets its sections, rows and cells. Not owned, and held weakly like the
// delegate: every source carries a lifetime token that dies with it, so a table never asks a
// source that is gone, even when nobody unhooked it.
#include "platform/uikit/IndexPath.h"

#include <QString>
#include <memory>

namespace ui {

class TableView;
class TableViewCell;

class TableViewDataSource
{
public:
    enum class EditingStyle { None, Delete };

    TableViewDataSource() = default;
    // A copy is another source with its own lifetime.
    TableViewDataSource(const TableViewDataSource &) { }
    TableViewDataSource &operator=(const TableViewDataSource &) { return *this; }
    virtual ~TableViewDataSource() = default;
    // Expires when this source is destroyed. (Named apart from the delegate's lifetime(): one
    // object is often both.)
    std::weak_ptr<const void> dataSourceLifetime() const { return m_lifetime; }

    virtual int numberOfSectionsInTableView(TableView *tableView) { return 1; }
    virtual int numberOfRowsInSection(TableView *tableView, int section) = 0;
    // Usually tableView->dequeueReusableCell(identifier, indexPath), then configured. A table that
    // does not reuse cells drops each cell that leaves the screen; the source may make a new one
    // per call.
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(
        TableView *tableView, const IndexPath &indexPath)
        = 0;
    // A non-empty title gets the default header (footer) view when the delegate gives none.
    virtual QString titleForHeaderInSection(TableView *tableView, int section) { return {}; }
    virtual QString titleForFooterInSection(TableView *tableView, int section) { return {}; }
    // Rows answering true can be swiped to show a delete button. Off by default.
    virtual bool canEditRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) { return false; }
    // The user confirmed a delete (once per confirmation); the source removes the row from its
    // data and tells the table (deleteRowsAtIndexPaths), or keeps it.
    virtual void commitEditingStyle(TableView *tableView, EditingStyle style, const IndexPath &indexPath) { }

private:
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

} // namespace ui
