#pragma once
// What the sharing connection asks of the root that owns it. Installed by the root view
// controller; a fake in tests. Thread contract: main thread only.
#include <QString>

class SharingConnectionHost
{
public:
    virtual ~SharingConnectionHost() = default;
    // A message frame's JSON text, 0.2 s after it arrived.
    virtual void processShareNotebook(const QString &messageBody) = 0;
    // 1 s after an incoming connection was accepted: the home view shows the local site's pages.
    virtual void delayWebSiteClick() = 0;
};
