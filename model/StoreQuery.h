#pragma once
// A fetch in one expression, for the facade's queries: entity, predicate format with bound
// arguments, sort, offset, limit and what to answer. Values always travel as arguments, so
// nothing a caller passes (ids, search words, tag names) becomes predicate text.
//
// Failures follow the facade's convention: a fetch that fails (no context, invalid predicate,
// store error) answers an empty result, 0 or false, and is not reported, except to a caller that
// passes an error to objects() or as().
// Thread contract: used on the thread of its context, like the context itself.
#include "platform/store/Context.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class StoreQuery
{
public:
    StoreQuery(std::shared_ptr<store::Context> context, const QString &entity, const QString &format = {},
        const QVariantList &arguments = {});

    StoreQuery &sortBy(const QString &key, bool ascending = true);
    StoreQuery &limit(int count);
    StoreQuery &offset(int count);
    StoreQuery &properties(const QStringList &keys);
    StoreQuery &groupBy(const QStringList &keys);

    QList<store::RecordPtr> objects(store::StoreError *error = nullptr) const;
    template <class T> QList<std::shared_ptr<T>> as(store::StoreError *error = nullptr) const
    {
        QList<std::shared_ptr<T>> out;
        for (const auto &record : objects(error)) {
            if (auto typed = store::recordCast<T>(record))
                out.append(typed);
        }
        return out;
    }
    // The first record of the answer (the limit is set to 1 unless a sort needs the whole set).
    store::RecordPtr first() const;
    template <class T> std::shared_ptr<T> firstAs() const { return store::recordCast<T>(first()); }
    QList<QVariantMap> dictionaries() const;
    QList<store::ObjectId> objectIds() const;
    // The properties() of every match, column by column; no record is made.
    store::ColumnSet columns(store::StoreError *error = nullptr) const;
    // Number of matches; 0 when the fetch fails. countOrFail() answers -1 then instead.
    qint64 count() const;
    qint64 countOrFail() const;
    bool exists() const;

private:
    std::shared_ptr<store::Context> m_context;
    store::FetchRequest m_request;
};
