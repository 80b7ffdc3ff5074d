// Loading a map from the store into a laid-out forest of nodes (see MindMapTree.h).
#include "mindmap/MindMapTree.h"

#include "mindmap/MindMapNote.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/HighlightStyle.h"
#include "model/StoreQuery.h"
#include "platform/foundation/Clock.h"

#include <QSet>
#include <QStringTokenizer>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr float kColumnLimit = 499500;
constexpr float kBandStep = 12000;
constexpr float kCanvasLimit = 990000;
constexpr float kRootGap = 50;
constexpr qreal kStartHeight = 150;

// Gives the roots that had no stored position places: columns downwards (mode 0) or rows to
// the right (mode 2), a new band when the canvas runs out. Single precision, as stored positions.
void placeUnplacedRoots(const std::vector<MindMapNote *> &unplaced, bool rows, int nodeWidth)
{
    float x = kMindMapStart, y = kMindMapStart, rowHeight = 0;
    int band = 0;
    for (MindMapNote *node : unplaced) {
        const QRectF f = node->frame();
        node->setFrame(QRectF(QPointF(x, y), f.size()));
        const float limit = kColumnLimit + float(band) * kBandStep;
        if (!rows) {
            const float below = y + float(f.height()) + kRootGap;
            if (below > limit) {
                const float right = x + float(nodeWidth) + kRootGap;
                y = kMindMapStart + float(band) * kBandStep;
                if (right > kCanvasLimit) {
                    ++band;
                    x = kMindMapStart;
                    y = kMindMapStart + float(band) * kBandStep;
                } else {
                    x = right;
                }
            } else {
                y = below;
            }
        } else {
            const float right = x + float(f.width()) + kRootGap;
            rowHeight = std::max(rowHeight, float(f.height()));
            if (right > limit) {
                x = kMindMapStart + float(band) * kBandStep;
                const float below = y + rowHeight + kRootGap;
                rowHeight = 0;
                if (below > kCanvasLimit) {
                    ++band;
                    x = kMindMapStart + float(band) * kBandStep;
                    y = kMindMapStart;
                } else {
                    y = below;
                }
            } else {
                x = right;
            }
        }
    }
}

// The rewritten child list of a note whose list looped: the children this build kept, and the ids
// of existing notes the map did not load (hidden, merged, outside the focus subtree), each once and
// in their old order, so that no note is orphaned by a repair. Ids of deleted notes drop out.
QString repairedList(const QStringList &ids, const QSet<QString> &kept,
    const std::function<bool(const QString &)> &loaded, CvModelTool *tool)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &id : ids) {
        if (id.isEmpty() || seen.contains(id))
            continue;
        const bool keep = loaded(id) ? kept.contains(id) : tool->getNoteFromId(id) != nullptr;
        if (!keep)
            continue;
        seen.insert(id);
        out.append(id);
    }
    return CvModelTool::arrayToMindlinks(out);
}

// Note ids to positions, for the lookups of one build: an open-addressed table whose keys view
// strings that outlive it (the nodes' ids, the cache's keys). Qt's string hash is seeded SipHash,
// several times the cost of this one on ids this short; a collision costs only a compare.
class IdTable
{
public:
    explicit IdTable(qsizetype count)
    {
        size_t capacity = 16;
        while (capacity < 2 * size_t(std::max<qsizetype>(count, 0)))
            capacity *= 2;
        m_slots.resize(capacity);
        m_mask = capacity - 1;
    }

    // FNV-1a over the UTF-16 code units, then mixed so that the low bits (the slot) depend on
    // every unit.
    static quint32 hashOf(QStringView id)
    {
        quint32 h = 2166136261u;
        for (const QChar c : id) {
            h ^= c.unicode();
            h *= 16777619u;
        }
        h ^= h >> 16;
        h *= 0x85ebca6bu;
        h ^= h >> 13;
        return h;
    }

    // A key met again takes the new value: of two notes with one id, the later one answers.
    void insert(QStringView key, quint32 hash, int value)
    {
        for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            Slot &slot = m_slots[i];
            if (slot.value < 0) {
                slot = { key, hash, value };
                return;
            }
            if (slot.hash == hash && slot.key == key) {
                slot.value = value;
                return;
            }
        }
    }

    // The value of `key`, or -1.
    int find(QStringView key, quint32 hash) const
    {
        for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot &slot = m_slots[i];
            if (slot.value < 0)
                return -1;
            if (slot.hash == hash && slot.key == key)
                return slot.value;
        }
    }

