#pragma once
// What a table or a collection answers about the cells it has on screen, kept as one map from an
// index path to its cell: the paths in order, the cells in that order, one cell, one path.
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/TableViewCell.h"

#include <QHash>
#include <QList>
#include <algorithm>
#include <memory>
#include <optional>

namespace ui::visiblecells {

using Map = QHash<IndexPath, std::shared_ptr<TableViewCell>>;

inline QList<IndexPath> paths(const Map &cells)
{
    QList<IndexPath> out = cells.keys();
    std::sort(out.begin(), out.end());
    return out;
}

inline QList<TableViewCell *> inOrder(const Map &cells)
{
    QList<TableViewCell *> out;
    for (const IndexPath &p : paths(cells))
        out.append(cells.value(p).get());
    return out;
}

inline TableViewCell *at(const Map &cells, const IndexPath &indexPath)
{
    auto it = cells.constFind(indexPath);
    return it == cells.constEnd() ? nullptr : it->get();
}

inline std::optional<IndexPath> pathOf(const Map &cells, const TableViewCell *cell)
{
    for (auto it = cells.constBegin(); it != cells.constEnd(); ++it)
        if (it.value().get() == cell)
            return it.key();
    return std::nullopt;
}

} // namespace ui::visiblecells
