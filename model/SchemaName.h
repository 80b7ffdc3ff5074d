#pragma once
// A name of the record schema (an entity or an attribute), fixed at compile time.
//
// It converts to a QString that points at the static UTF-16 text (QString::fromRawData), so
// passing one where the store takes `const QString &` costs what a QStringLiteral does: no
// allocation, no conversion. The text must have static storage; only string literals are taken.
//
// Thread contract: an immutable literal value; usable from any thread.
#include <QString>
#include <QStringView>

class SchemaName
{
public:
    template <qsizetype N>
    consteval SchemaName(const char16_t (&text)[N])
        : m_text(text)
        , m_size(N - 1)
    {
    }

    operator QString() const { return QString::fromRawData(reinterpret_cast<const QChar *>(m_text), m_size); }
    constexpr QStringView view() const { return QStringView(m_text, m_size); }

private:
    const char16_t *m_text;
    qsizetype m_size;
};
