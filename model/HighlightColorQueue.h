#pragma once
// The four recently used highlight colours (user default `corvane_colorqueue`, colour indices
// 0-15, [0, 1, 2, 3] when missing) and the style new highlights take (`default_highlightStyle`,
// "tarnel-annotation0" when unset). Slot 0-3 of the queue feeds the selection menu's colour items
// "HighlightType1" to "HighlightType4", the note menu's colour items and the highlight commands 1
// to 4. A queue shorter than four entries, or an entry that is no colour index, is not expected
// (the reader seeds the queue when missing); such a slot answers the colour of the seeded queue.
// Thread contract: main thread (the user defaults themselves may be read from any thread).
#include <QList>
#include <QString>

class HighlightColorQueue
{
public:
    static const QString kQueueKey; // "corvane_colorqueue"
    static const QString kDefaultStyleKey; // "default_highlightStyle"
    static constexpr int kSlots = 4;

    // The stored queue, or [0, 1, 2, 3] while the key is unset (nothing is written).
    static QList<int> colors();
    // Writes [0, 1, 2, 3] when the key is unset; a stored queue stays as it is.
    static void seedIfMissing();
    // The colour index of slot 0-3.
    static int colorOfSlot(int slot);
    // The title of the selection menu's colour item of slot 0-3: "HighlightType1" to "HighlightType4".
    static QString menuItemTitle(int slot);
    // Makes `color` the newest of the queue (a missing queue counts as [0, 1, 2, 3]): a colour new
    // to it pushes the oldest out, so the queue keeps its length; one already in it changes
    // nothing. True when the queue was written.
    static bool push(int color);

    // The style of new highlights, and setting it.
    static QString defaultStyle();
    static void setDefaultStyle(const QString &style);

private:
    HighlightColorQueue() = delete;
};
