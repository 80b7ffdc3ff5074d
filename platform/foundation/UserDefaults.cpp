#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/StandardFolders.h"

namespace fnd {

UserDefaults &UserDefaults::standardUserDefaults()
{
    static UserDefaults defaults(defaultFilePath());
    return defaults;
}

QString UserDefaults::defaultFilePath()
{
    return StandardFolders::configFolder() + QStringLiteral("/defaults.json");
}

UserDefaults::UserDefaults(const QString &filePath) : m_filePath(filePath) {}
UserDefaults::~UserDefaults() = default;
QString UserDefaults::filePath() const { return m_filePath; }
QVariant UserDefaults::objectForKey(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key) ? m_values.value(key) : m_registered.value(key);
}
bool UserDefaults::setObject(const QVariant &value, const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_values.insert(key, value);
    return true;
}
void UserDefaults::removeObjectForKey(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_values.remove(key);
}
bool UserDefaults::boolForKey(const QString &key) const { return objectForKey(key).toBool(); }
qint64 UserDefaults::integerForKey(const QString &key) const { return objectForKey(key).toLongLong(); }
double UserDefaults::doubleForKey(const QString &key) const { return objectForKey(key).toDouble(); }
QString UserDefaults::stringForKey(const QString &key) const { return objectForKey(key).toString(); }
QVariantList UserDefaults::arrayForKey(const QString &key) const { return objectForKey(key).toList(); }
QVariantMap UserDefaults::dictionaryForKey(const QString &key) const { return objectForKey(key).toMap(); }
QByteArray UserDefaults::dataForKey(const QString &key) const { return objectForKey(key).toByteArray(); }
QDateTime UserDefaults::dateForKey(const QString &key) const { return objectForKey(key).toDateTime(); }
void UserDefaults::setBool(bool value, const QString &key) { setObject(value, key); }
void UserDefaults::setInteger(qint64 value, const QString &key) { setObject(value, key); }
void UserDefaults::setDouble(double value, const QString &key) { setObject(value, key); }
void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    QMutexLocker lock(&m_mutex);
    m_registered.insert(defaults);
}
bool UserDefaults::synchronize() { return true; }
QVariantMap UserDefaults::dictionaryRepresentation() const
{
    QMutexLocker lock(&m_mutex);
    QVariantMap all = m_registered;
    all.insert(m_values);
    return all;
}
void UserDefaults::load() {}
void UserDefaults::changed() {}
bool UserDefaults::writeLocked() { return true; }

} // namespace fnd
