#include "pdf/WebLinkFinder.h"

#include "pdf/WideText.h"

#include <algorithm>
#include <cmath>

namespace {

bool startsAt(const char16_t *text, int length, int pos, const char *prefix)
{
    return WideText::StartsWithI(text + pos, size_t(length - pos), prefix);
}

bool isAddressStart(const char16_t *text, int length, int pos)
{
    if (!startsAt(text, length, pos, "http://") && !startsAt(text, length, pos, "https://")
        && !startsAt(text, length, pos, "www."))
        return false;
    if (pos == 0)
        return true;
    const char16_t before = text[pos - 1];
    return !WideText::IsAsciiAlnum(before) && before != '/';
}

// The first white-space position at or after pos (or length).
int spanEnd(const char16_t *text, int length, int pos)
{
    while (pos < length && !WideText::IsSpace(text[pos]))
        ++pos;
    return pos;
}

// Characters that end the sentence or the markup around an address, never the address itself:
// sentence punctuation, quotes (ASCII and typographic closing ones) and angle brackets.
bool isTrailingDelimiter(char16_t c)
{
    switch (c) {
    case '.':
    case ',':
    case ';':
    case '"':
    case '\'':
    case '<':
    case '>':
    case 0x2019: // right single quotation mark
    case 0x201D: // right double quotation mark
        return true;
    default:
        return false;
    }
}

// Brackets by kind: 0 "()", 1 "[]", 2 "{}", -1 for any other character.
int bracketKind(char16_t c, bool *opening)
{
    static const char16_t kOpen[] = u"([{";
    static const char16_t kClose[] = u")]}";
    for (int k = 0; k < 3; ++k) {
        if (c == kOpen[k] || c == kClose[k]) {
            *opening = c == kOpen[k];
            return k;
        }
    }
    return -1;
}

// Brackets opened and not yet closed, per kind.
struct OpenBrackets
{
    std::array<int, 3> count {};

    void add(char16_t c)
    {
        bool opening = false;
        const int k = bracketKind(c, &opening);
        if (k < 0)
            return;
        if (opening)
            ++count[size_t(k)];
        else if (count[size_t(k)] > 0)
            --count[size_t(k)];
    }
};

// Drops trailing delimiters and closing brackets without an opening partner earlier in the
// piece, in any order ("...\");" loses all three). Linear in the piece's length: a page can hold
// a long run of brackets.
int trimEnd(const char16_t *text, int start, int end)
{
    // Only the final run of delimiters and closing brackets can be dropped.
    int tail = end;
    bool opening = false;
    while (tail > start
        && (isTrailingDelimiter(text[tail - 1]) || (bracketKind(text[tail - 1], &opening) >= 0 && !opening)))
        --tail;
    OpenBrackets open;
    for (int i = start; i < tail; ++i)
        open.add(text[i]);
    std::vector<OpenBrackets> before; // open brackets before each unit of the run
    before.reserve(size_t(end - tail));
    for (int i = tail; i < end; ++i) {
        before.push_back(open);
        open.add(text[i]);
    }
    while (end > tail) {
        const char16_t last = text[end - 1];
        const int k = bracketKind(last, &opening);
        if (k >= 0 && before[size_t(end - 1 - tail)].count[size_t(k)] > 0)
            break;
        --end;
    }
    return end;
}

bool boxEmpty(const IRect &b)
{
    return b.width <= 0 || b.height <= 0;
}

// Whether the piece ending at rawEnd (first white space) continues on the next line.
bool continues(const char16_t *text, int length, const IRect *boxes, int lastChar, int rawEnd)
{
    if (rawEnd >= length || text[rawEnd] != '\n' || rawEnd == 0)
        return false;
    if (WideText::IsAsciiAlnum(text[rawEnd - 1]))
        return false;
    const int nextPos = rawEnd + 1;
    if (nextPos >= length || WideText::IsSpace(text[nextPos]))
        return false;
    if (lastChar < 0)
        return false;
    const IRect &last = boxes[lastChar];
    const IRect &next = boxes[nextPos];
    if (!(last.y < next.y + next.height && next.y <= last.y + last.height))
        return false;
    if (!(next.x < last.x + last.width))
        return false;
    return !startsAt(text, length, nextPos, "http");
}

IRect pieceBox(const IRect *boxes, int first, int last)
{
    const IRect &a = boxes[first];
    const IRect &b = boxes[last];
    if (boxEmpty(a))
        return b;
    if (boxEmpty(b))
        return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return { x0, y0, x1 - x0, y1 - y0 };
}

bool coveredBy(const IRect &box, const std::array<float, 4> &link)
{
    const double lx0 = std::floor(link[0]), ly0 = std::floor(link[1]);
    const double lx1 = std::ceil(link[2]), ly1 = std::ceil(link[3]);
    const double ix0 = std::max<double>(box.x, lx0), iy0 = std::max<double>(box.y, ly0);
    const double ix1 = std::min<double>(box.x + box.width, lx1),
                 iy1 = std::min<double>(box.y + box.height, ly1);
    const double w = ix1 - ix0, h = iy1 - iy0;
    if (w <= 0 || h <= 0)
        return false;
    const double linkArea = (link[2] - link[0]) * (link[3] - link[1]);
    return w * h >= linkArea / 4;
}

std::array<float, 4> toRect(const IRect &b)
{
    return { float(b.x), float(b.y), float(b.x + b.width), float(b.y + b.height) };
}

} // namespace

