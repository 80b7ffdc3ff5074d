#pragma once
// Copies the rows of entities from another store file of the same model into a store, in SQL:
// values travel as SQLite holds them (no record is made, nothing is decoded or encoded again). It
// is the fast way to fill a store that does not hold the rows yet (a backup file); merging into
// rows already there is the contexts' work.
//
// The source file is attached to the destination's connection for the life of the object and
// only read. All copies between begin() and commit() are one transaction of the destination,
// which also reads one snapshot of the source (others may go on writing it): a failure anywhere
// (any statement, the fault injector of the destination's saves included) rolls every copy back,
// and a crash before the commit leaves the destination as it was.
//
// A table laid out alike on both sides (the same columns in the same order) goes over whole in
// SQLite's transfer form, keeping the source's row keys and write counts, and the rows the
// selection leaves out are deleted after; otherwise the selected rows go over in slices of the
// source's row keys and get new keys. Progress comes between slices, and while a table's
// transfer runs as an estimate from SQLite's steps; the callback may turn the caller's event loop
// then, but nothing may use the destination until the copy returns.
//
// Thread contract: the destination's contexts must not be used from begin() to commit() (the
// transaction spans the copies on the shared connection); one thread at a time.
#include "platform/store/StoreError.h"

#include <QString>

#include <functional>

namespace store {

class StoreCoordinator;

class StoreRowCopy
{
public:
    // Which source rows of an entity are copied.
    struct Selection
    {
        // Empty: every row. Else one row per value of this attribute: the one with the greatest
        // `newestBy` value (nil counts as least; of equal ones the earliest row), or without
        // `newestBy` the earliest row.
        QString key;
        QString newestBy;
        // Rows whose key is nil: all copied, or all left out.
        bool keepKeyless = true;
    };
    // How far the copy of one entity is, in source row keys walked of all (rises to total, which
    // it reaches only when the entity is copied).
    using Progress = std::function<void(qint64 done, qint64 total)>;

    static constexpr qint64 kSliceRows = 4000;

    // Attaches the source file; isOpen() tells whether that worked (else *error).
    StoreRowCopy(StoreCoordinator &destination, const QString &sourcePath, StoreError *error = nullptr);
    ~StoreRowCopy();
    StoreRowCopy(const StoreRowCopy &) = delete;
    StoreRowCopy &operator=(const StoreRowCopy &) = delete;

    bool isOpen() const { return m_attached; }
    // Starts the transaction that the copies share. False (with *error) when it cannot start.
    bool begin(StoreError *error = nullptr);
    // Copies the selected rows of `entity` (of the destination's model). False, with *error, when
    // anything failed; the whole transaction is then rolled back (the copies before too), and
    // further copies fail until begin() is called again.
    bool copyEntity(const QString &entity, const Selection &selection, const Progress &progress,
        StoreError *error = nullptr);
    // Writes the copies. False when that failed; nothing of them is then kept.
    bool commit(StoreError *error = nullptr);

private:
    StoreCoordinator &m_destination;
    bool m_attached = false;
    bool m_inTransaction = false; // destroyed while true: the copies are rolled back
    qint64 m_cacheSize = 0; // the destination's page cache size before begin(); 0: untouched
};

} // namespace store
