#pragma once
// Connects the reader pane's contents table to a reader's contents: answers the table's questions
// (rows, heights, cells) and passes its selections on to the contents. It keeps the table's
// data source and delegate roles, and letting go of them, apart from the contents' own work.
// The source lets go of the table when it is destroyed, while the table may still be shown by the
// pane (the table would only stop asking it; letting go also drops it as the delegate).
// Thread contract: main thread only.
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"

#include <memory>

class BookContents;

namespace ui {
class TableView;
}

class TOCTableSource : public ui::TableViewDataSource, public ui::TableViewDelegate
{
public:
    explicit TOCTableSource(BookContents &contents);
    ~TOCTableSource() override;

    // Becomes the table's data source and delegate (null: lets go of the table it served).
    void attach(const std::shared_ptr<ui::TableView> &table);

    int numberOfSectionsInTableView(ui::TableView *tableView) override;
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

private:
    void detach();

    BookContents &m_contents;
    std::weak_ptr<ui::TableView> m_table;
};
