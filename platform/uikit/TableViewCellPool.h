#pragma once
// The cells a table view keeps for reuse, by reuse identifier, and the factories that make new
// ones. The pool holds at most as many cells per identifier as one screen showed, so a source that
// makes a new cell per request cannot grow it; with reuse off it holds none.
// Thread contract: main thread only.
#include "platform/uikit/TableViewCell.h"

#include <QHash>
#include <QList>
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>

namespace ui {

class TableViewCellPool
{
public:
    using Factory = std::function<std::shared_ptr<TableViewCell>()>;

    void registerFactory(const QString &identifier, Factory factory);
    // A pooled cell, prepared for reuse, or null.
    std::shared_ptr<TableViewCell> dequeue(const QString &identifier);
    // A pooled cell, else a new one from the identifier's factory, else a default cell.
    std::shared_ptr<TableViewCell> dequeueOrMake(const QString &identifier);

    bool reuses() const { return m_reuses; }
    // Turning reuse off empties the pool; answers the cells it let go.
    QList<std::shared_ptr<TableViewCell>> setReuses(bool on);
    // One screen showed `count` cells: the pool may keep as many per identifier.
    void noteScreenful(int count) { m_limit = std::max(m_limit, count); }
    // Keeps a cell that left its row; false when it is dropped instead (reuse off or pool full).
    bool keep(const std::shared_ptr<TableViewCell> &cell);
    // Every pooled cell.
    QList<std::shared_ptr<TableViewCell>> cells() const;

private:
    QHash<QString, Factory> m_factories;
    QHash<QString, QList<std::shared_ptr<TableViewCell>>> m_pool;
    int m_limit = 1;
    bool m_reuses = true;
};

} // namespace ui
