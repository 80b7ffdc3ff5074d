/*
 * Reads and writes one record's attribute values, fetching them through the context when they are
 * not loaded yet and telling what differs from the store. Current and committed values are
 * parallel arrays in the entity's attribute order. setValue() fills the committed array only at
 * the first change of a clean record, so while it is empty the current values of a record that is
 * not inserted stand for the store's.
 */
#include "platform/store/Record.h"

#include "platform/store/AttributeValues.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/RecordThreadGuard.h"

#include <QDebug>

namespace store {

namespace av = attributevalues;

Record::Record() = default;
Record::~Record() = default;

QString Record::entityName() const
{
    return m_entity ? m_entity->name() : QString();
}

// Compares values instead of trusting that a write took place: a number set from 1 to 2 and back
// to 1 leaves the record not updated. Inserted records do not count.
bool Record::isUpdated() const
{
    if (!m_loaded || m_inserted || !m_entity || m_committed.empty())
        return false;
    for (int i = 0; i < m_entity->attributeCount(); ++i) {
        if (!av::equal(m_values[size_t(i)], m_committed[size_t(i)], m_entity->attribute(i).type))
            return true;
    }
    return false;
}

QVariant Record::value(const QString &key) const
{
    if (!m_entity)
        return QVariant();
    return value(m_entity->indexOf(key));
}

QVariant Record::value(int index) const
{
    if (!m_entity || index < 0 || index >= m_entity->attributeCount())
        return QVariant();
    RecordThreadGuard::check(*this, "read");
    // Reading may load the record, hence the const_cast. The result is not checked; if the value
    // array stays too short, the answer is an invalid QVariant.
    if (!m_loaded && m_context)
        m_context->loadFault(const_cast<Record &>(*this));
    return index < int(m_values.size()) ? m_values[size_t(index)] : QVariant();
}

bool Record::setValue(const QString &key, const QVariant &value)
{
    if (!m_entity)
        return false;
    const int index = m_entity->indexOf(key);
    if (index < 0) {
        qWarning("store: %s has no attribute %s", qPrintable(m_entity->name()), qPrintable(key));
        return false;
    }
    return setValue(index, value);
}

bool Record::setValue(int index, const QVariant &value)
{
    if (!m_entity || !m_context || m_deleted || index < 0 || index >= m_entity->attributeCount())
        return false;
    RecordThreadGuard::check(*this, "write");
    const AttributeDescription &attribute = m_entity->attribute(index);
    QVariant normal;
    // Coercion comes before loading, so a refused value costs no fetch.
    if (!av::coerce(value, attribute.type, &normal)) {
        qWarning("store: value of type %s refused for %s.%s", value.typeName(), qPrintable(m_entity->name()),
            qPrintable(attribute.name));
        return false;
    }
    // The old values must be present first, as the comparison and the snapshot below both read
    // them.
    if (!m_loaded && !m_context->loadFault(*this))
        return false;
    // True means accepted, not changed: an equal value takes no snapshot and does not notify the
    // context.
    if (av::equal(m_values[size_t(index)], normal, attribute.type))
        return true;
    if (!m_inserted && m_committed.empty())
        m_committed = m_values; // first change of a clean record: keep the store values
    QVariant &slot = m_values[size_t(index)];
    QVariant old = std::move(slot);
    slot = std::move(normal);
    // Called after the slot is replaced, so the context finds the new value in the record and gets
    // the old one as an argument.
    m_context->recordDidChange(*this, index, old);
    return true;
}

QVariantMap Record::changedValues() const
{
    QVariantMap map;
    if (!m_entity)
        return map;
    RecordThreadGuard::check(*this, "read");
    if (!m_loaded || (!m_inserted && m_committed.empty()))
        return map;
    for (int i = 0; i < m_entity->attributeCount(); ++i) {
        const QVariant &v = m_values[size_t(i)];
        // An inserted record reports its non-nil values. Otherwise differences count, so an
        // attribute changed to nil appears with an invalid value.
        if (m_inserted ? v.isValid() : !av::equal(v, m_committed[size_t(i)], m_entity->attribute(i).type))
            map.insert(m_entity->attribute(i).name, v);
    }
    return map;
}

QStringList Record::changedKeys() const
{
    return changedValues().keys();
}

QVariantMap Record::committedValues(const QStringList &keys) const
{
    QVariantMap map;
    if (!m_entity)
        return map;
    RecordThreadGuard::check(*this, "read");
    if (!m_loaded && m_context)
        m_context->loadFault(const_cast<Record &>(*this));
    // An inserted record does not fall back to its current values; with nothing committed, the
    // size test below leaves the map empty.
    const std::vector<QVariant> &committed = (m_committed.empty() && !m_inserted) ? m_values : m_committed;
    const QStringList names = keys.isEmpty() ? m_entity->attributeNames() : keys;
    for (const QString &key : names) {
        const int i = m_entity->indexOf(key);
        if (i >= 0 && size_t(i) < committed.size())
            map.insert(key, committed[size_t(i)]);
    }
    return map;
}

QVariantMap Record::dictionaryWithValues(const QStringList &keys) const
{
    QVariantMap map;
    if (!m_entity)
        return map;
    const QStringList names = keys.isEmpty() ? m_entity->attributeNames() : keys;
    for (const QString &key : names) {
        // Goes through value(), which checks the thread and loads. Nil is left out, so a missing
        // key means nil or unknown.
        const QVariant v = value(key);
        if (v.isValid())
            map.insert(key, v);
    }
    return map;
}

} // namespace store
