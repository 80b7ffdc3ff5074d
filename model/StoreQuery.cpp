/*
 * Collects fetch settings in one request through chained setters, then runs it in the form the
 * caller asks for. The setters change the stored request; the answering methods are const and
 * leave it as it was, so one query can be run several times in different forms. Without a context
 * no fetch is tried, and the method answers its failure value at once.
 */
#include "model/StoreQuery.h"

using store::FetchRequest;

StoreQuery::StoreQuery(std::shared_ptr<store::Context> context, const QString &entity, const QString &format,
    const QVariantList &arguments)
    : m_context(std::move(context))
    , m_request(entity)
{
    // An empty format leaves the request without a predicate, and the arguments are then unused.
    if (!format.isEmpty())
        m_request.setPredicate(format, arguments);
}

StoreQuery &StoreQuery::sortBy(const QString &key, bool ascending)
{
    // Keys are appended, so the first sortBy() call gives the main order and later ones break its
    // ties.
    auto sort = m_request.sortDescriptors();
    sort.append({ key, ascending });
    m_request.setSortDescriptors(sort);
    return *this;
}

StoreQuery &StoreQuery::limit(int count)
{
    m_request.setFetchLimit(count);
    return *this;
}

StoreQuery &StoreQuery::offset(int count)
{
    m_request.setFetchOffset(count);
    return *this;
}

StoreQuery &StoreQuery::properties(const QStringList &keys)
{
    m_request.setPropertiesToFetch(keys);
    return *this;
}

StoreQuery &StoreQuery::groupBy(const QStringList &keys)
{
    m_request.setPropertiesToGroupBy(keys);
    return *this;
}

QList<store::RecordPtr> StoreQuery::objects(store::StoreError *error) const
{
    if (!m_context) {
        store::StoreError::set(error, store::StoreError::Code::NoStore, QStringLiteral("no store"));
        return {};
    }
    // The result type is set on a copy, which keeps this method const and the stored request free
    // of one caller's choice.
    FetchRequest request = m_request;
    request.setResultType(FetchRequest::ResultType::Objects);
    return m_context->fetchObjects(request, error);
}

store::RecordPtr StoreQuery::first() const
{
    if (!m_context)
        return nullptr;
    FetchRequest request = m_request;
    request.setResultType(FetchRequest::ResultType::Objects);
    // Set on the copy, this replaces a limit() given earlier, but for this call alone.
    request.setFetchLimit(1);
    const auto found = m_context->fetchObjects(request);
    return found.isEmpty() ? nullptr : found.first();
}

QList<QVariantMap> StoreQuery::dictionaries() const
{
    if (!m_context)
        return {};
    FetchRequest request = m_request;
    request.setResultType(FetchRequest::ResultType::Dictionaries);
    return m_context->fetchDictionaries(request);
}

QList<store::ObjectId> StoreQuery::objectIds() const
{
    if (!m_context)
        return {};
    FetchRequest request = m_request;
    request.setResultType(FetchRequest::ResultType::ObjectIds);
    return m_context->fetchObjectIds(request);
}

store::ColumnSet StoreQuery::columns(store::StoreError *error) const
{
    if (!m_context) {
        store::StoreError::set(error, store::StoreError::Code::NoStore, QStringLiteral("no store"));
        return {};
    }
    return m_context->fetchColumns(m_request, error);
}

qint64 StoreQuery::countOrFail() const
{
    // -1 keeps a missing context apart from a true count of 0; count() folds the two together.
    if (!m_context)
        return -1;
    FetchRequest request = m_request;
    request.setResultType(FetchRequest::ResultType::Count);
    return m_context->count(request);
}

qint64 StoreQuery::count() const
{
    const qint64 n = countOrFail();
    return n < 0 ? 0 : n;
}

bool StoreQuery::exists() const
{
    if (!m_context)
        return false;
    // One id is enough to prove a match, so the query asks for no records and no full count.
    FetchRequest request = m_request;
    request.setResultType(FetchRequest::ResultType::ObjectIds);
    request.setFetchLimit(1);
    return !m_context->fetchObjectIds(request).isEmpty();
}
