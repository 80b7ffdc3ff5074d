/*
 * Keeps the sync interval in the user defaults, normalising it both on saving and on reading.
 */
#include "model/SyncInterval.h"

#include "platform/foundation/UserDefaults.h"

const QString SyncInterval::kKey = QStringLiteral("corvane_syncinterval");

double SyncInterval::save(double seconds)
{
    const double kept = normalized(seconds);
    fnd::UserDefaults &d = fnd::UserDefaults::standardUserDefaults();
    d.setDouble(kept, kKey);
    d.synchronize();
    return kept;
}

double SyncInterval::saved(double fallback)
{
    const fnd::UserDefaults &d = fnd::UserDefaults::standardUserDefaults();
    // The object is checked first, so that an absent value gives the fallback while a stored 0
    // reads as one year.
    return d.objectForKey(kKey).isValid() ? normalized(d.doubleForKey(kKey)) : fallback;
}
