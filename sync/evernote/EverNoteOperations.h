#pragma once
// What the note-service engine runs on its queue, and what those operations tell it back. The
// engine makes its operations through an EverNoteOperations (tests put fakes in); each reports to
// the engine through EverNoteEngineReports on the main thread.
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace fnd {
class Operation;
}

// The engine as its operations see it. Every call on the main thread.
class EverNoteEngineReports
{
public:
    virtual ~EverNoteEngineReports() = default;
    // The check's result: "usn", and "userinfo", "notebooks", "linkednotebooks" when known.
    virtual void checkSyncResult(const QVariantMap &result) = 0;
    // The binding ended: the note passes follow.
    virtual void syncEvernote() = 0;
    virtual void beginSyncTopic(const QString &topicid) = 0;
    // The notebook of the running note pass was changed meanwhile (as TopicSetDirty tells it).
    virtual void topicEditedDuringPass(const QString &topicid) = 0;
    // A note pass ended: {"usn", "topicid", "upload", "download", "recognize", "islink"}; a pass
    // that completed also names its stop mark {"mark": the notebook's update count at its start,
    // "notebookGuid": the service notebook it read}.
    virtual void syncUsn(const QVariantMap &info) = 0;
    // The stop mark of the notebook's last completed pass over that service notebook; 0 when none.
    virtual int noteSyncMark(const QString &topicid, const QString &notebookGuid) const = 0;
    // A failure the user should learn of (the cloud panel lists them): {"topicid", "noteid",
    // "code"}.
    virtual void syncError(const QVariantMap &error) = 0;
    // The service asked to wait `seconds` before the next call.
    virtual void rateLimitReached(double seconds) = 0;
    // A notebook whose counterpart is gone from the service (DeleteNotebook).
    virtual void deleteTopic(const QString &topicid) = 0;
    // The link map ("linkedmaps" in the settings row).
    virtual QVariantMap linkedMaps() const = 0;
    virtual void setLinkedMaps(const QVariantMap &maps) = 0;
};

class EverNoteOperations
{
public:
    virtual ~EverNoteOperations() = default;
    // The check of what changed (input: "lastsyncusn", "lastlinksyninfo", "requestUserInfo").
    virtual std::shared_ptr<fnd::Operation> check(const QVariantMap &info) = 0;
    // Binds the service's notebooks of the application that this computer lacks.
    virtual std::shared_ptr<fnd::Operation> binding(const QStringList &notebooks, const QStringList &linked)
        = 0;
    // The note pass of one notebook.
    virtual std::shared_ptr<fnd::Operation> noteSync(const QString &topicid) = 0;
    // The export of a notebook as one note ({"topicid", "notebookGuid"}).
    virtual std::shared_ptr<fnd::Operation> exportNotebook(const QVariantMap &info) = 0;
};
