/*
 * Answers a fetch request from the store combined with the context's unsaved changes. The request
 * is first resolved against its entity into a plan of attribute indexes, then the pending records
 * of that entity are collected. When there are none, one SQL statement filters, sorts, groups and
 * slices. Otherwise the rows the context has touched are shut out of the SQL, the remaining rows
 * are merged with the pending records in memory, and the same sorting, grouping and slicing is
 * repeated there. Both routes therefore have to agree on order, nil handling and limits. One query
 * object carries the state from step to step.
 */
#include "platform/store/ContextFetch.h"

#include "platform/store/AttributeValues.h"
#include "platform/store/BoundPredicate.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/RecordAccess.h"
#include "platform/store/RowReader.h"
#include "platform/store/StoreConnection.h"
#include "platform/store/StoreCoordinator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>

namespace store {

namespace av = attributevalues;
using RA = RecordAccess;
using ResultType = FetchRequest::ResultType;

namespace {

// Wraps the name as it stands, so callers pass table and attribute names taken from the model. A
// key from the request is resolved to an attribute index first and never reaches the SQL text
// itself.
QByteArray quotedName(const QString &name)
{
    return '"' + name.toUtf8() + '"';
}

// A fetch request checked against its entity: attribute indexes of everything it names.
struct Plan
{
    // Borrowed from the coordinator's model, not owned; null only until makePlan has found the
    // entity.
    const EntityDescription *entity = nullptr;
    // Yields both the WHERE clause for store rows and the in-memory test for pending records, so
    // one condition governs both sources.
    BoundPredicate predicate;
    std::vector<std::pair<int, bool>> sort; // attribute, ascending
    // Also filled for column fetches. The order is that of the request, and the SELECT list, the
    // reading of its results and the column set all follow it.
    std::vector<int> properties; // dictionaries
    std::vector<int> groupBy;
};

// Stops at the first problem and fills the error; the plan may be half filled then and must not be
// used. Everything after this step works with valid attribute indexes and does no further checking
// of names.
bool makePlan(const FetchRequest &request, const StoreModel &model, Plan *plan, StoreError *error)
{
    plan->entity = model.entity(request.entityName());
    if (!plan->entity) {
        StoreError::set(error, StoreError::Code::InvalidRequest,
            QStringLiteral("no entity \"%1\"").arg(request.entityName()));
        return false;
    }
    const EntityDescription &e = *plan->entity;
    QString message;
    // A predicate that is valid in itself but does not bind to this entity is reported as an
    // invalid request; one that was already invalid is reported as an invalid predicate.
    if (!plan->predicate.bind(request.predicate(), e, &message)) {
        StoreError::set(error,
            request.predicate().isValid() ? StoreError::Code::InvalidRequest
                                          : StoreError::Code::InvalidPredicate,
            message);
        return false;
    }
    auto resolve = [&](const QString &key, int *index) {
        *index = e.indexOf(key);
        if (*index < 0)
            StoreError::set(error, StoreError::Code::InvalidRequest,
                QStringLiteral("%1 has no attribute \"%2\"").arg(e.name(), key));
        return *index >= 0;
    };
    for (const SortDescriptor &s : request.sortDescriptors()) {
        int i;
        if (!resolve(s.key, &i))
            return false;
        if (e.attribute(i).type == AttributeType::Transformable) {
            StoreError::set(
                error, StoreError::Code::InvalidRequest, QStringLiteral("cannot sort by archived values"));
            return false;
        }
        plan->sort.emplace_back(i, s.ascending);
    }
    if (request.resultType() == ResultType::Columns
        && (request.returnsDistinctResults() || !request.propertiesToGroupBy().isEmpty())) {
        StoreError::set(error, StoreError::Code::InvalidRequest,
            QStringLiteral("a column fetch answers every match: no distinct rows, no groups"));
        return false;
    }
    // Object, id and count fetches skip this block, so properties and grouping keys set on such a
    // request are neither checked nor used.
    if (request.resultType() == ResultType::Dictionaries || request.resultType() == ResultType::Columns) {
        const QStringList keys
            = request.propertiesToFetch().isEmpty() ? e.attributeNames() : request.propertiesToFetch();
        for (const QString &key : keys) {
            int i;
            if (!resolve(key, &i))
                return false;
            plan->properties.push_back(i);
        }
        for (const QString &key : request.propertiesToGroupBy()) {
            int i;
            if (!resolve(key, &i))
                return false;
            plan->groupBy.push_back(i);
        }
        // SQLite accepts an ungrouped column in a grouped query and takes its value from some row
        // of the group. Grouping by "a" while fetching "b" would thus give an arbitrary "b", so it
        // is refused here, and so is sorting by an ungrouped attribute.
        if (!plan->groupBy.empty()) {
            for (int p : plan->properties) {
                if (std::find(plan->groupBy.begin(), plan->groupBy.end(), p) == plan->groupBy.end()) {
                    StoreError::set(error, StoreError::Code::InvalidRequest,
                        QStringLiteral("%1 is fetched but not grouped").arg(e.attribute(p).name));
                    return false;
                }
            }
            for (const auto &s : plan->sort) {
                if (std::find(plan->groupBy.begin(), plan->groupBy.end(), s.first) == plan->groupBy.end()) {
                    StoreError::set(error, StoreError::Code::InvalidRequest,
                        QStringLiteral("a grouped fetch sorts by grouped attributes only"));
                    return false;
                }
            }
        }
    }
    return true;
}

// One candidate of the in-memory path.
struct Row
{
    qint64 pk = 0;
    qint64 version = 0;
    RecordPtr record; // pending records; store rows get theirs when projected as objects
    // Holds every attribute, addressed by attribute index, because the sort may need attributes
    // that are not part of the answer. An invalid QVariant stands for nil.
    std::vector<QVariant> values;
    int pendingOrder = -1; // inserted records: their order of insertion
};

// Gives the order of the merged rows: negative when a comes first. It has to match the ORDER BY in
// readStoreRows, because a limited fetch reads only the leading store rows and would otherwise cut
// off rows that belong in the answer.
int compareRows(const Row &a, const Row &b, const Plan &plan)
{
    for (const auto &[attr, ascending] : plan.sort) {
        const QVariant &x = a.values[size_t(attr)];
        const QVariant &y = b.values[size_t(attr)];
        int c;
        // Descending order flips this result too: nil, 3 and 1 sort as nil, 1, 3 ascending and as
        // 3, 1, nil descending.
        if (!x.isValid() || !y.isValid())
            c = x.isValid() == y.isValid() ? 0 : (x.isValid() ? 1 : -1); // nil first, as in SQLite
        else
            c = av::compare(x, y, plan.entity->attribute(attr).type);
        if (c != 0)
            return ascending ? c : -c;
    }
    // Store order: saved rows by key, then pending inserts in the order they were made.
    const bool aNew = a.pendingOrder >= 0, bNew = b.pendingOrder >= 0;
    if (aNew != bNew)
        return aNew ? 1 : -1;
    if (aNew)
        return a.pendingOrder < b.pendingOrder ? -1 : (a.pendingOrder > b.pendingOrder ? 1 : 0);
    return a.pk < b.pk ? -1 : (a.pk > b.pk ? 1 : 0);
}

// Nil attributes are left out of the map instead of being stored as empty values, as the SQL route
// does too. A caller sees nil as a missing key.
QVariantMap dictionaryOf(const std::vector<QVariant> &values, const Plan &plan)
{
    QVariantMap map;
    for (int p : plan.properties) {
        const QVariant &v = values[size_t(p)];
        if (v.isValid())
            map.insert(plan.entity->attribute(p).name, v);
    }
    return map;
}

// A limit of zero or less means no limit, and an offset past the end empties the list. With five
// entries, offset 3 and limit 4 leave the last two.
template <class T> void slice(QList<T> *list, int offset, int limit)
{
    if (offset > 0)
        list->remove(0, qMin<qsizetype>(offset, list->size()));
    if (limit > 0 && list->size() > limit)
        list->resize(limit);
}

// Prepares sql, binds the plain parameters of its WHERE clause (from index 1) and hands each
// result row to onRow, under the connection's lock. False, with *error filled, when the statement
// cannot be prepared or a step fails; rows already handed over stay with the caller.
template <class OnRow>
bool forEachRow(StoreConnection &connection, const QByteArray &sql, const QVariantList &params,
    const QString &failure, StoreError *error, OnRow &&onRow)
{
    // Held until the last row has been handed over, so onRow should only copy data out of the
    // statement and not run record code.
    QMutexLocker lock(&connection.mutex());
    sqlite3_stmt *stmt = connection.prepare(sql, error);
    if (!stmt)
        return false;
    // SQLite numbers parameters from 1 while the list starts at 0. The list must be in the order
    // in which the question marks stand in the SQL.
    for (qsizetype i = 0; i < params.size(); ++i)
        av::bindPlain(stmt, int(i + 1), params.at(i));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        onRow(stmt);
    if (rc != SQLITE_DONE)
        connection.setError(error, StoreError::Code::Sqlite, failure);
    // Reset on success and on failure alike, so the statement is not left in the middle of a read.
    // It is not finalized here.
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
}

} // namespace

// The working state of one run. It refers to the request and the coordinator without owning them,
// so it must not outlive the call that made it.
struct ContextFetch::Query
{
    const FetchRequest &request;
    StoreCoordinator &coordinator;
    Plan plan;
    QByteArray table; // quoted
    QByteArray where; // from the bound predicate, then narrowed to untouched store rows
    QVariantList params;
    QList<RecordPtr> pending; // inserted and changed records, judged in memory
    QJsonArray excluded; // store keys whose stored row must not be used
    std::vector<Row> rows; // the in-memory path's candidates

