/*
 * Keeps strings and byte arrays in one in-memory hash and announces changes through the default
 * notification centre. Each access to the hash or the sync counter takes m_lock, while the two
 * posting methods touch neither and take no lock. Posting stores nothing, so new values must be
 * set beforehand if handlers are to read them.
 */
#include "platform/foundation/UbiquitousKeyValueStore.h"

#include "platform/foundation/NotificationCenter.h"

#include <QMutexLocker>

namespace fnd {

const QString UbiquitousKeyValueStore::kDidChangeExternallyName
    = QStringLiteral("NSUbiquitousKeyValueStoreDidChangeExternallyNotification");
const QString UbiquitousKeyValueStore::kChangeReasonKey
    = QStringLiteral("NSUbiquitousKeyValueStoreChangeReasonKey");
const QString UbiquitousKeyValueStore::kChangedKeysKey
    = QStringLiteral("NSUbiquitousKeyValueStoreChangedKeysKey");

UbiquitousKeyValueStore &UbiquitousKeyValueStore::defaultStore()
{
    static UbiquitousKeyValueStore store;
    return store;
}

QString UbiquitousKeyValueStore::stringForKey(const QString &key) const
{
    QMutexLocker locker(&m_lock);
    // A missing key gives an invalid variant. The type test also keeps Qt from converting stored
    // bytes into a string.
    const QVariant v = m_values.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QByteArray UbiquitousKeyValueStore::dataForKey(const QString &key) const
{
    QMutexLocker locker(&m_lock);
    const QVariant v = m_values.value(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

void UbiquitousKeyValueStore::setString(const QString &value, const QString &key)
{
    QMutexLocker locker(&m_lock);
    // Both kinds share one key space: this replaces data stored under the same key, and
    // dataForKey() then answers empty.
    m_values.insert(key, value);
}

void UbiquitousKeyValueStore::setData(const QByteArray &value, const QString &key)
{
    QMutexLocker locker(&m_lock);
    m_values.insert(key, value);
}

void UbiquitousKeyValueStore::removeObjectForKey(const QString &key)
{
    QMutexLocker locker(&m_lock);
    m_values.remove(key);
}

bool UbiquitousKeyValueStore::synchronize()
{
    QMutexLocker locker(&m_lock);
    ++m_syncs;
    return true;
}

int UbiquitousKeyValueStore::synchronizeCount() const
{
    QMutexLocker locker(&m_lock);
    return m_syncs;
}

void UbiquitousKeyValueStore::postExternalChange(ChangeReason reason, const QStringList &changedKeys)
{
    // m_lock stays free here because handlers run inside post() and may call back into the store;
    // QMutex is not recursive, so holding it would deadlock.
    NotificationCenter::defaultCenter().post(kDidChangeExternallyName, static_cast<const void *>(this),
        { { kChangeReasonKey, int(reason) }, { kChangedKeysKey, changedKeys } });
}

void UbiquitousKeyValueStore::postExternalChangeWithoutReason(const QStringList &changedKeys)
{
    NotificationCenter::defaultCenter().post(
        kDidChangeExternallyName, static_cast<const void *>(this), { { kChangedKeysKey, changedKeys } });
}

} // namespace fnd
