#pragma once
// The popup command menu of the touch interface: a table of commands, optionally grouped in titled
// sections, that a pane fills and shows in a popover (CvUIPopoverController). Choosing an enabled
// row calls the row's selector with the row's object and parameter; the menu knows nothing about
// what the commands do, and neither closes itself nor clears the selection.
//
// Command (one per row): {"title": text, any number of lines; "image": a bundle image name (drawn
// in the theme tint) or a ui::Image (drawn as is), light grey when disabled; "disabled": grey and
// inert; "checked": a check mark; "bold": bold at 1.2 times the row text size; "object": the
// target; "selector": a Selector; "param": its argument (a null QVariant when absent)}.
// Section: {"offset": first command index, "count": rows, "title": header text, "noheader": bool}.
// No sections (or an empty list) means one headerless section of every command.
// Thread contract: main thread only.
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QFont>
#include <QList>
#include <QMetaType>
#include <QVariant>
#include <QVariantMap>
#include <functional>

namespace ui {
class TableView;
}

class CvUIMenuController : public ui::ViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate
{
public:
    // What a command sends: called with the command's "object" and "param".
    using Selector = std::function<void(const QVariant &object, const QVariant &param)>;
    static constexpr int kDefaultFontSize = 16;
    static constexpr double kBoldScale = 1.2;

    CvUIMenuController();
    ~CvUIMenuController() override;

    // Set these before the menu shows; the table reloads each time the menu is about to appear.
    QVariantList commandTable;
    QVariantList sections;
    qint32 rowHeight = 80;
    qint32 secHeight = 30;
    qint32 fontSize = 0; // 0: 16 points
    // Made when the view loads; fills the view and resizes with it.
    std::shared_ptr<ui::TableView> menuTableView;

    // The row text font of a command (regular or bold).
    QFont fontForCommand(const QVariantMap &command) const;
    // The command shown at a row.
    QVariantMap commandAt(const ui::IndexPath &indexPath) const;

    void loadView() override;
    void viewWillAppear(bool animated) override;

    // ---- Table -----------------------------------------------------------------------------
    int numberOfSectionsInTableView(ui::TableView *tableView) override;
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForHeaderInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView *tableView, int section) override;
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
};

Q_DECLARE_METATYPE(CvUIMenuController::Selector)
