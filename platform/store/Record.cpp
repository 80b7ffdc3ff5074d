#include "platform/store/Record.h"

#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"

namespace store {

Record::Record() = default;
Record::~Record() = default;

QString Record::entityName() const
{
    return m_entity ? m_entity->name() : QString();
}

bool Record::isUpdated() const { return false; }
QVariant Record::value(const QString &key) const { return QVariant(); }
QVariant Record::value(int index) const { return QVariant(); }
bool Record::setValue(const QString &key, const QVariant &value) { return false; }
bool Record::setValue(int index, const QVariant &value) { return false; }
QVariantMap Record::changedValues() const { return {}; }
QStringList Record::changedKeys() const { return {}; }
QVariantMap Record::committedValues(const QStringList &keys) const { return {}; }
QVariantMap Record::dictionaryWithValues(const QStringList &keys) const { return {}; }

} // namespace store
