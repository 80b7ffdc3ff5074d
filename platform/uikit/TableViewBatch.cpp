/*
 * Collects row inserts, deletes and reloads in three hashes keyed by index path, then works out
 * where each old row ends up. add() only records, and resolve() does all the checking without
 * altering the batch. Recorded changes therefore stay until clear() runs, which must happen before
 * unrelated changes are added.
 */
#include "platform/uikit/TableViewBatch.h"

namespace ui {

void TableViewBatch::add(Kind kind, const QList<IndexPath> &rows, Animation animation)
{
    QHash<IndexPath, Animation> &into
        = kind == Kind::Insert ? m_inserts : (kind == Kind::Delete ? m_deletes : m_reloads);
    for (const IndexPath &p : rows) {
        // A repeat, in one call or across calls, raises a flag that only clear() lowers. The later
        // animation replaces the earlier one, but resolve() refuses the batch anyway.
        if (into.contains(p))
            m_duplicate = true;
        into.insert(p, animation);
    }
}

void TableViewBatch::clear()
{
    m_inserts.clear();
    m_deletes.clear();
    m_reloads.clear();
    m_duplicate = false;
}

bool TableViewBatch::isAnimated() const
{
    for (const auto *rows : { &m_inserts, &m_deletes, &m_reloads })
        for (Animation a : *rows)
            if (a != Animation::None)
                return true;
    return false;
}

std::optional<std::vector<TableViewBatch::SectionMap>> TableViewBatch::resolve(
    const std::vector<int> &oldCounts, const std::vector<int> &newCounts) const
{
    if (m_duplicate || oldCounts.size() != newCounts.size())
        return std::nullopt;
    const int sections = int(oldCounts.size());
    auto inRange = [sections](const IndexPath &p, const std::vector<int> &counts) {
        // The section is tested before it indexes counts; one section total serves both lists
        // because their sizes were found equal above.
        return p.section >= 0 && p.section < sections && p.row >= 0 && p.row < counts[size_t(p.section)];
    };
    std::vector<int> deleted(size_t(sections), 0), inserted(size_t(sections), 0);
    for (auto it = m_deletes.constBegin(); it != m_deletes.constEnd(); ++it) {
        if (!inRange(it.key(), oldCounts) || m_reloads.contains(it.key()))
            return std::nullopt;
        ++deleted[size_t(it.key().section)];
    }
    for (auto it = m_reloads.constBegin(); it != m_reloads.constEnd(); ++it)
        if (!inRange(it.key(), oldCounts))
            return std::nullopt;
    for (auto it = m_inserts.constBegin(); it != m_inserts.constEnd(); ++it) {
        if (!inRange(it.key(), newCounts))
            return std::nullopt;
        ++inserted[size_t(it.key().section)];
    }
    std::vector<SectionMap> maps;
    maps.resize(size_t(sections));
    for (int s = 0; s < sections; ++s) {
        const int oldCount = oldCounts[size_t(s)], newCount = newCounts[size_t(s)];
        if (newCount != oldCount - deleted[size_t(s)] + inserted[size_t(s)])
            return std::nullopt;
        // Survivors keep their order and fill the new rows that are not inserted, in order.
        std::vector<int> &map = maps[size_t(s)].oldToNew;
        map.assign(size_t(oldCount), -1);
        int next = 0;
        for (int row = 0; row < oldCount; ++row) {
            if (m_deletes.contains({ s, row }))
                continue;
            // With four old rows, delete 1 and inserts 0 and 2, the new count is 5. Old row 0
            // skips new row 0 and lands on 1, row 1 stays -1, row 2 skips new row 2 and lands on
            // 3, and row 3 lands on 4.
            while (m_inserts.contains({ s, next }))
                ++next;
            map[size_t(row)] = next++;
        }
    }
    return maps;
}

} // namespace ui
