#pragma once
// The browser's bookmark list, shown in a popover from its bookmarks button: one row per bookmark
// (its title, or its address without one); a click opens the bookmark, a swipe to the left
// deletes it. An empty list says so.
// Thread contract: main thread only.
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QUrl>
#include <functional>
#include <memory>

namespace ui {
class Label;
class TableView;
}

class BrowserBookmarkListController : public ui::ViewController,
                                      private ui::TableViewDataSource,
                                      private ui::TableViewDelegate
{
public:
    static constexpr qreal kRowHeight = 36;

    // `open` runs with the chosen bookmark's address.
    explicit BrowserBookmarkListController(std::function<void(const QUrl &)> open);
    ~BrowserBookmarkListController() override;

    ui::TableView *tableView() const { return m_table.get(); }
    void loadView() override;

private:
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    bool canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void commitEditingStyle(
        ui::TableView *tableView, EditingStyle style, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void refreshEmptyNote();

    std::function<void(const QUrl &)> m_open;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::Label> m_empty;
};
