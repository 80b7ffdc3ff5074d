#pragma once
// What the library's book grid asks of the shell that hosts it: the tag the library is filtered
// by. Installed by the start-up; with none installed the grid lists every tag's books.
// Thread contract: main thread only.
#include <QString>

class BookGridHost
{
public:
    virtual ~BookGridHost() = default;

    // The library's tag filter: a tag id, "Uncategorized", or null for all books.
    virtual QString currentTag() const = 0;
};
