// Spaced-repetition schedule: review rows are Activity records with action "SpacedRepetition";
// one pending row (visited nil/NO, time = due time) per note in review, one history row per
// review done. info is JSON {"ivl": days, "factor": ease factor}. Nothing here saves.
//
// Time comes from fnd::Clock, so tests set the hour and day. Calendar days and the 23:59:59
// cut-offs are taken in the local time zone.
#include "model/CvModelTool.h"

#include "model/CorvaneSchema.h"
#include "model/CvActivity.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "model/StoreQuery.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/LocalTimeZone.h"
#include "platform/foundation/NotificationCenter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace {

const QString &kRepetition = CvActivity::kSpacedRepetition;
constexpr double kSecondsPerDay = 86400.0;
// No interval grows past this many days: intervals multiply by up to 2.75 per review, and
// without a cap a card rated easy often enough would overflow and come due in the past.
constexpr qint64 kMaxIntervalDays = 36500;

QVariant orNil(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

struct Interval
{
    qint64 ivl = 0;
    double factor = 0;
};

// A missing or unreadable info reads as ivl 0 and factor 0.
Interval readInfo(const store::Record &row)
{
    const QJsonObject o = QJsonDocument::fromJson(row.stringValue(attr::kInfo).toUtf8()).object();
    Interval out;
    out.ivl = qint64(std::clamp(
        o.value(QStringLiteral("ivl")).toDouble(), double(-kMaxIntervalDays), double(kMaxIntervalDays)));
    out.factor = o.value(QStringLiteral("factor")).toDouble();
    if (!std::isfinite(out.factor))
        out.factor = 0;
    return out;
}

QString infoText(qint64 ivl, double factor)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject { { QStringLiteral("ivl"), ivl }, { QStringLiteral("factor"), factor } })
            .toJson(QJsonDocument::Compact));
}

qint64 clampDays(double days)
{
    if (!std::isfinite(days))
        return 0;
    return qint64(std::clamp(std::trunc(days), double(-kMaxIntervalDays), double(kMaxIntervalDays)));
}

// 23:59:59 local time of the day `daysBack` days before now.
QDateTime endOfDay(int daysBack)
{
    const QDateTime local = fnd::LocalTimeZone::toLocal(fnd::Clock::now());
    return QDateTime(local.date().addDays(-daysBack), QTime(23, 59, 59), local.timeZone());
}

QVariantMap dueDictionary(const QList<store::RecordPtr> &rows)
{
    QVariantMap out;
    for (const auto &row : rows) {
        const QString id = row->stringValue(attr::kNoteid);
        if (!row->isNil(attr::kNoteid))
            out.insert(id, row->value(attr::kTime));
    }
    return out;
}

} // namespace

