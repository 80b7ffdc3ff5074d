#include "library/HashtagUpdateOperation.h"

#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"

#include <QSet>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const QString HashtagUpdateOperation::kHashtagsKey = QStringLiteral("corvane_hashtags");

HashtagUpdateOperation::HashtagUpdateOperation()
    : m_hashtags(storedHashtags())
{
}

QStringList HashtagUpdateOperation::storedHashtags()
{
    const QByteArray archive = fnd::UserDefaults::standardUserDefaults().dataForKey(kHashtagsKey);
    QStringList tags;
    if (archive.isEmpty())
        return tags;
    for (const QVariant &tag : fnd::ArchiveCodec::decode(archive).toList())
        tags.append(tag.toString());
    return tags;
}

void HashtagUpdateOperation::writeHashtags(const QStringList &hashtags)
{
    QVariantList list;
    for (const QString &tag : hashtags)
        list.append(tag);
    auto &defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setObject(fnd::ArchiveCodec::encode(list), kHashtagsKey);
    defaults.synchronize();
}

void HashtagUpdateOperation::setHashtags(const QStringList &hashtags)
{
    m_hashtags = hashtags;
    writeHashtags(hashtags);
}

namespace {

// Four UTF-16 units read as one 64-bit number.
quint64 loadBlock(const char16_t *at)
{
    quint64 block;
    std::memcpy(&block, at, sizeof block);
    return block;
}

// A word of a notebook's text: where it lies and its hash.
struct Word
{
    const char16_t *units;
    quint32 length;
    quint32 hash;
};

// The distinct hashtags of a collection, in order of first appearance, with an open-addressed
// index over them. A pass looks at each of tens of thousands of words once, so the words are
// hashed and compared as plain UTF-16 units, and each distinct one is copied once into one
// buffer behind a header giving its length and place in the list: a probe reads its place of the
// index, and only when the hashes agree the one stretch of the buffer that holds the tag.
class TagTable
{
public:
    // Room for `expected` hashtags, and for `expectedUnits` units of them when that is known. The
    // index starts with four places a tag: a lookup that goes past its first place mispredicts
    // and costs more than the room (the list grows the index only past half full).
    explicit TagTable(qsizetype expected, size_t expectedUnits = 0)
    {
        size_t capacity = 64;
        while (capacity < size_t(expected) * 4)
            capacity *= 2;
        m_slots.assign(capacity, Slot {});
        m_offsets.reserve(size_t(expected));
        m_units.reserve(expectedUnits ? size_t(expected) * kHeaderUnits + expectedUnits
                                      : size_t(expected) * (kHeaderUnits + kTypicalLength) / 2);
    }

    // The places of the index the words hash to are fetched into the cache ahead of their use, and
    // then the listed tags those places point at (which the comparisons read), so that the reads
    // for many words overlap instead of following one another.
    void prefetchPlaces(const std::vector<Word> &words) const
    {
        const size_t mask = m_slots.size() - 1;
        for (const Word &word : words)
            __builtin_prefetch(&m_slots[word.hash & mask]);
    }
    void prefetchListed(const std::vector<Word> &words) const
    {
        const size_t mask = m_slots.size() - 1;
        for (const Word &word : words) {
            const quint32 offset = m_slots[word.hash & mask].offset;
            if (offset != kEmpty)
                __builtin_prefetch(m_units.data() + offset);
        }
    }
    // Adds each word at the end of the list when it is new.
    void insert(const std::vector<Word> &words)
    {
        for (const Word &word : words)
            insert(word);
    }
    // Whether `list` is the table's list itself, tag by tag.
    bool listsExactly(const QStringList &list) const
    {
        if (size_t(list.size()) != m_offsets.size())
            return false;
        for (size_t i = 0; i < m_offsets.size(); ++i) {
            const QString &tag = list.at(qsizetype(i));
            if (header(m_offsets[i]).length != quint32(tag.size())
                || std::memcmp(m_units.data() + m_offsets[i] + kHeaderUnits, tag.constData(),
                       size_t(tag.size()) * sizeof(char16_t))
                    != 0)
                return false;
        }
        return true;
    }
    // The index of `tag` in the list, or -1 when it is not listed.
    qsizetype indexOf(QStringView tag) const
    {
        const auto *units = reinterpret_cast<const char16_t *>(tag.utf16());
        const Word word { units, quint32(tag.size()), hashOf(units, tag.size()) };
        const Slot &slot = const_cast<TagTable *>(this)->find(word);
        return slot.offset == kEmpty ? -1 : qsizetype(header(slot.offset).index);
    }