std::vector<WebLinkFinder::Link> WebLinkFinder::Find(
    const char16_t *text, int length, const IRect *boxes, const std::vector<std::array<float, 4>> &existing)
{
    std::vector<Link> found;
    if (!text || !boxes || length <= 0)
        return found;
    std::vector<std::array<float, 4>> covering = existing;

    int cursor = 0;
    while (cursor < length) {
        if (!isAddressStart(text, length, cursor)) {
            ++cursor;
            continue;
        }
        const int start = cursor;
        int rawEnd = spanEnd(text, length, start);
        int end = trimEnd(text, start, rawEnd);
        cursor = std::max(rawEnd, start + 1);
        if (end <= start)
            continue;
        const IRect box = pieceBox(boxes, start, end - 1);
        bool skip = std::any_of(covering.begin(), covering.end(),
            [&](const std::array<float, 4> &l) { return coveredBy(box, l); });
        const bool isHttp = startsAt(text, length, start, "http");
        if (!skip && !isHttp) {
            bool dot = false;
            for (int i = start + 5; i < end && !dot; ++i)
                dot = text[i] == '.';
            skip = !dot;
        }
        if (skip)
            continue;

        std::u16string address(text + start, size_t(end - start));
        const size_t firstIndex = found.size();
        found.push_back({ toRect(box), nullptr });
        covering.push_back(toRect(box));

        // A piece that lost trailing delimiters ended its sentence or its quotes: the next line
        // is not part of the address.
        int lastChar = end - 1;
        bool trimmed = end < rawEnd;
        while (!trimmed && continues(text, length, boxes, lastChar, rawEnd)) {
            const int pieceStart = rawEnd + 1;
            rawEnd = spanEnd(text, length, pieceStart);
            const int pieceEnd = trimEnd(text, pieceStart, rawEnd);
            cursor = rawEnd;
            if (pieceEnd <= pieceStart)
                break;
            const IRect pbox = pieceBox(boxes, pieceStart, pieceEnd - 1);
            found.push_back({ toRect(pbox), nullptr });
            covering.push_back(toRect(pbox));
            address.append(text + pieceStart, size_t(pieceEnd - pieceStart));
            lastChar = pieceEnd - 1;
            trimmed = pieceEnd < rawEnd;
        }

        std::string uri = WideText::ToUtf8(address);
        if (!isHttp)
            uri = "http://" + uri;
        auto shared = std::make_shared<std::string>(std::move(uri));
        for (size_t i = firstIndex; i < found.size(); ++i)
            found[i].uri = shared;
    }
    return found;
}
