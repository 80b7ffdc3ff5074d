/*
 * Keeps a text and its attribute runs in step. Range edits go through modifyAttributes, which cuts
 * the runs at both ends of the range, changes those between and merges equal neighbours again.
 * Appending and extracting copy runs and shift their positions.
 */
#include "platform/uikit/AttributedString.h"

#include <algorithm>

namespace ui {

AttributedString::AttributedString(const QString &text, const TextAttributes &attributes)
    : m_text(text)
{
    // A run for an empty text would have length zero, which the invariant forbids.
    if (!m_text.isEmpty())
        m_runs.push_back({ 0, length(), attributes });
}

TextAttributes AttributedString::attributesAt(int index) const
{
    for (const Run &r : m_runs)
        if (index >= r.start && index < r.start + r.length)
            return r.attributes;
    return {};
}

void AttributedString::splitAt(int index)
{
    for (size_t i = 0; i < m_runs.size(); ++i) {
        Run &r = m_runs[i];
        // Strict on both sides: a cut at a run's edge would leave an empty run.
        if (index > r.start && index < r.start + r.length) {
            // The tail is worked out before r is shortened: a run 0 to 10 cut at 4 becomes 0 to 4
            // and 4 to 10. The insert may move the vector's storage, so r must not be used after
            // it.
            Run tail { index, r.start + r.length - index, r.attributes };
            r.length = index - r.start;
            m_runs.insert(m_runs.begin() + long(i) + 1, tail);
            return;
        }
    }
}

void AttributedString::normalize()
{
    std::vector<Run> merged;
    for (const Run &r : m_runs) {
        if (r.length <= 0)
            continue;
        if (!merged.empty() && merged.back().attributes == r.attributes)
            merged.back().length += r.length;
        else
            merged.push_back(r);
    }
    m_runs.swap(merged);
}

void AttributedString::modifyAttributes(
    int start, int len, const std::function<void(TextAttributes &)> &change)
{
    const int from = std::clamp(start, 0, length());
    // The end counts from the unclipped start: start -2 with length 5 covers 0 to 3. A negative
    // length counts as zero.
    const int to = std::clamp(start + std::max(len, 0), from, length());
    if (from == to)
        return;
    splitAt(from);
    splitAt(to);
    // After the two cuts no run straddles an end of the range, so each is changed whole or not at
    // all.
    for (Run &r : m_runs)
        if (r.start >= from && r.start + r.length <= to)
            change(r.attributes);
    normalize();
}

void AttributedString::setAttributes(const TextAttributes &attributes, int start, int len)
{
    modifyAttributes(start, len, [&](TextAttributes &a) { a = attributes; });
}

void AttributedString::addAttributes(const TextAttributes &attributes, int start, int len)
{
    // False flags and a zero kern count as absent, so this cannot switch them off; setAttributes
    // can.
    modifyAttributes(start, len, [&](TextAttributes &a) {
        if (attributes.font)
            a.font = attributes.font;
        if (attributes.foregroundColor)
            a.foregroundColor = attributes.foregroundColor;
        if (attributes.backgroundColor)
            a.backgroundColor = attributes.backgroundColor;
        if (attributes.paragraphStyle)
            a.paragraphStyle = attributes.paragraphStyle;
        if (attributes.underline)
            a.underline = true;
        if (attributes.strikethrough)
            a.strikethrough = true;
        if (attributes.kern != 0)
            a.kern = attributes.kern;
    });
}

void AttributedString::append(const AttributedString &other)
{
    const int offset = length();
    m_text += other.m_text;
    for (Run r : other.m_runs) {
        r.start += offset;
        m_runs.push_back(r);
    }
    // The last old run and the first added one may carry equal attributes and must then become
    // one.
    normalize();
}

AttributedString AttributedString::mid(int start, int len) const
{
    const int from = std::clamp(start, 0, length());
    const int to = std::clamp(start + std::max(len, 0), from, length());
    AttributedString out;
    out.m_text = m_text.mid(from, to - from);
    for (const Run &r : m_runs) {
        // The overlap of run and range, moved to start at zero: a run 2 to 6 taken from 4 on
        // becomes 0 to 2. Neighbours that differed still differ, so no merge is needed.
        const int a = std::max(r.start, from), b = std::min(r.start + r.length, to);
        if (a < b)
            out.m_runs.push_back({ a - from, b - a, r.attributes });
    }
    return out;
}

} // namespace ui
