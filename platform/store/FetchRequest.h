#pragma once
// A fetch: the entity, a predicate, sort order, offset and limit, and what to answer (records,
// object ids, dictionaries of chosen attributes, columns of chosen attributes, or a count).
//
// Pending changes of the context (inserted, changed and deleted records that are not saved yet)
// are part of the answer by default, for every result type: an inserted record that matches is
// found, a changed record is judged by its in-memory values, a deleted one is left out.
// setIncludesPendingChanges(false) answers the store's state alone.
#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace store {

class FetchRequest
{
public:
    enum class ResultType {
        Objects, // records registered in the context
        ObjectIds, // ids only; no record is made
        Dictionaries, // one QVariantMap per row: the properties to fetch (nil values left out)
        Count, // the number of matches only
        Columns, // the properties to fetch, column by column (see ColumnSet); no record is made
    };

    FetchRequest() = default;
    explicit FetchRequest(const QString &entityName, const Predicate &predicate = {});

    const QString &entityName() const { return m_entityName; }
    void setEntityName(const QString &name) { m_entityName = name; }

    const Predicate &predicate() const { return m_predicate; }
    void setPredicate(const Predicate &predicate) { m_predicate = predicate; }
    // Shorthand for setPredicate(Predicate::fromFormat(format, arguments)).
    void setPredicate(const QString &format, const QVariantList &arguments = {});

    const QList<SortDescriptor> &sortDescriptors() const { return m_sort; }
    void setSortDescriptors(const QList<SortDescriptor> &sort) { m_sort = sort; }

    // 0 means no limit. The offset skips that many matches (after sorting).
    int fetchLimit() const { return m_limit; }
    void setFetchLimit(int limit) { m_limit = limit < 0 ? 0 : limit; }
    int fetchOffset() const { return m_offset; }
    void setFetchOffset(int offset) { m_offset = offset < 0 ? 0 : offset; }

    ResultType resultType() const { return m_resultType; }
    void setResultType(ResultType type) { m_resultType = type; }

    // Dictionaries and columns: the attributes to answer (empty: all attributes).
    const QStringList &propertiesToFetch() const { return m_properties; }
    void setPropertiesToFetch(const QStringList &keys) { m_properties = keys; }
    // Dictionaries: also answer the record's ObjectId (as a QVariant holding store::ObjectId)
    // under this key. Empty (the default): no id.
    const QString &objectIdKey() const { return m_objectIdKey; }
    void setObjectIdKey(const QString &key) { m_objectIdKey = key; }
    // Dictionaries: leave out rows equal to an earlier row. (Columns refuse it, and grouping.)
    bool returnsDistinctResults() const { return m_distinct; }
    void setReturnsDistinctResults(bool distinct) { m_distinct = distinct; }
    // Dictionaries: one row per group of equal values of these attributes (which must also be
    // among the properties to fetch), with the number of records of the group under countKey
    // when countKey is not empty. Sorting may name the grouped attributes only.
    const QStringList &propertiesToGroupBy() const { return m_groupBy; }
    void setPropertiesToGroupBy(const QStringList &keys) { m_groupBy = keys; }
    const QString &groupCountKey() const { return m_countKey; }
    void setGroupCountKey(const QString &key) { m_countKey = key; }

    bool includesPendingChanges() const { return m_includesPending; }
    void setIncludesPendingChanges(bool include) { m_includesPending = include; }

private:
    QString m_entityName;
    Predicate m_predicate;
    QList<SortDescriptor> m_sort;
    int m_limit = 0;
    int m_offset = 0;
    ResultType m_resultType = ResultType::Objects;
    QStringList m_properties;
    QString m_objectIdKey;
    bool m_distinct = false;
    QStringList m_groupBy;
    QString m_countKey;
    bool m_includesPending = true;
};

} // namespace store
