/*
 * Stores cells that left their rows in one list per reuse identifier and hands them out again
 * before a new one is made. keep() fills the lists up to the limit and dequeue() takes from their
 * end. dequeueOrMake() adds the fallbacks for when no pooled cell is left.
 */
#include "platform/uikit/TableViewCellPool.h"

namespace ui {

void TableViewCellPool::registerFactory(const QString &identifier, Factory factory)
{
    m_factories.insert(identifier, std::move(factory));
}

std::shared_ptr<TableViewCell> TableViewCellPool::dequeue(const QString &identifier)
{
    auto it = m_pool.find(identifier);
    if (it == m_pool.end() || it->isEmpty())
        return nullptr;
    std::shared_ptr<TableViewCell> cell = it->takeLast();
    // keep() stores the cell untouched, so its old row's state is reset here, just before the next
    // use.
    cell->prepareForReuse();
    return cell;
}

std::shared_ptr<TableViewCell> TableViewCellPool::dequeueOrMake(const QString &identifier)
{
    if (auto cell = dequeue(identifier))
        return cell;
    auto f = m_factories.constFind(identifier);
    if (f != m_factories.constEnd() && *f)
        return (*f)();
    return std::make_shared<TableViewCell>(TableViewCell::Style::Default, identifier);
}

QList<std::shared_ptr<TableViewCell>> TableViewCellPool::setReuses(bool on)
{
    if (on == m_reuses)
        return {};
    m_reuses = on;
    if (on)
        return {};
    QList<std::shared_ptr<TableViewCell>> dropped = cells();
    m_pool.clear();
    return dropped;
}

bool TableViewCellPool::keep(const std::shared_ptr<TableViewCell> &cell)
{
    // Adds an empty list for a new identifier even if the cell is then refused; dequeue() treats
    // an empty list like a missing one.
    QList<std::shared_ptr<TableViewCell>> &pool = m_pool[cell->reuseIdentifier()];
    if (!m_reuses || pool.size() >= m_limit)
        return false;
    pool.append(cell);
    return true;
}

QList<std::shared_ptr<TableViewCell>> TableViewCellPool::cells() const
{
    QList<std::shared_ptr<TableViewCell>> out;
    for (const auto &pool : m_pool)
        out += pool;
    return out;
}

} // namespace ui