    size_t size() const { return m_offsets.size(); }

    QStringList strings() const
    {
        QStringList out;
        out.reserve(qsizetype(m_offsets.size()));
        for (const quint32 offset : m_offsets)
            out.append(QString(reinterpret_cast<const QChar *>(m_units.data() + offset + kHeaderUnits),
                header(offset).length));
        return out;
    }

    // The units taken four at a time (eight bytes): the first and the last four units (which
    // overlap in a tag of five to seven) go into one 64 x 64 -> 128-bit multiplication whose halves
    // are folded together, so that the usual hashtag of four to eight units takes one
    // multiplication and no loop; the units between them and the length are mixed into the last
    // block beforehand. The fold lets every unit reach the low bits, which pick the place.
    static quint32 hashOf(const char16_t *units, qsizetype length)
    {
        const auto mum = [](quint64 a, quint64 b) {
            const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
            return quint64(r) ^ quint64(r >> 64);
        };
        constexpr quint64 kA = 0xa0761d6478bd642full, kB = 0xe7037ed1a0b428dbull;
        if (length >= 4) {
            quint64 h = quint64(length);
            for (qsizetype at = 4; at + 4 < length; at += 4)
                h = mum(h ^ loadBlock(units + at) ^ kA, kB);
            return quint32(mum(loadBlock(units) ^ kA, loadBlock(units + length - 4) ^ h ^ kB));
        }
        quint64 block = 0;
        for (qsizetype i = 0; i < length; ++i)
            block |= quint64(units[i]) << (16 * i);
        return quint32(mum(block ^ kA, quint64(length) ^ kB));
    }

private:
    // Room in the buffer for a hashtag of a few letters and digits; half the expected hashtags
    // are taken as distinct at first, so a small list does not hold a large buffer.
    static constexpr size_t kTypicalLength = 10;
    static constexpr quint32 kEmpty = 0xffffffffu;

    // What the buffer holds before a tag's units: its length and its place in the list.
    struct Header
    {
        quint32 length;
        quint32 index;
    };
    static constexpr size_t kHeaderUnits = sizeof(Header) / sizeof(char16_t);

    // A place of the index: a listed tag's hash beside where its header lies in the buffer
    // (kEmpty: an empty place).
    struct Slot
    {
        quint32 hash = 0;
        quint32 offset = kEmpty;
    };

    Header header(quint32 offset) const
    {
        Header h;
        std::memcpy(&h, m_units.data() + offset, sizeof h);
        return h;
    }
    bool holds(quint32 offset, const Word &word) const
    {
        if (header(offset).length != word.length)
            return false;
        const char16_t *listed = m_units.data() + offset + kHeaderUnits;
        const quint32 n = word.length;
        if (n < 4) {
            for (quint32 i = 0; i < n; ++i)
                if (listed[i] != word.units[i])
                    return false;
            return true;
        }
        // Four units at a time, the last four overlapping the blocks before them.
        for (quint32 i = 0; i + 4 < n; i += 4)
            if (loadBlock(listed + i) != loadBlock(word.units + i))
                return false;
        return loadBlock(listed + n - 4) == loadBlock(word.units + n - 4);
    }
    // The place holding the word, else the empty place where it would go.
    Slot &find(const Word &word)
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = word.hash & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.offset == kEmpty || (slot.hash == word.hash && holds(slot.offset, word)))
                return slot;
        }
    }
    void insert(const Word &word)
    {
        Slot *slot = &find(word);
        if (slot->offset != kEmpty)
            return;
        if ((m_offsets.size() + 1) * 2 > m_slots.size()) {
            grow();
            slot = &find(word);
        }
        const quint32 offset = quint32(m_units.size());
        *slot = Slot { word.hash, offset };
        const Header h { word.length, quint32(m_offsets.size()) };
        const auto *headerUnits = reinterpret_cast<const char16_t *>(&h);
        m_units.insert(m_units.end(), headerUnits, headerUnits + kHeaderUnits);
        m_units.insert(m_units.end(), word.units, word.units + word.length);
        m_offsets.push_back(offset);
    }
    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2, Slot {});
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.offset == kEmpty)
                continue;
            size_t i = slot.hash & mask;
            while (m_slots[i].offset != kEmpty)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::vector<quint32> m_offsets; // the listed tags' headers, in list order
    std::vector<char16_t> m_units;
};

