#pragma once
// The root's cloud key-value items and the first-start mark, kept in the user defaults.
//
// corvane_roottaglinks (string) and corvane_hiddenbookmd5s (data) mirror the same user defaults.
// An initial synchronisation never copies an empty cloud value (local values survive an empty
// store); a changed key is copied exactly, even when empty. Changed root tags are announced
// (UpdateTagRootLinks) once the application has started and only while the library shows; the
// workspace reads the links itself when the library comes back.
//
// The first start is marked (corvane_isappstarted) once the application delegate reports it
// started, polled every 0.2 s.
// Thread contract: main thread only; the polls are delayed calls keyed to the owner given at
// construction, so the owner's cancelAll ends them.
#include <QString>

class RootPanes;
namespace fnd {
class Notification;
}

class RootCloudItems
{
public:
    static const QString kRootTagLinksKey; // "corvane_roottaglinks"
    static const QString kHiddenBooksKey; // "corvane_hiddenbookmd5s"
    static const QString kAppStartedKey; // "corvane_isappstarted"
    static constexpr int kLogAppStartedDelayMs = 1000;
    static constexpr int kAppStartedPollMs = 200;

    // `owner` keys the delayed calls and is the sender of UpdateTagRootLinks; it and `panes`
    // outlive this object.
    RootCloudItems(const void *owner, RootPanes &panes);

    // On a profile without the first-start mark: marks it one second later, once started.
    void scheduleFirstStartMark();
    // Copies the cloud key-value items of a change notification into the user defaults.
    void updateKVStoreItems(const fnd::Notification &n);

private:
    void logAppStarted();
    void delayUpdateTagRootLinks();
    void scheduleTagRootLinks();
    void postTagRootLinks();

    const void *m_owner;
    RootPanes &m_panes;
};
