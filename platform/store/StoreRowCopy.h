#pragma once
// Copies the rows of entities from another store file of the same model into a store, in SQL:
// values travel as SQLite holds them (no record is made, nothing is decoded or encoded again), and
// the copies get new row keys of the destination. It is the fast way to fill a store that does not
// hold the rows yet (a backup file); merging into rows already there is the contexts' work.
//
// The source file is attached to the destination's connection for the life of the object and
// only read. Each entity is copied in one transaction of the destination, which also reads one
// snapshot of the source (others may go on writing it); the rows go over in slices of the source's
// row keys, and between slices no lock is held, so the caller may turn its event loop. Failure
// (any statement, the fault injector of the destination's saves included) rolls the entity's
// rows back and answers false with the error.
//
// Thread contract: the destination's contexts must not be used while a copy runs (the copy's
// transaction spans its slices on the shared connection); one thread at a time.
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
    // How far the copy of one entity is, in source row keys walked of all (rises to total).
    using Progress = std::function<void(qint64 done, qint64 total)>;

    static constexpr qint64 kSliceRows = 4000;

    // Attaches the source file; isOpen() tells whether that worked (else *error).
    StoreRowCopy(StoreCoordinator &destination, const QString &sourcePath, StoreError *error = nullptr);
    ~StoreRowCopy();
    StoreRowCopy(const StoreRowCopy &) = delete;
    StoreRowCopy &operator=(const StoreRowCopy &) = delete;

    bool isOpen() const { return m_attached; }
    // Copies the selected rows of `entity` (of the destination's model). False, with *error, when
    // anything failed; the destination then holds none of the entity's copies.
    bool copyEntity(const QString &entity, const Selection &selection, const Progress &progress,
        StoreError *error = nullptr);

private:
    StoreCoordinator &m_destination;
    bool m_attached = false;
};

} // namespace store
