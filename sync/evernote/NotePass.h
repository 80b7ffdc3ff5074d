#pragma once
// The state one note pass (or import) of one notebook shares between its parts: the service and
// the store target it reads and writes, the notebook's ids, the lists and maps the steps fill, the
// full notes fetched so far, and the counters it reports.
//
// Thread contract: the operation's thread only; records are those of its store context.
#include "sync/evernote/Evernote.h"
#include "sync/evernote/NoteEnmlEncoder.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class CvBookNote;
class EverNoteEngineReports;

struct NotePass
{
    NotePass(Evernote &service, EverNoteEngineReports &engine, QString topicid)
        : service(service)
        , engine(engine)
        , topicid(std::move(topicid))
    {
    }

    Evernote &service;
    EverNoteEngineReports &engine;
    QString topicid;
    NoteStoreTarget target; // the account's own store or a linked notebook's
    std::string notebookGuid; // the service notebook the pass reads and writes
    bool linked = false;
    QString mainBook; // the notebook's main book
    NoteEnmlEncoder::LinkBase links;

    // A note met with local changes while downloading: its service note.
    struct Dirty
    {
        edam::Note enote;
        QString noteid;
    };
    std::vector<Dirty> dirtyLst;
    // Activity notes to read at the end of the pass.
    std::vector<edam::Note> actStmLst;
    // Received links: parent service guid -> the guids its body links to.
    QMap<QString, QStringList> noteLinkMapEvernote;
    // Deferred links: noteid of a sent parent -> the sent service note.
    std::map<QString, edam::Note> noteLinkMapLocal;
    // Notes in step at the end of the pass (their last-synced copies are written then).
    QStringList syncNoteMap;
    std::map<std::string, edam::Note> evernotecache;

    std::optional<QString> accountName;
    int unsaved = 0; // notes changed since the context was last saved
    int upload = 0;
    int download = 0;
    int recognize = 0;

    std::string consumerKey() const { return service.consumerKey().toStdString(); }
    // "<consumer key>.Corvane." and the two special classes.
    std::string specialPrefix() const { return consumerKey() + ".Corvane."; }
    // The full service note (content, resource data, recognition), cached for the pass.
    edam::Note getEvernoteFromGuid(const std::string &guid);
    void dropFromCache(const std::string &guid) { evernotecache.erase(guid); }
    // The note of this notebook bound to the service note. An id shorter than 36 characters (at
    // least 8) matches as a prefix; several exact matches keep every note and log their ids.
    std::shared_ptr<CvBookNote> getNoteByEvernoteId(const QString &guid) const;
    // The signed-in account's user name, asked of the service once, when first needed.
    QString userName();
    // Marks the note in step and records it for its last-synced copy.
    void syncNote(CvBookNote &note);
};
