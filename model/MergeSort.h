#pragma once
// A stable merge sort that stays inside its range and ends after O(n log n) comparisons for any
// comparison, also one that is not a strict weak order. The note orders compare positions by
// differences truncated to whole points, so three notes can compare a < b, b < c and c < a;
// std::sort and std::stable_sort may then read past their range or never end. Here every merge
// step moves one element and reads only inside its two runs, whatever the answers; a consistent
// comparison gives the usual stable order.
// Thread contract: values only.
#include <algorithm>
#include <vector>

template <typename T, typename Less> void mergeSort(std::vector<T> &items, Less less)
{
    const size_t n = items.size();
    if (n < 2)
        return;
    std::vector<T> buffer(items.size());
    std::vector<T> *from = &items, *to = &buffer;
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t start = 0; start < n; start += 2 * width) {
            const size_t middle = std::min(start + width, n), end = std::min(start + 2 * width, n);
            size_t i = start, j = middle, k = start;
            // The right element goes first only when it is strictly less: equal runs keep order.
            while (i < middle && j < end)
                (*to)[k++] = less((*from)[j], (*from)[i]) ? (*from)[j++] : (*from)[i++];
            while (i < middle)
                (*to)[k++] = (*from)[i++];
            while (j < end)
                (*to)[k++] = (*from)[j++];
        }
        std::swap(from, to);
    }
    if (from != &items)
        items.swap(buffer);
}
