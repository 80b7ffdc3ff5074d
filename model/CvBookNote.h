#pragma once
// One note (entity BookNote). Keys plus the transient user data, which lives with this object
// only (never stored) and holds run-time values such as "selLst" and "texSelMode".
#include "model/CvRecord.h"

#include <QPointF>
#include <QSizeF>

#include <memory>
#include <optional>

class CvBookNote : public CvRecord
{
public:
    QString noteid() const { return string(QStringLiteral("noteid")); }
    void setNoteid(const QString &id) { setString(QStringLiteral("noteid"), id); }
    QString topicid() const { return string(QStringLiteral("topicid")); }
    void setTopicid(const QString &id) { setString(QStringLiteral("topicid"), id); }

    const QVariantMap &userData() const { return m_userData; }
    void setUserData(const QVariantMap &data) { m_userData = data; }

    // ---- Sync forms and hashes (CvBookNoteArchive.cpp) --------------------------------------------
    // How setJsonData() dealt with a received archive.
    enum class MergeStatus {
        Taken,     // received values applied, no local change was in the way
        LocalKept, // local changes kept where they conflicted; the answer is the merged archive
        Refused,   // not a readable archive of a note, or it names another noteid/topicid: unchanged
    };
    // Every attribute with a value except the sync bookkeeping (usn, synchash, syncapphash),
    // archived.
    QByteArray jsonData() const;
    // Three-way merge of a received archive against the last synced copy (null: none). Answers the
    // merged archive when local changes were kept (to upload), else an empty array. The archive
    // is decoded with the restricted decoder; an archive whose key differs is refused.
    QByteArray setJsonData(const QByteArray &archive, const store::Record *lastSync, MergeStatus *status = nullptr);
    // Hash text of the visible content (excerpt, picture, comments without link ids, title,
    // child list).
    QString contentHash() const;
    // The application data of the note service, and its hash text.
    QVariantMap appData() const;
    QString appHash() const;
    // Attribute -> CRC-32 of its text form (without usn, synchash, syncapphash, author; without
    // note_date and media_list unless includeDates).
    QVariantMap dictionaryOfDataCRC(bool includeDates = true) const;
    QString hashOfDataCRC() const;
    QString hashOfDataCRCNoDate() const;

    // ---- Tree operations and mind-map position (CvBookNoteTree.cpp) --------------------------
    // None of them saves; editors run them inside an undo group.
    std::shared_ptr<CvBookNote> parentNote() const;
    void removeFromParent();
    void addChild(const std::shared_ptr<CvBookNote> &child);
    // Before `sibling` in this note's list; at the end when sibling is null or not listed.
    void insertChild(const std::shared_ptr<CvBookNote> &child, const std::shared_ptr<CvBookNote> &sibling);
    // `mindpos` holds "x,y" (canvas point minus 480000 on both axes) and/or ";;;w,h" (node box
    // width and height scale), every number "%f" after rounding to single precision.
    void setMindposByPoint(const QPointF &point);
    void setMindsizeBySize(const QSizeF &size);
    std::optional<QPointF> pointValueFromMindpos() const;
    std::optional<QSizeF> sizeValueFromMindpos() const;

private:
    QVariantMap m_userData;
};
