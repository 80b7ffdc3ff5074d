#pragma once
// User defaults: a typed key-value store of small settings (the `corvane_*` keys and others) kept
// in one JSON file of our own, by default "<XDG config home>/Vellorance/defaults.json".
//
// Values are property-list values: bool, integer (qint64), double, QString, QByteArray (data),
// QDateTime (date), QVariantList (array) and QVariantMap (dictionary), nested freely. Types survive
// a reload: data, dates and doubles carry a type tag in the file (see TypedJson).
//
// Lookup order: the value set in this store, else the registered default, else nothing.
// Changes are kept in memory and written atomically (QSaveFile) by synchronize(), by a coalesced
// save about a second after the last change when a QCoreApplication exists, and on destruction.
// A file that cannot be parsed is moved aside to "<file>.bad" before the next write, never
// silently overwritten.
//
// Thread contract: every method may be called from any thread; a store with a coalesced save
// pending is destroyed on the main thread (the shared store lives until exit).
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace fnd {

class UserDefaults
{
public:
    // The shared store over defaultFilePath(), loaded on first use.
    static UserDefaults &standardUserDefaults();
    // "<XDG config home>/Vellorance/defaults.json".
    static QString defaultFilePath();

    // A store over `filePath`, loaded at once (a missing file is an empty store).
    explicit UserDefaults(const QString &filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    QString filePath() const;

    // The stored value, else the registered default, else an invalid QVariant.
    QVariant objectForKey(const QString &key) const;
    // Stores `value`; an invalid QVariant removes the key. Answers false, storing nothing, when the
    // value (or anything nested in it) is not a property-list value.
    bool setObject(const QVariant &value, const QString &key);
    void removeObjectForKey(const QString &key);

    // Typed getters. Numbers convert between each other and from bool; strings convert to numbers
    // and bools ("YES", "true", non-zero numbers are true). A missing or unconvertible value
    // answers false / 0 / 0.0 / an empty value.
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    // A string value; a number answers its decimal text.
    QString stringForKey(const QString &key) const;
    QVariantList arrayForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;
    QDateTime dateForKey(const QString &key) const;

    void setBool(bool value, const QString &key);
    void setInteger(qint64 value, const QString &key);
    void setDouble(double value, const QString &key);

    // Values answered for keys this store does not hold. Merged into earlier registrations; never
    // written to the file. Values that are not property-list values are skipped.
    void registerDefaults(const QVariantMap &defaults);

    // Writes pending changes now. Answers false when the file could not be written (the changes
    // stay pending and in memory). With nothing pending it answers true and writes nothing.
    bool synchronize();

    // Registered defaults overlaid with the stored values.
    QVariantMap dictionaryRepresentation() const;

private:
    void load();
    void changedLocked();
    bool writeLocked();

    mutable QMutex m_mutex;
    QString m_filePath;
    QVariantMap m_values;
    QVariantMap m_registered;
    bool m_dirty = false;
    bool m_saveScheduled = false;
    bool m_fileIsBad = false;
    QObject *m_saver = nullptr; // on the main thread: context of the coalesced save
};

} // namespace fnd