    const EntityDescription &entity() const { return *plan.entity; }
    ResultType type() const { return request.resultType(); }
    // Deletes alone leave pending empty but still fill excluded. Both must be checked, since
    // fetchInSql does not look at excluded and would answer the deleted rows.
    bool inMemory() const { return !pending.isEmpty() || !excluded.isEmpty(); }
    ObjectId storeId(qint64 pk) const { return ObjectId(entity().name(), pk, coordinator.storeIdentifier()); }
};

FetchResult ContextFetch::run(const FetchRequest &request, StoreError *error)
{
    if (!m_context.m_coordinator) {
        StoreError::set(error, StoreError::Code::NoStore, QStringLiteral("the context has no store"));
        return FetchResult();
    }
    // Aggregate initialization goes by position: a member added to Query needs its place in this
    // list as well.
    Query query { request, *m_context.m_coordinator, {}, {}, {}, {}, {}, {}, {} };
    if (!makePlan(request, query.coordinator.model(), &query.plan, error))
        return FetchResult();
    query.table = quotedName(query.entity().tableName());
    // Without this step both lists stay empty and the request is answered from the store alone,
    // ignoring what the context has not saved yet.
    if (request.includesPendingChanges())
        collectPending(&query);
    query.plan.predicate.toSql(&query.where, &query.params);

    if (!query.inMemory())
        return fetchInSql(query, error);

    // The keys travel as one JSON parameter, for example [5,8], so the SQL text is the same for
    // any number of keys and needs no placeholder for each. The clause goes at the end of the
    // WHERE text, so its parameter must also be appended last.
    if (!query.excluded.isEmpty()) {
        query.where += " AND z_pk NOT IN (SELECT value FROM json_each(?))";
        query.params.append(QString::fromUtf8(QJsonDocument(query.excluded).toJson(QJsonDocument::Compact)));
    }
    if (query.type() == ResultType::Count)
        return countMerged(query, error);
    if (!readStoreRows(&query, error))
        return FetchResult();
    mergePending(&query);
    // Grouped and distinct answers are built from several rows at once, so they cannot go through
    // project, which turns each row into one entry.
    if (query.type() == ResultType::Dictionaries
        && (!query.plan.groupBy.empty() || request.returnsDistinctResults())) {
        FetchResult result;
        result.dictionaries = collapse(query);
        return result;
    }
    return project(&query);
}

// An inserted record is only added, as it has no store row to hide. A changed one is added and its
// store row excluded, or it would be answered twice or with its old values. A deleted one is only
// excluded. With record 5 changed, 8 deleted and one insert, pending holds the insert and 5, and
// excluded holds 5 and 8.
void ContextFetch::collectPending(Query *query) const
{
    const EntityDescription *e = query->plan.entity;
    for (const RecordPtr &r : std::as_const(m_context.m_inserted)) {
        if (r->entity() == e)
            query->pending.append(r);
    }
    for (const RecordPtr &r : std::as_const(m_context.m_changed)) {
        if (r->entity() == e) {
            query->pending.append(r);
            query->excluded.append(r->objectId().primaryKey());
        }
    }
    for (const RecordPtr &r : std::as_const(m_context.m_deleted)) {
        if (r->entity() == e)
            query->excluded.append(r->objectId().primaryKey());
    }
}

FetchResult ContextFetch::fetchInSql(const Query &query, StoreError *error)
{
    const FetchRequest &request = query.request;
    const Plan &plan = query.plan;
    const EntityDescription &e = query.entity();
    const StoreModel &model = query.coordinator.model();
    const ResultType type = query.type();
    FetchResult result;
    QByteArray select;
    const bool grouped = type == ResultType::Dictionaries && !plan.groupBy.empty();
    const bool distinct = type == ResultType::Dictionaries && request.returnsDistinctResults() && !grouped;
    // A group stands for several rows and has no single id, so the id key is ignored for grouped
    // fetches.
    const bool withId = type == ResultType::Dictionaries && !request.objectIdKey().isEmpty() && !grouped;
    switch (type) {
    case ResultType::Objects:
        select = rowreader::columnList(e);
        break;
    case ResultType::ObjectIds:
        select = "z_pk";
        break;
    case ResultType::Count:
        select = "1";
        break;
    case ResultType::Columns:
        select = "z_pk";
        for (const int p : plan.properties)
            select += ", " + quotedName(e.attribute(p).name);
        // Set up before the statement runs because the row callback appends straight into it.
        result.columns = ColumnSet(e, plan.properties);
        break;
    case ResultType::Dictionaries:
        // The callback below reads the columns by position: first the properties, then the key or
        // the group count. Any change to this order has to be made in both places.
        for (size_t i = 0; i < plan.properties.size(); ++i)
            select += (i ? ", " : "") + quotedName(e.attribute(plan.properties[i]).name);
        if (withId)
            select += select.isEmpty() ? "z_pk" : ", z_pk";
        if (grouped)
            select += select.isEmpty() ? "count(*)" : ", count(*)";
        // An entity without attributes, fetched without ids or groups, would leave the SELECT list
        // empty, which is not valid SQL. NULL keeps one result row, and so one empty dictionary,
        // for each match.
        if (select.isEmpty())
            select = "NULL";
        break;
    }
    QByteArray sql = "SELECT " + QByteArray(distinct ? "DISTINCT " : "") + select + " FROM " + query.table
        + " WHERE " + query.where;
    if (grouped) {
        sql += " GROUP BY ";
        for (size_t i = 0; i < plan.groupBy.size(); ++i)
            sql += (i ? ", " : "") + quotedName(e.attribute(plan.groupBy[i]).name);
    }
    if (type != ResultType::Count) {
        QByteArray order;
        for (const auto &[attr, ascending] : plan.sort)
            order += (order.isEmpty() ? "" : ", ") + quotedName(e.attribute(attr).name)
                + (ascending ? " ASC" : " DESC");
        // The key breaks ties, so that rows with equal sort values keep one order from page to
        // page, the same as in compareRows. Grouped and distinct rows can stand for several keys,
        // so they get no such tie-break.
        if (!grouped && !distinct)
            order += order.isEmpty() ? "z_pk" : ", z_pk";
        if (!order.isEmpty())
            sql += " ORDER BY " + order;
    }
    // SQLite has no OFFSET without LIMIT, and a negative limit means no limit. Offset 20 without a
    // limit becomes LIMIT -1 OFFSET 20.
    if (request.fetchLimit() > 0 || request.fetchOffset() > 0)
        sql += " LIMIT " + QByteArray::number(request.fetchLimit() > 0 ? request.fetchLimit() : -1)
            + " OFFSET " + QByteArray::number(request.fetchOffset());
    // Wrapped after the limit was added, so the rows are cut before they are counted. With 10
    // matches, offset 4 and limit 5 the inner query gives 5 rows and the answer is 5.
    if (type == ResultType::Count)
        sql = "SELECT count(*) FROM (" + sql + ')';

    // Keeps an object row's decoded values until the lock is released and its record can be made.
    struct StoreRow
    {
        qint64 pk;
        qint64 version;
        std::vector<QVariant> values;
    };
    std::vector<StoreRow> objectRows;
    const bool read = forEachRow(query.coordinator.connection(), sql, query.params,
        QStringLiteral("fetch failed"), error, [&](sqlite3_stmt *stmt) {
            switch (type) {
            case ResultType::Count:
                result.count = sqlite3_column_int64(stmt, 0);
                break;
            case ResultType::ObjectIds:
                result.objectIds.append(query.storeId(sqlite3_column_int64(stmt, 0)));
                break;
            case ResultType::Columns:
                // Column 0 is the key, so the attributes start at 1. Object rows carry key and
                // version first, and their attributes start at 2.
                result.columns.appendStoreRow(stmt, 1, query.storeId(sqlite3_column_int64(stmt, 0)), model);
                break;
            case ResultType::Objects: {
                StoreRow row { sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1), {} };
                rowreader::readValues(stmt, 2, e, model, &row.values);
                objectRows.push_back(std::move(row));
                break;
            }
            case ResultType::Dictionaries: {
                QVariantMap map;
                int col = 0;
                for (int p : plan.properties) {
                    const QVariant v = av::read(stmt, col++, e.attribute(p).type, model);
                    if (v.isValid())
                        map.insert(e.attribute(p).name, v);
                }
                if (withId)
                    map.insert(request.objectIdKey(),
                        QVariant::fromValue(query.storeId(sqlite3_column_int64(stmt, col++))));
                if (grouped && !request.groupCountKey().isEmpty())
                    map.insert(request.groupCountKey(), QVariant(qlonglong(sqlite3_column_int64(stmt, col))));
                result.dictionaries.append(map);
                break;
            }
            }
        });
    // A failed step may come after some rows were already collected; a fresh result is answered so
    // that no partial list gets out.
    if (!read)
        return FetchResult();
    // Records are made outside the lock: their factories and hooks may run any code.
    result.objects.reserve(qsizetype(objectRows.size()));
    for (StoreRow &row : objectRows)
        result.objects.append(m_context.materialize(e, row.pk, row.version, row.values));
    return result;
}

