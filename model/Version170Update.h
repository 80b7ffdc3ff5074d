#pragma once
// The 1.7.0 data update, run at every launch while cloud sync is off: completes last synced
// copies written before they carried a notebook id, and, under the application-wide note-service
// mode (sync mode 0), moves every visible notebook of mode 0 into its own note-service mode (2).
//
// Thread contract: run() on a worker thread (it uses that thread's store context and waits for
// the main thread when its save is merged); start() from any thread.
#include <functional>

class AppStoreServices;

class Version170Update
{
public:
    // Steps on the calling thread; true when the application-wide mode must now read 1.
    static bool run(AppStoreServices &services);
    // updateToVersion170: runs on a background thread and returns at once. When the mode must
    // change, `switchModeOnMain` runs on the main thread: it sets the in-memory mode to 1 only
    // (corvane_syncmode is not written).
    static void start(AppStoreServices &services, std::function<void()> switchModeOnMain);
};
