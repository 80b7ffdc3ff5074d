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
// Nothing here saves unless it says so; callers finish an edit through EditCommit.
// Failures: a failing fetch counts as finding nothing; empty results mean "none".
//
// Thread contract: the shared instance is used from every thread at once and keeps no per-call
// state; a bound tool is used by the one thread that made it.
#include "platform/store/Record.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QImage;

// Only pointers and references to a context cross this header, so its users that never call one
// do not parse the context, its fetch requests and QThread (a few hundred sources).
namespace store {
class Context;
struct StoreError;
} // namespace store

class CvActivity;
class CvBook;
class CvBookConfig;
class CvBookNote;
class CvBookNoteSync;
class CvBookTag;
class CvMedia;
class CvSetting;
class CvTopic;

class CvModelTool
{
public:
    static CvModelTool *sharedInstance();
    // A tool bound to a context of a separate store; the caller owns and drops it.
    static std::unique_ptr<CvModelTool> sharedInstanceWith(std::shared_ptr<store::Context> context);
    // The facade over a context the caller already holds (a record's context, a package or backup
    // store): the shared instance when that is the calling thread's context, so its saves and
    // flags stay the shared ones; else a tool bound to the context without owning it. The caller
    // keeps the context alive while it uses the answer, on the context's thread.
    static std::shared_ptr<CvModelTool> boundTo(store::Context &context);

    std::shared_ptr<store::Context> managedObjectContext() const;

    // Saves the tool's context. Nothing to save: answers true and leaves lastSaveDate alone.
    // A save that fails only because the file is busy or locked by someone else keeps every
    // change pending for the next save; any other failed save rolls the whole context back (every
    // unsaved change of it is discarded). Either is logged, fills *error and answers false.
    // lastSaveDate advances after every attempt.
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
    // A search that cannot run (more than kMaxSearchWords words, a store failure) answers no
    // notes and fills *error, so that it is never taken for "nothing matched".
    static constexpr int kMaxSearchWords = 2000;
    QList<std::shared_ptr<CvBookNote>> searchNote(const QString &text, const QString &topicId, int offset,
        int maxcnt, bool includingNoBook = false, store::StoreError *error = nullptr);
    // Depth-first pre-order ids of the note and its descendants, each once (cycles end).
    QStringList getAllChildnotesOfNote(const std::shared_ptr<CvBookNote> &note);
    QStringList getAllChildnotes(const QList<QVariantMap> &entries);
    QStringList getAllChildnotes(const QList<QVariantMap> &entries, QSet<QString> &noteSet);
    std::shared_ptr<CvBookNote> getFirstBookMarkNote(const std::shared_ptr<CvBookNote> &note);
    QStringList getNotesOfTopic(const QString &topicId, const QString &bookmd5, int startPage,
        double startPercent, int endPage, double endPercent);
    // The number of notes getNotesOfTopic answers, for many ranges at once: one grouped pass over
    // the notebook's notes on the book (their number per page, and the place on its page of the
    // few whose start position carries one), then each range counted by binary search, so the
    // cost grows with the notes and the ranges, not with their product. One count per range, in
    // order; all 0 when the store cannot answer.
    struct NoteRange
    {
        int startPage = 0;
        double startPercent = 0;
        int endPage = 0;
        double endPercent = 0;
    };
    QList<int> getNoteCountsOfTopic(
        const QString &topicId, const QString &bookmd5, const QList<NoteRange> &ranges);

