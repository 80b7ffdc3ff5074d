#pragma once
// The synced folder: a folder that a file-sync client (Dropbox's, Syncthing's, a cloud drive's)
// keeps in step between computers. It is the one class of the engine that touches files; the
// passes see only it.
//
// Versions. A look at a file gives its FileRev (exists, size, modification time). A version is
// "settled" (the client has finished bringing it in) once two looks at least 1 s apart agree, or
// when its modification time is 2 s behind the clock, or when we wrote it ourselves; until then
// the passes wait for a later pass rather than act on a file that may be half copied.
//
// Writes are compare-and-swap: the bytes go into a hidden temporary in the same folder, flushed
// to disk, stamped with their modification time, and renamed over the name only while the file
// still has the version the caller read (or is still missing when the caller found none). The
// real name never holds a half file; a file changed meanwhile is never written over. Temporaries
// that a killed process left behind are removed by removeStaleTemporaries() once a minute old.
//
// Listings skip hidden names, clients' temporaries ("~" suffixes, "~$" prefixes) and clients'
// conflict copies ("(conflicted copy", ".sync-conflict-", "(Conflict").
//
// Failures: a read or write that fails for any reason but a missing file (EIO on a network drive,
// a folder that went away) answers Failed; the pass then ends and the notebook stays dirty.
//
// Thread contract: any thread; the look table is under its own lock, never held during file work.
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QIODevice;

namespace dropbox {

struct FileRev
{
    bool exists = false;
    bool isFolder = false;
    qint64 size = 0;
    qint64 mtimeMs = 0; // modification time, ms since the epoch (UTC)

    bool sameVersion(const FileRev &other) const
    {
        return exists == other.exists && (!exists || (size == other.size && mtimeMs == other.mtimeMs));
    }
    // The usn of the modification time (SyncFiles::usnFromDate).
    qint32 usn() const;
};

class SyncedFolder
{
public:
    // The bits of status(): our copies coming in, our writes going out, a pass running (set by the
    // engine), the folder unreachable (unmounted, removed). A client's metadata sync (4) is never
    // reported: the folder has none.
    enum StatusBit { CopiesIn = 1, WritesOut = 2, PassRuns = 8, Unreachable = 64 };
    // The English text of the string key "DropboxRoot": the one name of the engine's folder inside
    // the linked folder on every computer.
    static const QString kRootName; // "Vellorance"

    explicit SyncedFolder(const QString &linkedFolder);

    QString linkedFolder() const { return m_linked; }
    QString rootPath() const { return m_root; }
    // The path as the user knows it ("~" for the home folder), and the canonical path.
    QString userName() const;
    QString userId() const;
    bool isReachable() const;

    FileRev info(const QString &path) const;

    struct ReadResult
    {
        enum State { Missing, Done, Changing, Failed } state = Missing;
        QByteArray data;
        FileRev rev;
    };
    // The whole file. Changing: the file changed while it was read (a client is writing it).
    ReadResult read(const QString &path);
    // Whether `rev` (just read from `path`) is settled; records the look.
    bool isSettled(const QString &path, const FileRev &rev);

    struct WriteResult
    {
        enum State { Done, Changed, Failed } state = Failed;
        FileRev rev; // the new version, when written
    };
    // Writes `bytes` as the whole file while it still has the version `expected` (a missing file
    // when !expected.exists). Its modification time becomes the clock's, or one second past the
    // old version's when the clock is behind, so every write moves the file's usn.
    WriteResult write(const QString &path, const QByteArray &bytes, const FileRev &expected);
    // Streams the file into `out` in kChunkBytes pieces while it keeps the version `expected`.
    // Done only when every byte of that version arrived; Changing when the file changed or
    // vanished meanwhile (the caller drops what it wrote).
    static constexpr qint64 kChunkBytes = 262144; // 256 KiB
    ReadResult::State copyTo(const QString &path, const FileRev &expected, QIODevice &out);
    // The book identity hash of the file (base/BookIdentity); null when it cannot be read.
    QString identity(const QString &path);
    // Writes the whole of `source` (read from its start in kChunkBytes pieces) as the file at
    // `path`, replacing what it holds: the first piece goes into a hidden temporary, the others are
    // appended, and one rename puts the complete file under its name. `pieceWritten` hears each
    // piece's size and whether it was appended (tests watch the writer this way).
    WriteResult writeFrom(const QString &path, QIODevice &source,
        const std::function<void(qint64 bytes, bool appended)> &pieceWritten = {});
    // Removes a file; true when it is gone (also when it was not there).
    bool remove(const QString &path);
    // Makes a folder in an existing one; true when it exists afterwards.
    bool makeFolder(const QString &path);

    // Names of the files and of the folders in `folder`, sorted, filtered as above. They read only
    // the disk, so a listing may run on any thread while the folder object changes.
    static QStringList files(const QString &folder);
    static QStringList folders(const QString &folder);
    // Removes our temporaries in `folder` that are older than a minute.
    void removeStaleTemporaries(const QString &folder);

    int status() const;

private:
    struct Look
    {
        FileRev rev;
        qint64 seenMs = 0;
        bool ours = false;
    };
    static bool isListed(const QString &name);
    // The finished temporary becomes the file at `path` (ours, settled).
    WriteResult renameIntoPlace(const QString &temp, const QString &path);
    void remember(const QString &path, const FileRev &rev, bool ours);

    QString m_linked;
    QString m_root;
    std::atomic<int> m_reading { 0 };
    std::atomic<int> m_writing { 0 };
    mutable QMutex m_lookLock; // guards m_looks
    QHash<QString, Look> m_looks;
};

} // namespace dropbox
