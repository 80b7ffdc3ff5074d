#pragma once
// Loading a map: the notes of a notebook (of its focus note's subtree, or a book's own notes)
// fetched from the calling thread's store, one MindMapNote per note, joined into a forest by the
// notes' child lists (cutting loops and children claimed twice), the links that text comments
// make between notes, unplaced roots given places, and every node laid out deepest first.
//
// Only an on-screen load (the off-screen flag NO) with repair writes: a child list that looped or
// named a child twice is rewritten (ids of existing notes the map did not load are kept) and
// dated, and committed through EditCommit before the call returns. Off-screen loads (thumbnails on
// workers) never write, so a later save of that context commits nothing behind the user's back.
// A map loaded from the store reads its notes as columns (the six attributes a build reads of every
// note) and reads records only for the notes its cache cannot serve: a rebuild after one edit reads
// one record, not the notebook's thousands. A cached node hands its record to the new node.
// A cached node of an unchanged note (same record and note date, same mode, text scale and kind
// of build) is itself the new build's node, set up as a new one would be (see
// MindMapNote::reuseFor): a rebuild after one edit makes one node and lays out only the edited
// node's ancestors, not the notebook's thousands. The cache's tree is then spent: the caller
// replaces it with the result, as the scroll view does. Tiles drawing meanwhile read their
// geometry capture and the nodes' locked lists and content, so a node handed on never changes
// under them.
// Thread contract: runs on the calling thread with its own store context; the records given (and
// the cache's nodes) must belong to it.
#include "platform/store/ColumnSet.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class CvBookNote;
class MindMapNote;

// A link comment between two nodes of one map.
struct MindMapLink
{
    std::shared_ptr<MindMapNote> srcNote; // holds the link comment
    std::shared_ptr<MindMapNote> dstNote; // the linked note's node
    QString linkText; // the comment without the note URL, trimmed
};

struct MindMapTreeResult
{
    // The nodes that had no stored position, then those that had one, each in fetch order.
    QList<std::shared_ptr<MindMapNote>> notes;
    QList<MindMapLink> links;
    // Target note id -> the links that point at it.
    QHash<QString, QList<MindMapLink>> reverse;
};

// The nodes of an earlier build that a rebuild may hand on, by their notes' row ids (the records'
// primary keys), each with the note date its content was computed for: a rebuild compares its rows
// with this table alone, reading neither the nodes nor the records of the thousands of unchanged
// notes. The caller fills it from the nodes it shows.
class MindMapNodeCache
{
public:
    struct Entry
    {
        qint64 rowId = 0;
        qint64 dateMs = 0; // the node's contentDateMs when it was kept
        std::shared_ptr<MindMapNote> node;
    };

    // Keeps `node` for its note, replacing a node kept for the same note; a node without a note
    // is left out. Reads the node's record: call it on the thread that owns the record.
    void insert(const std::shared_ptr<MindMapNote> &node);
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    // The position of the entry for `rowId`, or -1.
    int indexOf(qint64 rowId) const;
    const Entry &at(int index) const { return m_entries[size_t(index)]; }

private:
    static size_t slotOf(qint64 rowId, size_t mask);
    void grow();

    std::vector<Entry> m_entries;
    std::vector<int> m_slots; // open addressing over m_entries: a position, -1 when free
};

// Nodes without a stored position start here, on canvas points.
constexpr float kMindMapStart = 490000;

// The notes of one map as columns: noteid, mindpos, mindclose, note_date, mindlinks and
// highlight_style of every note, in the map's order.
struct MindMapColumns
{
    store::ColumnSet notes;
    QString topicid; // the notebook whose map style lays the map out; empty for a book's own notes
};

MindMapTreeResult LoadMindMapTree(const QString &bookmd5, const QString &topicid, bool offScreen,
    bool questionMode, const MindMapNodeCache &cache);
QList<std::shared_ptr<MindMapNote>> LoadMindMapNotes(
    const QString &bookmd5, const QString &topicid, bool offScreen);
// `cache` entries are used only for notes unchanged since the cached node was computed.
MindMapTreeResult BuildMindMapTree(const QList<std::shared_ptr<CvBookNote>> &notes, bool offScreen,
    int nodeWidth, bool questionMode, const MindMapNodeCache &cache, bool repair);
// LoadMindMapTree's fetch (the map's source chosen as it chooses it) and its build.
MindMapColumns FetchMindMapColumns(const QString &bookmd5, const QString &topicid, bool offScreen);
MindMapTreeResult BuildMindMapTreeFromColumns(const MindMapColumns &notes, bool offScreen, int nodeWidth,
    bool questionMode, const MindMapNodeCache &cache, bool repair);
QList<std::shared_ptr<MindMapNote>> BuildMindMapNotes(
    const QList<std::shared_ptr<CvBookNote>> &notes, bool offScreen, int nodeWidth);
// A stored map coordinate on the canvas: plus 480,000, in single precision.
float MindposToCanvas(float value);
// Newest note_date first.
bool CompareMindMapNotesByDate(const MindMapNote &a, const MindMapNote &b);
// Deepest first.
bool CompareMindMapNotesByDepth(int depthA, int depthB);
