/*
 * Keeps the book sync's lists and tables in memory and writes the lasting ones through to the user
 * defaults. The constructor loads the sync paths, hashes and dates once; after that the getters
 * answer from memory, and each change to one of these three is archived under its own key before
 * the call returns. The run states and the temporary paths stay in memory only. The count of
 * waiting files is held beside the run states, so code that adds, settles or drops a state must
 * adjust both under the same lock.
 */
#include "sync/dropbox/BookFileTables.h"

#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/UserDefaults.h"

#include <QDateTime>
#include <QMutexLocker>

namespace dropbox {

const QString BookFileTables::kPathsKey = QStringLiteral("corvane_pathsyncing");
const QString BookFileTables::kHashesKey = QStringLiteral("corvane_filesynchash");
const QString BookFileTables::kDatesKey = QStringLiteral("corvane_filesyncdate");
const QString BookFileTables::kFilteredKey = QStringLiteral("corvane_filteredfiles");

namespace {

// A key with no data gives an invalid QVariant, which the constructor's toList() and toMap() turn
// into empty tables.
QVariant unarchive(fnd::UserDefaults &defaults, const QString &key)
{
    const QByteArray data = defaults.dataForKey(key);
    return data.isEmpty() ? QVariant() : fnd::ArchiveCodec::decode(data);
}

// Encodes the whole value again and synchronizes at once, so each recorded file costs a full write
// of its table. Callers past construction hold m_lock here.
void archive(fnd::UserDefaults &defaults, const QString &key, const QVariant &value)
{
    defaults.setObject(fnd::ArchiveCodec::encode(value), key);
    defaults.synchronize();
}

} // namespace

BookFileTables::BookFileTables(fnd::UserDefaults &defaults)
    : m_defaults(defaults)
{
    // Dropping empty and repeated entries gives the loaded list the same rule addSyncPath() keeps:
    // no empty path, no path twice.
    for (const QVariant &path : unarchive(defaults, kPathsKey).toList()) {
        if (!path.toString().isEmpty() && !m_paths.contains(path.toString()))
            m_paths.append(path.toString());
    }
    const QVariantMap hashes = unarchive(defaults, kHashesKey).toMap();
    // Keys that differ only in case fall together here, and the later one in map order wins: with
    // "/A.pdf" and "/a.pdf" stored, the value of "/a.pdf" stays, as capitals sort first.
    for (auto it = hashes.cbegin(); it != hashes.cend(); ++it)
        m_hashes.insert(keyOf(it.key()), it.value().toString());
    const QVariantMap dates = unarchive(defaults, kDatesKey).toMap();
    for (auto it = dates.cbegin(); it != dates.cend(); ++it)
        m_dates.insert(keyOf(it.key()), it.value().toDateTime().toMSecsSinceEpoch());
    // An older version stored keys as they came: from now on every key is lower case.
    if (hashes.size() != m_hashes.size() || dates.size() != m_dates.size()
        || std::any_of(hashes.keyBegin(), hashes.keyEnd(), [](const QString &k) { return k != keyOf(k); })
        || std::any_of(dates.keyBegin(), dates.keyEnd(), [](const QString &k) { return k != keyOf(k); })) {
        // Written back once, so the next start finds lower-case keys and skips this. No lock is
        // needed, since no other thread can have the object yet.
        saveHashes();
        saveDates();
    }
}

QStringList BookFileTables::pathSyncing() const
{
    QMutexLocker lock(&m_lock);
    return m_paths;
}

bool BookFileTables::addSyncPath(const QString &path)
{
    QMutexLocker lock(&m_lock);
    if (path.isEmpty() || m_paths.contains(path))
        return false;
    m_paths.append(path);
    archive(m_defaults, kPathsKey, QVariant(m_paths));
    return true;
}

bool BookFileTables::removeSyncPath(const QString &path)
{
    QMutexLocker lock(&m_lock);
    if (!m_paths.removeAll(path))
        return false;
    archive(m_defaults, kPathsKey, QVariant(m_paths));
    return true;
}

QStringList BookFileTables::tempPathSyncing() const
{
    QMutexLocker lock(&m_lock);
    return m_tempPaths;
}

bool BookFileTables::addTempSyncPath(const QString &path)
{
    QMutexLocker lock(&m_lock);
    if (path.isEmpty() || m_tempPaths.contains(path))
        return false;
    m_tempPaths.append(path);
    return true;
}

QHash<QString, QString> BookFileTables::fileHashTable() const
{
    QMutexLocker lock(&m_lock);
    return m_hashes;
}

// Takes the keys as given, so they must already be in keyOf() form or hashOf() will not find them.
void BookFileTables::setFileHashTable(const QHash<QString, QString> &table)
{
    QMutexLocker lock(&m_lock);
    m_hashes = table;
    saveHashes();
}

QString BookFileTables::hashOf(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    return m_hashes.value(key);
}

qint64 BookFileTables::dateOf(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    return m_dates.value(key);
}

// Tells a file without a date from one dated exactly at the epoch, for both of which dateOf()
// answers 0.
bool BookFileTables::hasDate(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    return m_dates.contains(key);
}

// Touches only the date; a hash already recorded under the key stays.
void BookFileTables::recordDate(const QString &key, qint64 mtimeMs)
{
    QMutexLocker lock(&m_lock);
    m_dates.insert(key, mtimeMs);
    saveDates();
}

void BookFileTables::record(const QString &key, const QString &hash, qint64 mtimeMs)
{
    QMutexLocker lock(&m_lock);
    m_hashes.insert(key, hash);
    m_dates.insert(key, mtimeMs);
    saveHashes();
    saveDates();
}

BookFileTables::FileState BookFileTables::stateOf(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    return m_run.value(key);
}

bool BookFileTables::hasState(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    return m_run.contains(key);
}

bool BookFileTables::startWaiting(const QString &key)
{
    QMutexLocker lock(&m_lock);
    // operator[] adds a blank state for a new key. When the limit refuses the file, that blank
    // must go again, or hasState() would report a file nobody took up; a cached state was there
    // before and stays.
    FileState &state = m_run[key];
    if (state.waiting)
        return true;
    if (m_waiting >= kMaxWaiting) {
        if (!state.cached)
            m_run.remove(key);
        return false;
    }
    // A state is waiting or cached, not both, and the count grows only on this change. A second
    // call for a waiting file returned above, so it is counted once.
    state.waiting = true;
    state.cached = false;
    ++m_waiting;
    return true;
}

void BookFileTables::finish(const QString &key, qint64 mtimeMs)
{
    QMutexLocker lock(&m_lock);
    // Also accepts a key that never waited: it gets a fresh cached state and the count stays as it
    // is.
    FileState &state = m_run[key];
    if (state.waiting)
        --m_waiting;
    state.waiting = false;
    state.cached = true;
    state.mtimeMs = mtimeMs;
}

void BookFileTables::forgetUnder(const QString &path)
{
    QMutexLocker lock(&m_lock);
    const QString key = keyOf(path);
    // The closing slash keeps neighbours apart: "/Course" takes "/Course/a.pdf" but not "/Course
    // 2/a.pdf". For "/" no second slash is added, since "//" would match no key.
    const QString prefix = key.endsWith(QLatin1Char('/')) ? key : key + QLatin1Char('/');
    for (auto it = m_run.begin(); it != m_run.end();) {
        if (it.key() == key || it.key().startsWith(prefix)) {
            if (it->waiting)
                --m_waiting;
            it = m_run.erase(it);
        } else {
            ++it;
        }
    }
}

void BookFileTables::forget(const QString &key)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_run.find(key);
    if (it == m_run.end())
        return;
    // A waiting file that is dropped gives its place back; otherwise the limit would shrink for
    // the rest of the run.
    if (it->waiting)
        --m_waiting;
    m_run.erase(it);
}

int BookFileTables::waitingCount() const
{
    QMutexLocker lock(&m_lock);
    return m_waiting;
}

void BookFileTables::clearRun()
{
    QMutexLocker lock(&m_lock);
    m_run.clear();
    m_waiting = 0;
}

// Called with m_lock held, or from the constructor; it must not take the lock itself, as the mutex
// is not recursive.
void BookFileTables::saveHashes()
{
    QVariantMap map;
    for (auto it = m_hashes.cbegin(); it != m_hashes.cend(); ++it)
        map.insert(it.key(), it.value());
    archive(m_defaults, kHashesKey, map);
}

void BookFileTables::saveDates()
{
    QVariantMap map;
    // Dates are archived as UTC QDateTime values, the form the constructor turns back into
    // milliseconds.
    for (auto it = m_dates.cbegin(); it != m_dates.cend(); ++it)
        map.insert(it.key(), QDateTime::fromMSecsSinceEpoch(it.value(), Qt::UTC));
    archive(m_defaults, kDatesKey, map);
}

} // namespace dropbox
