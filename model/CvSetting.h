#pragma once
// The single settings row (entity Setting); CvModelTool::getSetting() keeps it single.
// `uistatus` holds store-side bookkeeping lists ("delbooks", "deltopics", "deltags", ...), not the
// view state, which lives in the user defaults.
#include "model/CorvaneSchema.h"
#include "model/CvRecord.h"

class CvSetting : public CvRecord
{
public:
    QVariantMap uistatus() const { return mapValue(attr::kUistatus); }
    void setUistatus(const QVariantMap &status) { setValue(attr::kUistatus, status); }
    // Adds a deleted notebook's id after those already in "deltopics" (the file sync reads and
    // clears the list); the record changes, the caller's edit saves it.
    void appendDeletedTopic(const QString &topicid)
    {
        QVariantMap status = uistatus();
        QVariantList ids = status.value(QStringLiteral("deltopics")).toList();
        ids.append(topicid);
        status.insert(QStringLiteral("deltopics"), ids);
        setUistatus(status);
    }
    // A book that came back into the library is no longer listed as deleted: the "delbooks"
    // entries whose "md5" is `md5real` (in any case) leave the list. Changes the record only when
    // there was such an entry; the caller's edit saves it.
    void forgetDeletedBook(const QString &md5real)
    {
        QVariantMap status = uistatus();
        const QVariantList deleted = status.value(QStringLiteral("delbooks")).toList();
        QVariantList kept;
        for (const QVariant &entry : deleted)
            if (entry.toMap().value(QStringLiteral("md5")).toString().compare(md5real, Qt::CaseInsensitive)
                != 0)
                kept << entry;
        if (kept.size() == deleted.size())
            return;
        status.insert(QStringLiteral("delbooks"), kept);
        setUistatus(status);
    }
    // Hint name -> {"last_date": date, "prompt_count": int}: how often a limited hint was shown.
    QVariantMap lastpromptinfo() const { return mapValue(attr::kLastpromptinfo); }
    void setLastpromptinfo(const QVariantMap &info) { setValue(attr::kLastpromptinfo, info); }
};
