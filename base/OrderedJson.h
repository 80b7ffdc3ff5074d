#pragma once
// A JSON value whose object members keep the order they were given in, and its text: formats
// that fix the order and separators of their JSON (the Anki collection row) are written from it.
// Strings are escaped as JSON requires (quotes, backslashes, control characters), so no text from
// a note or a package title can end a string or add members. Numbers are written in their
// shortest round-trip form ("0.05", "36500").
// Thread contract: a value type; pure.
#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <utility>
#include <variant>
#include <vector>

class OrderedJson
{
public:
    enum class Spacing {
        Compact, // "{"a":1,"b":[1,2]}"
        Spaced, // "{"a": 1, "b": [1, 2]}": ", " between members and elements, ": " after keys
    };
    using Member = std::pair<QString, OrderedJson>;

    OrderedJson() = default; // null
    OrderedJson(bool value)
        : m_value(value)
    {
    }
    OrderedJson(int value)
        : m_value(qint64(value))
    {
    }
    OrderedJson(qint64 value)
        : m_value(value)
    {
    }
    OrderedJson(double value)
        : m_value(value)
    {
    }
    OrderedJson(const QString &value)
        : m_value(value)
    {
    }
    OrderedJson(const char *value)
        : m_value(QString::fromUtf8(value))
    {
    }

    static OrderedJson array(std::vector<OrderedJson> elements);
    static OrderedJson object(std::vector<Member> members);
    // Appends to an object (a null value becomes an empty object first).
    void append(const QString &key, OrderedJson value);

    QByteArray text(Spacing spacing = Spacing::Compact) const;
    // `text` as a JSON string literal, quotes included.
    static QByteArray quoted(const QString &text);

private:
    struct Array
    {
        std::vector<OrderedJson> elements;
    };
    struct Object
    {
        std::vector<Member> members;
    };
    void write(QByteArray &out, Spacing spacing) const;

    std::variant<std::monostate, bool, qint64, double, QString, Array, Object> m_value;
};
