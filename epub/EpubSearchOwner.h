#pragma once
// What a book search (EpubSearch) asks of the reader that owns it and tells it back: the search
// text ("###SKIM###" skims: a picture of every screen page) and the progress bar of the reader
// pane. The reader installs it; without one there is no text and nothing to show.
// Thread contract: main thread only.
#include <QString>

class EpubSearchOwner
{
public:
    virtual ~EpubSearchOwner() = default;
    virtual QString searchText() const = 0;
    // The progress bar shown at `value` (0 to 1), or hidden.
    virtual void searchProgress(bool shown, double value) = 0;
};
