/*
 * Keeps attributes in the order they were added, with a hash from name to position. Attributes are
 * only appended here, so an index from addAttribute() keeps its meaning.
 */
#include "platform/store/EntityDescription.h"

#include "platform/store/Record.h"

namespace store {

EntityDescription::EntityDescription(const QString &name)
    : m_name(name)
{
}

bool EntityDescription::isValidName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (int i = 0; i < name.size(); ++i) {
        // Only ASCII passes: "é" is refused, and so is "2nd", since a digit may not come first.
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

int EntityDescription::addAttribute(const QString &name, AttributeType type, bool indexed)
{
    if (!isValidName(name) || m_index.contains(name)) {
        // The flag is never cleared here, so a later valid attribute does not hide the refusal.
        m_hasInvalidAttribute = true;
        return -1;
    }
    const int index = int(m_attributes.size());
    m_attributes.append(AttributeDescription { name, type, indexed });
    m_index.insert(name, index);
    return index;
}

QStringList EntityDescription::attributeNames() const
{
    QStringList names;
    names.reserve(m_attributes.size());
    for (const auto &a : m_attributes)
        names.append(a.name);
    return names;
}

std::shared_ptr<Record> EntityDescription::makeRecord() const
{
    if (m_factory) {
        // A factory that answers null falls through to a plain Record.
        if (auto record = m_factory())
            return record;
    }
    return std::make_shared<Record>();
}

} // namespace store
