#pragma once
// Where a table view gets its sections, rows and cells. Not owned.
#include "platform/uikit/IndexPath.h"

#include <QString>
#include <memory>

namespace ui {

class TableView;
class TableViewCell;

class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView *tableView) { return 1; }
    virtual int numberOfRowsInSection(TableView *tableView, int section) = 0;
    // Usually tableView->dequeueReusableCell(identifier, indexPath), then configured.
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(
        TableView *tableView, const IndexPath &indexPath)
        = 0;
    // A non-empty title gets the default header view when the delegate gives none.
    virtual QString titleForHeaderInSection(TableView *tableView, int section) { return {}; }
};

} // namespace ui