    // ---- Note tree in the store (CvModelToolTree.cpp) -----------------------------------------
    static QStringList mindlinksToArray(const QString &mindlinks);
    static QString arrayToMindlinks(const QStringList &ids);
    std::shared_ptr<CvBookNote> getParentNote(const QString &noteId);
    QList<std::shared_ptr<CvBookNote>> getNoteMindLinkers(const QString &noteId);
    void removeAllMindLinkers(const QString &noteId);
    void replaceAllMindLinkers(const QString &oldNoteId, const QString &newNoteId);
    void updateTopicMindlinks(const QString &topicId, const std::shared_ptr<CvBookNote> &newNote);
    void insertNewNote(
        const std::shared_ptr<CvBookNote> &newNote, const std::shared_ptr<CvBookNote> &afterNote);
    // The one place a note is made: a new note with the id, of the notebook, on the book (empty:
    // none), its highlight and change dates now. Null without a store. Not saved: the edit that
    // makes it commits it.
    std::shared_ptr<CvBookNote> makeNote(
        const QString &noteId, const QString &topicId, const QString &bookmd5);
    void sortTopicNotesByPage(const QString &topicId);
    void sortTopicNotesByDate(const QString &topicId);

    // ---- Books and book settings (CvModelToolBooks.cpp) ----------------------------------------
    // Identity matching: a 64-character identity is looked up in `md5long`, any other in `md5`;
    // a field that may hold either form is matched by md5FormatString().
    struct QueryFragment
    {
        QString format; // predicate text with %K / %@ placeholders only
        QVariantList arguments;
    };
    // "(%K = %@ or %K = %@)" with the long identity and its short form, or "%K beginswith %@" for
    // any other length. The identity is always a bound argument, never predicate text.
    static QueryFragment md5FormatString(const QString &field, const QString &md5);
    std::shared_ptr<CvBook> getBookFromMd5(const QString &md5);
    // The document file a book record names (relative to the library's documents folder), as a
    // full path inside that folder; null when the name is empty or resolves anywhere else (parent
    // links, absolute paths, symlinked folders). Any thread.
    static QString libraryFilePath(const QString &file);
    std::shared_ptr<CvBook> getBookFromFile(const QString &file);
    std::shared_ptr<CvBook> getBookByFile(const QString &file) { return getBookFromFile(file); }
    bool hasBookByFile(const QString &file);
    int getBooksCount();
    // Newest visit first.
    QList<std::shared_ptr<CvBook>> getBooks();
    QList<std::shared_ptr<CvBookConfig>> getBookConfigs();
    // The book's settings; duplicates beyond the first are deleted (one log line each). Missing
    // settings of a library book are created when `autoCreate`.
    std::shared_ptr<CvBookConfig> getBookConfigFromMd5(const QString &md5, bool autoCreate = true);
    std::shared_ptr<CvBookConfig> getConfigOfBook(const std::shared_ptr<CvBook> &book);
    // The title the user sees (set from the file name when empty); null when nothing is known.
    QString getBookMd5Title(const QString &md5);
    QString getBookTitle(const std::shared_ptr<CvBook> &book);
    // Removes the book from the library: deletes its record, removes its document file and records
    // the deletion under "delbooks" of the settings row. Only a file inside the library's documents
    // folder, named by the record's `file`, is ever removed; a name that resolves outside it (a
    // record from a backup or package may carry anything) leaves every file alone. Answers false,
    // doing nothing, when there is no such book or its record names no file.
    bool deleteBookByMd5(const QString &md5);
    // Called when a document file could not be removed and is still there (the shell shows the
    // alert that offers to reveal it).
    using FileDeletionFailedHandler = std::function<void(const QString &path)>;
    static void setFileDeletionFailedHandler(FileDeletionFailedHandler handler);
    // Visible notebooks of the book that hold no note on another book; nullopt for a null identity
    // or when no notebook names the book.
    std::optional<QList<std::shared_ptr<CvTopic>>> getAssociatedTopicsOfBook(const QString &md5);
    // Library books of the notebook on which no other notebook has notes.
    QList<std::shared_ptr<CvBook>> getAssociatedBooksOfTopic(const QString &topicId);
    // addBook:toTopic: / removeBook:fromTopic: - the extra-book list; the main book is never
    // added or removed this way. Neither marks the notebook dirty.
    void addBook(const QString &md5, const QString &topicId);
    void removeBook(const QString &md5, const QString &topicId);

