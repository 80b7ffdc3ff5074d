#pragma once
// Rich text: a string and the attributes of its runs. Positions and lengths count UTF-16 units.
// Invariant: the runs cover the text exactly, in order, without empty runs, and no two neighbours
// carry equal attributes (they are merged). An empty text has no runs.
// Thread contract: a value type; reentrant.
#include "platform/uikit/TextAttributes.h"

#include <QString>
#include <functional>
#include <vector>

namespace ui {

class AttributedString
{
public:
    struct Run
    {
        int start = 0;
        int length = 0;
        TextAttributes attributes;
        bool operator==(const Run &) const = default;
    };

    AttributedString() = default;
    explicit AttributedString(const QString &text, const TextAttributes &attributes = {});

    const QString &string() const { return m_text; }
    int length() const { return int(m_text.size()); }
    bool isEmpty() const { return m_text.isEmpty(); }
    const std::vector<Run> &runs() const { return m_runs; }
    // The attributes at a unit (empty attributes outside the text).
    TextAttributes attributesAt(int index) const;

    // Replaces every attribute over the range (clipped to the text).
    void setAttributes(const TextAttributes &attributes, int start, int length);
    // Sets the keys present in `attributes` over the range, keeping the others.
    void addAttributes(const TextAttributes &attributes, int start, int length);
    // Runs `change` on the attributes of every run part inside the range.
    void modifyAttributes(int start, int length, const std::function<void(TextAttributes &)> &change);
    void append(const AttributedString &other);
    AttributedString mid(int start, int length) const;

    bool operator==(const AttributedString &) const = default;

private:
    void splitAt(int index);
    void normalize();

    QString m_text;
    std::vector<Run> m_runs;
};

} // namespace ui
