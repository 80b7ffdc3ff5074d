#pragma once
// The store's errors as the person at the window learns of them: one alert for each kind of
// failure, once a run, and one line on stderr for it. The store tries a failed open again on every
// request (a launch asks a dozen times) and each try fails the same way; telling each one would
// stack a dozen alerts. A failure of another kind (another domain, code or store error code: an
// open that fails for another reason, a failed save) is told in its turn.
//
// An alert that cannot show (no window yet) is tried again by `retryLater`, as long as it takes;
// the kind counts as told once it showed.
// Thread contract: main thread only (the store presents its errors there, or posts them there).
#include "model/AppStoreServices.h"

#include <QSet>
#include <QString>
#include <functional>

class StoreErrorAlerts
{
public:
    // Shows an alert with OK; false when it cannot show now.
    using Show = std::function<bool(const QString &title, const QString &message)>;
    // Runs `again` later on the main thread.
    using RetryLater = std::function<void(std::function<void()> again)>;

    StoreErrorAlerts(Show show, RetryLater retryLater);

    // The store's error presenter: tells the user of `error` unless its kind was told this run.
    // Answers false: the alert offers no recovery, so a quit it interrupted goes on.
    bool present(const AppStoreServices::PresentedError &error);

    // What makes two failures the same to the user.
    static QString kindOf(const AppStoreServices::PresentedError &error);
    // The alert's words: the reason, then what the store found (the file and why it failed).
    static QString messageOf(const AppStoreServices::PresentedError &error);

private:
    void show(const QString &kind, const QString &title, const QString &message);

    Show m_show;
    RetryLater m_retryLater;
    QSet<QString> m_logged; // kinds written to stderr
    QSet<QString> m_told; // kinds whose alert showed, or waits for a window to show in
};