    // ---- Moving records: backup and restore (CvModelToolBackup.cpp) ----------------------------
    // Percentages 1-100, one rising run per entity copied.
    using ProgressBlock = std::function<void(int percent)>;
    // Copies one entity from `source` into this tool's context by its key (Replace, newer note
    // wins, or add-missing media); an empty key replaces every record of the entity. Saves batch
    // by batch, each batch in one transaction. Answers false when a save failed (the copy stops;
    // every destination record is then its old or its new version).
    bool copyDataFrom(
        store::Context &source, const QString &entity, const QString &key, const ProgressBlock &progress);
    // The seven copied entities in order; stops at the first failure.
    bool copyDataFrom(store::Context &source, const ProgressBlock &progress);
    // Writes the calling thread's live data into a single-file SQLite store at `path` (journal
    // mode DELETE). false when the file cannot be opened as a store or a save failed; a file this
    // call created is removed then.
    bool backupToNoteDBFile(const QString &path, const ProgressBlock &progress);
    // Merges a backup file into the live store (newer notes win, media only when their bytes
    // match their key). false when the file is not a store of this model or a save failed.
    bool restoreFromNoteDBFile(const QString &path, const ProgressBlock &progress);
    // Deletes all but one record per key value (the newest by the timestamp when one is named);
    // not saved.
    void checkDuplicateOfEntity(const QString &entity, const QString &keyName, const QString &timeStampName);

    // ---- Moving records: notebook packages (CvModelToolPackage*.cpp) ----------------------------
    // A package is a single-file store of this model holding one notebook. The exports answer
    // false when the package cannot be created or a save failed (a file they created is removed).
    bool exportNotebook(const QString &topicId, const QString &storePath, bool unlink);
    bool exportNotebookCloned(const QString &topicId, const QString &storePath, const QString &newTitle);
    using TopicBlock = std::function<void(std::shared_ptr<CvTopic> topic)>;
    // Shows the replace-or-merge question: title, message, cancel button, further buttons (texts
    // are string-table keys), and calls `tapped` later with the button index (0 the cancel button).
    using ReplaceAlert = std::function<void(const QString &title, const QString &message,
        const QString &cancelButton, const QStringList &otherButtons, std::function<void(int index)> tapped)>;
    static void setReplaceAlert(ReplaceAlert alert);
    // Reads a package into this tool's store, replacing (merge false) or merging the notebook of
    // the same id. Null when the package cannot be read, holds no notebook, is refused, or the
    // copy failed (the live store is then as it was). With a block the answer is always null
    // and the block receives the notebook (or null after "CancelButton").
    std::shared_ptr<CvTopic> importNotebookFromStorePath(
        const QString &storePath, bool merge = false, TopicBlock topicBlock = nullptr);
    std::shared_ptr<CvTopic> importNotebookFromStorePath(const QString &storePath, TopicBlock topicBlock)
    {
        return importNotebookFromStorePath(storePath, false, std::move(topicBlock));
    }

    // ---- Moving records: cloning notes (CvModelToolClone.cpp) ------------------------------------
    // Source noteid -> new ids its cloning made (its own copy first).
    using NoteCloneMap = QHash<QString, QStringList>;
    using NoteList = QList<std::shared_ptr<CvBookNote>>;
    QStringList cloneNote(const std::shared_ptr<CvBookNote> &note, const QString &topicId, NoteCloneMap &map,
        NoteList &linkArray);
    QStringList cloneNote(const std::shared_ptr<CvBookNote> &note, const QString &topicId);
    QStringList cloneNotes(
        const NoteList &notes, const QString &topicId, NoteCloneMap &map, NoteList &linkArray);
    QStringList cloneNotes(const NoteList &notes, const QString &topicId, NoteCloneMap &map);
    QStringList cloneNotes(const NoteList &notes, const QString &topicId);

