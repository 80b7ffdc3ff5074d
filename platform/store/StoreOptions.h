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
    // Refuse an existing file whose size is not the page count times the page size of its header,
    // or whose header is otherwise off. SQLite reads the missing tail of a cut file as zeros and
    // its checks answer "ok", so a cut package would import damaged values. Only for files closed
    // in rollback-journal mode (backups, packages from outside): the main file of a WAL store may
    // legitimately be shorter than its header says while the WAL holds the rest.
    bool requireWholeFile = false;
};

} // namespace store