bool CvModelTool::studyNote(const QString &noteId, int ease)
{
    const auto context = managedObjectContext();
    if (!context)
        return false;
    const QDateTime now = fnd::Clock::now();
    const auto note = getNoteFromId(noteId);
    const QString topicId = note ? note->topicid() : QString();
    const int level = std::min(std::abs(ease), 2);

    const QList<store::RecordPtr> pending = StoreQuery(context, entity::kActivity,
        QStringLiteral("topicid = %@ and action = %@ and noteid = %@ and (visited = NO or visited = nil)"),
        { orNil(topicId), kRepetition, orNil(noteId) })
                                                .sortBy(attr::kTime)
                                                .objects();
    qint64 k = 1, r = 5;
    double s = 1.3;
    if (!pending.isEmpty()) {
        const store::RecordPtr &p = pending.first();
        const Interval scheduled = readInfo(*p);
        const QDateTime due = p->dateValue(attr::kTime);
        double e = due.msecsTo(now) / 1000.0 / kSecondsPerDay;
        const bool early = now.toLocalTime().toString(QStringLiteral("yyyyMMdd"))
            < due.toLocalTime().toString(QStringLiteral("yyyyMMdd"));
        if (ease < 0 && early)
            return false;
        k = scheduled.ivl;
        double f = scheduled.factor;
        if (early) {
            const auto history = StoreQuery(context, entity::kActivity,
                QStringLiteral("topicid = %@ and action = %@ and noteid = %@ and (visited = YES)"),
                { orNil(topicId), kRepetition, orNil(noteId) })
                                     .sortBy(attr::kTime)
                                     .objects();
            if (history.isEmpty()) {
                k = 1;
                f = 1.3;
            } else {
                const Interval last = readInfo(*history.last());
                const double d
                    = history.last()->dateValue(attr::kTime).msecsTo(due) / 1000.0 / kSecondsPerDay;
                if (d > 0) {
                    if (e + d < 0)
                        e = -d;
                    k = clampDays((double(scheduled.ivl) * (d + e) - double(last.ivl) * e) / d);
                    f = (scheduled.factor * (d + e) - last.factor * e) / d;
                }
            }
        }
        for (qsizetype i = 1; i < pending.size(); ++i)
            context->deleteObject(pending[i]);
        p->setValue(attr::kInfo, infoText(k, f));
        p->setValue(attr::kVisited, true);
        p->setValue(attr::kTime, now);

        if (k == 1) {
            r = 5;
            s = level == 0 ? f - 0.15 : (level == 1 ? f : f + 0.15);
        } else {
            const qint64 w = clampDays(std::max(e, 0.0));
            if (level == 0) {
                r = clampDays(double(w / 4 + k) * 1.2);
                s = f - 0.15;
            } else if (level == 1) {
                r = clampDays(double(w / 2 + k) * f);
                s = f;
            } else {
                r = clampDays(double(w + k) * 1.1 * f);
                s = f + 0.15;
            }
        }
        s = std::min(std::max(s, 1.3), 2.5);
    }
    auto row = context->insertNewObject(entity::kActivity);
    if (!row)
        return false;
    row->setValue(attr::kAction, kRepetition);
    row->setValue(attr::kTopicid, orNil(topicId));
    row->setValue(attr::kNoteid, orNil(noteId));
    row->setValue(attr::kInfo, infoText(r, s));
    // Due K days after the review, in 64-bit seconds with K capped: never wraps into the past.
    row->setValue(
        attr::kTime, now.addSecs(std::clamp<qint64>(k, -kMaxIntervalDays, kMaxIntervalDays) * 86400));
    return true;
}

bool CvModelTool::topicOption(const QString &topicId, const QString &key)
{
    const QVariant options = getTopicInfoFromId(topicId, { attr::kForumowner }).value(attr::kForumowner);
    if (!options.isValid())
        return false;
    // Text that is not a JSON object reads as an empty object: every option off.
    const QJsonObject o = QJsonDocument::fromJson(options.toString().toUtf8()).object();
    return o.value(key).toVariant().toBool();
}

bool CvModelTool::isHideHighlightsOfTopic(const QString &topicId)
{
    return topicOption(topicId, QStringLiteral("HideHighlights"));
}

bool CvModelTool::checkStudyOfNote(const QString &noteId, const QString &topicId)
{
    if (!topicOption(topicId, QStringLiteral("AutoRepetition")))
        return false;
    if (getDueDateOfNote(noteId).isValid())
        return false;
    if (!studyNote(noteId, -1))
        return false;
    fnd::NotificationCenter::defaultCenter().post(
        notif::kRepetitionDirty, static_cast<const void *>(this), QVariantMap());
    return true;
}

void CvModelTool::clearDueOfNote(const QString &noteId)
{
    // A row without a note belongs to no note: a null id clears nothing (it would otherwise match
    // every such row of every notebook).
    if (noteId.isEmpty())
        return;
    const auto context = managedObjectContext();
    for (const auto &row : StoreQuery(context, entity::kActivity,
             QStringLiteral("noteid = %@ and action = %@ and (visited = NO or visited = nil)"),
             { orNil(noteId), kRepetition })
                               .objects())
        context->deleteObject(row);
}

QDateTime CvModelTool::getDueDateOfNote(const QString &noteId)
{
    const auto row = StoreQuery(managedObjectContext(), entity::kActivity,
        QStringLiteral("noteid = %@ and action = %@ and (visited = NO or visited = nil)"),
        { orNil(noteId), kRepetition })
                         .first();
    return row ? row->dateValue(attr::kTime) : QDateTime();
}

QVariantMap CvModelTool::getQueueNotes(const QString &topicId)
{
    const bool all = topicId.isEmpty();
    return dueDictionary(StoreQuery(managedObjectContext(), entity::kActivity,
        all ? QStringLiteral("action = %@ and (visited = NO or visited = nil)")
            : QStringLiteral("topicid = %@ and action = %@ and (visited = NO or visited = nil)"),
        all ? QVariantList { kRepetition } : QVariantList { topicId, kRepetition })
                             .sortBy(attr::kTime)
                             .objects());
}

