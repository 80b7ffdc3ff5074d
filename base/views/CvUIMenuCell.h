#pragma once
// A row of the command menu: the standard cell whose text label takes the row's full height, so
// titles of several lines use the whole row.
// Thread contract: main thread only.
#include "platform/uikit/TableViewCell.h"

class CvUIMenuController;

class CvUIMenuCell : public ui::TableViewCell
{
public:
    static const QString kReuseIdentifier; // "MenuCellIdentifier"

    CvUIMenuCell();

    // The menu the cell belongs to (not owned; it owns the table that holds the cell).
    CvUIMenuController *controller = nullptr;

    void layoutSubviews() override;
};
