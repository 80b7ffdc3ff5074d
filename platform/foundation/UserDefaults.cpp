/*
 * Keeps stored values and registered defaults in two maps behind one mutex, and mirrors the stored
 * ones to a JSON file. The typed getters fetch a copy through objectForKey() and convert it by its
 * kind after the lock is released; the typed setters go through setObject(). A change sets m_dirty
 * and schedules a save, and m_dirty is cleared only once a write is committed. Methods ending in
 * Locked expect the caller to hold m_mutex, which is not recursive, so they must not call the
 * public methods that lock it.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/ArchivedValue.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/TypedJson.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>
#include <QtDebug>
#include <cmath>
#include <limits>

namespace fnd {

namespace {

const QString kFormatKey = QStringLiteral("format");
const QString kFormatName = QStringLiteral("vellorance-defaults");
const QString kVersionKey = QStringLiteral("version");
const QString kValuesKey = QStringLiteral("values");
constexpr int kVersion = 1;
constexpr int kSaveDelayMs = 1000;

using Kind = ArchivedValue::Kind;

// Converting a double outside the qint64 range is undefined in C++, so NaN and both ends are
// handled before the cast. The cast itself drops the fraction towards zero: -2.7 gives -2.
qint64 clampToInteger(double d)
{
    if (std::isnan(d))
        return 0;
    // The literal has no exact double and rounds up to 2^63, one past the largest qint64, so the
    // comparison must be >= for 2^63 itself to be caught.
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

// Text of a string value as a number: integer text first, then decimal text.
bool stringNumber(const QString &s, double *out)
{
    bool ok = false;
    const QString t = s.trimmed();
    // Integer text above 2^53 is rounded by the conversion to double; integerForKey() therefore
    // parses integers itself before it calls this.
    const qint64 i = t.toLongLong(&ok);
    if (ok) {
        *out = double(i);
        return true;
    }
    *out = t.toDouble(&ok);
    return ok;
}

} // namespace

UserDefaults &UserDefaults::standardUserDefaults()
{
    // Built by the first caller, with C++ guarding against two threads doing so at once, and
    // destroyed at exit, where the destructor makes the last save.
    static UserDefaults defaults(defaultFilePath());
    return defaults;
}

QString UserDefaults::defaultFilePath()
{
    return StandardFolders::configFolder() + QStringLiteral("/defaults.json");
}

UserDefaults::UserDefaults(const QString &filePath)
    : m_filePath(filePath)
{
    load();
}

UserDefaults::~UserDefaults()
{
    // Save first, then delete the saver: deleting it cancels a timer still waiting on it, whose
    // callback would otherwise use this store after its end.
    synchronize();
    delete m_saver;
}

QString UserDefaults::filePath() const
{
    return m_filePath;
}

// Runs from the constructor only, before another thread can see the store, so it takes no lock.
// Each failure leaves the store usable, and m_fileIsBad makes writeLocked() move the file aside
// before it writes.
void UserDefaults::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        // Unreadable now (permissions, I/O): do not replace what we cannot see.
        qWarning("UserDefaults: cannot read %s: %s", qPrintable(m_filePath), qPrintable(file.errorString()));
        m_fileIsBad = true;
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonObject root = doc.object();
    // Valid JSON is not enough: the root must be an object with the expected format name and an
    // object under "values". Otherwise nothing is loaded from it.
    if (error.error != QJsonParseError::NoError || !doc.isObject() || root.value(kFormatKey) != kFormatName
        || !root.value(kValuesKey).isObject()) {
        qWarning("UserDefaults: %s is not a defaults file; it will be kept as .bad", qPrintable(m_filePath));
        m_fileIsBad = true;
        return;
    }
    const QJsonObject values = root.value(kValuesKey).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        QVariant v;
        if (TypedJson::fromJson(it.value(), &v)) {
            // Inserted directly rather than through setObject(), so loading does not mark the
            // store dirty or schedule a save.
            m_values.insert(it.key(), v);
        } else {
            qWarning(
                "UserDefaults: unreadable value of %s in %s", qPrintable(it.key()), qPrintable(m_filePath));
            m_fileIsBad = true; // keep the original aside so the value is not lost for good
        }
    }
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_values.constFind(key);
    if (it != m_values.constEnd())
        return *it;
    // A missing key gives an invalid QVariant here, which is what the typed getters turn into
    // their empty answers.
    return m_registered.value(key);
}

bool UserDefaults::setObject(const QVariant &value, const QString &key)
{
    if (!value.isValid()) {
        // Called before the lock is taken, because removeObjectForKey() locks the same mutex and
        // would deadlock under it.
        removeObjectForKey(key);
        return true;
    }
    if (!TypedJson::isPropertyList(value)) {
        qWarning(
            "UserDefaults: refusing a value of type %s for %s", value.metaType().name(), qPrintable(key));
        return false;
    }
    QMutexLocker lock(&m_mutex);
    m_values.insert(key, value);
    changedLocked();
    return true;
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    // Removing an absent key changes nothing, so it causes no write. A registered default of the
    // same name stays and shows through again after the removal.
    if (m_values.remove(key) > 0)
        changedLocked();
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    switch (ArchivedValue::kindOf(v)) {
    case Kind::Bool:
        return v.toBool();
    case Kind::Integer:
        return v.toLongLong() != 0;
    case Kind::Double:
        return v.toDouble() != 0;
    case Kind::String: {
        // Trimming and lower-casing make " YES " match "yes". Other text counts only as a number:
        // "2" is true, while "0.0" and "no" are false.
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("yes") || s == QLatin1String("true"))
            return true;
        double d = 0;
        return stringNumber(s, &d) && d != 0;
    }
    default:
        return false;
    }
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    switch (ArchivedValue::kindOf(v)) {
    case Kind::Bool:
    case Kind::Integer:
        return v.toLongLong();
    case Kind::Double:
        return clampToInteger(v.toDouble());
    case Kind::String: {
        bool ok = false;
        // Parsed directly as an integer to keep every digit: "9007199254740993" would come back as
        // 9007199254740992 by way of a double. Text such as "3.9" or "1e3" fails here and takes
        // the double path below, giving 3 and 1000.
        const qint64 i = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return i;
        double d = 0;
        return stringNumber(v.toString(), &d) ? clampToInteger(d) : 0;
    }
    default:
        return 0;
    }
}

double UserDefaults::doubleForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    switch (ArchivedValue::kindOf(v)) {
    case Kind::Bool:
    case Kind::Integer:
    case Kind::Double:
        return v.toDouble();
    case Kind::String: {
        double d = 0;
        return stringNumber(v.toString(), &d) ? d : 0;
    }
    default:
        return 0;
    }
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    switch (ArchivedValue::kindOf(v)) {
    case Kind::String:
        return v.toString();
    case Kind::Integer:
        return QString::number(v.toLongLong());
    case Kind::Double:
        // The shortest form that reads back as the same double, so 0.1 gives "0.1" and not a long
        // tail of digits.
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return {};
    }
}

QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return ArchivedValue::kindOf(v) == Kind::Array ? ArchivedValue::toList(v) : QVariantList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return ArchivedValue::kindOf(v) == Kind::Dictionary ? ArchivedValue::toMap(v) : QVariantMap();
}

QByteArray UserDefaults::dataForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return ArchivedValue::kindOf(v) == Kind::Data ? v.toByteArray() : QByteArray();
}

QDateTime UserDefaults::dateForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    return ArchivedValue::kindOf(v) == Kind::Date ? v.toDateTime() : QDateTime();
}

void UserDefaults::setBool(bool value, const QString &key)
{
    setObject(value, key);
}

void UserDefaults::setInteger(qint64 value, const QString &key)
{
    setObject(value, key);
}

void UserDefaults::setDouble(double value, const QString &key)
{
    setObject(value, key);
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    QMutexLocker lock(&m_mutex);
    // A later registration of a key replaces the earlier one. m_dirty is left alone because
    // writeLocked() saves only m_values.
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        if (TypedJson::isPropertyList(it.value()))
            m_registered.insert(it.key(), it.value());
        else
            qWarning("UserDefaults: skipping registered default %s of type %s", qPrintable(it.key()),
                it.value().metaType().name());
    }
}

bool UserDefaults::synchronize()
{
    // The lock is held through the whole write, so the values cannot change midway; other callers
    // of the locking methods wait for the disk meanwhile.
    QMutexLocker lock(&m_mutex);
    if (!m_dirty)
        return true;
    return writeLocked();
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    QMutexLocker lock(&m_mutex);
    QVariantMap all = m_registered;
    // Inserting the stored map second lets its values replace registered ones with the same key.
    all.insert(m_values);
    return all;
}

// Records a change and makes sure one save is on its way. Further changes join a save already
// scheduled and do not restart its delay: with changes at 0 ms and 900 ms, a single save about
// 1000 ms after the first covers both.
void UserDefaults::changedLocked()
{
    m_dirty = true;
    if (m_saveScheduled)
        return;
    // Made on the first change rather than at construction: the shared store is often first read
    // before the application object exists (the language override at process start).
    if (!m_saver) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return; // no event loop yet: synchronize() or the destructor writes
        m_saver = new QObject;
        // A QObject can be moved only from the thread it lives in. The saver was just created on
        // the calling thread, so this is the place where the move is allowed.
        if (m_saver->thread() != app->thread())
            m_saver->moveToThread(app->thread());
    }
    m_saveScheduled = true;
    QObject *saver = m_saver;
    // The timer needs a thread with an event loop, which the caller's thread may lack, so it is
    // started through the main thread. The saver is its context object, so the timer dies with it.
    MainThread::async(saver, [this, saver] {
        QTimer::singleShot(kSaveDelayMs, saver, [this] {
            {
                // The flag is cleared before the write, so a change made after the write schedules
                // a new save. The inner block releases the mutex because synchronize() locks it
                // again.
                QMutexLocker lock(&m_mutex);
                m_saveScheduled = false;
            }
            synchronize();
        });
    });
}

// Writes the whole store, with m_mutex held by the caller. Each early return leaves m_dirty set,
// so a later synchronize() tries again.
bool UserDefaults::writeLocked()
{
    QJsonObject values;
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        QJsonValue j;
        if (TypedJson::toJson(it.value(), &j))
            values.insert(it.key(), j); // setObject() admits property lists only: always true
    }
    QJsonObject root;
    root.insert(kFormatKey, kFormatName);
    root.insert(kVersionKey, kVersion);
    root.insert(kValuesKey, values);

    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        qWarning("UserDefaults: cannot create %s", qPrintable(info.absolutePath()));
        return false;
    }
    if (m_fileIsBad && info.exists()) {
        const QString aside = m_filePath + QStringLiteral(".bad");
        // QFile::rename() does not overwrite an existing file, so an older .bad copy has to go
        // first. If the rename fails, m_fileIsBad stays set and the next write tries it again.
        QFile::remove(aside);
        if (!QFile::rename(m_filePath, aside)) {
            qWarning("UserDefaults: cannot move %s aside; not overwriting it", qPrintable(m_filePath));
            return false;
        }
    }
    m_fileIsBad = false;

    // QSaveFile writes to a temporary file and replaces the target only in commit(), so the
    // returns before that leave the target as it was.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("UserDefaults: cannot write %s: %s", qPrintable(m_filePath), qPrintable(file.errorString()));
        return false;
    }
    // The user's alone: it names accounts and servers.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // A short write (disk full, file-size limit) does not always fail commit(): check it here,
    // or a truncated file would replace the good one.
    if (file.write(bytes) != bytes.size()) {
        qWarning("UserDefaults: cannot write %s: %s", qPrintable(m_filePath), qPrintable(file.errorString()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qWarning("UserDefaults: cannot write %s: %s", qPrintable(m_filePath), qPrintable(file.errorString()));
        return false;
    }
    m_dirty = false;
    return true;
}

} // namespace fnd
