#pragma once
// A cache bounded both by its number of entries and by the summed cost of its entries (a picture
// costs its bytes). Inserting past either limit evicts the least recently used entries first; an
// entry whose own cost exceeds the total limit is not kept (and an older entry under its key is
// dropped, so a reader never gets a stale value for a key just replaced). Reading an entry makes it
// the most recently used.
//
// Values are handed out by copy, so hold shared pointers for anything large: an evicted value
// stays alive for every holder of a copy.
// Thread contract: every operation may run on any thread (tile workers read pictures while the
// main thread inserts and clears); one mutex guards the whole cache.
#include <QHash>

#include <list>
#include <mutex>
#include <optional>

namespace fnd {

template <typename Key, typename T> class BoundedCache
{
public:
    BoundedCache(qsizetype maxCount, qint64 maxCost)
        : m_maxCount(maxCount)
        , m_maxCost(maxCost)
    {
    }

    // Keeps `value` under `key` at `cost` (negative counts as 0). False when the cost alone is
    // above the total limit: nothing is kept then.
    bool insert(const Key &key, T value, qint64 cost)
    {
        std::lock_guard lock(m_mutex);
        dropLocked(key);
        cost = qMax<qint64>(0, cost);
        if (cost > m_maxCost || m_maxCount <= 0)
            return false;
        m_order.push_front(key);
        m_entries.insert(key, Entry { std::move(value), cost, m_order.begin() });
        m_totalCost += cost;
        trimLocked();
        return true;
    }

    // The value under `key`, now the most recently used; nothing when absent.
    std::optional<T> object(const Key &key)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return std::nullopt;
        m_order.splice(m_order.begin(), m_order, it->place);
        return it->value;
    }

    bool contains(const Key &key) const
    {
        std::lock_guard lock(m_mutex);
        return m_entries.contains(key);
    }
    bool remove(const Key &key)
    {
        std::lock_guard lock(m_mutex);
        return dropLocked(key);
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
        m_order.clear();
        m_totalCost = 0;
    }

    qsizetype count() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries.size();
    }
    qint64 totalCost() const
    {
        std::lock_guard lock(m_mutex);
        return m_totalCost;
    }
    qsizetype maxCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_maxCount;
    }
    qint64 maxCost() const
    {
        std::lock_guard lock(m_mutex);
        return m_maxCost;
    }
    // Lowering a limit evicts at once.
    void setLimits(qsizetype maxCount, qint64 maxCost)
    {
        std::lock_guard lock(m_mutex);
        m_maxCount = maxCount;
        m_maxCost = maxCost;
        trimLocked();
    }

private:
    struct Entry
    {
        T value;
        qint64 cost;
        typename std::list<Key>::iterator place;
    };

    bool dropLocked(const Key &key)
    {
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return false;
        m_totalCost -= it->cost;
        m_order.erase(it->place);
        m_entries.erase(it);
        return true;
    }

    void trimLocked()
    {
        while (!m_order.empty() && (m_entries.size() > m_maxCount || m_totalCost > m_maxCost))
            dropLocked(m_order.back());
    }

    mutable std::mutex m_mutex;
    qsizetype m_maxCount;
    qint64 m_maxCost;
    qint64 m_totalCost = 0;
    QHash<Key, Entry> m_entries;
    std::list<Key> m_order; // most recently used first
};

} // namespace fnd
