#include "library/HashtagUpdateOperation.h"

#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"

#include <QSet>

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

QStringList HashtagUpdateOperation::collect(const QList<QVariantMap> &topicRows)
{
    QStringList tags;
    QSet<QString> seen;
    for (const QVariantMap &row : topicRows) {
        // Split at white space and line ends by hand: a pattern split costs more than the query.
        const QString text = row.value(attr::kHashtags).toString();
        qsizetype start = -1;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            const bool space = i == text.size() || text.at(i).isSpace();
            if (!space && start < 0) {
                start = i;
            } else if (space && start >= 0) {
                const QString tag = text.mid(start, i - start);
                if (!seen.contains(tag)) {
                    seen.insert(tag);
                    tags.append(tag);
                }
                start = -1;
            }
        }
    }
    return tags;
}

bool HashtagUpdateOperation::sameSet(const QStringList &a, const QStringList &b)
{
    const auto toSet = [](const QStringList &list) {
        QSet<QString> set;
        for (const QString &tag : list)
            if (!tag.isEmpty())
                set.insert(tag);
        return set;
    };
    return toSet(a) == toSet(b);
}

void HashtagUpdateOperation::main()
{
    QStringList kept = m_hashtags;
    kept.removeAll(QString());
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (const auto context = tool->managedObjectContext())
        context->reset();
    const QStringList found = collect(tool->getTopicsInfo({ attr::kHashtags }));
    if (sameSet(kept, found))
        return;
    fnd::MainThread::async([found] { writeHashtags(found); });
}