private:
    struct Slot
    {
        QStringView key;
        quint32 hash = 0;
        int value = -1;
    };
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

// Rows ahead whose cached nodes are prefetched, and the bytes of a node a rebuild reads first (its
// record, content stamp and the state it checks lie together at its start).
constexpr qsizetype kAhead = 8;
constexpr size_t kNodeHead = 448;

void prefetchNode(const MindMapNote *node)
{
    const char *at = reinterpret_cast<const char *>(node);
    for (size_t offset = 0; offset < kNodeHead; offset += 64)
        __builtin_prefetch(at + offset);
}

// A node of this build with what the build keeps beside it.
struct BuiltNode
{
    std::shared_ptr<MindMapNote> node;
    const MindMapNote *cached = nullptr; // the earlier build's node for the unchanged note
    // The cached node itself is this build's node: its content, frame, children and lines stand
    // until something below or in it changes.
    bool reused = false;
    // Its children are laid out again (a new node always; a reused one when it or its subtree
    // changed), and so are its ancestors'.
    bool dirty = true;
    std::optional<QPointF> storedOrigin; // the stored position, for a reused node that is a root
    // The note's links as its content read them; null without any (most notes).
    std::shared_ptr<const MindMapContent> linking;
    qsizetype row = 0; // the note's row, for its child list as stored
    qint64 date = 0; // note_date in ms, for the order of the child lists
    int parent = -1; // position of the parent in the build's list, once it has one
    int firstKid = 0; // the node's children: a run of positions in the build's list of kids
    int kidCount = 0;
};

// A note's background colour by its highlight style, as CvBookNote::highlightColor answers it
// with the clear colour as fallback (a colour only for indexes 0 to 15). Each colour is made once
// per build: making one reads the theme.
class HighlightColours
{
public:
    RgbaColor of(const QString &style)
    {
        const int index = HighlightStyle::colorIndexOfStyle(style);
        if (index < 0 || index >= 16)
            return RgbaColor::clear();
        std::optional<RgbaColor> &colour = m_colours[size_t(index)];
        if (!colour)
            colour = HighlightStyle::colorFromIndex(index);
        return *colour;
    }

private:
    std::array<std::optional<RgbaColor>, 16> m_colours;
};

// A note date in the rows' form: milliseconds, LLONG_MIN for none.
qint64 dateMs(const QDateTime &d)
{
    return d.isValid() ? d.toMSecsSinceEpoch() : LLONG_MIN;
}

// What a build reads of its notes, row by row, from one of two sources. Both answer the same six
// attributes; the record of a row is asked for only once the build knows whether the cache
// serves it.
//
// Over fetched records: every row has its record.
class RecordRows
{
public:
    explicit RecordRows(const QList<std::shared_ptr<CvBookNote>> &notes)
        : m_notes(notes)
    {
        const auto first
            = std::find_if(notes.cbegin(), notes.cend(), [](const auto &n) { return n != nullptr; });
        if (first == notes.cend())
            return;
        m_first = *first;
        // The attributes every note is read for, by index: a build reads them from thousands of notes.
        const store::EntityDescription *entity = m_first->entity();
        const auto indexOf = [entity](const QString &key) { return entity ? entity->indexOf(key) : -1; };
        m_id = indexOf(attr::kNoteid);
        m_pos = indexOf(attr::kMindpos);
        m_close = indexOf(attr::kMindclose);
        m_date = indexOf(attr::kNoteDate);
        m_links = indexOf(attr::kMindlinks);
        m_style = indexOf(attr::kHighlightStyle);
    }

