#pragma once
// How a store file is opened.
namespace store {

struct StoreOptions
{
    enum class JournalMode {
        Wal, // the main store: readers never wait for the writer; -wal and -shm beside the file
        Delete, // backups and notebook packages: one self-contained file once closed
    };
    JournalMode journalMode = JournalMode::Wal;
    // Create an empty store when the file does not exist (or is empty). Otherwise opening a
    // missing file fails with CannotOpen.
    bool createIfMissing = true;
    // Run SQLite's quick_check before accepting an existing file. Catches truncated and damaged
    // files before anything is written; costs one pass over the file at open.
    bool verifyIntegrity = true;
};

} // namespace store