// Changed records are counted only through pending, because the WHERE clause already excludes
// their store rows. If 10 store rows and 2 of 3 pending records match, the total is 12; offset 5
// leaves 7 and limit 4 makes it 4.
FetchResult ContextFetch::countMerged(const Query &query, StoreError *error)
{
    // Counted in SQL, plus the pending records that match: no row is read.
    FetchResult result;
    qint64 total = 0;
    if (!forEachRow(query.coordinator.connection(),
            "SELECT count(*) FROM " + query.table + " WHERE " + query.where, query.params,
            QStringLiteral("count failed"), error,
            [&](sqlite3_stmt *stmt) { total = sqlite3_column_int64(stmt, 0); }))
        return result;
    for (const RecordPtr &r : std::as_const(query.pending))
        total += query.plan.predicate.evaluate(RA::values(*r)) ? 1 : 0;
    const int offset = query.request.fetchOffset();
    const int limit = query.request.fetchLimit();
    // An offset beyond the total would give a negative count, so it stops at zero.
    total = qMax<qint64>(0, total - offset);
    result.count = limit > 0 ? qMin<qint64>(total, limit) : total;
    return result;
}

// Reads whole rows whatever the result type, since sorting and projection happen later in memory.
// The rows come in no particular order unless a limit applies; mergePending sorts them in either
// case.
bool ContextFetch::readStoreRows(Query *query, StoreError *error)
{
    const EntityDescription &e = query->entity();
    const StoreModel &model = query->coordinator.model();
    const int offset = query->request.fetchOffset();
    const int limit = query->request.fetchLimit();
    // The limit of a grouped or distinct fetch counts answered dictionaries, not rows. For rows A,
    // A, B and limit 2, reading just two rows would find only A, so all matches are read.
    const bool collapses = query->type() == ResultType::Dictionaries
        && (!query->plan.groupBy.empty() || query->request.returnsDistinctResults());
    QByteArray sql
        = "SELECT " + rowreader::columnList(e) + " FROM " + query->table + " WHERE " + query->where;
    if (limit > 0 && !collapses) {
        // The first offset+limit of the merged answer lie within the first offset+limit store
        // rows (same order as compareRows) and the pending records.
        QByteArray order;
        for (const auto &[attr, ascending] : query->plan.sort)
            order += quotedName(e.attribute(attr).name) + (ascending ? " ASC, " : " DESC, ");
        // Offset 2 and limit 3 read five store rows: pending records can only push store rows
        // further back, so a sixth could never be answered. The sum is made in 64 bits so that two
        // large int values do not overflow.
        sql += " ORDER BY " + order + "z_pk LIMIT " + QByteArray::number(qint64(offset) + limit);
    }
    return forEachRow(query->coordinator.connection(), sql, query->params, QStringLiteral("fetch failed"),
        error, [&](sqlite3_stmt *stmt) {
            Row row;
            row.pk = sqlite3_column_int64(stmt, 0);
            row.version = sqlite3_column_int64(stmt, 1);
            rowreader::readValues(stmt, 2, e, model, &row.values);
            query->rows.push_back(std::move(row));
        });
}

