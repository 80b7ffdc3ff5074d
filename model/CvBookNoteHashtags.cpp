// A note's hashtags, found in its derived comment text and added to or removed from its comment
// items. A list is never changed in place: each edit builds a new list and stores it whole through
// setNotesAndUpdateMediaList(), which dates the note and recomputes the derived fields (adding new
// tags to the notebook). Neither edit touches a link or merge item, so no merged note is released.
// Nothing here saves.
#include "model/CvBookNote.h"

#include "base/HotWordScanner.h"
#include "model/HashtagEdit.h"

namespace {

const QString kText = QStringLiteral("text");
const QString kType = QStringLiteral("type");

// A hashtag comment: a text or rich comment whose first hot word is a hashtag at the very start.
// Handles come before links among hot words, so the signs alone decide.
bool isHashtagComment(const QVariantMap &item)
{
    const QString type = item.value(kType).toString();
    if (type != CvBookNote::kTextNote && type != CvBookNote::kHtmlNote)
        return false;
    const QList<HotWordRecord> signs = HotWordScanner::scanSigns(CvBookNote::itemText(item));
    return !signs.isEmpty() && signs.first().hotWord == HotWordHashtag && signs.first().location == 0;
}

} // namespace

QStringList CvBookNote::hashtags() const
{
    return HotWordScanner::hashtags(notes_text());
}

bool CvBookNote::addHashtag(const QString &hashtag)
{
    if (hashtags().contains(hashtag))
        return false;
    QVariantList items = notes();
    bool placed = false;
    for (QVariant &value : items) {
        QVariantMap item = value.toMap();
        if (!isHashtagComment(item))
            continue;
        // Appended as written; a rich comment keeps its "html" and "rtf", only its text gains the tag.
        const QString text = itemText(item);
        const bool spaced = text.isEmpty() || text.endsWith(QLatin1Char(' '));
        item.insert(kText, spaced ? text + hashtag : text + QLatin1Char(' ') + hashtag);
        value = item;
        placed = true;
        break;
    }
    if (!placed)
        items.append(QVariantMap { { kText, hashtag }, { kType, kTextNote } });
    setNotesAndUpdateMediaList(items);
    return true;
}

bool CvBookNote::removeHashtag(const QString &hashtag)
{
    QVariantList items = notes();
    if (!HashtagEdit::replaceInComments(items, hashtag, QString(), HashtagEdit::BlankComments::Drop))
        return false;
    setNotesAndUpdateMediaList(items);
    return true;
}
