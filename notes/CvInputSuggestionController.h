#pragma once
// The short list of completions offered while a hashtag is typed in a note text field. The panes
// that type choose the strings and show this controller's view in a popover sized by its preferred
// content size; the controller only lists them and posts "InputSuggestion" (object: the
// controller; {"text": the picked string, "userInfo": the controller's userInfo when set}) when one
// is picked. It never dismisses anything itself. One instance lives for the whole process, shared
// by every pane that types.
// Thread contract: main thread only.
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QStringList>
#include <QVariant>

namespace ui {
class TableView;
}

class CvInputSuggestionController : public ui::ViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate
{
public:
    static constexpr qreal kWidth = 200;
    static constexpr qreal kRowHeight = 44;

    CvInputSuggestionController();
    ~CvInputSuggestionController() override;

    // Replaces the list, reloads the table and asks for 200 points by 44 per suggestion.
    void setSuggestionList(const QStringList &list);
    const QStringList &suggestionList() const { return m_suggestionList; }
    // Sent back with the pick; a null QVariant means none.
    const QVariant &userInfo() const { return m_userInfo; }
    void setUserInfo(const QVariant &info) { m_userInfo = info; }

    ui::TableView *tableView() const { return m_tableView.get(); }

    void loadView() override;

    // ---- Table -----------------------------------------------------------------------------
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

private:
    QStringList m_suggestionList;
    QVariant m_userInfo;
    std::shared_ptr<ui::TableView> m_tableView;
};