    // ---- Moving records: sync differences (CvModelToolSyncDiff.cpp) ------------------------------
    // Pairs {"noteid", "evernoteid" (absent when nil)}.
    struct SyncDifference
    {
        QList<QVariantMap> newSet; // among the notes, not among the last synced copies
        QList<QVariantMap> delSet; // among the last synced copies, not among the notes
    };
    SyncDifference getLocalDiffernceForSync(const QString &topicId, bool cardOnly);
    // Gives last synced copies without a notebook id their note's ids, or deletes them when the
    // note is gone. Not saved.
    void updateNoteSyncVersion();

    // ---- Review scheduling and notebook activity (CvModelToolReview.cpp) ----------------------
    // Records a review (ease: index of the answer; negative = only when due) or schedules a note
    // entering review one day ahead. false when nothing changed.
    bool studyNote(const QString &noteId, int ease);
    // Enters the note into review when its notebook has the option AutoRepetition; posts
    // "RepetitionDirty".
    bool checkStudyOfNote(const QString &noteId, const QString &topicId);
    void clearDueOfNote(const QString &noteId);
    // Invalid when the note is not in review.
    QDateTime getDueDateOfNote(const QString &noteId);
    // note id -> due time; an empty notebook id means every notebook.
    QVariantMap getQueueNotes(const QString &topicId);
    QVariantMap getDueNotes(const QString &topicId);
    // The pending reviews after the end of today (of yesterday before 08:00 local time, so today's
    // reminder still comes), in order of due time. A query that cannot run answers no rows and
    // fills *error, so that it is never taken for "nothing due".
    QList<std::shared_ptr<CvActivity>> getNotificationNotes(
        const QString &topicId, store::StoreError *error = nullptr);
    std::shared_ptr<CvActivity> getSpacedRepetitionByDate(const QDateTime &date);
    // The notebook option HideHighlights; false without options or when they are unreadable.
    bool isHideHighlightsOfTopic(const QString &topicId);
    // The first Activity row of the notebook at exactly that time; null when none.
    std::shared_ptr<CvActivity> getActivity(const QDateTime &date, const QString &topicId);
    // Activity rows newest first, of the notebook or, for a null id, of every visible notebook
    // whose main book is in the library; onlyNew keeps unvisited rows. maxcnt 0: no limit.
    QList<std::shared_ptr<CvActivity>> searchActivities(
        const QString &topicId, int offset, int maxcnt, bool onlyNew);

    // ---- Deleting notes (CvModelToolDelete.cpp) ------------------------------------------------
    // Deletes the note, its merged members, its place in every child list, its pending review
    // rows and the media no other note lists. Missing note: nothing at all.
    void deleteBookNote(const QString &noteId);
    void deleteBookNote(const QString &noteId, bool clearTopicHashtags);
    void deleteBookNote(const QString &noteId, bool clearTopicHashtags, bool undo);
    // Deletes `note` alone: when it has a parent and children, the children take its place in the
    // parent's child list (the parent's date is touched).
    void deleteBookNoteKeepingChildren(const std::shared_ptr<CvBookNote> &note);
    QList<std::shared_ptr<CvBookNote>> getNotesInGroup(const QString &noteId);
    // The note and its subtree, children first; with an author, notes of other authors stay.
    void deleteBookNoteTree(const QString &noteId, const QString &author = QString());

