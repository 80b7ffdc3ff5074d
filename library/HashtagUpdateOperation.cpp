#include "library/HashtagUpdateOperation.h"

#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"

#include <QSet>
#include <QStringView>

#include <string_view>
#include <vector>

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

// The distinct hashtags of a collection, in order of first appearance, with an open-addressed
// index over them. A pass looks at each of tens of thousands of words once, so the words are
// hashed and compared as plain UTF-16 units, and each distinct one is copied once into one
// buffer, where the comparisons find it near the others.
class TagTable
{
public:
    explicit TagTable(qsizetype expected)
    {
        size_t capacity = 64;
        while (capacity < size_t(expected) * 2)
            capacity *= 2;
        m_slots.assign(capacity, Slot {});
        m_tags.reserve(size_t(expected));
    }

    // Adds `tag`, whose hashOf() is `hash`, at the end of the list when it is new.
    void insert(QStringView tag, quint32 hash)
    {
        Slot *slot = find(tag, hash);
        if (slot->index >= 0)
            return;
        if ((m_tags.size() + 1) * 2 > m_slots.size()) {
            grow();
            slot = find(tag, hash);
        }
        *slot = Slot { hash, qint32(m_tags.size()) };
        m_tags.push_back(Tag { quint32(m_units.size()), quint32(tag.size()) });
        m_units.insert(m_units.end(), tag.utf16(), tag.utf16() + tag.size());
    }
    // The index of `tag` in the list, or -1 when it is not listed.
    qsizetype indexOf(QStringView tag) const
    {
        return const_cast<TagTable *>(this)->find(tag, hashOf(tag))->index;
    }

    size_t size() const { return m_tags.size(); }

    // FNV-1a over the UTF-16 units, one unit at a time (as the split computes it while it reads).
    static constexpr quint32 kHashStart = 2166136261u;
    static quint32 hashStep(quint32 h, char16_t u) { return (h ^ u) * 16777619u; }
    static quint32 hashOf(QStringView tag)
    {
        quint32 h = kHashStart;
        for (const char16_t u : std::u16string_view(tag.utf16(), size_t(tag.size())))
            h = hashStep(h, u);
        return h;
    }
    QStringList strings() const
    {
        QStringList out;
        out.reserve(qsizetype(m_tags.size()));
        for (const Tag &tag : m_tags)
            out.append(QString(reinterpret_cast<const QChar *>(m_units.data() + tag.offset), tag.length));
        return out;
    }

private:
    // A place of the index: a listed tag's hash beside its place in the list (-1: empty), so that
    // a probe reads one place and compares texts only when the hashes agree.
    struct Slot
    {
        quint32 hash = 0;
        qint32 index = -1;
    };
    // A listed tag: where its units lie in the buffer.
    struct Tag
    {
        quint32 offset;
        quint32 length;
    };

    bool holds(const Tag &listed, QStringView tag) const
    {
        if (listed.length != quint32(tag.size()))
            return false;
        const char16_t *a = m_units.data() + listed.offset;
        const char16_t *b = tag.utf16();
        for (quint32 i = 0; i < listed.length; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    // The place holding `tag`, else the empty place where it would go.
    Slot *find(QStringView tag, quint32 hash)
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.index < 0 || (slot.hash == hash && holds(m_tags[size_t(slot.index)], tag)))
                return &slot;
        }
    }
    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2, Slot {});
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.index < 0)
                continue;
            size_t i = slot.hash & mask;
            while (m_slots[i].index >= 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::vector<Tag> m_tags;
    std::vector<char16_t> m_units;
};

// White space and line ends: the ASCII ones at once, the others as Unicode says.
bool isSeparator(char16_t u)
{
    if (u <= ' ')
        return u == ' ' || (u >= '\t' && u <= '\r');
    return u >= 0x80 && QChar::isSpace(char32_t(u));
}

// The notebooks' `hashtags` texts, kept alive for the views the table is given into them.
QStringList hashtagTexts(const QList<QVariantMap> &topicRows)
{
    QStringList texts;
    texts.reserve(topicRows.size());
    for (const QVariantMap &row : topicRows)
        texts.append(row.value(attr::kHashtags).toString());
    return texts;
}

// Splits every text at white space and line ends into the table, hashing each word as it is read.
void splitInto(const QStringList &texts, TagTable &table)
{
    for (const QString &text : texts) {
        const char16_t *data = reinterpret_cast<const char16_t *>(text.utf16());
        const qsizetype size = text.size();
        qsizetype i = 0;
        while (i < size) {
            while (i < size && isSeparator(data[i]))
                ++i;
            const qsizetype start = i;
            quint32 hash = TagTable::kHashStart;
            for (; i < size && !isSeparator(data[i]); ++i)
                hash = TagTable::hashStep(hash, data[i]);
            if (i > start)
                table.insert(QStringView(data + start, i - start), hash);
        }
    }
}

// Whether `kept` (without its empty strings) holds exactly the table's hashtags, ignoring order
// and repeats.
bool holdsTheSame(const QStringList &kept, const TagTable &table)
{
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
    const QStringList texts = hashtagTexts(topicRows);
    TagTable table(expectedTags(topicRows));
    splitInto(texts, table);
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
    const QStringList texts = hashtagTexts(rows);
    TagTable table(expectedTags(rows));
    splitInto(texts, table);
    if (holdsTheSame(m_hashtags, table))
        return;
    fnd::MainThread::async([found = table.strings()] { writeHashtags(found); });
}
