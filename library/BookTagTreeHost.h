#pragma once
// What the library's tag tree asks of the shell that hosts it: the tag the library is filtered by.
// Installed by the start-up on each tree; with none installed nothing is filtered (the all-books row
// is the highlighted one).
// Thread contract: main thread only.
#include <QString>

class BookTagTreeHost
{
public:
    virtual ~BookTagTreeHost() = default;

    // The library's tag filter: a tag id, "Uncategorized", or empty for everything.
    virtual QString currentTag() const = 0;
};
