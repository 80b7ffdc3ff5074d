/*
 * Merges a received service note into a local one, field by field, against the last-synced record
 * (base). For most fields the service's value is taken only while the local value still equals the
 * base, so local edits survive; with no base the service's value is taken. applyLocation() has to
 * run before applyContent(), which looks at the start page to decide whether excerpt fields apply.
 * adoptMergedNote() is a path of its own: it stores an archived record as a note and returns the
 * comment item that refers to it.
 */
#include "sync/evernote/NoteMerge.h"

#include "base/SelectionPiece.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/store/Context.h"

#include <QDateTime>
#include <QUuid>

namespace {

bool sameValue(const QVariant &a, const QVariant &b, NoteMerge::Compare how)
{
    // Unset equals only unset. Without this test the conversions below would make an unset page
    // equal to 0 and an unset text equal to "".
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    switch (how) {
    case NoteMerge::Compare::AsString:
        return a.toString() == b.toString();
    case NoteMerge::Compare::AsInt:
        return a.toInt() == b.toInt();
    case NoteMerge::Compare::AsValue:
        break;
    }
    return a == b;
}

QVariant baseValue(const store::Record *base, const QString &key)
{
    return base ? base->value(key) : QVariant();
}

// Takes seconds with a fraction and keeps milliseconds: 1.5 becomes 1500 ms after the epoch, in
// UTC.
QDateTime dateOf(const QVariant &seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds.toDouble() * 1000.0), Qt::UTC);
}

} // namespace

// True means the service's value may be taken. With "p1" in the base, a local "p1" gives true,
// while a local "p2" gives false and stays.
bool NoteMerge::unchanged(const CvBookNote &note, const store::Record *base, const QString &key, Compare how)
{
    return !base || sameValue(note.value(key), baseValue(base, key), how);
}

void NoteMerge::applyLocation(
    CvBookNote &note, const store::Record *base, const QVariantMap &appData, const QString &mainBook)
{
    // The book is set without asking the base; when the service names none, the notebook's main
    // book steps in.
    const QString book = appData.value(attr::kBookmd5).toString();
    note.setBookmd5(book.isEmpty() ? mainBook : book);
    for (const SchemaName key :
        { attr::kGroupnoteid, attr::kStartpos, attr::kEndpos, attr::kMindpos, attr::kHighlightStyle }) {
        if (unchanged(note, base, key, Compare::AsString)) {
            // A key the service does not send clears the field, provided it was not changed here.
            const QVariant remote = appData.value(key);
            note.setString(key, remote.isValid() ? remote.toString() : QString());
        }
    }
    for (const SchemaName key : { attr::kStartpage, attr::kEndpage }) {
        if (unchanged(note, base, key, Compare::AsInt)) {
            const QVariant remote = appData.value(key);
            // A missing page must stay an invalid value, not 0: whether a note has a place in its
            // book is decided by startpage().isValid().
            note.setValue(key, remote.isValid() ? QVariant(remote.toInt()) : QVariant());
        }
    }
    // Both dates follow the service even when they were changed here.
    note.setHighlight_date(dateOf(appData.value(attr::kHighlightDate)));
    note.setNote_date(dateOf(appData.value(attr::kNoteDate)));
}

QVariantList NoteMerge::selectionList(const QVariantMap &appData)
{
    QList<SelectionPiece> pieces;
    for (const QVariant &entry : appData.value(QStringLiteral("highlight_selLst")).toList()) {
        const auto [rect, page] = NoteEnmlDecoder::rectAndPage(entry.toString());
        // An entry with an empty rectangle or page 0 marks no place on a page and is dropped.
        if (rect.isEmpty() || page == 0)
            continue;
        SelectionPiece piece;
        piece.rect = rect;
        piece.pageNo = page;
        pieces << piece;
    }
    return SelectionPiece::toList(pieces);
}