    // ---- Media store (CvModelToolMediaStore.cpp, CvModelToolMedia.cpp) -----------------------
    // Media are keyed by the MD5 of their bytes (DataMD5Hex, computed by the caller). Stores the
    // bytes once: when a record has the key, neither it nor its cache file is touched; otherwise
    // the record is inserted with its thumbnail and its cache file written. An empty key stores
    // nothing. Not saved.
    void setMedia(const QByteArray &data, const QString &key);
    // The record with the key; null when none (or the fetch failed).
    std::shared_ptr<CvMedia> getMediaObjectFromHash(const QString &key);
    // The record's object id; a null id when none.
    store::ObjectId getMediaObjectFromHashAsID(const QString &key);
    // The record's bytes; empty when none.
    QByteArray getMediaFromHash(const QString &key);
    // The picture decoded from the record's bytes (any format the image readers know); null when
    // there is no record or the bytes are not a picture.
    QImage getImageFromHash(const QString &key);
    bool hasMedia(const QString &key);
    void removeMedias(const QStringList &keys);
    // Saves. Does nothing when the notes' media lists cannot be read.
    void clearUnusedMedias();

    // ---- Notebook lookups and queries (CvModelToolTopics.cpp) ----------------------------------
    // Records belong to this tool's context; an empty list means none matched. The *AsID forms
    // answer dictionaries of the named attributes instead of records (cheap lists for panes that
    // only show or pass keys). Nothing here saves except getBookmarkTopic().
    enum class TopicScope {
        Visible, // notebooks not hidden (historydate nil)
        ReceivedShares, // hidden notebooks received through another user's share (forumid set)
    };
    struct TopicSearchOptions
    {
        bool includingNoBook = false; // range by the items' own tags, not only the library's books
        bool includingForum = false; // shared notebooks received from others too
        bool includingHidden = false; // hidden notebooks too
    };

    // Visible notebooks whose main book is the book; a 64-character identity matches either
    // stored width, a 32-character one every notebook whose main book begins with it.
    QList<std::shared_ptr<CvTopic>> getTopicsOfBook(const QString &md5);
    // Notebooks of the scope whose main book is one of the identities (compared exactly), newest
    // visit first; the AsID form answers {"topicid"}.
    QList<std::shared_ptr<CvTopic>> getTopicsOfBooks(const QStringList &md5s, TopicScope scope);
    QList<QVariantMap> getTopicsOfBooksAsID(const QStringList &md5s, TopicScope scope);
    // Visible notebooks holding the book among their extra books; none for a null identity.
    QList<std::shared_ptr<CvTopic>> getRefTopicsOfBook(const QString &md5);
    // Ids of the visible notebooks with notes on any of the books (either width of a long one).
    QStringList getRefTopicsOfBookList(const QStringList &md5s);
    // Visible notebooks whose main book is in the library, newest visit first; the AsID form
    // answers "objectID", "lastvisit", "localbookmd5", "topicid".
    QList<std::shared_ptr<CvTopic>> getTopics();
    QList<QVariantMap> getTopicsAsID();
    // The library's notebook search: every word of `text` (split at white space) must occur in the
    // title, ignoring case and diacritics and matched literally; without a tag, notebooks filed
    // under a tag whose name holds the whole text are found too. `tag` null: all; "Uncategorized":
    // untagged. Newest visit first; the AsID form answers "objectID", "lastvisit",
    // "localbookmd5", "topicid", "date", "title", "forumid", "booklist".
    QList<std::shared_ptr<CvTopic>> searchTopics(
        const QString &text, const QString &tag, TopicSearchOptions options);
    QList<QVariantMap> searchTopicsAsID(const QString &text, const QString &tag, TopicSearchOptions options);
    // The id of the user's own notebook for the book (not bound to another note-service account),
    // made visible and marked dirty when there is none. When the user's notebook holds the book
    // only as an extra book, the book also gets a hidden history notebook, made once: an existing
    // one is reused. Null for a null book.
    QString getMyTopicOfBook(const std::shared_ptr<CvBook> &book);
    // The localised "DefaultTopicPrefix" followed by the book's title.
    QString getDefaultTopicTitle(const std::shared_ptr<CvBook> &book);
    // The hidden notebook of bookmarks (the same id on every device), created and saved when
    // missing. Null only without a store.
    std::shared_ptr<CvTopic> getBookmarkTopic();
    // Start pages of the bookmarks on the book (identity compared exactly), in fetch order.
    QList<int> getBookmarkedPagesOfBook(const QString &md5);
    // Deletes the notebook, its notes with their pending review rows, the media no remaining note
    // lists and its last-synced note copies. A notebook bound to the note service (and not
    // shared with the user) posts "DeleteTopicFromEvernote" {"notebookGuid"} first. Unknown id:
    // nothing, no post. Records no deletion for sync and does not save.
    void deleteTopic(const QString &topicId);
    // The first note of the subtree (pre-order, each note once) that has a place in a book: a
    // start page, or a merge link to a note found in the store. Null when none has.
    std::shared_ptr<CvBookNote> getFirstNoteOnBook(const std::shared_ptr<CvBookNote> &note);

