// Loading a map from the store into a laid-out forest of nodes (see MindMapTree.h).
#include "mindmap/MindMapTree.h"

#include "mindmap/MindMapNote.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/StoreQuery.h"
#include "platform/foundation/Clock.h"

#include <QSet>

#include <algorithm>
#include <climits>

namespace {

constexpr float kColumnLimit = 499500;
constexpr float kBandStep = 12000;
constexpr float kCanvasLimit = 990000;
constexpr float kRootGap = 50;
constexpr qreal kStartHeight = 150;

// Gives every root that had no stored position a place: columns downwards (mode 0) or rows to
// the right (mode 2), a new band when the canvas runs out. Single precision, as stored positions.
void placeUnplacedRoots(const QList<std::shared_ptr<MindMapNote>> &unplaced, bool rows, int nodeWidth)
{
    float x = kMindMapStart, y = kMindMapStart, rowHeight = 0;
    int band = 0;
    for (const auto &node : unplaced) {
        if (node->parentNote())
            continue; // placed by its parent's layout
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
    const QHash<QString, std::shared_ptr<MindMapNote>> &byId, CvModelTool *tool)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &id : ids) {
        if (id.isEmpty() || seen.contains(id))
            continue;
        const bool keep = byId.contains(id) ? kept.contains(id) : tool->getNoteFromId(id) != nullptr;
        if (!keep)
            continue;
        seen.insert(id);
        out.append(id);
    }
    return CvModelTool::arrayToMindlinks(out);
}

} // namespace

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
    MindMapTreeResult result;
    const auto first = std::find_if(notes.cbegin(), notes.cend(), [](const auto &n) { return n != nullptr; });
    if (first == notes.cend())
        return result;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const MindMapNote::SettingsScope settings;

    // 1. The layout mode of the whole map is the first note's notebook's map style.
    const auto topic = tool->getTopicFromId((*first)->topicid());
    const bool rows = topic && topic->mapStyle().toInt() == 1;
    const MindMapNote::LayoutMode mode
        = rows ? MindMapNote::LayoutMode::CentredBelow : MindMapNote::LayoutMode::ChildrenRight;

    // The attributes every note is read for, by index: a build reads them from thousands of notes.
    const store::EntityDescription *entity = (*first)->entity();
    const int idIndex = entity ? entity->indexOf(attr::kNoteid) : -1;
    const int posIndex = entity ? entity->indexOf(attr::kMindpos) : -1;
    const int closeIndex = entity ? entity->indexOf(attr::kMindclose) : -1;
    const int dateIndex = entity ? entity->indexOf(attr::kNoteDate) : -1;
    const int linksIndex = entity ? entity->indexOf(attr::kMindlinks) : -1;

    // 2. One node per note with an id.
    QHash<QString, std::shared_ptr<MindMapNote>> byId;
    QList<std::shared_ptr<MindMapNote>> placed, unplaced;
    // note_date of each node, read once for the sort below.
    std::vector<std::pair<qint64, std::shared_ptr<MindMapNote>>> byDate;
    byId.reserve(notes.size());
    byDate.reserve(size_t(notes.size()));
    for (const auto &note : notes) {
        const QString id = note ? note->value(idIndex).toString() : QString();
        if (id.isEmpty())
            continue;
        auto node = std::make_shared<MindMapNote>();
        if (offScreen)
            node->setDelayUpdateShapeLayers(true);
        const bool stored = !note->value(posIndex).toString().isEmpty();
        const std::optional<QSizeF> size = stored ? note->sizeValueFromMindpos() : std::nullopt;
        const bool sized = size && size->width() > 0;
        if (sized)
            node->setHeightScale(size->height());
        const std::optional<QPointF> at = stored ? note->pointValueFromMindpos() : std::nullopt;
        const QPointF origin
            = at ? QPointF(float(at->x()), float(at->y())) : QPointF(kMindMapStart, kMindMapStart);
        node->setFrame(QRectF(origin, QSizeF(sized ? size->width() : nodeWidth, kStartHeight)));
        node->setMaxBoxSize(65536);
        if (note->value(closeIndex).toBool())
            node->setExpandSwitch(false);
        node->setQuestionMode(questionMode);
        node->setBackgroundColor(note->highlightColor(RgbaColor::clear()));
        node->setLayoutMode(mode);
        // A cached node counts only while its note is unchanged.
        const QDateTime date = note->value(dateIndex).toDateTime();
        std::shared_ptr<MindMapNote> cached = cache.isEmpty() ? nullptr : cache.value(id);
        if (cached && cached->refreshDate() != date)
            cached.reset();
        node->setNote(note, cached.get(), id);
        byDate.emplace_back(date.isValid() ? date.toMSecsSinceEpoch() : LLONG_MIN, node);
        byId.insert(id, node);
        (at ? placed : unplaced).append(node);
    }
    result.notes = unplaced + placed;

    // 3. Links and children, the most recently changed note first: a child listed twice stays
    // with the parent changed last.
    std::stable_sort(
        byDate.begin(), byDate.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QSet<QString> repairedTopics;
    for (const auto &[date, node] : byDate) {
        const std::shared_ptr<CvBookNote> &note = node->note();
        // The links as the content read them (the note is unchanged since, as the cache rule says).
        for (const QVariantMap &link : node->sharedContent()->links) {
            const QString target = link.value(QStringLiteral("noteid")).toString();
            const auto dst = byId.value(target);
            if (!dst)
                continue;
            const MindMapLink record { node, dst, link.value(QStringLiteral("linktext")).toString() };
            result.links.append(record);
            result.reverse[target].append(record);
        }
        const QString links = note->value(linksIndex).toString();
        if (links.isEmpty())
            continue;
        const QStringList ids = links.split(QLatin1Char('|'));
        const std::shared_ptr<MindMapNote> root = node->rootParent();
        QList<std::shared_ptr<MindMapNote>> children;
        bool cut = false;
        for (const QString &id : ids) {
            const auto found = byId.constFind(id);
            if (found == byId.cend())
                continue;
            const std::shared_ptr<MindMapNote> &child = *found;
            // Lists are short: a scan of the kept ones beats a set.
            if (child->parentNote() || children.contains(child) || child == root) {
                qWarning("MindMap note loop error!");
                cut = true;
                continue;
            }
            children.append(child);
        }
        if (repair && cut) {
            QSet<QString> kept;
            for (const auto &child : std::as_const(children))
                kept.insert(child->noteid());
            note->setMindlinks(repairedList(ids, kept, byId, tool));
            note->setNote_date(fnd::Clock::now());
            repairedTopics.insert(note->topicid());
        }
        node->setChildNotes(children, false);
    }

    // 4. Places for the roots that have none.
    if (!unplaced.isEmpty())
        placeUnplacedRoots(unplaced, rows, nodeWidth);

    // 5. Every subtree laid out before its parent: depths from the roots down, deepest first.
    QHash<const MindMapNote *, int> depth;
    depth.reserve(result.notes.size());
    QList<std::shared_ptr<MindMapNote>> walk;
    for (const auto &node : std::as_const(result.notes)) {
        if (!node->parentNote()) {
            depth.insert(node.get(), 1);
            walk.append(node);
        }
    }
    for (qsizetype i = 0; i < walk.size(); ++i) {
        const int below = depth.value(walk[i].get()) + 1;
        for (const auto &child : walk[i]->childNotes()) {
            depth.insert(child.get(), below);
            walk.append(child);
        }
    }
    std::stable_sort(walk.begin(), walk.end(), [&](const auto &a, const auto &b) {
        return CompareMindMapNotesByDepth(depth.value(a.get()), depth.value(b.get()));
    });
    for (const auto &node : std::as_const(walk))
        node->layoutChildren(false);

    // 6.
    MindMapNote::freeCachedTopics();
    if (!repairedTopics.isEmpty()) {
        EditCommit edit;
        for (const QString &id : std::as_const(repairedTopics))
            edit.markTopicDirty(id);
        edit.commit();
    }
    return result;
}

QList<std::shared_ptr<MindMapNote>> BuildMindMapNotes(
    const QList<std::shared_ptr<CvBookNote>> &notes, bool offScreen, int nodeWidth)
{
    return BuildMindMapTree(notes, offScreen, nodeWidth, false, {}, false).notes;
}

MindMapTreeResult LoadMindMapTree(const QString &bookmd5, const QString &topicid, bool offScreen,
    bool questionMode, const MindMapNodeCache &cache)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool->managedObjectContext();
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
    const QList<std::shared_ptr<CvBookNote>> notes = StoreQuery(context, entity::kBookNote, format, arguments)
                                                         .sortBy(attr::kHighlightDate, true)
                                                         .as<CvBookNote>();
    // Only a load for the screen repairs child lists; see the header.
    return BuildMindMapTree(notes, offScreen, 500, questionMode, cache, !offScreen);
}

QList<std::shared_ptr<MindMapNote>> LoadMindMapNotes(
    const QString &bookmd5, const QString &topicid, bool offScreen)
{
    return LoadMindMapTree(bookmd5, topicid, offScreen, false, {}).notes;
}
