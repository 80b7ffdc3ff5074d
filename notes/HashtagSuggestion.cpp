/*
 * Supports hashtag completion with independent static functions: one locates the "#" before the
 * caret, one reads the stored tags, one filters and sorts a list by a typed fragment. State lives
 * only in the reader, which keeps the last archive beside its decoded tags.
 */
#include "notes/HashtagSuggestion.h"

#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/UserDefaults.h"

#include <QCollator>

#include <algorithm>

namespace {
bool isWordCharacter(QChar c)
{
    static const QString kPunctuation = QStringLiteral("!@#$%^&*()-={[]}|;:',<>.?/");
    if (c == QLatin1Char('_'))
        return true;
    return c.isLetterOrNumber() && !kPunctuation.contains(c);
}
} // namespace

int HashtagSuggestion::hashFlagPosition(const QString &text, int caret)
{
    for (int i = std::min(caret, int(text.size())) - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        // A letter outside the basic plane is a pair of units, walked over as one.
        if (c.isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()) {
            if (!QChar::isLetterOrNumber(QChar::surrogateToUcs4(text.at(i - 1), c)))
                return -1;
            --i;
            continue;
        }
        if (isWordCharacter(c))
            continue;
        // The first character that is no word character decides: "a #tag" with the caret at 6
        // stops at index 2 and returns it, while "a b" with the caret at 3 stops at the space.
        return c == QLatin1Char('#') ? i : -1;
    }
    return -1;
}

QStringList HashtagSuggestion::storedHashtags()
{
    static QByteArray s_archive; // main thread only
    static QStringList s_tags;
    const QByteArray archive
        = fnd::UserDefaults::standardUserDefaults().dataForKey(QStringLiteral("corvane_hashtags"));
    if (archive == s_archive)
        return s_tags;
    QStringList tags;
    if (!archive.isEmpty()) {
        for (const QVariant &tag : fnd::ArchiveCodec::decode(archive).toList())
            tags << tag.toString();
    }
    s_archive = archive;
    s_tags = tags;
    return tags;
}

QStringList HashtagSuggestion::matches(const QStringList &tags, const QString &prefix)
{
    QStringList out;
    for (const QString &tag : tags) {
        // An empty prefix is contained in every tag, so it offers the whole list.
        if (tag.contains(prefix, Qt::CaseInsensitive))
            out.append(tag);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.begin(), out.end(),
        [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return out;
}