    // ---- Book tags (CvModelToolBookTags.cpp) ---------------------------------------------------
    // Tags form a tree through the "|"-joined child ids in `taglinks`; books (through their
    // settings) and notebooks carry tags in `taglist`. The pseudo tag "Uncategorized" stands for
    // no tag at all. Lists written by sync or imports may lead back to an ancestor: every walk
    // expands each tag once per call, so a cycle ends. None of these saves or marks records dirty.
    static const QString kUncategorizedTag;
    QList<std::shared_ptr<CvBookTag>> getBookTags();
    std::shared_ptr<CvBookTag> getBookTag(const QString &tagId);
    // The first tag listing the id among its children.
    std::shared_ptr<CvBookTag> getParentBookTag(const QString &tagId);
    QList<std::shared_ptr<CvBookTag>> getTagLinkers(const QString &tagId);
    // Tags of the book's settings (created when missing); of the notebook and its main book.
    QList<std::shared_ptr<CvBookTag>> getBookTags(const std::shared_ptr<CvBook> &book);
    QList<std::shared_ptr<CvBookTag>> getTopicTags(const std::shared_ptr<CvTopic> &topic);
    // Items carrying the tag itself (no sub-tags); the AsID form answers {"topicid"}.
    QList<std::shared_ptr<CvBookConfig>> getBookConfigsByTag(const QString &tagId);
    QList<std::shared_ptr<CvTopic>> getTopicsByTag(const QString &tagId);
    QList<QVariantMap> getTopicsByTagAsID(const QString &tagId);
    // Items of the tag and all its sub-tags, each once, the tag's own first; none for an unknown
    // tag. Books newest visit first, their AsID form {"md5", "md5long"}.
    QList<std::shared_ptr<CvBookConfig>> getAllBookConfigsByTag(const QString &tagId);
    QList<std::shared_ptr<CvTopic>> getAllTopicsByTag(const QString &tagId);
    QList<QVariantMap> getAllTopicsByTagAsID(const QString &tagId);
    QList<std::shared_ptr<CvBook>> getAllBooksByTag(const QString &tagId);
    QList<QVariantMap> getAllBooksByTagAsID(const QString &tagId);
    // Ids of the given tags ({"tagid", "taglinks"}) and of all their descendants, each once.
    QStringList getAllSubtags(const QList<QVariantMap> &tags);
    // Identities (both widths) of the books filed under a tag whose name holds `name` (ignoring
    // case and diacritics) or under its sub-tags, kept to `books` when given; in no order.
    QStringList searchBookmd5sByTagName(
        const QString &name, const std::optional<QStringList> &books = std::nullopt);
    // Ids of the notebooks (hidden ones too) filed under such tags; in no order.
    QStringList searchTopicidsByTagName(const QString &name);
    // Items: book settings, books (their settings are used, made when missing) or notebooks;
    // other records are ignored. Adding keeps an item that has the tag unchanged; removing drops
    // the first occurrence and writes the list back without empty entries (nil when empty).
    void addTag(const QString &tagId, const QList<store::RecordPtr> &items);
    void removeTag(const QString &tagId, const QList<store::RecordPtr> &items);
    // Removes the id from every tag's child list.
    void removeAllTagLinkers(const QString &tagId);
    // Clears the id from every item and child list, and when the tag exists records it under
    // "deltags" of the settings row and deletes it. Its sub-tags stay, as root tags.
    void deleteBookTag(const QString &tagId);
    // The same for the tag and all its sub-tags, the deepest first.
    void deleteBookTagTree(const QString &tagId);

