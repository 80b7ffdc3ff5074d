#pragma once
// Lookups and small record edits shared by the operations that move records between stores and
// notebooks (backups, notebook packages, cloning, sync differences). Each works on the context it
// is given, so the same code serves the live store and a package store.
//
// These are the narrow forms the moving code needs; where the store facade has an operation of
// the same meaning, the moving code calls the facade over that context (CvModelTool::boundTo)
// instead, and a helper here only delegates to it.
//
// Thread contract: the thread of the given context.
#include "platform/store/Context.h"

#include <QSet>
#include <QStringList>

#include <memory>

class CvBookNote;

class TransferLookups
{
public:
    // Every note of the notebook that has a book, newest highlight first (ties by store order): the
    // facade's note search with no words, run on the given context. None for a null id.
    static QList<std::shared_ptr<CvBookNote>> notesOfTopic(store::Context &context, const QString &topicId);
    // The first record of the entity whose key equals the value; null for a null value or none.
    static store::RecordPtr first(
        store::Context &context, const QString &entity, const QString &key, const QString &value);
    // A book's settings or library record by identity: a 64-character identity matches `md5long`
    // or its short form in `md5`; any other matches `md5`. Never creates a record.
    static store::RecordPtr bookRecordFromMd5(
        store::Context &context, const QString &entity, const QString &md5);
    // The media names a note shows, in order: `recognize_media`, the "paint" of `highlight_pic`,
    // then `media_list` split at "-" up to the first empty entry.
    static QStringList mediaNamesOfNote(const CvBookNote &note);
    // True when the bytes are the media named by the key (its lower-case hex MD5).
    static bool mediaMatchesKey(const QString &md5, const QByteArray &data);
    // True when the row's `data` are the media its `md5` names; the key is then put in the stored
    // form (lower case), which is the only form the media store looks up and names files by.
    static bool verifyMediaRow(QVariantMap *row);
    // The key in its stored form when the bytes are the media it names; null otherwise.
    static QString verifiedMediaKey(const QString &md5, const QByteArray &data);
};
