#pragma once
// The store facade. Every lookup and change of records goes through it; its context is the
// calling thread's (the main context on the main thread, the thread's own context elsewhere),
// or, for a tool made by sharedInstanceWith(), the context of a separate store (backups,
// notebook packages).
//
// Records answered belong to the calling thread's context and stay on that thread; work that
// crosses threads passes keys (noteid, topicid, book md5) and looks records up again.
// Keys and other values from outside are always bound as predicate arguments, never spliced into
// predicate text, so no id, title or search word can change what a query does.
//
// Nothing here saves unless it says so; callers finish an edit with savedb().
// Failures: a failing fetch counts as finding nothing; empty results mean "none".
//
// Thread contract: the shared instance is used from every thread at once and keeps no per-call
// state; a bound tool is used by the one thread that made it.
#include "platform/store/Context.h"

#include <QDateTime>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>

class CvBookNote;
class CvBookNoteSync;
class CvSetting;
class CvTopic;

class CvModelTool
{
public:
    static CvModelTool *sharedInstance();
    // A tool bound to a context of a separate store; the caller owns and drops it.
    static std::unique_ptr<CvModelTool> sharedInstanceWith(std::shared_ptr<store::Context> context);

    std::shared_ptr<store::Context> managedObjectContext() const;

    // Saves the tool's context. Nothing to save: answers true and leaves lastSaveDate alone.
    // A failed save rolls the whole context back (every unsaved change of it is discarded), is
    // logged, fills *error and answers false. lastSaveDate advances after every attempt.
    bool savedb(store::StoreError *error = nullptr);
    QDateTime lastSaveDate() const;

    // The single settings row: extra rows are deleted (saved with the next save); a missing row
    // is inserted. Null only without a store.
    std::shared_ptr<CvSetting> getSetting();

    // The view-state dictionary kept under the user default "corvane_uistatus"; nullopt when none
    // is stored or it cannot be read. setUiStatus answers false for a value that cannot be
    // archived (nothing is written then).
    std::optional<QVariantMap> getUiStatus() const;
    bool setUiStatus(const QVariantMap &status);

    // Marks the notebook dirty in the calling thread's context (also when sent to a bound tool)
    // and posts "TopicSetDirty" {"topicid"} (even when no notebook has the id). Nil does nothing.
    void setTopicDirty(const QString &topicId);

    store::RecordPtr getObjectByID(const store::ObjectId &id);

    bool deleteLockFlag() const { return m_deleteLockFlag.load(); }
    void setDeleteLockFlag(bool flag) { m_deleteLockFlag = flag; }

    // ---- Lookups by key -------------------------------------------------------------------------
    std::shared_ptr<CvTopic> getTopicFromId(const QString &topicId);
    // Empty when the id is nil or no notebook has it.
    QVariantMap getTopicInfoFromId(const QString &topicId, const QStringList &propertiesToFetch);
    std::shared_ptr<CvTopic> getTopicFromEvernoteId(const QString &evernoteId);
    std::shared_ptr<CvBookNote> getNoteFromId(const QString &noteId);
    QList<std::shared_ptr<CvBookNote>> getNotesFromIds(const QStringList &noteIds);
    std::shared_ptr<CvBookNoteSync> getNoteSyncFromId(const QString &noteId);
    // Visible notebooks (historydate nil), newest visit first.
    QList<QVariantMap> getTopicsInfo(const QStringList &propertiesToFetch);

    // ---- Note lookups, counts and word search (CvModelToolNotes.cpp) ------------------------
    // Read-only. getTopicNotes*, getNewestNoteFrom always use the shared facade's context.
    QStringList getNoteIds(const QString &topicId, const QStringList &excludeArr);
    bool hasTopic(const QString &topicId);
    bool hasBook(const QString &md5);
    bool hasNotes(const QString &topicId);
    // false for a nil notebook or an identity shorter than 32 characters (no fetch then).
    bool hasNotes(const QString &topicId, const QString &bookmd5);
    std::shared_ptr<CvBookNote> newestNote(const QString &topicId);
    std::shared_ptr<CvBookNote> getNewestNoteFrom(const QString &topicId);
    int getNoteCount(const QString &topicId, const QString &bookmd5);
    QList<QVariantMap> getHighlightedNoteIds(const QString &topicId, const QString &bookmd5);
    QList<std::shared_ptr<CvBookNote>> getTopicNotes(const QString &topicId);
    QList<std::shared_ptr<CvBookNote>> getTopicNotesContainsPicture(const QString &topicId);
    QList<std::shared_ptr<CvBookNote>> getTopicNotes(const QString &topicId, const QStringList &inBooks);
    int getHiddenNoteCountOfTopic(const QString &topicId);
    int getNoteCountOfTopic(const QString &topicId, const QString &bookmd5, int page);
    QList<std::shared_ptr<CvBookNote>> getHighlightOnlyNotes(const QString &topicId, bool hidden);
    // Every word (split at white space) must occur in the title, highlight, comment text or
    // recognised text, ignoring case and diacritics; words are matched literally. Newest
    // highlight first; maxcnt 0 = all. Notes without a book are never found.
    QList<std::shared_ptr<CvBookNote>> searchNote(const QString &text, const QString &topicId, int offset, int maxcnt,
                                                  bool includingNoBook = false);
    // Depth-first pre-order ids of the note and its descendants, each once (cycles end).
    QStringList getAllChildnotesOfNote(const std::shared_ptr<CvBookNote> &note);
    QStringList getAllChildnotes(const QList<QVariantMap> &entries);
    QStringList getAllChildnotes(const QList<QVariantMap> &entries, QSet<QString> &noteSet);
    std::shared_ptr<CvBookNote> getFirstBookMarkNote(const std::shared_ptr<CvBookNote> &note);
    QStringList getNotesOfTopic(const QString &topicId, const QString &bookmd5, int startPage, double startPercent,
                                int endPage, double endPercent);

    // ---- Note tree in the store (CvModelToolTree.cpp) -----------------------------------------
    static QStringList mindlinksToArray(const QString &mindlinks);
    static QString arrayToMindlinks(const QStringList &ids);
    std::shared_ptr<CvBookNote> getParentNote(const QString &noteId);
    QList<std::shared_ptr<CvBookNote>> getNoteMindLinkers(const QString &noteId);
    void removeAllMindLinkers(const QString &noteId);
    void replaceAllMindLinkers(const QString &oldNoteId, const QString &newNoteId);
    void updateTopicMindlinks(const QString &topicId, const std::shared_ptr<CvBookNote> &newNote);
    void insertNewNote(const std::shared_ptr<CvBookNote> &newNote, const std::shared_ptr<CvBookNote> &afterNote);
    void sortTopicNotesByPage(const QString &topicId);
    void sortTopicNotesByDate(const QString &topicId);

    ~CvModelTool();

private:
    explicit CvModelTool(std::shared_ptr<store::Context> inner);
    store::RecordPtr fetchFirst(const QString &entity, const QString &key, const QString &value);

    // Note queries and tree (CvModelToolNotes.cpp, CvModelToolTree.cpp).
    std::shared_ptr<CvBookNote> firstBookMarkNote(const std::shared_ptr<CvBookNote> &note, QSet<QString> &visited);
    QStringList rootNoteIds(const QString &topicId, bool byPage);

    std::shared_ptr<store::Context> m_inner;
    mutable QMutex m_dateLock;
    QDateTime m_lastSaveDate;
    std::atomic<bool> m_deleteLockFlag{false};
};