    bool isEmpty() const { return !m_first; }
    qsizetype size() const { return m_notes.size(); }
    QString firstTopicId() const { return m_first->topicid(); }
    QString id(qsizetype i) const { return m_notes[i] ? m_notes[i]->value(m_id).toString() : QString(); }
    QString mindpos(qsizetype i) const { return m_notes[i]->value(m_pos).toString(); }
    bool closed(qsizetype i) const { return m_notes[i]->value(m_close).toBool(); }
    qint64 date(qsizetype i) const { return dateMs(m_notes[i]->value(m_date).toDateTime()); }
    QString mindlinks(qsizetype i) const { return m_notes[i]->value(m_links).toString(); }
    QString style(qsizetype i) const { return m_notes[i]->value(m_style).toString(); }
    qint64 rowId(qsizetype i) const { return m_notes[i]->objectId().primaryKey(); }
    // The row's id as this build's index keeps it: the node's copy, which outlives the build.
    QStringView idKey(qsizetype, const MindMapNote &node) const { return node.noteid(); }
    void readRecords(const std::vector<qsizetype> &) { }
    const std::shared_ptr<CvBookNote> &record(qsizetype i, const MindMapNote *) const { return m_notes[i]; }

private:
    const QList<std::shared_ptr<CvBookNote>> &m_notes;
    std::shared_ptr<CvBookNote> m_first;
    int m_id = -1, m_pos = -1, m_close = -1, m_date = -1, m_links = -1, m_style = -1;
};

// Over a column fetch: a row served by the cache takes the cached node's record (the one record
// of that note in this thread's context while it is held); the others are read in one fetch.
class ColumnRows
{
public:
    explicit ColumnRows(const MindMapColumns &notes)
        : m_notes(notes)
        , m_records(size_t(notes.notes.rowCount()))
    {
        const store::ColumnSet &c = notes.notes;
        m_id = c.columnOf(attr::kNoteid.view());
        m_pos = c.columnOf(attr::kMindpos.view());
        m_close = c.columnOf(attr::kMindclose.view());
        m_date = c.columnOf(attr::kNoteDate.view());
        m_links = c.columnOf(attr::kMindlinks.view());
        m_style = c.columnOf(attr::kHighlightStyle.view());
    }

    bool isEmpty() const
    {
        return m_notes.notes.rowCount() == 0 || m_id < 0 || m_pos < 0 || m_close < 0 || m_date < 0
            || m_links < 0 || m_style < 0;
    }
    qsizetype size() const { return m_notes.notes.rowCount(); }
    QString firstTopicId() const { return m_notes.topicid; }
    const QString &id(qsizetype i) const { return m_notes.notes.text(m_id, i); }
    const QString &mindpos(qsizetype i) const { return m_notes.notes.text(m_pos, i); }
    bool closed(qsizetype i) const { return m_notes.notes.integer(m_close, i) != 0; }
    qint64 date(qsizetype i) const
    {
        return m_notes.notes.isNil(m_date, i) ? LLONG_MIN : m_notes.notes.integer(m_date, i);
    }
    const QString &mindlinks(qsizetype i) const { return m_notes.notes.text(m_links, i); }
    const QString &style(qsizetype i) const { return m_notes.notes.text(m_style, i); }
    qint64 rowId(qsizetype i) const { return m_notes.notes.objectId(i).primaryKey(); }
    // The row's id as this build's index keeps it: the column's text, which outlives the build.
    QStringView idKey(qsizetype i, const MindMapNote &) const { return id(i); }
    // The records of these rows: those this thread's context holds already as the row has them
    // (after one edit, the edited note), the others read in one fetch by note id and matched by record
    // id. A row whose note went away since the column fetch gets none (and no node).
    void readRecords(const std::vector<qsizetype> &wanted)
    {
        if (wanted.empty())
            return;
        const auto context = CvModelTool::sharedInstance()->managedObjectContext();
        std::vector<qsizetype> rows;
        for (const qsizetype i : wanted) {
            auto held = store::recordCast<CvBookNote>(context->registeredObject(m_notes.notes.objectId(i)));
            if (held && !held->isDeleted() && !held->isFault() && dateMs(held->note_date()) == date(i))
                m_records[size_t(i)] = std::move(held);
            else
                rows.push_back(i);
        }
        if (rows.empty())
            return;
        QStringList ids;
        ids.reserve(qsizetype(rows.size()));
        for (const qsizetype i : rows)
            ids.append(id(i));
        QHash<store::ObjectId, std::shared_ptr<CvBookNote>> byRecord;
        byRecord.reserve(ids.size());
        for (auto &note :
            StoreQuery(context, entity::kBookNote, QStringLiteral("noteid in %@"), { QVariant(ids) })
                .as<CvBookNote>())
            byRecord.insert(note->objectId(), std::move(note));
        for (const qsizetype i : rows)
            m_records[size_t(i)] = byRecord.value(m_notes.notes.objectId(i));
    }
    const std::shared_ptr<CvBookNote> &record(qsizetype i, const MindMapNote *cached) const
    {
        return cached ? cached->noteRef() : m_records[size_t(i)];
    }

private:
    const MindMapColumns &m_notes;
    std::vector<std::shared_ptr<CvBookNote>> m_records;
    int m_id = -1, m_pos = -1, m_close = -1, m_date = -1, m_links = -1, m_style = -1;
};

