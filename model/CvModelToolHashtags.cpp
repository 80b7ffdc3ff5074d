// A notebook's hashtag set kept in step with its notes, renaming a hashtag in every note, and the
// notebook and note queries by hashtag. Tags are matched as written (HashtagEdit) and always
// travel as bound query arguments.
#include "model/CvModelTool.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/HashtagEdit.h"
#include "model/ModelNotifications.h"
#include "model/StoreQuery.h"
#include "platform/foundation/NotificationCenter.h"

#include <QRegularExpression>

// Decides whether a tag really occurs, by the HashtagEdit rules. The recount below needs it
// because `contains[cd]` ignores case and accents and also matches inside longer words, so the
// rows it finds are only candidates.
bool CvModelTool::hashtagOccurs(const QString &tag, const QString &text)
{
    return !HashtagEdit::matches(tag, text).isEmpty();
}

// Drops from the notebook's list each tag that no note of it carries any more. Tags are only
// removed: one found in notes but absent from the list is not added here. Surviving tags keep
// their order.
void CvModelTool::clearHashtagsOfTopic(const QString &topicId)
{
    // Pending edits, such as the deletion deleteBookNote has just made, are saved before the notes
    // are queried.
    EditCommit::save(*this, EditCommit::Notice::ByCaller);
    const auto topic = getTopicFromId(topicId);
    if (!topic)
        return;
    static const QRegularExpression kSpace(QStringLiteral("\\s+"));
    QStringList kept;
    for (const QString &tag : topic->string(attr::kHashtags).split(kSpace, Qt::SkipEmptyParts)) {
        const auto rows = StoreQuery(managedObjectContext(), entity::kBookNote,
            QStringLiteral("topicid = %@ and notes_text contains[cd] %@"), { topicId, tag })
                              .properties({ attr::kNotesText })
                              .dictionaries();
        for (const auto &row : rows) {
            if (hashtagOccurs(tag, row.value(attr::kNotesText).toString())) {
                kept.append(tag);
                // One confirmed note is enough; going on would add the tag again for every further
                // match.
                break;
            }
        }
    }
    topic->setString(attr::kHashtags, kept.isEmpty() ? QString() : kept.join(QLatin1Char(' ')));
}

int CvModelTool::replaceHashtag(const QString &oldHashtag, const QString &newHashtag)
{
    if (oldHashtag.isEmpty())
        return 0;
    const auto notes = StoreQuery(managedObjectContext(), entity::kBookNote,
        QStringLiteral("notes_text contains[cd] %@"), { oldHashtag })
                           .as<CvBookNote>();
    int changedNotes = 0;
    QStringList topics; // in the order first met, each once
    for (const auto &note : notes) {
        QVariantList items = note->notes();
        // Candidates without a real change are skipped: they are not counted and cause no recount
        // of their notebook.
        if (!HashtagEdit::replaceInComments(items, oldHashtag, newHashtag, HashtagEdit::BlankComments::Keep))
            continue;
        // Only text and rich comments change, so no merged note is released here.
        note->setNotesAndUpdateMediaList(items);
        ++changedNotes;
        const QString topicId = note->topicid();
        if (!topicId.isNull() && !topics.contains(topicId))
            topics.append(topicId);
    }
    // Runs after all notes are rewritten, so each notebook is recounted once: changed notes in A,
    // B, A give a result of 3 but two recounts.
    for (const QString &topicId : std::as_const(topics)) {
        clearHashtagsOfTopic(topicId);
        setTopicDirty(topicId);
    }
    if (!topics.isEmpty())
        fnd::NotificationCenter::defaultCenter().post(
            notif::kUpdateHashtags, static_cast<const void *>(this));
    return changedNotes;
}

// Matches a substring of the whole tag list, so "#art" also returns a notebook tagged "#artist".
QList<std::shared_ptr<CvTopic>> CvModelTool::searchTopicsByHashtag(const QString &hashtag)
{
    return StoreQuery(managedObjectContext(), entity::kTopic,
        QStringLiteral("hashtags contains[cd] %@ and historydate = nil"), { hashtag })
        .as<CvTopic>();
}

// Without `[cd]` the marker must match in exact case.
bool CvModelTool::hasUpgradedComments()
{
    return StoreQuery(sharedInstance()->managedObjectContext(), entity::kBookNote,
        QStringLiteral("notes_text contains %@"), { QStringLiteral("#vellorance_picture") })
        .exists();
}
