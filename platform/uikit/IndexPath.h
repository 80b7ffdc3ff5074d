#pragma once
// A row's (or a collection item's) place in a sectioned list; an item is a row by another name.
#include <QHashFunctions>
#include <compare>

namespace ui {

struct IndexPath
{
    int section = 0;
    int row = 0;

    static IndexPath forRow(int row, int section) { return { section, row }; }
    static IndexPath forItem(int item, int section) { return { section, item }; }
    int item() const { return row; }
    bool isValid() const { return section >= 0 && row >= 0; }
    auto operator<=>(const IndexPath &) const = default;
};

inline size_t qHash(const IndexPath &p, size_t seed = 0)
{
    return qHashMulti(seed, p.section, p.row);
}

} // namespace ui
