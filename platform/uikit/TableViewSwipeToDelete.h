#pragma once
// Swipe to delete for a table view: a pan recognizer on each displayed cell, a delete button the
// content slides away from, and the commit. A swipe is a mostly horizontal drag to the left on a
// row whose source lets it be edited, outside editing mode; released past half the button's
// width (or fast) it leaves the button shown, else the row slides back. One row at a time shows
// the button. Tapping it takes it away first and then tells the source once, so a second tap on
// a button that is going away commits nothing.
// Owned by its table view, which outlives every call back from the recognizers: the table
// uninstalls them from cells it lets go of.
// Thread contract: main thread only.
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/IndexPath.h"

#include <memory>
#include <optional>

namespace ui {

class Button;
class PanGestureRecognizer;
class TableView;
class TableViewCell;

class TableViewSwipeToDelete : private GestureRecognizerDelegate
{
public:
    explicit TableViewSwipeToDelete(TableView &table);
    ~TableViewSwipeToDelete() override;
    TableViewSwipeToDelete(const TableViewSwipeToDelete &) = delete;
    TableViewSwipeToDelete &operator=(const TableViewSwipeToDelete &) = delete;

    // Idempotent per cell.
    void install(TableViewCell *cell);
    void uninstall(TableViewCell *cell);

    std::optional<IndexPath> swipedRow() const { return m_row; }
    Button *button() const { return m_button.get(); }
    // True while a row is swiped or the button still sits in a cell.
    bool isActive() const;
    bool isShownIn(const TableViewCell *cell) const;
    // Slides the row back without deleting.
    void hide(bool animated);

private:
    void handle(PanGestureRecognizer &pan);
    void showButton(TableViewCell *cell, const IndexPath &indexPath);
    void commit();
    QString title(const IndexPath &indexPath) const;
    qreal buttonWidth(const IndexPath &indexPath) const;
    bool gestureRecognizerShouldBegin(GestureRecognizer *recognizer) override;
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer *recognizer, Touch *touch) override;

    TableView &m_table;
    std::optional<IndexPath> m_row;
    std::shared_ptr<Button> m_button;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // guards animation completions
};

} // namespace ui
