/*
 * Turns the activity notes of a notebook's members into Activity rows in the local store. update()
 * fetches a note only when its listed number exceeds the one remembered for that notebook and
 * writer, then saves one row for each valid line whose time the notebook does not have yet. The
 * number is stored last, on the main thread, where rememberedUsn() finds it on a later pass. A
 * pass that stops before that point reads the note again, and the lookup by time skips the rows
 * already saved.
 */
#include "sync/evernote/ActivityStream.h"

#include "model/CorvaneSchema.h"
#include "model/CvActivity.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/EditCommit.h"
#include "platform/foundation/MainThread.h"
#include "platform/store/Context.h"
#include "sync/evernote/NoteEnmlDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRectF>
#include <QSizeF>
#include <QTimeZone>

namespace {

// Names a map inside the settings row's uistatus, keyed by topic id, underscore and writer:
// "T1_ann" holds the number for writer "ann" in notebook "T1". rememberedUsn() and update() both
// build this key and have to agree on it.
const QString kActSyncInfo = QStringLiteral("actsyncinfo");

// The writer is the title up to its first dot: "ann.x.y" gives "ann", and a title without a dot is
// taken whole. A leading dot gives an empty name, which update() turns away.
QString writerOf(const std::string &title)
{
    const QString text = QString::fromStdString(title);
    const int dot = int(text.indexOf(QLatin1Char('.')));
    return dot < 0 ? text : text.left(dot);
}

} // namespace

int ActivityStream::rememberedUsn(const QString &topicid, const QString &writer)
{
    int usn = 0;
    // The call waits for the main thread, which is why the lambda may write to the local `usn` by
    // reference; the main thread must not be waiting for the pass meanwhile. A missing row or
    // entry leaves 0, so a note with a positive number counts as new.
    fnd::MainThread::sync([&] {
        CvModelTool *tool = CvModelTool::sharedInstance();
        const auto row = tool ? tool->getSetting() : nullptr;
        if (row)
            usn = row->uistatus()
                      .value(kActSyncInfo)
                      .toMap()
                      .value(topicid + QLatin1Char('_') + writer)
                      .toInt();
    });
    return usn;
}

// "paint|k1|200|100" gives paint "k1" with size 200 x 100. Nine or more parts add pdf_rect from
// parts 4 to 7 and pdf_page from part 8; with five to eight the extra parts are ignored. Numbers
// that do not parse become 0. An empty element still splits into one empty part, so first() is
// valid.
QVariantMap ActivityStream::newMedia(const QString &element)
{
    const QStringList parts = element.split(QLatin1Char('|'));
    if (parts.first() == QLatin1String("paint") && parts.size() > 3) {
        QVariantMap media { { QStringLiteral("paint"), parts.at(1) },
            { QStringLiteral("size"), QSizeF(parts.at(2).toDouble(), parts.at(3).toDouble()) } };
        if (parts.size() > 8) {
            media.insert(QStringLiteral("pdf_rect"),
                QRectF(parts.at(4).toDouble(), parts.at(5).toDouble(), parts.at(6).toDouble(),
                    parts.at(7).toDouble()));
            media.insert(QStringLiteral("pdf_page"), parts.at(8).toInt());
        }
        return media;
    }
    if (parts.first() == QLatin1String("audio") && parts.size() > 1)
        return { { QStringLiteral("audio"), parts.at(1) } };
    return {};
}

void ActivityStream::update(NotePass &pass, const edam::Note &listed)
{
    const QString writer = writerOf(listed.title);
    if (writer.isEmpty())
        return;
    // An equal number means that nothing was added since the last reading.
    if (listed.updateSequenceNum <= rememberedUsn(pass.topicid, writer))
        return;
    edam::Note activity;
    try {
        activity = pass.getEvernoteFromGuid(listed.guid);
    } catch (const edam::EDAMUserException &e) {
        // Returning here leaves the remembered number alone, so a later pass tries the note again.
        // Other exceptions go on to the caller.
        qCWarning(lcNoteService, "activity note %s: user error %d", listed.guid.c_str(), int(e.errorCode));
        return;
    }
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool ? tool->managedObjectContext() : nullptr;
    if (!context)
        return;
    const QString body = NoteEnmlDecoder::cleanBody(QString::fromStdString(activity.content));
    for (const QString &rawLine : body.split(QStringLiteral("<br/>"))) {
        const QString line = NoteEnmlDecoder::plainText(rawLine);
        const QJsonArray fields = QJsonDocument::fromJson(line.toUtf8()).array();
        // Text that is not JSON, or not an array, gives an empty array and is dropped here too.
        // Indexes 0 to 5 are read below.
        if (fields.size() <= 5)
            continue;
        QDateTime time = QDateTime::fromString(fields.at(0).toString(), QStringLiteral("yyMMddHHmmss"));
        if (!time.isValid())
            continue;
        // setTimeZone() relabels the parsed digits as UTC without shifting them. Qt reads a
        // two-digit year as 19yy, so "240315120000" comes out in 1924 and is moved to 2024 below.
        time.setTimeZone(QTimeZone::utc());
        if (time.date().year() < 2000)
            time = time.addYears(100);
        // The time identifies a row within the notebook, so reading a grown note again adds only
        // its new lines.
        if (tool->getActivity(time, pass.topicid))
            continue;
        auto row = store::recordCast<CvActivity>(context->insertNewObject(entity::kActivity));
        if (!row)
            continue;
        row->setValue(attr::kTime, time);
        row->setString(attr::kAction, fields.at(1).toString());
        row->setString(attr::kTopicid, pass.topicid);
        // A line whose note is not found still becomes a row, just without a note id.
        if (const auto note = pass.getNoteByEvernoteId(fields.at(2).toString()))
            row->setString(attr::kNoteid, note->noteid());
        row->setString(attr::kAuthor, writer);
        const QString text = fields.at(3).toString();
        if (!text.isEmpty())
            row->setString(attr::kNewtext, text);
        const QVariantMap media = newMedia(fields.at(4).toString());
        if (!media.isEmpty())
            row->setValue(attr::kNewmedia, media);
        const QString info = fields.at(5).toString();
        if (!info.isEmpty())
            row->setString(attr::kInfo, info);
        row->setValue(attr::kVisited, false);
        // Rows of one note read at once keep their times apart: the next line finds this one.
        EditCommit::save(*tool, EditCommit::Notice::ByCaller);
    }
    const QString key = pass.topicid + QLatin1Char('_') + writer;
    // Taken from the fetched note, not the listed one: the note may have grown in between, and
    // this number belongs to the text just read. Key and number are captured by value because the
    // block runs after update() has returned.
    const int usn = activity.updateSequenceNum;
    fnd::MainThread::async([key, usn] {
        CvModelTool *tool = CvModelTool::sharedInstance();
        EditCommit edit;
        if (const auto row = tool ? tool->getSetting() : nullptr) {
            // QVariantMap values are copies, so the changed inner map has to be put back into
            // `status` and that back into the row. Starting from the row's present value keeps the
            // entries of other notebooks and writers.
            QVariantMap status = row->uistatus();
            QVariantMap info = status.value(kActSyncInfo).toMap();
            info.insert(key, usn);
            status.insert(kActSyncInfo, info);
            row->setUistatus(status);
        }
        edit.commit();
    });
}