template <class Rows>
MindMapTreeResult buildTree(
    Rows &rows, bool offScreen, int nodeWidth, bool questionMode, const MindMapNodeCache &cache, bool repair)
{
    MindMapTreeResult result;
    if (rows.isEmpty())
        return result;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const MindMapNote::SettingsScope settings;

    // 1. The layout mode of the whole map is the first note's notebook's map style.
    const auto topic = tool->getTopicFromId(rows.firstTopicId());
    const bool rowsMode = topic && topic->mapStyle().toInt() == 1;
    const MindMapNote::LayoutMode mode
        = rowsMode ? MindMapNote::LayoutMode::CentredBelow : MindMapNote::LayoutMode::ChildrenRight;
    HighlightColours colours;

    // A cached node is handed on as one note's node at most once.
    std::vector<bool> taken(size_t(cache.size()), false);

    // 2. Which notes the cache serves: a cached node counts only while its note is unchanged
    // (the same record with the same note date). The others' records are read first, together.
    const qsizetype count = rows.size();
    std::vector<int> servedBy(size_t(count), -1);
    std::vector<quint32> hashes(size_t(count), 0);
    std::vector<qsizetype> unserved;
    for (qsizetype r = 0; r < count; ++r) {
        const auto &id = rows.id(r);
        if (id.isEmpty())
            continue;
        hashes[size_t(r)] = IdTable::hashOf(id);
        int slot = cache.isEmpty() ? -1 : cache.indexOf(rows.rowId(r));
        if (slot >= 0 && cache.at(slot).dateMs != rows.date(r))
            slot = -1;
        servedBy[size_t(r)] = slot;
        if (slot < 0)
            unserved.push_back(r);
    }
    rows.readRecords(unserved);

    // 3. One node per note with an id, indexed by its id: the cached node itself when it can be
    // handed on, else a new node taking over the cached node's content.
    std::vector<BuiltNode> built;
    built.reserve(size_t(count));
    IdTable byId(count);
    std::vector<int> placedAt, unplacedAt;
    for (qsizetype r = 0; r < count; ++r) {
        // The cached node a few rows ahead is fetched into the processor's cache while this row is
        // set up: a rebuild reads thousands of nodes made long ago, scattered in memory.
        if (r + kAhead < count && servedBy[size_t(r + kAhead)] >= 0)
            prefetchNode(cache.at(servedBy[size_t(r + kAhead)]).node.get());
        const auto &id = rows.id(r);
        if (id.isEmpty())
            continue;
        const int slot = servedBy[size_t(r)];
        const std::shared_ptr<MindMapNote> *cached = slot < 0 ? nullptr : &cache.at(slot).node;
        const MindMapNote *from = cached ? cached->get() : nullptr;
        const std::shared_ptr<CvBookNote> &note = rows.record(r, from);
        if (!note)
            continue;
        const auto &mindpos = rows.mindpos(r);
        const bool stored = !mindpos.isEmpty();
        const std::optional<QSizeF> size = stored ? CvBookNote::sizeValueFromMindpos(mindpos) : std::nullopt;
        const bool sized = size && size->width() > 0;
        const std::optional<QPointF> at = stored ? CvBookNote::pointValueFromMindpos(mindpos) : std::nullopt;
        const QPointF origin
            = at ? QPointF(float(at->x()), float(at->y())) : QPointF(kMindMapStart, kMindMapStart);
        MindMapNote::BuildSetup setup;
        setup.delayUpdateShapeLayers = offScreen;
        setup.heightScale = sized ? size->height() : 0;
        setup.expandSwitch = !rows.closed(r);
        setup.questionMode = questionMode;
        setup.backgroundColor = colours.of(rows.style(r));
        setup.layoutMode = mode;
        std::shared_ptr<MindMapNote> node;
        bool reused = false, relayout = true;
        if (from && !taken[size_t(slot)] && from->canBeReusedFor(setup)) {
            taken[size_t(slot)] = true;
            node = *cached;
            relayout = node->reuseFor(setup, note);
            reused = true;
        } else {
            node = std::make_shared<MindMapNote>();
            if (offScreen)
                node->setDelayUpdateShapeLayers(true);
            if (sized)
                node->setHeightScale(size->height());
            node->setFrame(QRectF(origin, QSizeF(sized ? size->width() : nodeWidth, kStartHeight)));
            node->setMaxBoxSize(65536);
            if (!setup.expandSwitch)
                node->setExpandSwitch(false);
            node->setQuestionMode(questionMode);
            node->setBackgroundColor(setup.backgroundColor);
            node->setLayoutMode(mode);
            node->setNote(note, from, id);
        }
        // Taken over whole or copied from the cache node's: the same links either way.
        const bool linking = node->contentHasLinks();
        byId.insert(rows.idKey(r, *node), hashes[size_t(r)], int(built.size()));
        (at ? placedAt : unplacedAt).push_back(int(built.size()));
        BuiltNode &entry = built.emplace_back();
        entry.node = std::move(node);
        entry.cached = from;
        entry.reused = reused;
        entry.dirty = relayout;
        if (reused && at)
            entry.storedOrigin = origin;
        if (linking)
            entry.linking = entry.node->sharedContent();
        entry.row = r;
        entry.date = rows.date(r);
    }

    // 4. Links and children, the most recently changed note first: a child listed twice stays
    // with the parent changed last.
    std::vector<std::pair<qint64, int>> byDate(built.size());
    for (size_t i = 0; i < built.size(); ++i)
        byDate[i] = { built[i].date, int(i) };
    std::stable_sort(
        byDate.begin(), byDate.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    const auto nodeOf = [&](QStringView id) -> BuiltNode * {
        const int i = byId.find(id, IdTable::hashOf(id));
        return i < 0 ? nullptr : &built[size_t(i)];
    };
    // Every parent's children, by position in `built`, one run per parent.
    std::vector<int> kids;
    kids.reserve(built.size());
    QSet<QString> repairedTopics;
    for (const auto &[date, i] : byDate) {
        BuiltNode &entry = built[size_t(i)];
        const std::shared_ptr<MindMapNote> &node = entry.node;
        // The links as the content read them (the note is unchanged since, as the cache rule says).
        if (entry.linking) {
            for (const QVariantMap &link : entry.linking->links) {
                const QString target = link.value(QStringLiteral("noteid")).toString();
                const BuiltNode *dst = nodeOf(target);
                if (!dst)
                    continue;
                const MindMapLink record { node, dst->node,
                    link.value(QStringLiteral("linktext")).toString() };
                result.links.append(record);
                result.reverse[target].append(record);
            }
        }
        const auto &links = rows.mindlinks(entry.row);
        if (links.isEmpty()) {
            // A reused node that had children has none now.
            if (entry.reused && entry.node->keepOrSetChildNotes({}))
                entry.dirty = true;
            continue;
        }
        int root = i;
        while (built[size_t(root)].parent >= 0)
            root = built[size_t(root)].parent;
        QList<std::shared_ptr<MindMapNote>> children;
        bool cut = false;
        for (const QStringView id : QStringTokenizer(links, u'|')) {
            BuiltNode *child = nodeOf(id);
            if (!child)
                continue;
            // Lists are short: a scan of the kept ones beats a set.
            if (child->parent >= 0 || children.contains(child->node) || child == &built[size_t(root)]) {
                qWarning("MindMap note loop error!");
                cut = true;
                continue;
            }
            child->parent = i;
            children.append(child->node);
            kids.push_back(int(child - built.data()));
        }
        entry.firstKid = int(kids.size()) - int(children.size());
        entry.kidCount = int(children.size());
        if (repair && cut) {
            const std::shared_ptr<CvBookNote> &note = node->noteRef();
            QSet<QString> kept;
            for (const auto &child : std::as_const(children))
                kept.insert(child->noteid());
            const auto loaded = [&](const QString &id) { return nodeOf(id) != nullptr; };
            note->setMindlinks(repairedList(links.split(QLatin1Char('|')), kept, loaded, tool));
            note->setNote_date(fnd::Clock::now());
            repairedTopics.insert(note->topicid());
        }
        if (entry.reused) {
            if (node->keepOrSetChildNotes(std::move(children)))
                entry.dirty = true;
        } else {
            node->setChildNotes(children, false);
        }
    }

    // 5. Roots at their places: a reused root at its stored position (a new node is made there),
    // and places for the roots that have none. (Unplaced children are placed by their parents'
    // layout.)
    std::vector<MindMapNote *> unplacedRoots;
    for (BuiltNode &entry : built) {
        if (!entry.reused || entry.parent >= 0)
            continue;
        entry.node->clearParentNote();
        if (entry.storedOrigin)
            entry.node->setFrame(QRectF(*entry.storedOrigin, entry.node->frame().size()));
    }
    for (const int i : unplacedAt) {
        if (built[size_t(i)].parent < 0)
            unplacedRoots.push_back(built[size_t(i)].node.get());
    }
    if (!unplacedRoots.empty())
        placeUnplacedRoots(unplacedRoots, rowsMode, nodeWidth);

    // 6. Every subtree laid out before its parent, deepest first. A walk from the roots down
    // meets the depths in rising order, so each depth is one run of it; the runs are laid out
    // from the last, each in walk order. Only what changed is laid out: a reused node whose
    // subtree is as it was keeps its places and lines (its parent's layout moves it whole); a
    // change lays out every ancestor. A new node whose earlier build made the same lines takes
    // them.
    std::vector<int> walk;
    walk.reserve(built.size());
    for (const std::vector<int> *group : { &unplacedAt, &placedAt }) {
        for (const int i : *group) {
            if (built[size_t(i)].parent < 0)
                walk.push_back(i);
        }
    }
    std::vector<size_t> runStarts { 0 };
    for (size_t i = 0, runEnd = walk.size(); i < walk.size(); ++i) {
        if (i == runEnd) {
            runStarts.push_back(i);
            runEnd = walk.size();
        }
        const BuiltNode &entry = built[size_t(walk[i])];
        walk.insert(
            walk.end(), kids.begin() + entry.firstKid, kids.begin() + entry.firstKid + entry.kidCount);
    }
    for (size_t i = walk.size(); i-- > 0;) {
        const BuiltNode &entry = built[size_t(walk[i])];
        if (entry.dirty && entry.parent >= 0)
            built[size_t(entry.parent)].dirty = true;
    }
    for (size_t run = runStarts.size(); run-- > 0;) {
        const size_t end = run + 1 < runStarts.size() ? runStarts[run + 1] : walk.size();
        for (size_t i = runStarts[run]; i < end; ++i) {
            const BuiltNode &entry = built[size_t(walk[i])];
            if (!entry.dirty)
                continue;
            if (entry.reused)
                entry.node->layoutChildren(false);
            else
                entry.node->layoutChildrenLike(entry.cached);
        }
    }

    // 7. The nodes handed out in their order, moved out of the build's list.
    result.notes.reserve(qsizetype(built.size()));
    for (const std::vector<int> *group : { &unplacedAt, &placedAt }) {
        for (const int i : *group)
            result.notes.append(std::move(built[size_t(i)].node));
    }
    MindMapNote::freeCachedTopics();
    if (!repairedTopics.isEmpty()) {
        EditCommit edit;
        for (const QString &id : std::as_const(repairedTopics))
            edit.markTopicDirty(id);
        edit.commit();
    }
    return result;
}

} // namespace