QVariantMap CvModelTool::getDueNotes(const QString &topicId)
{
    const bool all = topicId.isEmpty();
    const QDateTime cutoff = endOfDay(0);
    return dueDictionary(StoreQuery(managedObjectContext(), entity::kActivity,
        all ? QStringLiteral("action = %@ and (visited = NO or visited = nil) and time <= %@")
            : QStringLiteral(
                "topicid = %@ and action = %@ and (visited = NO or visited = nil) and time <= %@"),
        all ? QVariantList { kRepetition, cutoff } : QVariantList { topicId, kRepetition, cutoff })
                             .sortBy(attr::kTime)
                             .objects());
}

QList<std::shared_ptr<CvActivity>> CvModelTool::getNotificationNotes(
    const QString &topicId, store::StoreError *error)
{
    const bool all = topicId.isEmpty();
    // Before 08:00 a note due today still needs its reminder, which fires at 08:00.
    const QDateTime cutoff
        = endOfDay(fnd::LocalTimeZone::toLocal(fnd::Clock::now()).time().hour() <= 7 ? 1 : 0);
    return StoreQuery(managedObjectContext(), entity::kActivity,
        all ? QStringLiteral("action = %@ and (visited = NO or visited = nil) and time > %@")
            : QStringLiteral(
                "topicid = %@ and action = %@ and (visited = NO or visited = nil) and time > %@"),
        all ? QVariantList { kRepetition, cutoff } : QVariantList { topicId, kRepetition, cutoff })
        .sortBy(attr::kTime)
        .as<CvActivity>(error);
}

std::shared_ptr<CvActivity> CvModelTool::getSpacedRepetitionByDate(const QDateTime &date)
{
    // Dates are stored with millisecond resolution; the 10-microsecond window of other devices
    // therefore means the same millisecond.
    return StoreQuery(managedObjectContext(), entity::kActivity,
        QStringLiteral("action = %@ and time >= %@ and time <= %@"), { kRepetition, date, date })
        .firstAs<CvActivity>();
}

// ---- The activity stream of shared notebooks ------------------------------------------------------
// Rows of every action share the Activity entity; these two queries do not filter by action, so
// review rows of a notebook are part of its stream (pending ones count as new: visited is nil).

std::shared_ptr<CvActivity> CvModelTool::getActivity(const QDateTime &date, const QString &topicId)
{
    return StoreQuery(managedObjectContext(), entity::kActivity, QStringLiteral("time = %@ and topicid = %@"),
        { date, orNil(topicId) })
        .firstAs<CvActivity>();
}

QList<std::shared_ptr<CvActivity>> CvModelTool::searchActivities(
    const QString &topicId, int offset, int maxcnt, bool onlyNew)
{
    const auto context = managedObjectContext();
    QString format;
    QVariant topics;
    if (!topicId.isNull()) {
        format = QStringLiteral("topicid = %@");
        topics = topicId;
    } else {
        // Visible notebooks whose main book is in the library, by either form of its identity.
        QStringList md5s;
        for (const QVariantMap &book :
            StoreQuery(context, entity::kBook).properties({ attr::kMd5, attr::kMd5long }).dictionaries()) {
            for (const SchemaName key : { attr::kMd5, attr::kMd5long }) {
                const QString md5 = book.value(key).toString();
                if (!md5.isEmpty())
                    md5s.append(md5);
            }
        }
        QStringList ids;
        for (const QVariantMap &topic : StoreQuery(context, entity::kTopic,
                 QStringLiteral("localbookmd5 in %@ and historydate = nil"), { md5s })
                                            .properties({ attr::kLocalbookmd5, attr::kTopicid })
                                            .dictionaries()) {
            const QString id = topic.value(attr::kTopicid).toString();
            if (!id.isNull())
                ids.append(id);
        }
        format = QStringLiteral("topicid in %@");
        topics = ids;
    }
    if (onlyNew)
        format += QStringLiteral(" and visited = nil");
    return StoreQuery(context, entity::kActivity, format, { topics })
        .sortBy(attr::kTime, false)
        .offset(offset)
        .limit(maxcnt)
        .as<CvActivity>();
}
