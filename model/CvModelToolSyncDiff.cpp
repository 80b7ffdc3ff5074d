// The local differences a sync engine asks for (notes new since the last sync, last synced copies
// whose note is gone) and the completion of last synced copies written before they carried a
// notebook id. Both sides are fetched as two-attribute dictionaries, never as records.
#include "model/CvModelTool.h"

#include "model/CorvaneSchema.h"
#include "platform/store/Context.h"

#include <QHash>
#include <QtDebug>

using store::FetchRequest;
using store::Predicate;

namespace {

// The pair's identity: both values, nil distinct from any text.
QString pairKey(const QVariantMap &pair)
{
    const QVariant ever = pair.value(attr::kEvernoteid);
    // The "+" or "-" mark after the line break keeps nil apart from empty text: note N1 with "E5"
    // gives "N1\n+E5", with empty text "N1\n+", with nil "N1\n-".
    return pair.value(attr::kNoteid).toString() + QLatin1Char('\n')
        + (ever.isValid() ? QLatin1Char('+') + ever.toString() : QStringLiteral("-"));
}

// Rows with the same pair collapse into one entry, so a duplicate row on either side can't show up
// as a difference.
QHash<QString, QVariantMap> pairs(const QList<QVariantMap> &rows)
{
    QHash<QString, QVariantMap> out;
    for (const QVariantMap &row : rows) {
        QVariantMap pair;
        pair.insert(attr::kNoteid, row.value(attr::kNoteid));
        // Nil is expressed by leaving the key out, so a reader of the result has to test for its
        // presence.
        if (row.value(attr::kEvernoteid).isValid())
            pair.insert(attr::kEvernoteid, row.value(attr::kEvernoteid));
        out.insert(pairKey(pair), pair);
    }
    return out;
}

// Pairs of a whose key is missing from b, in no defined order because they come out of a hash.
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

// Compares pairs, not note ids alone: a note now at (N1, E2) whose copy still says (N1, E1) puts
// the first pair in newSet and the second in delSet.
CvModelTool::SyncDifference CvModelTool::getLocalDiffernceForSync(const QString &topicId, bool cardOnly)
{
    SyncDifference difference;
    const auto context = managedObjectContext();
    if (!context || topicId.isNull())
        return difference;
    FetchRequest notes(entity::kBookNote,
        Predicate::format(
            cardOnly ? QStringLiteral("topicid = %@ and groupnoteid = nil") : QStringLiteral("topicid = %@"),
            topicId));
    notes.setResultType(FetchRequest::ResultType::Dictionaries);
    notes.setPropertiesToFetch({ attr::kNoteid, attr::kEvernoteid });
    const QList<QVariantMap> noteRows = context->fetchDictionaries(notes);
    // These ids let copies without a notebook id be matched through their note.
    QStringList ids;
    ids.reserve(noteRows.size());
    for (const QVariantMap &row : noteRows)
        ids.append(row.value(attr::kNoteid).toString());

    // A copy with nil topicid counts only while its note is among the fetched ones, so once that
    // note is gone it can't appear in delSet.
    const QString syncFormat = QStringLiteral("topicid = %@ or (topicid = nil and noteid in %@)");
    FetchRequest copies(entity::kBookNoteSync,
        Predicate::fromFormat(
            cardOnly ? QLatin1Char('(') + syncFormat + QStringLiteral(") and groupnoteid = nil") : syncFormat,
            { topicId, QVariant(ids) }));
    copies.setResultType(FetchRequest::ResultType::Dictionaries);
    copies.setPropertiesToFetch({ attr::kNoteid, attr::kEvernoteid });

    const auto u = pairs(noteRows);
    const auto v = pairs(context->fetchDictionaries(copies));
    difference.newSet = minus(u, v);
    difference.delSet = minus(v, u);
    return difference;
}

// Changes stay in the context; saving is left to the caller.
void CvModelTool::updateNoteSyncVersion()
{
    const auto context = managedObjectContext();
    if (!context)
        return;
    const auto old = context->fetchObjects(
        FetchRequest(entity::kBookNoteSync, Predicate::fromFormat(QStringLiteral("topicid = nil"))));
    // Leaves before the fetch of every note in the store when no copy needs completing.
    if (old.isEmpty())
        return;
    FetchRequest notes(entity::kBookNote);
    notes.setResultType(FetchRequest::ResultType::Dictionaries);
    notes.setPropertiesToFetch({ attr::kNoteid, attr::kEvernoteid, attr::kTopicid });
    QHash<QString, QVariantMap> byId;
    for (const QVariantMap &row : context->fetchDictionaries(notes))
        byId.insert(row.value(attr::kNoteid).toString(), row);
    for (const auto &copy : old) {
        const QString id = copy->value(attr::kNoteid).toString();
        const auto it = byId.constFind(id);
        // Notes with a nil id are filed under the empty key, so an empty id is rejected explicitly
        // or it could match one of them.
        if (id.isEmpty() || it == byId.cend()) {
            context->deleteObject(copy);
            continue;
        }
        // A value the attribute refuses leaves that copy as it was; the loop goes on.
        if (!copy->setValue(attr::kEvernoteid, it->value(attr::kEvernoteid))
            || !copy->setValue(attr::kTopicid, it->value(attr::kTopicid)))
            qWarning("last synced copy %s not completed", qPrintable(id));
    }
}
