/*
 * Wraps SQLite's default VFS so that the process ends at a chosen write. installAsDefault()
 * registers a copy of the default VFS in which only the name, the file size and xOpen differ;
 * xOpen then gives each opened file the kMethods table, whose functions forward to the real file
 * stored behind ours. xWrite alone does more: it counts down one counter shared by all files.
 * Install it before opening the database, as a connection keeps the VFS it was opened with.
 */
#include "KillingVfs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstring>

namespace storetest {

namespace {

sqlite3_vfs *g_base = nullptr;
// SQLite keeps the pointer it is given at registration, so this has to live as long as the
// process.
sqlite3_vfs g_vfs;
int g_writesLeft = 0;
int g_exitCode = 0;

// Our file: the default VFS's file lives right behind it.
struct File
{
    sqlite3_file base;
    sqlite3_file *real;
};

// The cast holds because base is the first member: SQLite's pointer to it is also the pointer to
// the File.
sqlite3_file *real(sqlite3_file *f)
{
    return reinterpret_cast<File *>(f)->real;
}

int xClose(sqlite3_file *f)
{
    // Without a method table the real file was never opened, and there is nothing to close.
    return real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
}
int xRead(sqlite3_file *f, void *buf, int n, sqlite3_int64 off)
{
    return real(f)->pMethods->xRead(real(f), buf, n, off);
}
int xWrite(sqlite3_file *f, const void *buf, int n, sqlite3_int64 off)
{
    // Counts before writing: with k = 3 the first two writes leave 2 and 1 and go through, and the
    // third reaches 0 and exits with its bytes unwritten. _exit() runs no destructors or exit
    // handlers, so SQLite gets no chance to tidy up.
    if (--g_writesLeft <= 0)
        _exit(g_exitCode);
    return real(f)->pMethods->xWrite(real(f), buf, n, off);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file *f, int flags)
{
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file *f, int lock)
{
    return real(f)->pMethods->xLock(real(f), lock);
}
int xUnlock(sqlite3_file *f, int lock)
{
    return real(f)->pMethods->xUnlock(real(f), lock);
}
int xCheckReservedLock(sqlite3_file *f, int *out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file *f, int op, void *arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file *f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file *f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}

// Version 2: memory-mapped reads (version 3) stay off, so every page goes through xRead/xWrite.
const sqlite3_io_methods kMethods = { 2, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock,
    xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier,
    xShmUnmap, nullptr, nullptr };

int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *file = reinterpret_cast<File *>(f);
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    // Zeroed so that pMethods reads as null if the real open fails before setting it.
    std::memset(file->real, 0, size_t(g_base->szOsFile));
    const int rc = g_base->xOpen(g_base, name, file->real, flags, outFlags);
    // SQLite calls xClose after a failed open if pMethods is set, so ours is set exactly when the
    // real file's is.
    file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
    return rc;
}

} // namespace

void KillingVfs::installAsDefault(int k, int exitCode)
{
    g_base = sqlite3_vfs_find(nullptr);
    g_vfs = *g_base;
    g_vfs.zName = "killing";
    // SQLite allocates this many bytes per file, which must hold our struct and the real file
    // after it.
    g_vfs.szOsFile = int(sizeof(File)) + g_base->szOsFile;
    g_vfs.xOpen = xOpen;
    g_writesLeft = k;
    g_exitCode = exitCode;
    sqlite3_vfs_register(&g_vfs, 1);
}

} // namespace storetest