// White space and line ends outside printable ASCII (where a hashtag's units mostly are): the
// ASCII controls at once, the others as Unicode says.
bool isSeparatorBeyondPrintable(char16_t u)
{
    if (u <= ' ')
        return u == ' ' || (u >= '\t' && u <= '\r');
    return u >= 0x80 && QChar::isSpace(char32_t(u));
}

bool isPrintableAscii(char16_t u)
{
    return unsigned(u) - 0x21u < 0x5fu;
}

#if defined(__SSE2__)
// One bit for each of sixteen units, set where the unit is a separator. The ASCII separators are
// compared all at once; units beyond ASCII (from 0x80, and as signed 16-bit numbers those from
// 0x8000 on, which are negative) are looked at one by one, and only when there are any.
quint64 separatorMask(const char16_t *at)
{
    const auto load
        = [](const char16_t *from) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(from)); };
    const auto separators = [](__m128i v) {
        const __m128i control = _mm_and_si128(
            _mm_cmpgt_epi16(v, _mm_set1_epi16('\t' - 1)), _mm_cmplt_epi16(v, _mm_set1_epi16('\r' + 1)));
        return _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(' ')), control);
    };
    const auto beyondAscii = [](__m128i v) {
        return _mm_or_si128(
            _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7f)), _mm_cmplt_epi16(v, _mm_setzero_si128()));
    };
    const __m128i low = load(at), high = load(at + 8);
    quint64 mask = quint64(_mm_movemask_epi8(_mm_packs_epi16(separators(low), separators(high))));
    unsigned beyond = unsigned(_mm_movemask_epi8(_mm_packs_epi16(beyondAscii(low), beyondAscii(high))));
    while (beyond) {
        const int i = __builtin_ctz(beyond);
        beyond &= beyond - 1;
        if (QChar::isSpace(char32_t(at[i])))
            mask |= quint64(1) << i;
    }
    return mask;
}
#endif

// Splits `text` at white space and line ends into `words`. The separators are found sixty-four
// units at a time where the processor compares them together, and the words between them are
// then taken one after the other with no test of their units.
void splitInto(QStringView text, std::vector<Word> &words)
{
    words.clear();
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    qsizetype start = 0; // where the word under way began
    // Inlined by force: as a call at each separator it took a fifth of the split.
    const auto separatorAt = [&](qsizetype at) __attribute__((always_inline))
    {
        if (at > start)
            words.push_back(
                Word { units + start, quint32(at - start), TagTable::hashOf(units + start, at - start) });
        start = at + 1;
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 64 <= size; i += 64) {
        quint64 mask = separatorMask(units + i) | separatorMask(units + i + 16) << 16
            | separatorMask(units + i + 32) << 32 | separatorMask(units + i + 48) << 48;
        while (mask) {
            separatorAt(i + __builtin_ctzll(mask));
            mask &= mask - 1;
        }
    }
    for (; i + 16 <= size; i += 16) {
        for (quint64 mask = separatorMask(units + i); mask; mask &= mask - 1)
            separatorAt(i + __builtin_ctzll(mask));
    }
    if (i < size && size >= 16) {
        // The last units: the sixteen that end the text, less those already looked at.
        const qsizetype from = size - 16;
        for (quint64 mask = separatorMask(units + from) >> (i - from); mask; mask &= mask - 1)
            separatorAt(i + __builtin_ctzll(mask));
        i = size;
    }
#endif
    for (; i < size; ++i)
        if (!isPrintableAscii(units[i]) && isSeparatorBeyondPrintable(units[i]))
            separatorAt(i);
    separatorAt(size);
}

