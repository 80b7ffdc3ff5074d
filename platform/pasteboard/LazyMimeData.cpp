/*
 * Answers requests for a drag's data from a cache that the provider fills on first demand.
 */
#include "platform/pasteboard/LazyMimeData.h"

namespace ui {

LazyMimeData::LazyMimeData(const QStringList &mimeTypes, Provider provider)
    : m_types(mimeTypes)
    , m_provider(std::move(provider))
{
}

QVariant LazyMimeData::retrieveData(const QString &mimeType, QMetaType) const
{
    if (!m_types.contains(mimeType) || !m_provider)
        return {};
    auto it = m_made.constFind(mimeType);
    // An empty result is cached too, so the provider is not asked again for that type.
    if (it == m_made.constEnd())
        it = m_made.insert(mimeType, m_provider(mimeType));
    return it->isEmpty() ? QVariant() : QVariant(*it);
}

} // namespace ui
