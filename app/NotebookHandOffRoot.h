#pragma once
// What the hand-off of the open notebook asks of the root, whose device sharing serves it: the
// local transfer web site a continuing device downloads from, the peer's address, and downloading
// the notebooks of a sharing message from that peer. The root implements it and lives as long as
// the touch interface.
// Thread contract: main thread only.
#include <QString>

class NotebookHandOffRoot
{
public:
    // Starts the local transfer web site (made once).
    virtual void startWebServer() = 0;
    // The address of the device that handed the notebook off; the next download asks it.
    virtual void setPeerAddress(const QString &ipAddress) = 0;
    // Downloads the notebooks of a sharing message (a JSON text) from the peer.
    virtual void processShareNotebook(const QString &messageBody) = 0;

protected:
    ~NotebookHandOffRoot() = default;
};
