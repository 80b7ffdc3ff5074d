#pragma once
// The last 50 reading positions of a document, oldest first. Recording the position that is
// already the newest replaces it instead of adding a repeat; a 51st position drops the oldest.
// Thread contract: the display model's thread.

#include "pdf/view/ScrollState.h"

class ScrollHistory
{
public:
    static constexpr int kMax = 50;

    void Record(const ScrollState &state)
    {
        if (historyCount > 0 && history[historyCount - 1] == state) {
            history[historyCount - 1] = state;
        } else {
            if (historyCount == kMax) {
                for (int i = 1; i < kMax; ++i)
                    history[i - 1] = history[i];
                --historyCount;
            }
            history[historyCount++] = state;
        }
        historyLength = historyCount;
    }

    int historyCount = 0; // entries in use
    int historyLength = 0; // valid entries (the same after every Record)
    ScrollState history[kMax];
};