// Judges pending records by their current values. A changed record that no longer matches
// disappears from the answer, and one that matches only since its change appears, even though its
// store row says otherwise.
void ContextFetch::mergePending(Query *query)
{
    int order = 0;
    for (const RecordPtr &r : std::as_const(query->pending)) {
        const std::vector<QVariant> &values = RA::values(*r);
        if (!query->plan.predicate.evaluate(values))
            continue;
        Row row;
        row.pk = r->objectId().primaryKey();
        row.record = r;
        row.values = values;
        // Changed records keep -1 and so take their place by key among the store rows; only
        // inserts go after them when the sort values are equal.
        if (r->isInserted())
            row.pendingOrder = order++;
        query->rows.push_back(std::move(row));
    }
    const Plan &plan = query->plan;
    std::stable_sort(query->rows.begin(), query->rows.end(),
        [&](const Row &a, const Row &b) { return compareRows(a, b, plan) < 0; });
}

// Expects rows already sorted by mergePending: each dictionary stays where it first appeared,
// which carries the sort order over to the collapsed list.
QList<QVariantMap> ContextFetch::collapse(const Query &query)
{
    QList<QVariantMap> maps;
    if (!query.plan.groupBy.empty()) {
        // The count at a position belongs to the dictionary at the same position. It is kept apart
        // until the end, because a count inside the map would stop later rows from comparing equal
        // to it.
        QList<qint64> counts;
        for (const Row &row : query.rows) {
            const QVariantMap map = dictionaryOf(row.values, query.plan);
            const qsizetype at = maps.indexOf(map);
            if (at >= 0) {
                ++counts[at];
            } else {
                maps.append(map);
                counts.append(1);
            }
        }
        if (!query.request.groupCountKey().isEmpty()) {
            for (qsizetype i = 0; i < maps.size(); ++i)
                maps[i].insert(query.request.groupCountKey(), QVariant(qlonglong(counts[i])));
        }
    } else {
        for (const Row &row : query.rows) {
            const QVariantMap map = dictionaryOf(row.values, query.plan);
            if (!maps.contains(map))
                maps.append(map);
        }
    }
    // Cut only after collapsing, so that offset and limit apply to the answered dictionaries.
    slice(&maps, query.request.fetchOffset(), query.request.fetchLimit());
    return maps;
}

