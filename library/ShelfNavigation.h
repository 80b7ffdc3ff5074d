#pragma once
// The shelf's navigation column: a table of three sections (1, 3 and 1 rows). Only section 1 shows
// (Books, Notebooks, Notes, 70 points each); the rows of sections 0 (the Dropbox home, index 0) and
// 2 (the review queue, index 4) are 0 points high and reached only through an index. A row's index
// is its row in section 0, its row + 1 in section 1 and its row + 4 in section 2. A click on a row
// runs the owner's selection handler with the row's index.
// The cells are CvNavBarTableCell: white text and a disclosure mark when selected, the theme's
// text colour otherwise, over a clear background.
// Thread contract: main thread only.
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"

#include <QString>
#include <functional>
#include <memory>

namespace ui {
class BadgeView;
class TableView;
}

class CvNavBarTableCell : public ui::TableViewCell
{
public:
    explicit CvNavBarTableCell(const QString &reuseIdentifier);

    // The name of the row's icon image.
    QString imageName;
    // A badge at x = 34, its top 22 points above the content's middle, at its own size.
    std::shared_ptr<ui::BadgeView> badge;

    void setSelected(bool selected, bool animated = false) override;
    void layoutSubviews() override;

private:
    void applyState(bool selected);
};

class ShelfNavigation : private ui::TableViewDataSource, private ui::TableViewDelegate
{
public:
    static constexpr qreal kRowHeight = 70;
    static constexpr qreal kNarrowFontSize = 14;
    static constexpr qreal kFontSize = 18;

    // `selected` is the selection handler (the index of the clicked row); `narrow` tells whether
    // the pane is narrower than 640 points (smaller titles).
    ShelfNavigation(std::function<void(int index)> selected, std::function<bool()> narrow);
    ~ShelfNavigation() override;

    ui::TableView *table() const { return m_table.get(); }
    std::shared_ptr<ui::TableView> sharedTable() const { return m_table; }

    static int indexOf(const ui::IndexPath &path);
    static ui::IndexPath pathOf(int index);

private:
    int numberOfSectionsInTableView(ui::TableView *tableView) override;
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForHeaderInSection(ui::TableView *tableView, int section) override;
    std::optional<qreal> heightForFooterInSection(ui::TableView *tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

    std::function<void(int)> m_selected;
    std::function<bool()> m_narrow;
    std::shared_ptr<ui::TableView> m_table;
};
