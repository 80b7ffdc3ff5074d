// A notebook's hashtag set kept in step with its notes. Tags go into regular expressions escaped,
// so a tag with characters special to patterns is matched as written.
#include "model/CvModelTool.h"

#include "model/CvTopic.h"
#include "model/StoreQuery.h"

#include <QRegularExpression>

bool CvModelTool::hashtagOccurs(const QString &tag, const QString &text)
{
    // The tag followed by a word boundary, ignoring case: "#idea" occurs in "#Idea." but not in
    // "#ideas".
    const QRegularExpression pattern(QRegularExpression::escape(tag) + QStringLiteral("\\b"),
                                     QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(text).hasMatch();
}

void CvModelTool::clearHashtagsOfTopic(const QString &topicId)
{
    savedb();
    const auto topic = getTopicFromId(topicId);
    if (!topic)
        return;
    static const QRegularExpression kSpace(QStringLiteral("\\s+"));
    QStringList kept;
    for (const QString &tag : topic->string(QStringLiteral("hashtags")).split(kSpace, Qt::SkipEmptyParts)) {
        const auto rows = StoreQuery(managedObjectContext(), QStringLiteral("BookNote"),
                                     QStringLiteral("topicid = %@ and notes_text contains[cd] %@"), {topicId, tag})
                              .properties({QStringLiteral("notes_text")})
                              .dictionaries();
        for (const auto &row : rows) {
            if (hashtagOccurs(tag, row.value(QStringLiteral("notes_text")).toString())) {
                kept.append(tag);
                break;
            }
        }
    }
    topic->setString(QStringLiteral("hashtags"), kept.isEmpty() ? QString() : kept.join(QLatin1Char(' ')));
}
