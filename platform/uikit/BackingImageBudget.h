#pragma once
// The byte budget of all backing images of the process. Every allocated BackingImage is on one
// list, most recently painted first; at the end of a paint pass the images not painted in that
// pass are dropped, least recently painted first, until the total fits the budget. A dropped
// image is drawn again the next time its view is painted, so eviction costs time, never content.
// The budget is the sum of what each live window asks for (its area in device pixels times a
// few screens' worth of bytes), with a floor for windows not yet on screen.
// Thread contract: main thread only.
#include <QtGlobal>
#include <cstdint>
#include <list>

namespace ui {

class BackingImage;

class BackingImageBudget
{
public:
    static BackingImageBudget &shared();

    // Bytes the images may hold together after a pass.
    qint64 budget() const;
    // Bytes held now.
    qint64 bytes() const { return m_bytes; }
    // What a window of this size (points) and device scale adds to the budget.
    static qint64 windowShare(qreal width, qreal height, qreal scale);
    void addWindowShare(qint64 bytes) { m_windowShares += bytes; }
    void removeWindowShare(qint64 bytes) { m_windowShares -= bytes; }

    // Paint passes: images used since beginPass are never dropped by the trim that ends it.
    void beginPass() { ++m_pass; }
    void trim();
    quint64 pass() const { return m_pass; }

private:
    friend class BackingImage;
    using Entry = std::list<BackingImage *>::iterator;
    Entry add(BackingImage *image, qint64 bytes);
    void remove(Entry entry, qint64 bytes);
    // Moves the image to the front (most recently painted).
    void touch(Entry entry);

    std::list<BackingImage *> m_images; // most recently painted first
    qint64 m_bytes = 0;
    qint64 m_windowShares = 0;
    quint64 m_pass = 1;
};

} // namespace ui
