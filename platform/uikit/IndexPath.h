#pragma once
// A row's place in a sectioned list.
#include <QHashFunctions>
#include <compare>

namespace ui {

struct IndexPath
{
    int section = 0;
    int row = 0;

    static IndexPath forRow(int row, int section) { return { section, row }; }
    bool isValid() const { return section >= 0 && row >= 0; }
    auto operator<=>(const IndexPath &) const = default;
};

inline size_t qHash(const IndexPath &p, size_t seed = 0)
{
    return qHashMulti(seed, p.section, p.row);
}

} // namespace ui
