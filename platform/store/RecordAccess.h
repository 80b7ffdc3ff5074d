#pragma once
// Internal to the store: the one door to a record's private state for the context's fetch, save
// and merge code. Keeps Record's public interface free of bookkeeping.
#include "platform/store/Record.h"

namespace store {

class RecordAccess
{
public:
    static const EntityDescription *&entity(Record &r) { return r.m_entity; }
    static Context *&context(Record &r) { return r.m_context; }
    static ObjectId &id(Record &r) { return r.m_id; }
    static std::vector<QVariant> &values(Record &r) { return r.m_values; }
    static std::vector<QVariant> &committed(Record &r) { return r.m_committed; }
    static qint64 &version(Record &r) { return r.m_version; }
    static bool &loaded(Record &r) { return r.m_loaded; }
    static bool &inserted(Record &r) { return r.m_inserted; }
    static bool &deleted(Record &r) { return r.m_deleted; }
    static void awakeFromFetch(Record &r) { r.awakeFromFetch(); }
    static void awakeFromInsert(Record &r) { r.awakeFromInsert(); }
};

} // namespace store
