#pragma once
// What the key commands ask of the root beyond its panes: the temporary storage clean-up command,
// the iCloud engine whose sign-in the iCloud command needs, and the note-service export chooser
// whose second page Return accepts. The root implements it and outlives the dispatcher.
// Thread contract: main thread only.

class iCloudSyncManager;
namespace ui {
class ViewController;
}

class KeyCommandHost
{
public:
    // Deletes caches and temporary files and tells the user how much was freed.
    virtual void clearTempStorage() = 0;
    // The iCloud engine (null: none was made, so nothing is signed in).
    virtual iCloudSyncManager *icloudSyncManager() const = 0;
    // The note-service export chooser open now, or null.
    virtual ui::ViewController *exportChooser() const = 0;

protected:
    ~KeyCommandHost() = default;
};
