#pragma once
// The notifications the root view controller observes and the handler each one reaches, in
// registration order: 40 named notifications on the default centre with no sender filter, then the
// cloud key-value store's change notification, from the default store only. One table, so the
// registration and its test cannot drift apart.
// Thread contract: the table is immutable; registration on the main thread.
#include <QString>
#include <vector>

class CvUIRootViewController;
namespace fnd {
class Notification;
}

class CvUIRootObserverTable
{
public:
    using Handler = void (CvUIRootViewController::*)(const fnd::Notification &);
    struct Row
    {
        QString notification;
        QString handler; // the handler's name, as the call trace shows it
        Handler method;
        bool fromKeyValueStore; // observed from the default cloud key-value store only
    };

    static const std::vector<Row> &rows();
    // Registers every row for `root`; answers the registrations' ids in table order.
    static std::vector<quint64> registerAll(CvUIRootViewController *root);
};
