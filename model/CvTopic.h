#pragma once
// One notebook (entity Topic): its attributes, the options kept as JSON text, the focus note and
// the root list that follows it, the change-detection hashes of sync, the archived attribute form
// exchanged with sync peers, the export file name and the change of its sync mode.
//
// Sync modes (`syncmode`): nil or 0 follows the application-wide mode and takes part in the
// Dropbox notebook sync; 1 keeps the notebook out of the iCloud upload and the Dropbox sync; 2
// binds it to the note service and keeps it out of the Dropbox sync.
//
// Thread contract: as every record, the thread of its context only; the lookups it makes
// (focus note, books) use the calling thread's context.
#include "model/CorvaneSchema.h"
#include "model/CvRecord.h"

#include <QDateTime>

#include <memory>
#include <optional>

class CvBookNote;

class CvTopic : public CvRecord
{
public:
    QString topicid() const { return string(attr::kTopicid); }
    void setTopicid(const QString &id) { setString(attr::kTopicid, id); }
    QString title() const { return string(attr::kTitle); }
    void setTitle(const QString &title) { setString(attr::kTitle, title); }
    bool syncdirty() const { return boolValue(attr::kSyncdirty); }
    void setSyncdirty(bool dirty) { setValue(attr::kSyncdirty, dirty); }
    QString localbookmd5() const { return string(attr::kLocalbookmd5); }
    void setLocalbookmd5(const QString &md5) { setString(attr::kLocalbookmd5, md5); }
    // Identities of the extra books joined by "|".
    QString booklist() const { return string(attr::kBooklist); }
    void setBooklist(const QString &list) { setString(attr::kBooklist, list); }
    QString mindlinks() const { return string(attr::kMindlinks); }
    void setMindlinks(const QString &links) { setString(attr::kMindlinks, links); }
    // The notebook's hashtags separated by blanks.
    QString hashtags() const { return string(attr::kHashtags); }
    void setHashtags(const QString &tags) { setString(attr::kHashtags, tags); }
    // Nil (invalid) reads as mode 0.
    QVariant syncmode() const { return value(attr::kSyncmode); }

    // ---- Options and map style ----------------------------------------------------------------
    // Mind-map layout: nil or 0 horizontal, 1 vertical (kept in `privateforum`).
    QVariant mapStyle() const { return value(attr::kPrivateforum); }
    void setMapStyle(const QVariant &style) { setValue(attr::kPrivateforum, style); }
    // The options as JSON text (kept in `forumowner`).
    QString optionsJson() const { return string(attr::kForumowner); }
    void setOptionsJson(const QString &json) { setString(attr::kForumowner, json); }
    // The parsed options; nullopt without text, for text that is not valid JSON or not a JSON
    // object.
    std::optional<QVariantMap> options() const;
    // Stores the options as compact JSON. A value that JSON cannot carry (data, dates, geometry)
    // changes nothing and answers false.
    bool setOptions(const QVariantMap &options);

    // ---- Focus ---------------------------------------------------------------------------------
    // The note named by the option "FocusNoteId" when it still exists.
    std::shared_ptr<CvBookNote> focusNote() const;
    // The focus note's child list, or the notebook's own when there is no focus note.
    QString focusMindlinks() const;
    void setFocusMindlinks(const QString &links);

    // ---- Sync hashes and the archived form ------------------------------------------------------
    QString contentHash() const;
    // Attribute name -> CRC-32 of its text form, for every attribute that counts as content.
    QVariantMap dictionaryOfDataCRC() const;
    QString hashOfDataCRC() const;
    // Every attribute that has a value (bookkeeping of the sync itself left out), archived.
    QByteArray jsonData() const;
    // Restores the attributes from jsonData(); an attribute missing from the archive is cleared.
    // Bytes that are not such an archive, or values the attributes cannot take, change nothing
    // and answer false.
    bool setJsonData(const QByteArray &data);

    // ---- Export, sync mode, books ------------------------------------------------------------
    // The title on one line, at most 250 characters, earlier date suffixes removed, the local time
    // `now` appended as "(yyyy-MM-dd-HH-mm-ss)", "/" written as ":".
    QString topicExportName(const QDateTime &now) const;
    QString topicExportName() const;
    // Changes the sync mode, resetting the notebook's sync state when the note service binding
    // starts or ends, saves, and tells the sync engines. Answers false when the save failed (the
    // change is rolled back and no engine is told).
    bool changeSyncMode(int mode);
    // 0: the main book, n >= 1: extra book n; the library's long identity when the notebook holds
    // the short one. Null when there is no such entry.
    QString bookmd5FromIndex(int index) const;
    // Where a book identity stands in this notebook (identities compared with isEqualToMd5): 0 the
    // main book, n >= 1 entry n of the extra books, -1 neither.
    int bookIndex(const QString &bookmd5) const;
};