// Splits every notebook row's `hashtags` text into the table, reading the stored text in place.
// The rows go through in three steps, each a row behind the one before: split (and ask for the
// index's places), ask for the listed tags those places point at, add to the table; so what a row
// reads from the table has been fetched while the two rows after it were split.
void splitRowsInto(const QList<QVariantMap> &topicRows, TagTable &table)
{
    const QString key = attr::kHashtags;
    std::vector<Word> stages[3];
    QStringList converted;
    size_t step = 0;
    const auto advance = [&] {
        std::vector<Word> &placed = stages[(step + 2) % 3]; // split a row ago
        std::vector<Word> &ready = stages[(step + 1) % 3]; // split two rows ago
        table.prefetchListed(placed);
        table.insert(ready);
        ready.clear();
        ++step;
    };
    for (const QVariantMap &row : topicRows) {
        // A row holds the one attribute asked for: compared for equality, not looked up in order.
        auto found = row.cbegin();
        if (row.size() != 1 || found.key() != key)
            found = row.constFind(key);
        if (found == row.cend())
            continue;
        std::vector<Word> &words = stages[step % 3];
        const QVariant &value = found.value();
        if (value.metaType() == QMetaType::fromType<QString>()) {
            splitInto(*static_cast<const QString *>(value.constData()), words);
        } else {
            // Text made from another kind of value is kept as long as the words taken from it.
            converted.append(value.toString());
            splitInto(converted.constLast(), words);
        }
        table.prefetchPlaces(words);
        advance();
    }
    advance();
    advance();
}

// Whether `kept` (without its empty strings) holds exactly the table's hashtags, ignoring order
// and repeats.
bool holdsTheSame(const QStringList &kept, const TagTable &table)
{
    // Usually the kept list is the one the collection wrote before, in the same order: compared in
    // one pass, with no lookup.
    if (table.listsExactly(kept))
        return true;
    std::vector<char> seen(table.size(), 0);
    size_t matched = 0;
    for (const QString &tag : kept) {
        if (tag.isEmpty())
            continue;
        const qsizetype at = table.indexOf(tag);
        if (at < 0)
            return false;
        if (!seen[size_t(at)]) {
            seen[size_t(at)] = 1;
            ++matched;
        }
    }
    return matched == table.size();
}

// Room for a notebook's worth of hashtags in every row, most of them repeated across notebooks.
qsizetype expectedTags(const QList<QVariantMap> &topicRows)
{
    return topicRows.size() * 4;
}

} // namespace

QStringList HashtagUpdateOperation::collect(const QList<QVariantMap> &topicRows)
{
    TagTable table(expectedTags(topicRows));
    splitRowsInto(topicRows, table);
    return table.strings();
}

bool HashtagUpdateOperation::sameSet(const QStringList &a, const QStringList &b)
{
    QSet<QStringView> left;
    left.reserve(a.size());
    for (const QString &tag : a)
        if (!tag.isEmpty())
            left.insert(tag);
    QSet<QStringView> right;
    right.reserve(b.size());
    for (const QString &tag : b) {
        if (tag.isEmpty())
            continue;
        if (!left.contains(tag))
            return false;
        right.insert(tag);
    }
    return left.size() == right.size();
}

void HashtagUpdateOperation::main()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (const auto context = tool->managedObjectContext())
        context->reset();
    const QList<QVariantMap> rows = tool->getTopicsInfo({ attr::kHashtags });
    // The kept list is the likely outcome: room for it, if that is more than the rows suggest.
    size_t keptUnits = 0;
    for (const QString &tag : std::as_const(m_hashtags))
        keptUnits += size_t(tag.size());
    TagTable table(std::max(expectedTags(rows), m_hashtags.size()), keptUnits);
    splitRowsInto(rows, table);
    if (holdsTheSame(m_hashtags, table))
        return;
    fnd::MainThread::async([found = table.strings()] { writeHashtags(found); });
}
