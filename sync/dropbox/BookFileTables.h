#pragma once
// What the book-file pass remembers, shared between the main thread (the folder list, the sync
// switches) and the file thread (the pass):
// - the sync paths (folders chosen for book sync, "corvane_pathsyncing") and the temporary sync
//   paths (single items asked for since launch, not kept);
// - per file, keyed by its path lower-cased, the identity recorded when it was last taken (the
//   book's identity hash, or a notebook package's notebook id; "corvane_filesynchash") and the
//   file's modification time then ("corvane_filesyncdate");
// - per file of this run, its state: waiting (a client still brings it in, or its copy runs) or
//   done. At most kMaxWaiting files wait at once.
// Paths are the folder's own: "/" is the top of the synced folder, "/Course/Book.pdf" a file in
// it. Keys stored with capitals by an older version are lower-cased when the tables load.
//
// Thread contract: any thread; every operation takes the one lock and answers copies.
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace fnd {
class UserDefaults;
}

namespace dropbox {

class BookFileTables
{
public:
    static constexpr int kMaxWaiting = 50;
    static const QString kPathsKey; // "corvane_pathsyncing"
    static const QString kHashesKey; // "corvane_filesynchash"
    static const QString kDatesKey; // "corvane_filesyncdate"
    static const QString kFilteredKey; // "corvane_filteredfiles"

    struct FileState
    {
        bool waiting = false; // counted against kMaxWaiting
        bool cached = false; // taken, or deliberately left, in this run
        qint64 mtimeMs = 0; // of the version taken or left
    };

    explicit BookFileTables(fnd::UserDefaults &defaults);

    static QString keyOf(const QString &path) { return path.toLower(); }

    // ---- Sync paths ------------------------------------------------------------------------------
    QStringList pathSyncing() const;
    // True when the list changed (and was kept).
    bool addSyncPath(const QString &path);
    bool removeSyncPath(const QString &path);
    QStringList tempPathSyncing() const;
    bool addTempSyncPath(const QString &path);

    // ---- Recorded files --------------------------------------------------------------------------
    QHash<QString, QString> fileHashTable() const;
    // Replaces the whole table (the folder list forgets a hash this way) and keeps it.
    void setFileHashTable(const QHash<QString, QString> &table);
    QString hashOf(const QString &key) const;
    // ms since the epoch; 0 when none.
    qint64 dateOf(const QString &key) const;
    bool hasDate(const QString &key) const;
    void recordDate(const QString &key, qint64 mtimeMs);
    // Records the file's identity and date, and keeps both tables.
    void record(const QString &key, const QString &hash, qint64 mtimeMs);

    // ---- This run --------------------------------------------------------------------------------
    FileState stateOf(const QString &key) const;
    bool hasState(const QString &key) const;
    // Starts waiting for a file; false (nothing changes) when kMaxWaiting files wait already.
    bool startWaiting(const QString &key);
    // The file (of modification time `mtimeMs`) is taken or deliberately left in this run.
    void finish(const QString &key, qint64 mtimeMs);
    void forget(const QString &key);
    // Forgets this run's states of `path` and of everything under it (asked for again).
    void forgetUnder(const QString &path);
    int waitingCount() const;
    // Unlinking: this run's states go (the temporary sync paths stay until quit).
    void clearRun();

private:
    void saveHashes();
    void saveDates();

    fnd::UserDefaults &m_defaults;
    mutable QMutex m_lock;
    QStringList m_paths;
    QStringList m_tempPaths;
    QHash<QString, QString> m_hashes;
    QHash<QString, qint64> m_dates;
    QHash<QString, FileState> m_run;
    int m_waiting = 0;
};

} // namespace dropbox
