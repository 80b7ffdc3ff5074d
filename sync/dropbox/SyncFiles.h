#pragma once
// The files the synced-folder engine keeps in the shared folder, as data: their names, the usn
// clock that stamps them, the two hashes of a notebook's status and the JSON forms of the status
// file and the two library files.
//
// Layout inside the engine's root folder:
//   vellorabooktags.opf, velloratopicsmeta.opf     the library files (JSON)
//   <topicid>/vellorance.syncstatus.opf           a notebook's status (JSON)
//   <topicid>/topic.meta.opf                      the notebook record (archive)
//   <topicid>/<noteid>.vellorance.opf             one per note (archive)
//   <topicid>/<media key>.media.opf               one per media item (raw bytes, written once)
//
// Everything read here comes from another computer: names that would leave their folder are not
// ids, and a file that does not parse is reported as broken, never read as empty (an empty table
// written back would delete every note on every computer).
//
// Thread contract: reentrant, no state.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace dropbox {

class SyncFiles
{
public:
    static const QString kStatusFile; // "vellorance.syncstatus.opf"
    static const QString kRecordFile; // "topic.meta.opf"
    static const QString kBookTagsFile; // "vellorabooktags.opf"
    static const QString kTopicsMetaFile; // "velloratopicsmeta.opf"

    // ---- The usn clock ---------------------------------------------------------------------------
    // Whole seconds since 2011-12-22 00:00:00 UTC, the fraction cut off toward zero.
    static constexpr qint64 kUsnEpoch = 1324512000;
    static qint32 usnFromDate(const QDateTime &date);
    static QDateTime dateFromUsn(qint64 usn);
    // The usn we stamp on a change: the clock's, or one past the old one when the clock is behind
    // (a slow clock must never make a change look older than what it replaces).
    static qint32 nextUsn(qint64 oldUsn);

    // ---- Hashes ----------------------------------------------------------------------------------
    // Base64 of the MD5 digest of the bytes (24 characters).
    static QString fileHash(const QByteArray &bytes);
    // Base64 MD5 of the ids of the entries not marked deleted, ascending, concatenated.
    static QString notesHash(const QVariantMap &notesTable);

    // ---- Names -----------------------------------------------------------------------------------
    static QString noteFileName(const QString &noteId) { return noteId + QStringLiteral(".vellorance.opf"); }
    static QString mediaFileName(const QString &key) { return key + QStringLiteral(".media.opf"); }
    // The note id of a note file's name ("X.vellorance.opf", "X.vellorance.tmp"); nullopt for any
    // other name and for ids that are not safe.
    static std::optional<QString> noteIdOfFile(const QString &fileName);
    // An id or key that names one entry inside its folder: not empty, no separator, not starting
    // with a dot, no control characters.
    static bool isSafeId(const QString &id);
    // The media keys of a note: its recognised media, the "paint" of its picture, then the pieces of
    // its media list split at "-", stopping at the first empty piece. Unsafe keys are left out.
    static QStringList mediaKeys(
        const QString &recognizeMedia, const QVariantMap &highlightPic, const QString &mediaList);

    // ---- JSON files ------------------------------------------------------------------------------
    // Compact JSON text of an object.
    static QByteArray compactJson(const QVariantMap &object);
    // The object of a JSON text as plain values (numbers, strings, lists, maps): a deep copy that
    // the caller may change freely. nullopt when the text is not a JSON object.
    static std::optional<QVariantMap> parseObject(const QByteArray &text);

    // A notebook's status as read. `bytes` nullopt: no file, a new status {"usn": 0,
    // "notebookTitle", "bookTitle"} (the list ends at the first missing title). nullopt answer: the
    // file does not parse (the caller leaves the notebook alone). Every entry of "notesTable"
    // without "noteid" gets its key.
    static std::optional<QVariantMap> readStatus(
        const std::optional<QByteArray> &bytes, const QString &notebookTitle, const QString &bookTitle);

    // The library files as read: nullopt when a file exists but does not parse. The book-tags
    // file always comes back with its "VelloraBook" and "VelloraTag" arrays (empty when missing);
    // every member of the notebooks file gets its name as "topicid".
    static std::optional<QVariantMap> readBookTags(const std::optional<QByteArray> &bytes);
    static std::optional<QVariantMap> readTopicsMeta(const std::optional<QByteArray> &bytes);
};

} // namespace dropbox