size_t MindMapNodeCache::slotOf(qint64 rowId, size_t mask)
{
    return size_t((quint64(rowId) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

int MindMapNodeCache::indexOf(qint64 rowId) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = slotOf(rowId, mask);; i = (i + 1) & mask) {
        const int at = m_slots[i];
        if (at < 0 || m_entries[size_t(at)].rowId == rowId)
            return at;
    }
}

void MindMapNodeCache::grow()
{
    const size_t capacity = std::max<size_t>(16, 2 * m_slots.size());
    m_slots.assign(capacity, -1);
    const size_t mask = capacity - 1;
    for (size_t e = 0; e < m_entries.size(); ++e) {
        size_t i = slotOf(m_entries[e].rowId, mask);
        while (m_slots[i] >= 0)
            i = (i + 1) & mask;
        m_slots[i] = int(e);
    }
}

void MindMapNodeCache::insert(const std::shared_ptr<MindMapNote> &node)
{
    if (!node || !node->noteRef())
        return;
    const std::shared_ptr<CvBookNote> &note = node->noteRef();
    Entry entry { note->objectId().primaryKey(), node->contentDateMs(), node };
    if (const int at = indexOf(entry.rowId); at >= 0) {
        m_entries[size_t(at)] = std::move(entry);
        return;
    }
    // At most half the slots taken: probes stay short.
    if (2 * (m_entries.size() + 1) > m_slots.size()) {
        m_entries.push_back(std::move(entry));
        grow();
        return;
    }
    const size_t mask = m_slots.size() - 1;
    size_t i = slotOf(entry.rowId, mask);
    while (m_slots[i] >= 0)
        i = (i + 1) & mask;
    m_slots[i] = int(m_entries.size());
    m_entries.push_back(std::move(entry));
}

float MindposToCanvas(float value)
{
    return value + 480000.0f;
}

bool CompareMindMapNotesByDate(const MindMapNote &a, const MindMapNote &b)
{
    return a.note()->note_date() > b.note()->note_date();
}

bool CompareMindMapNotesByDepth(int depthA, int depthB)
{
    return depthA > depthB;
}

MindMapTreeResult BuildMindMapTree(const QList<std::shared_ptr<CvBookNote>> &notes, bool offScreen,
    int nodeWidth, bool questionMode, const MindMapNodeCache &cache, bool repair)
{
    RecordRows rows(notes);
    return buildTree(rows, offScreen, nodeWidth, questionMode, cache, repair);
}

MindMapTreeResult BuildMindMapTreeFromColumns(const MindMapColumns &notes, bool offScreen, int nodeWidth,
    bool questionMode, const MindMapNodeCache &cache, bool repair)
{
    ColumnRows rows(notes);
    return buildTree(rows, offScreen, nodeWidth, questionMode, cache, repair);
}

QList<std::shared_ptr<MindMapNote>> BuildMindMapNotes(
    const QList<std::shared_ptr<CvBookNote>> &notes, bool offScreen, int nodeWidth)
{
    return BuildMindMapTree(notes, offScreen, nodeWidth, false, {}, false).notes;
}

MindMapColumns FetchMindMapColumns(const QString &bookmd5, const QString &topicid, bool offScreen)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool->managedObjectContext();
    MindMapColumns columns;
    QString format;
    QVariantList arguments;
    const auto book = bookmd5.isEmpty() ? nullptr : tool->getBookFromMd5(bookmd5);
    if (book && book->md5real() == topicid) {
        // The book's own notes: those of no notebook, on either identity of the book.
        format = QStringLiteral("topicid = nil and (bookmd5 = %@ or bookmd5 = %@) and groupnoteid = nil");
        arguments = { book->md5real(), book->md5() };
    } else {
        format = QStringLiteral("topicid = %@ and groupnoteid = nil");
        arguments = { topicid };
        // Every note of this source lies in that notebook.
        columns.topicid = topicid;
        // An off-screen map always shows the whole notebook.
        const auto topic = offScreen ? nullptr : tool->getTopicFromId(topicid);
        if (const auto focus = topic ? topic->focusNote() : nullptr) {
            QStringList ids = tool->getAllChildnotesOfNote(focus);
            ids.removeAll(focus->noteid());
            format += QStringLiteral(" and noteid in %@");
            arguments.append(QVariant(ids));
        }
    }
    format += QStringLiteral(" and zindex >= 0");
    columns.notes = StoreQuery(context, entity::kBookNote, format, arguments)
                        .sortBy(attr::kHighlightDate, true)
                        .properties({ attr::kNoteid, attr::kMindpos, attr::kMindclose, attr::kNoteDate,
                            attr::kMindlinks, attr::kHighlightStyle })
                        .columns();
    return columns;
}

MindMapTreeResult LoadMindMapTree(const QString &bookmd5, const QString &topicid, bool offScreen,
    bool questionMode, const MindMapNodeCache &cache)
{
    // Only a load for the screen repairs child lists; see the header.
    return BuildMindMapTreeFromColumns(
        FetchMindMapColumns(bookmd5, topicid, offScreen), offScreen, 500, questionMode, cache, !offScreen);
}

QList<std::shared_ptr<MindMapNote>> LoadMindMapNotes(
    const QString &bookmd5, const QString &topicid, bool offScreen)
{
    return LoadMindMapTree(bookmd5, topicid, offScreen, false, {}).notes;
}