void NoteMerge::applyContent(CvBookNote &note, const store::Record *base, const QString &title,
    const NoteEnmlDecoder::Body &body, const QVariantMap &appData, const QStringList &hashtags)
{
    // The titles are compared as strings, so an unset title and an empty one count as the same,
    // unlike in unchanged().
    const QString baseTitle = baseValue(base, attr::kNotetitle).toString();
    if (!base || (baseTitle.isEmpty() && note.notetitle().isEmpty()) || baseTitle == note.notetitle())
        note.setNotetitle(title.isEmpty() ? QString() : title);
    if (note.startpage().isValid()) {
        // An empty excerpt text leaves the local text alone, whereas the picture and highlights
        // below are cleared when the service sends none.
        if (!body.excerptText.isEmpty() && unchanged(note, base, attr::kHighlightText, Compare::AsString))
            note.setHighlight_text(body.excerptText);
        if (unchanged(note, base, attr::kHighlightPic, Compare::AsValue)) {
            QVariantMap picture = body.excerptPicture;
            const QVariantList selection = selectionList(appData);
            // The selection is stored inside the picture's map, so without a picture it is left
            // out.
            if (!picture.isEmpty() && !selection.isEmpty())
                picture.insert(QStringLiteral("selLst"), selection);
            note.setHighlight_pic(picture);
        }
        if (unchanged(note, base, attr::kHighlights, Compare::AsValue))
            note.setHighlights(body.highlights);
    }
    // The list is compared as a whole: one comment edited here keeps all local comments, and the
    // received ones are not mixed in.
    if (unchanged(note, base, attr::kNotes, Compare::AsValue))
        note.setNotesAndUpdateMediaList(body.items);
    // Hashtags are only added; one that is gone on the service stays here.
    for (const QString &tag : hashtags)
        note.addHashtag(tag);
}

std::optional<QVariantMap> NoteMerge::adoptMergedNote(
    const QByteArray &archive, const QString &topicid, const QString &leaderId)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool ? tool->managedObjectContext() : nullptr;
    // The archive comes from outside, so decoding is bounded to 32 MiB, 32 levels and 1048576
    // items; any status but Ok refuses it before the store is touched.
    fnd::ArchiveCodec::Limits limits;
    limits.maxBytes = 32 * 1024 * 1024;
    limits.maxDepth = 32;
    limits.maxItems = 1024 * 1024;
    fnd::ArchiveCodec::Status status;
    QVariantMap received = fnd::ArchiveCodec::decode(archive, limits, &status).toMap();
    if (!context || status != fnd::ArchiveCodec::Status::Ok || received.isEmpty())
        return std::nullopt;
    QString noteid = received.value(attr::kNoteid).toString();
    std::shared_ptr<CvBookNote> note = noteid.isEmpty() ? nullptr : tool->getNoteFromId(noteid);
    if (note && note->topicid() != topicid) {
        // Another notebook's note: a shared notebook may not reach it.
        note.reset();
        noteid.clear();
    }
    if (noteid.isEmpty() || noteid == leaderId) {
        AppStoreServices *services = AppStoreServices::current();
        noteid = services ? services->GetUUID() : QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    // The record is applied as a whole below, so the ids settled here must replace the ones it
    // arrived with.
    received.insert(attr::kNoteid, noteid);
    received.insert(attr::kTopicid, topicid);
    if (!note) {
        note = store::recordCast<CvBookNote>(context->insertNewObject(entity::kBookNote));
        if (!note)
            return std::nullopt;
        note->setNoteid(noteid);
        note->setTopicid(topicid);
    }
    // Starts as Refused, so a status that was never filled in counts as a refusal.
    CvBookNote::MergeStatus merged = CvBookNote::MergeStatus::Refused;
    note->setJsonData(fnd::ArchiveCodec::encode(received), nullptr, &merged);
    if (merged == CvBookNote::MergeStatus::Refused)
        return std::nullopt;
    note->setTopicid(topicid);
    // Set after the record was applied, because that record may bring a group id of its own.
    note->setGroupnoteid(leaderId);
    note->updateMediaList();
    // This is the shape NoteEnmlEncoder reads back for a link note: it finds the note again by
    // noteid. The q_ keys are present only when the note has such a text or picture.
    QVariantMap item { { QStringLiteral("noteid"), noteid },
        { QStringLiteral("type"), CvBookNote::kLinkNote } };
    if (!note->highlight_text().isEmpty())
        item.insert(QStringLiteral("q_htext"), note->highlight_text());
    if (!note->highlight_pic().isEmpty())
        item.insert(QStringLiteral("q_hpic"), note->highlight_pic());
    return item;
}
