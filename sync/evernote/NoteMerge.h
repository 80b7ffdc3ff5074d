#pragma once
// The three-way merge of one service note into its local note. The base is the note's last synced
// copy: a field the local side has not changed since the copy (or any field, when there is no
// base) takes the service's value; a field changed locally keeps the local value, and the merged
// note is sent up later in the same pass.
//
// The location fields come first (they decide whether the body has an excerpt section), then the
// decoded title and body. The child list is the pass's (received links are applied at its end).
//
// Thread contract: the note's context thread.
#include "sync/evernote/NoteEnmlDecoder.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace store {
class Record;
}
class CvBookNote;

class NoteMerge
{
public:
    enum class Compare { AsString, AsInt, AsValue };

    // Whether the field is as it was in the base: true without a base, or when both hold the same
    // value (two absent values are the same).
    static bool unchanged(const CvBookNote &note, const store::Record *base, const QString &key, Compare how);

    // bookmd5 (the service's, else `mainBook`), merge leader, places, style, mind-map position
    // and both dates.
    static void applyLocation(
        CvBookNote &note, const store::Record *base, const QVariantMap &appData, const QString &mainBook);
    // Title, excerpt text and pictures, comment items, and the service's hashtags.
    static void applyContent(CvBookNote &note, const store::Record *base, const QString &title,
        const NoteEnmlDecoder::Body &body, const QVariantMap &appData, const QStringList &hashtags);
    // The comment item of a merged note that arrives as its archived record: the note of this
    // notebook with the archive's noteid is updated from it, or a new note is made (with a fresh
    // id when the archive's noteid belongs to a note of another notebook); either way it joins
    // `leaderId`. Nullopt when the archive is unreadable.
    static std::optional<QVariantMap> adoptMergedNote(
        const QByteArray &archive, const QString &topicid, const QString &leaderId);
    // The excerpt picture's selection list from the application data; empty when none is usable.
    static QVariantList selectionList(const QVariantMap &appData);
};
