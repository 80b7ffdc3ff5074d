#pragma once
// A SQLite VFS for crash tests: it passes every call to the default VFS and ends the process with
// _exit() just before the k-th write to any file (database, journal or WAL), as a kill -9 or a
// power loss would between two writes. Use it in a child process only.
struct sqlite3_vfs;

namespace storetest {

class KillingVfs
{
public:
    // Registers the VFS as the process's default; the process exits with `exitCode` just before
    // the k-th write from now on (k >= 1).
    static void installAsDefault(int k, int exitCode);
};

} // namespace storetest
