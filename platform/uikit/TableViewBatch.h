#pragma once
// One batch of row changes to a table view, checked against the data source before anything
// moves. Deletes and reloads name rows as they were before the batch, inserts name rows as they
// are after it, in whatever order they were added (the touch interface's rule).
// resolve() accepts the batch only when it explains the new counts exactly:
//   - the number of sections is unchanged;
//   - every deleted or reloaded row exists in the old counts, every inserted row in the new ones;
//   - no row is named twice by the same kind of change, and no row is both deleted and reloaded;
//   - per section: new count == old count - deletes + inserts.
// Anything else answers nothing, and the table changes nothing (the caller reloads instead).
// Thread contract: main thread only.
#include "platform/uikit/IndexPath.h"

#include <QHash>
#include <QList>
#include <optional>
#include <vector>

namespace ui {

class TableViewBatch
{
public:
    // How rows come and go: at once, sliding in from (out to) their top edge while fading, or
    // fading in place.
    enum class Animation { None, Top, Automatic };
    enum class Kind { Insert, Delete, Reload };

    // Where every old row went: its new row, or -1 when deleted.
    struct SectionMap
    {
        std::vector<int> oldToNew;
    };

    void add(Kind kind, const QList<IndexPath> &rows, Animation animation);
    bool isEmpty() const { return m_inserts.isEmpty() && m_deletes.isEmpty() && m_reloads.isEmpty(); }
    void clear();

    // Per section, the old rows' new places; nothing when the batch does not fit the counts.
    std::optional<std::vector<SectionMap>> resolve(
        const std::vector<int> &oldCounts, const std::vector<int> &newCounts) const;

    // The animation asked for a row (old rows for deletes and reloads, new rows for inserts).
    const QHash<IndexPath, Animation> &inserts() const { return m_inserts; }
    const QHash<IndexPath, Animation> &deletes() const { return m_deletes; }
    const QHash<IndexPath, Animation> &reloads() const { return m_reloads; }
    // True when any change asked for an animation.
    bool isAnimated() const;

private:
    QHash<IndexPath, Animation> m_inserts;
    QHash<IndexPath, Animation> m_deletes;
    QHash<IndexPath, Animation> m_reloads;
    bool m_duplicate = false; // a row named twice by one kind of change: the batch is refused
};

} // namespace ui