    // ---- Notebook hashtags (CvModelToolHashtags.cpp) -------------------------------------------
    // A note's own hashtags are operations of CvBookNote.
    // Saves, then keeps only the notebook's tags that a note still uses.
    void clearHashtagsOfTopic(const QString &topicId);
    static bool hashtagOccurs(const QString &tag, const QString &text);
    // Renames the tag in the comments of every note (the new name inserted as written, with the
    // format of the old one in rich comments), recounts and marks dirty each notebook touched, and
    // posts "UpdateHashtags" when any was. Saves (through the recount). Answers the notes changed.
    int replaceHashtag(const QString &oldHashtag, const QString &newHashtag);
    // Visible notebooks whose hashtag set contains the text (ignoring case and diacritics; a
    // substring test, so "#imp" finds "#important").
    QList<std::shared_ptr<CvTopic>> searchTopicsByHashtag(const QString &hashtag);
    // true when some note's notes_text holds the picture marker. Always asks the shared facade's
    // context.
    bool hasUpgradedComments();

    ~CvModelTool();

private:
    explicit CvModelTool(std::shared_ptr<store::Context> inner);
    store::RecordPtr fetchFirst(const QString &entity, const QString &key, const QString &value);

    // Moving records (CvModelToolBackup.cpp, CvModelToolPackage*.cpp, CvModelToolClone.cpp).
    enum class MediaCheck { Trust, Verify }; // Verify: media bytes must match their key
    bool copyEntity(store::Context &source, const QString &entity, const QString &key,
        const ProgressBlock &progress, MediaCheck mediaCheck);
    bool copyAll(store::Context &source, const ProgressBlock &progress, MediaCheck mediaCheck);
    QStringList cloneNoteGuarded(const std::shared_ptr<CvBookNote> &note, const QString &topicId,
        NoteCloneMap &map, NoteList &linkArray, QSet<QString> &inProgress);
    void rewriteTextLinks(const NoteList &copies, const NoteCloneMap &map);
    std::shared_ptr<CvTopic> importPackage(
        store::Context &package, const store::RecordPtr &packageTopic, bool merge);

    // Note queries and tree (CvModelToolNotes.cpp, CvModelToolTree.cpp).
    std::shared_ptr<CvBookNote> firstBookMarkNote(
        const std::shared_ptr<CvBookNote> &note, QSet<QString> &visited);
    QStringList rootNoteIds(const QString &topicId, bool byPage);

    // Deleting notes and media (CvModelToolDelete.cpp, CvModelToolMedia.cpp).
    void deleteBookNoteTree(const QString &noteId, const QString &author, QSet<QString> &visited);
    void deleteMediaCounted(const store::RecordPtr &record, int &counter);

    // Notebook lookups and book tags.
    std::shared_ptr<CvBookNote> firstNoteOnBook(
        const std::shared_ptr<CvBookNote> &note, QSet<QString> &visited);
    void deleteBookTagTree(const QString &tagId, QSet<QString> &visited);

    // Notebook options.
    // The boolean value of `key` in the notebook's options (JSON in `forumowner`); false when the
    // options are missing or unreadable.
    bool topicOption(const QString &topicId, const QString &key);

    std::shared_ptr<store::Context> m_inner;
    mutable QMutex m_dateLock;
    QDateTime m_lastSaveDate;
    std::atomic<bool> m_deleteLockFlag { false };
};
