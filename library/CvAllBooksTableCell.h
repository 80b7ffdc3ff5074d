#pragma once
// One of the two fixed rows of the library's tag tree: the whole library ("ViewAllBooks") or the
// untagged items ("Uncategorized"), with the count of books (or notebooks) it stands for.
// Thread contract: main thread only.
#include "platform/uikit/TableViewCell.h"

#include <memory>

class CvBookTagTableView;
namespace ui {
class BadgeView;
} // namespace ui

class CvAllBooksTableCell : public ui::TableViewCell
{
public:
    static const QString kReuseIdentifier; // "AllBooksCellIdentifier"

    CvAllBooksTableCell();

    CvBookTagTableView *tableView = nullptr;
    bool uncategorized = false;

    // Counts the row's items and shows the count.
    void setAllBooks();
    bool currentSelect() const { return m_currentSelect; }
    void setCurrentSelect(bool on);
    ui::BadgeView *numLabel() const { return m_numLabel.get(); }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::BadgeView> m_numLabel;
    bool m_currentSelect = false;
};
