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
    // The texts stay alive while the views into them are compared, so only new hashtags are
    // copied; splitting by hand at white space and line ends, since a pattern split costs more
    // than the query.
    QStringList texts;
    texts.reserve(topicRows.size());
    for (const QVariantMap &row : topicRows)
        texts.append(row.value(attr::kHashtags).toString());
    QStringList tags;
    QSet<QStringView> seen;
    for (const QString &text : std::as_const(texts)) {
        qsizetype start = -1;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            const bool space = i == text.size() || text.at(i).isSpace();
            if (!space && start < 0) {
                start = i;
            } else if (space && start >= 0) {
                const QStringView tag = QStringView(text).mid(start, i - start);
                if (!seen.contains(tag)) {
                    seen.insert(tag);
                    tags.append(tag.toString());
                }
                start = -1;
            }
        }
    }
    return tags;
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
