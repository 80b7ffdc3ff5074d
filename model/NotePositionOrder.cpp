/*
 * Sorts notes by place in two stages. keyOf turns a note's page, position text, id and date into a
 * Key and picks its kind; compare then walks two keys and returns at the first difference. The
 * kind decides which fields count: x and y for a PDF point, third and parts for a path, neither
 * when there is no position. Path parts stay raw bytes in the key, and their bracketed numbers are
 * scanned only while two paths are compared.
 */
#include "model/NotePositionOrder.h"

#include "model/CorvaneSchema.h"
#include "model/NotePosition.h"
#include "platform/store/Record.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace {

template <class T> int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// "%d" over the text at pos: white space, an optional sign, digits; clamped to int. Moves pos.
int scanInt(QByteArrayView text, qsizetype &pos, bool *found)
{
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    qint64 value = 0;
    const qsizetype start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Capping at INT_MAX + 1 on each digit keeps value * 10 far from overflowing qint64. The
        // extra one lets "-2147483648" come out exactly, while "2147483648" is clamped to
        // 2147483647 below.
        value = std::min<qint64>(value * 10 + (text[pos] - '0'), qint64(INT_MAX) + 1);
        ++pos;
    }
    *found = pos > start;
    value = negative ? -value : value;
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

// The two numbers of "[%d]|%d" read from text (which starts at its "["); 0 for those not found.
std::pair<int, int> scanBracket(QByteArrayView text)
{
    int first = 0, second = 0;
    qsizetype pos = 1;
    bool found = false;
    first = scanInt(text, pos, &found);
    // "[abc" therefore reads the same as "[0]".
    if (!found)
        return { 0, 0 };
    // The second number counts only directly after "]|": "[12]|34" gives {12, 34}, while "[12]"
    // and "[12]x34" give {12, 0}.
    if (pos + 1 < text.size() && text[pos] == ']' && text[pos + 1] == '|') {
        pos += 2;
        second = scanInt(text, pos, &found);
        if (!found)
            second = 0;
    }
    return { first, second };
}

int comparePaths(const NotePositionOrder::Key &a, const NotePositionOrder::Key &b)
{
    if (int r = threeWay(a.hasThird, b.hasThird))
        return r;
    if (a.hasThird) {
        if (int r = threeWay(a.third, b.third))
            return r;
    }
    const qsizetype common = std::min(a.parts.size(), b.parts.size());
    for (qsizetype i = 0; i < common; ++i) {
        bool stop = false;
        if (int r = NotePositionOrder::comparePathPart(a.parts[i], b.parts[i], &stop))
            return r;
        // Equal bracketed numbers end the whole path comparison, not just this part: later parts
        // and the path lengths are ignored, and compare goes on to the note id.
        if (stop)
            return 0;
    }
    return threeWay(a.parts.size(), b.parts.size());
}

} // namespace

int NotePositionOrder::comparePathPart(const QByteArray &a, const QByteArray &b, bool *stop)
{
    for (qsizetype i = 0;; ++i) {
        if (i >= a.size() && i >= b.size())
            return 0;
        // The sign matters outside ASCII: byte 0xC3 counts as -61, below the 0 of a missing byte.
        // So "ab" comes before "abc", but "abé" comes before "ab".
        const int ca = i < a.size() ? int(static_cast<signed char>(a[i])) : 0;
        const int cb = i < b.size() ? int(static_cast<signed char>(b[i])) : 0;
        if (ca == '[' && cb == '[') {
            const auto na = scanBracket(QByteArrayView(a).sliced(i));
            const auto nb = scanBracket(QByteArrayView(b).sliced(i));
            // Compared as numbers, "[2]" comes before "[10]"; a byte comparison would put "[10]"
            // first.
            if (int r = threeWay(na, nb))
                return r;
            *stop = true;
            return 0;
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
}

float NotePositionOrder::leadingFloat(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (i < text.size() && text[i] == '+')
        ++i;
    float value = 0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    // from_chars reads "nan" and "inf" as numbers, hence the finite check: a NaN is neither less
    // nor greater than anything and would break the ordering std::sort relies on. A value too
    // large for float, such as "1e99", fails with an error and also becomes 0.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0;
    return value;
}

NotePositionOrder::Key NotePositionOrder::keyOf(
    int startPage, const QString &startPos, const QString &noteId, const QDateTime &highlightDate)
{
    Key key;
    key.page = startPage;
    key.noteId = noteId;
    key.date = highlightDate;
    // On page 0 the position text is ignored, so such notes are ordered by id and date alone.
    if (startPage == 0 || startPos.isEmpty())
        return key;
    const QByteArray utf8 = startPos.toUtf8();
    const QList<QByteArray> parts = utf8.split('/');
    if (parts.size() >= 2) {
        key.kind = 2;
        key.parts = parts;
        // Split from the whole text, not from the "/" parts: "a/b|c|12.5" gives third = 12.5.
        const QList<QByteArray> fields = utf8.split('|');
        if (fields.size() >= 3) {
            key.hasThird = true;
            key.third = leadingFloat(fields[2]);
        }
        return key;
    }
    key.kind = 1;
    const QPointF point = NotePosition::leadingPoint(utf8);
    key.x = float(point.x());
    key.y = float(point.y());
    return key;
}

NotePositionOrder::Key NotePositionOrder::keyOf(const store::Record &note)
{
    return keyOf(int(note.intValue(attr::kStartpage)), note.value(attr::kStartpos).toString(),
        note.stringValue(attr::kNoteid), note.dateValue(attr::kHighlightDate));
}

int NotePositionOrder::compare(const Key &a, const Key &b)
{
    if (int r = threeWay(a.page, b.page))
        return r;
    if (int r = threeWay(a.kind, b.kind))
        return r;
    if (a.kind == 1) {
        if (int r = threeWay(b.y, a.y)) // the greater y first
            return r;
        if (int r = threeWay(a.x, b.x))
            return r;
    } else if (a.kind == 2) {
        if (int r = comparePaths(a, b))
            return r;
    }
    // The operands are swapped to put the greater id first, and the result is reduced to -1 or 1.
    if (int r = b.noteId.compare(a.noteId)) // the greater id first
        return r < 0 ? -1 : 1;
    const bool ha = a.date.isValid(), hb = b.date.isValid();
    if (ha != hb)
        return ha ? 1 : -1;
    return ha ? threeWay(a.date, b.date) : 0;
}
