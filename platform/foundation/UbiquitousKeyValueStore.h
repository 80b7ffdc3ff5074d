#pragma once
// The cloud key-value store, as a local stand-in: string and data values under string keys,
// synchronize(), and the change notification with its reason and changed keys. Nothing here talks
// to a server, so no change ever arrives from outside; postExternalChange() is the one way the
// notification is posted (tests, and a sync engine once there is one).
//
// The notification is posted on the default notification centre with the store as sender and the
// user info { kChangeReasonKey: int (ChangeReason), kChangedKeysKey: QStringList }.
// Thread contract: every method may be called from any thread; the notification is delivered on
// the thread that calls postExternalChange().
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace fnd {

class UbiquitousKeyValueStore
{
public:
    enum class ChangeReason { ServerChange = 0, InitialSync = 1, QuotaViolation = 2, AccountChange = 3 };

    static const QString
        kDidChangeExternallyName; // "NSUbiquitousKeyValueStoreDidChangeExternallyNotification"
    static const QString kChangeReasonKey; // "NSUbiquitousKeyValueStoreChangeReasonKey"
    static const QString kChangedKeysKey; // "NSUbiquitousKeyValueStoreChangedKeysKey"

    static UbiquitousKeyValueStore &defaultStore();

    UbiquitousKeyValueStore() = default;
    UbiquitousKeyValueStore(const UbiquitousKeyValueStore &) = delete;
    UbiquitousKeyValueStore &operator=(const UbiquitousKeyValueStore &) = delete;

    // A missing key, or a value of the other kind, answers a null string / empty data.
    QString stringForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;
    void setString(const QString &value, const QString &key);
    void setData(const QByteArray &value, const QString &key);
    void removeObjectForKey(const QString &key);
    // Answers true: a local store has nothing to exchange. Counted for callers that check it ran.
    bool synchronize();
    int synchronizeCount() const;

    // Posts the change notification with this store as sender.
    void postExternalChange(ChangeReason reason, const QStringList &changedKeys);
    // The same notification without a reason key (a malformed notice readers must tolerate).
    void postExternalChangeWithoutReason(const QStringList &changedKeys);

private:
    mutable QMutex m_lock;
    QHash<QString, QVariant> m_values;
    int m_syncs = 0;
};

} // namespace fnd
