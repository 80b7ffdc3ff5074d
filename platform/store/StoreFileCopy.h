#pragma once
// One consistent copy of a live SQLite store file, made with SQLite's online backup while other
// connections (other threads, other processes) go on reading and writing it.
//
// Copying the main file with its "-wal" and "-shm" as plain files tears: a write between the
// copies leaves a main file and a log that do not belong together. The backup instead reads one
// snapshot in a single read transaction and writes it into a new file, which is then switched to
// rollback-journal mode, so the copy is one self-contained file that needs no side file.
//
// The destination is replaced only by a finished copy: the copy is written beside it under a
// temporary name and renamed over it (atomic on one file system). Stale "-wal", "-shm" and
// "-journal" files of the destination are removed first, since SQLite would read them as part of
// the new file. Failures (the source cannot be opened or stays locked, the disk is full) leave
// the destination as it was, remove the temporary file and answer false with a message.
// Thread contract: any thread; each call opens its own connections.
#include <QString>

namespace store {

class StoreFileCopy
{
public:
    static constexpr int kBusyTimeoutMs = 5000;

    static bool copy(const QString &sourcePath, const QString &destinationPath, QString *error = nullptr);
    // The side files SQLite may keep beside a store file, in the order they are removed.
    static QStringList sideFiles(const QString &path);
};

} // namespace store
