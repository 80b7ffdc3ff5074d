#pragma once
// What a table view asks and tells beyond its data: sizes, header and footer views, selection
// and the swipe-to-delete title. Answers left empty fall back to the table's fixed rowHeight,
// sectionHeaderHeight and sectionFooterHeight.
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/ScrollViewDelegate.h"

#include <QString>
#include <memory>
#include <optional>

namespace ui {

class TableView;
class TableViewCell;
class View;

class TableViewDelegate : public ScrollViewDelegate
{
public:
    virtual std::optional<qreal> heightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
    {
        return std::nullopt;
    }
    virtual std::optional<qreal> heightForHeaderInSection(TableView *tableView, int section)
    {
        return std::nullopt;
    }
    virtual std::optional<qreal> heightForFooterInSection(TableView *tableView, int section)
    {
        return std::nullopt;
    }
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView *tableView, int section)
    {
        return nullptr;
    }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView *tableView, int section)
    {
        return nullptr;
    }
    // The title of the button a swipe to the left shows; empty keeps the default "Delete".
    virtual QString titleForDeleteConfirmationButtonForRowAtIndexPath(
        TableView *tableView, const IndexPath &indexPath)
    {
        return {};
    }
    virtual void willDisplayCell(TableView *tableView, TableViewCell *cell, const IndexPath &indexPath) { }
    // Answer another row to select that one instead, or nothing to refuse the selection.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(
        TableView *tableView, const IndexPath &indexPath)
    {
        return indexPath;
    }
    virtual void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) { }
    virtual void didDeselectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) { }
};

} // namespace ui
