#pragma once
// Drag data whose forms are made only when a drop target asks for one: a drag of a large picture
// costs nothing until someone wants its PNG or TIFF. Each form is made at most once per drag.
// Thread contract: main thread only (Qt asks for the data on the main thread during the drag).
#include <QHash>
#include <QMimeData>
#include <QStringList>
#include <functional>

namespace ui {

class LazyMimeData : public QMimeData
{
public:
    // Makes the data of one MIME type; empty when the drag has no such form (the target then gets
    // none).
    using Provider = std::function<QByteArray(const QString &mimeType)>;

    LazyMimeData(const QStringList &mimeTypes, Provider provider);

    QStringList formats() const override { return m_types; }
    bool hasFormat(const QString &mimeType) const override { return m_types.contains(mimeType); }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QStringList m_types;
    Provider m_provider;
    mutable QHash<QString, QByteArray> m_made;
};

} // namespace ui
