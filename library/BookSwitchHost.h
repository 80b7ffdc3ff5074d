#pragma once
// What the book switcher asks of the study workspace around it: the book the active reader shows.
// Installed by the start-up; with none installed no book counts as open.
// Thread contract: main thread only.
#include <QString>

class BookSwitchHost
{
public:
    virtual ~BookSwitchHost() = default;

    // The identity of the active reader's book (null when no book is open).
    virtual QString activeReaderBookMd5() const = 0;
};