FetchResult ContextFetch::project(Query *query)
{
    std::vector<Row> &rows = query->rows;
    const int offset = query->request.fetchOffset();
    const int limit = query->request.fetchLimit();
    // Cutting comes before the projection, so records are materialized only for rows that are
    // really answered.
    if (offset > 0)
        rows.erase(rows.begin(), rows.begin() + qMin<qsizetype>(offset, qsizetype(rows.size())));
    if (limit > 0 && rows.size() > size_t(limit))
        rows.resize(size_t(limit));
    FetchResult result;
    const EntityDescription &e = query->entity();
    switch (query->type()) {
    case ResultType::Count:
        break; // counted by countMerged
    case ResultType::ObjectIds:
        for (const Row &row : rows)
            result.objectIds.append(row.record ? row.record->objectId() : query->storeId(row.pk));
        break;
    case ResultType::Objects:
        // A pending record is answered as itself, with its unsaved values. The other rows go
        // through materialize, which gives back the registered record when one is still held. The
        // version of a pending row is not filled and is not used here.
        for (Row &row : rows)
            result.objects.append(
                row.record ? row.record : m_context.materialize(e, row.pk, row.version, row.values));
        break;
    case ResultType::Columns:
        result.columns = ColumnSet(e, query->plan.properties);
        result.columns.reserve(qsizetype(rows.size()));
        for (const Row &row : rows)
            result.columns.appendValues(
                row.values, row.record ? row.record->objectId() : query->storeId(row.pk));
        break;
    case ResultType::Dictionaries:
        for (const Row &row : rows) {
            QVariantMap map = dictionaryOf(row.values, query->plan);
            // A pending record supplies its own id, which is temporary for a new insert; for a
            // store row the id is built from its key.
            if (!query->request.objectIdKey().isEmpty())
                map.insert(query->request.objectIdKey(),
                    QVariant::fromValue(row.record ? row.record->objectId() : query->storeId(row.pk)));
            result.dictionaries.append(map);
        }
        break;
    }
    return result;
}

} // namespace store
