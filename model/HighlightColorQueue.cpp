/*
 * Keeps a short list of recent highlight colours and a default style name in the user defaults.
 * Readers go through storedOrSeeded(), which supplies the seed without writing it; seedIfMissing()
 * and push() write the list back. No copy is held here, so each call sees the defaults as they
 * stand.
 */
#include "model/HighlightColorQueue.h"

#include "model/HighlightStyle.h"
#include "platform/foundation/UserDefaults.h"

#include <QList>
#include <QVariant>

const QString HighlightColorQueue::kQueueKey = QStringLiteral("corvane_colorqueue");
const QString HighlightColorQueue::kDefaultStyleKey = QStringLiteral("default_highlightStyle");

namespace {

constexpr int kColors = 16;

QVariantList seededQueue()
{
    return { 0, 1, 2, 3 };
}

// The stored queue as written, or the seeded one while the key is unset.
QVariantList storedOrSeeded()
{
    const QVariant stored
        = fnd::UserDefaults::standardUserDefaults().objectForKey(HighlightColorQueue::kQueueKey);
    // Only an unset key gives the seed; a stored empty list stays empty.
    return stored.isValid() ? stored.toList() : seededQueue();
}

} // namespace

QList<int> HighlightColorQueue::colors()
{
    QList<int> out;
    for (const QVariant &v : storedOrSeeded()) {
        bool ok = false;
        const int color = v.toInt(&ok);
        // A bad entry becomes -1 rather than being dropped, so later entries keep their slots: [5,
        // "x", 2] reads as [5, -1, 2].
        out.append(ok ? color : -1);
    }
    return out;
}

void HighlightColorQueue::seedIfMissing()
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    if (!defaults.objectForKey(kQueueKey).isValid())
        defaults.setObject(seededQueue(), kQueueKey);
}

int HighlightColorQueue::colorOfSlot(int slot)
{
    const QList<int> queue = colors();
    const int color = slot >= 0 && slot < queue.size() ? queue.at(slot) : -1;
    if (color >= 0 && color < kColors)
        return color;
    // The seeded queue holds its own indices, so the clamped slot is already the colour: slot 2
    // gives 2, slot 9 gives 3.
    return qBound(0, slot, kSlots - 1); // defensive: the seeded queue's entry
}

bool HighlightColorQueue::push(int color)
{
    QVariantList queue = storedOrSeeded();
    for (const QVariant &entry : std::as_const(queue)) {
        bool ok = false;
        // A failed conversion returns 0, so without `ok` an unreadable entry would pass for colour
        // 0.
        if (entry.toInt(&ok) == color && ok)
            return false;
    }
    // Pushing 7 onto [0, 1, 2, 3] stores [7, 0, 1, 2]; an empty list has nothing to drop and grows
    // to one entry.
    if (!queue.isEmpty())
        queue.removeLast();
    queue.prepend(color);
    fnd::UserDefaults::standardUserDefaults().setObject(queue, kQueueKey);
    return true;
}

QString HighlightColorQueue::menuItemTitle(int slot)
{
    return QStringLiteral("HighlightType%1").arg(slot + 1);
}

QString HighlightColorQueue::defaultStyle()
{
    const QString style = fnd::UserDefaults::standardUserDefaults().stringForKey(kDefaultStyleKey);
    return style.isEmpty() ? HighlightStyle::kDefaultStyle : style;
}

void HighlightColorQueue::setDefaultStyle(const QString &style)
{
    fnd::UserDefaults::standardUserDefaults().setObject(style, kDefaultStyleKey);
}
