#pragma once
// The notifications the root view controller observes and what each one does, in registration
// order: 40 named notifications on the default centre with no sender filter, then the cloud
// key-value store's change notification, from the default store only. One table, so the
// registration and its test cannot drift apart.
//
// Each handler acts on the part that owns the state the notification changes (the progress
// display, the dialogs, the tag filter, the library scanner, ...); the root only builds the table
// with its parts. A table object holds its registrations and ends them when it goes, so the root
// makes it after the parts and lets it go first.
//
// Thread contract: registration and removal on the main thread. Rows delivered on the main thread
// may be posted from any thread: a post on the main thread is handled before post() returns, another
// is handled later on the main thread, and not at all once the table is gone.
#include <QString>
#include <memory>
#include <vector>

class CvUIProgressDisplay;
class CvUIWindowDragging;
class KeyCommandDispatcher;
class RootBrowserOverlay;
class RootCloudItems;
class RootContentsPanel;
class RootDialogs;
class RootLibrary;
class RootLibraryScanner;
class RootPanes;
class RootRichViews;
class RootSharing;
class RootTagFilter;
namespace fnd {
class Notification;
}

class CvUIRootObserverTable
{
public:
    // The root's parts the handlers reach; every one outlives the table.
    struct Targets
    {
        RootPanes &panes;
        RootLibrary &library;
        CvUIProgressDisplay &progress;
        KeyCommandDispatcher &keys;
        RootDialogs &dialogs;
        RootTagFilter &tagFilter;
        RootRichViews &richViews;
        RootBrowserOverlay &browserOverlay;
        RootContentsPanel &contentsPanel;
        RootLibraryScanner &scanner;
        RootSharing &sharing;
        CvUIWindowDragging &dragging;
        RootCloudItems &cloudItems;
    };
    using Handler = void (*)(Targets &, const fnd::Notification &);
    // Whose posts are heard: anyone's, or the default cloud key-value store's only.
    enum class Sender { Anyone, DefaultKeyValueStore };
    // Where the handler runs: on the posting thread, or on the main thread whatever thread posts.
    enum class Delivery { PostingThread, MainThread };
    struct Row
    {
        QString notification;
        QString handler; // the handler's name, as the call trace shows it
        Handler method;
        Sender sender;
        Delivery delivery;
    };

    static const std::vector<Row> &rows();

    // Registers every row with `observer` as the registrations' owner.
    CvUIRootObserverTable(const void *observer, const Targets &targets);
    ~CvUIRootObserverTable();
    CvUIRootObserverTable(const CvUIRootObserverTable &) = delete;
    CvUIRootObserverTable &operator=(const CvUIRootObserverTable &) = delete;

private:
    // Shared so a handler queued to the main thread finds it gone after the table went.
    std::shared_ptr<Targets> m_targets;
    std::vector<quint64> m_ids;
};
