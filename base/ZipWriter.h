#pragma once
// Writes a zip archive (deflate) whose entries are named by the caller: the notebook package with
// its books, and the exports that hand a zip on ("word/_rels/document.xml.rels"). Each entry takes
// the bytes of a file or of memory, or a whole folder adds every file below it by its path
// relative to the folder; sizes past 4 GB get zip64 records. Entry names are stored as UTF-8 and
// must be relative paths (isSafeEntryPath): "/"-separated parts, none empty, "." or "..", with no
// backslash or NUL and no leading "/"; any other name is refused and writes nothing.
//
// Failures are reported, never passed over: the first failing step makes status() other than Ok,
// every later add answers false, and finish() answers false and removes the partial archive; so
// does destroying a writer that was not finished. Only a finished archive is left on disk.
//
// Thread contract: one writer is used by one thread at a time; writers share nothing.
#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>

class ZipWriter
{
public:
    enum class Status {
        Ok,
        CannotCreate, // the archive file cannot be made
        BadEntryName, // not a safe relative path
        DuplicateEntry, // a name already in the archive
        CannotReadSource, // the file to add is missing or unreadable
        WriteError, // writing or finishing the archive failed
        Finished, // the archive is complete; later adds answer false
    };

    // Starts the archive at `archivePath`, replacing any file there. `level` is zlib's (0-9).
    explicit ZipWriter(const QString &archivePath, int level = 6);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Adds the file at `sourcePath` as `entryName`, with its modification time.
    bool addFile(const QString &entryName, const QString &sourcePath);
    // Adds `data` as `entryName`, stamped with the current time.
    bool addData(const QString &entryName, const QByteArray &data);
    // Adds every file below `folder` (subfolders included, symbolic links not followed) as its
    // path relative to `folder`, in name order, each folder's files before its subfolders. A
    // folder that cannot be read fails with CannotReadSource.
    bool addFolder(const QString &folder);
    // Writes the archive's directory and closes it. false (and no file left) on any failure, the
    // earlier ones included.
    bool finish();

    Status status() const { return m_status; }
    const QString &archivePath() const { return m_path; }

    // Whether `name` is one plain file name (an entry at the archive's root).
    static bool isPlainEntryName(const QString &name);
    // Whether `path` may name an entry: plain names joined by "/".
    static bool isSafeEntryPath(const QString &path);

private:
    bool fail(Status status);
    bool openEntry(const QString &entryName, const QDateTime &stamp, qint64 size);
    void discard();

    QString m_path;
    int m_level;
    void *m_zip = nullptr;
    Status m_status = Status::Ok;
    QSet<QString> m_names;
};
