#pragma once
// The finder of nearby sharing devices. A stand-in until sharing is built: it browses nothing and
// records its calls (CallTrace).
// Thread contract: main thread only.
#include <QString>

class BonjourPicker
{
public:
    // Browses `serviceType` in `domain`, leaving out this device's own service `ownName`.
    BonjourPicker(const QString &domain, const QString &serviceType, const QString &ownName);
    void stop();
};
