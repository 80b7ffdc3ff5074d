#pragma once
// Builds the note line's note list from the store: the notes of the asked notebooks that pass the
// filter (merged members and hidden notes never), each with its parent, its indexes, its level
// and, on roots, the first note of its subtree in book order, sorted in outline order
// (NoteListOrder).
//
// On the way it repairs child lists (`mindlinks`) that would make the tree a graph: a child
// already listed under an earlier parent (fetch order) and a child that would close a loop are
// dropped from the later parent's list, whose `note_date` becomes now unless the request says
// otherwise. The repair writes to the calling thread's context outside any undo group; the next
// save stores it. Ids of children that are not
// listed (hidden, merged, filtered out, or naming no note) stay in the lists.
//
// Failures: a fetch that fails lists nothing; with several notebooks at most 1000 notes are
// fetched.
// Thread contract: any thread, reading and repairing that thread's context (the main context on the
// main thread, an export's own context on its queue thread); the entries stay on that thread.
#include "model/NoteInfo.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class CvTopic;

class NoteListing
{
public:
    static constexpr int kMultiNotebookLimit = 1000;

    // What to list and how: the note line's list and the notebook outline's rows differ only in
    // these parameters.
    struct Request
    {
        enum class Order { Stored, NoteDateNewest, TitleAscending, HighlightDateNewest };

        // The notebooks whose notes are fetched; one gives "topicid = ..." (else "topicid in").
        QStringList topicIds;
        // The notebooks whose place in this list becomes an entry's topicIndex.
        QStringList topicOrder;
        // The notebook whose books "###BOOK" words name; null: such words are searched as text.
        std::shared_ptr<CvTopic> filterTopic;
        // The notebook whose reviews "#OnlyDue#" and "#OnlyQueue#" read; null: every notebook.
        QString reviewTopic;
        QString filter;
        // Only these note ids (a focus note's subtree), when set.
        std::optional<QStringList> onlyIds;
        // Hidden notes instead of visible ones.
        bool hidden = false;
        // At most this many notes are fetched (0: no limit).
        int limit = 0;
        Order order = Order::Stored;
        // Child lists are repaired in the store also while a filter text is in force.
        bool repairWithFilter = true;
        // A rewritten child list gets `note_date` now (the exports leave the date alone).
        bool stampRepairs = true;
        // With a review word the notes come latest review first before they are linked.
        bool reviewTimeOrder = false;
        // Sort the entries in outline order (else they stay in fetch order).
        bool treeOrder = true;
        // The root order of the tree (note id -> place); unlisted roots count -1.
        std::optional<QHash<QString, int>> rootOrder;
    };
    struct Result
    {
        // The entries in fetch order, and in outline order (the same list without treeOrder).
        NoteInfoList fetched;
        NoteInfoList ordered;
        // Note id -> its entry; a later record with the same id replaces an earlier one.
        QHash<QString, std::shared_ptr<NoteInfo>> byId;
        // A child list was rewritten in the store (the caller saves it).
        bool repaired = false;
    };
    static Result list(const Request &request);

    // `topicIds`: the notebooks in the order their notes come; `filter`: the note line's filter
    // text (NoteListFilter), empty for none.
    static NoteInfoList listNotesInTopics(const QStringList &topicIds, const QString &filter);

    // How many ancestors the note's entry has (0 for a root or an id the map lacks).
    static int getNoteLevel(const QString &noteId, const QHash<QString, std::shared_ptr<NoteInfo>> &noteMap);
};
