#pragma once
// The periodic check interval the Dropbox and note-service engines share: seconds, where 0 or
// less means "no periodic sync" and is kept as one year. Both engines save it under the user
// default "corvane_syncinterval", written to disk at once.
// Thread contract: any thread (the user defaults are).
#include <QString>

class SyncInterval
{
public:
    static const QString kKey; // "corvane_syncinterval"
    static constexpr double kNever = 31536000; // one year, in seconds

    // The interval an engine keeps for `seconds`.
    static double normalized(double seconds) { return seconds <= 0 ? kNever : seconds; }
    // Normalises, saves and answers the kept value.
    static double save(double seconds);
    // The saved interval, or `fallback` when none is saved.
    static double saved(double fallback);
};
