#pragma once
// Measures a table view's sections and rows by asking its data source (counts, titles) and its
// delegate (heights, header and footer views), with the table's own heights where the delegate
// gives none. Runs at reloadData, after a batch of row changes and when the table's look changes.
// Thread contract: main thread only.
#include "platform/uikit/TableViewGeometry.h"

namespace ui {

class TableView;

class TableViewMeasurement
{
public:
    // The sections from y = top down; the table must have a data source. *end: where the last
    // section ends (top without sections).
    static TableViewGeometry measure(TableView &table, qreal top, qreal *end);
};

} // namespace ui
