// A note's hashtags, added to and removed from its comment items. A list is never changed in
// place: each edit builds a new list and stores it whole.
#include "model/CvModelTool.h"

#include "base/HotWordScanner.h"
#include "model/CvBookNote.h"
#include "model/HashtagEdit.h"
#include "platform/foundation/Clock.h"

namespace {

const QString kText = QStringLiteral("text");
const QString kType = QStringLiteral("type");

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

QStringList CvModelTool::hashtags(const std::shared_ptr<CvBookNote> &note)
{
    return note ? HotWordScanner::hashtags(note->notes_text()) : QStringList();
}

void CvModelTool::storeHashtagComments(CvBookNote &note, const QVariantList &items)
{
    note.setNote_date(fnd::Clock::now());
    note.setNotes(items);
    note.updateMediaList(); // an empty list becomes nil here
}

bool CvModelTool::addHashtag(const std::shared_ptr<CvBookNote> &note, const QString &hashtag)
{
    if (!note || hashtags(note).contains(hashtag))
        return false;
    QVariantList items = note->notes();
    bool placed = false;
    for (QVariant &value : items) {
        QVariantMap item = value.toMap();
        const QString type = item.value(kType).toString();
        if (type != CvBookNote::kTextNote && type != CvBookNote::kHtmlNote)
            continue;
        // A hashtag comment: its first hot word is a hashtag at the very start. Handles come
        // before links among hot words, so the signs alone decide.
        const QString text = CvBookNote::itemText(item);
        const QList<HotWordRecord> signs = HotWordScanner::scanSigns(text);
        if (signs.isEmpty() || signs.first().hotWord != HotWordHashtag || signs.first().location != 0)
            continue;
        const bool spaced = text.isEmpty() || text.endsWith(QLatin1Char(' '));
        // A rich comment keeps its "html" and "rtf"; only its text gains the tag.
        item.insert(kText, spaced ? text + hashtag : text + QLatin1Char(' ') + hashtag);
        value = item;
        placed = true;
        break;
    }
    if (!placed)
        items.append(QVariantMap{{kText, hashtag}, {kType, CvBookNote::kTextNote}});
    storeHashtagComments(*note, items);
    return true;
}

bool CvModelTool::removeHashtag(const std::shared_ptr<CvBookNote> &note, const QString &hashtag)
{
    if (!note)
        return false;
    QVariantList kept;
    bool changed = false;
    for (const QVariant &value : note->notes()) {
        QVariantMap item = value.toMap();
        const QString type = item.value(kType).toString();
        if (type == CvBookNote::kTextNote) {
            QString text = CvBookNote::itemText(item);
            if (HashtagEdit::replaceInText(text, hashtag, QString())) {
                changed = true;
                if (isBlank(text))
                    continue;
                item.insert(kText, text);
                kept.append(item);
                continue;
            }
        } else if (type == CvBookNote::kHtmlNote && HashtagEdit::replaceInRichItem(item, hashtag, QString())) {
            changed = true;
            if (isBlank(CvBookNote::itemText(item)))
                continue;
            kept.append(item);
            continue;
        }
        kept.append(value); // untouched items stay exactly as they were
    }
    if (!changed)
        return false;
    storeHashtagComments(*note, kept);
    return true;
}
