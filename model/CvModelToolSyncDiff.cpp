// The local differences a sync engine asks for (notes new since the last sync, last synced copies
// whose note is gone) and the completion of last synced copies written before they carried a
// notebook id. Both sides are fetched as two-attribute dictionaries, never as records.
#include "model/CvModelTool.h"

#include <QHash>
#include <QtDebug>

using store::FetchRequest;
using store::Predicate;

namespace {

const QString kNoteid = QStringLiteral("noteid");
const QString kEvernoteid = QStringLiteral("evernoteid");

// The pair's identity: both values, nil distinct from any text.
QString pairKey(const QVariantMap &pair)
{
    const QVariant ever = pair.value(kEvernoteid);
    return pair.value(kNoteid).toString() + QLatin1Char('\n')
        + (ever.isValid() ? QLatin1Char('+') + ever.toString() : QStringLiteral("-"));
}

QHash<QString, QVariantMap> pairs(const QList<QVariantMap> &rows)
{
    QHash<QString, QVariantMap> out;
    for (const QVariantMap &row : rows) {
        QVariantMap pair;
        pair.insert(kNoteid, row.value(kNoteid));
        if (row.value(kEvernoteid).isValid())
            pair.insert(kEvernoteid, row.value(kEvernoteid));
        out.insert(pairKey(pair), pair);
    }
    return out;
}

QList<QVariantMap> minus(const QHash<QString, QVariantMap> &a, const QHash<QString, QVariantMap> &b)
{
    QList<QVariantMap> out;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (!b.contains(it.key()))
            out.append(it.value());
    }
    return out;
}

} // namespace

CvModelTool::SyncDifference CvModelTool::getLocalDiffernceForSync(const QString &topicId, bool cardOnly)
{
    SyncDifference difference;
    const auto context = managedObjectContext();
    if (!context || topicId.isNull())
        return difference;
    FetchRequest notes(QStringLiteral("BookNote"),
        Predicate::format(
            cardOnly ? QStringLiteral("topicid = %@ and groupnoteid = nil") : QStringLiteral("topicid = %@"),
            topicId));
    notes.setResultType(FetchRequest::ResultType::Dictionaries);
    notes.setPropertiesToFetch({ kNoteid, kEvernoteid });
    const QList<QVariantMap> noteRows = context->fetchDictionaries(notes);
    QStringList ids;
    ids.reserve(noteRows.size());
    for (const QVariantMap &row : noteRows)
        ids.append(row.value(kNoteid).toString());

    const QString syncFormat = QStringLiteral("topicid = %@ or (topicid = nil and noteid in %@)");
    FetchRequest copies(QStringLiteral("BookNoteSync"),
        Predicate::fromFormat(
            cardOnly ? QLatin1Char('(') + syncFormat + QStringLiteral(") and groupnoteid = nil") : syncFormat,
            { topicId, QVariant(ids) }));
    copies.setResultType(FetchRequest::ResultType::Dictionaries);
    copies.setPropertiesToFetch({ kNoteid, kEvernoteid });

    const auto u = pairs(noteRows);
    const auto v = pairs(context->fetchDictionaries(copies));
    difference.newSet = minus(u, v);
    difference.delSet = minus(v, u);
    return difference;
}

void CvModelTool::updateNoteSyncVersion()
{
    const auto context = managedObjectContext();
    if (!context)
        return;
    const auto old = context->fetchObjects(
        FetchRequest(QStringLiteral("BookNoteSync"), Predicate::fromFormat(QStringLiteral("topicid = nil"))));
    if (old.isEmpty())
        return;
    FetchRequest notes(QStringLiteral("BookNote"));
    notes.setResultType(FetchRequest::ResultType::Dictionaries);
    notes.setPropertiesToFetch({ kNoteid, kEvernoteid, QStringLiteral("topicid") });
    QHash<QString, QVariantMap> byId;
    for (const QVariantMap &row : context->fetchDictionaries(notes))
        byId.insert(row.value(kNoteid).toString(), row);
    for (const auto &copy : old) {
        const QString id = copy->value(kNoteid).toString();
        const auto it = byId.constFind(id);
        if (id.isEmpty() || it == byId.cend()) {
            context->deleteObject(copy);
            continue;
        }
        // A value the attribute refuses leaves that copy as it was; the loop goes on.
        if (!copy->setValue(kEvernoteid, it->value(kEvernoteid))
            || !copy->setValue(QStringLiteral("topicid"), it->value(QStringLiteral("topicid"))))
            qWarning("last synced copy %s not completed", qPrintable(id));
    }
}
