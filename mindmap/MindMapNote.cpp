// The node's state, its place in the tree and what it keeps in its note. Layout and shapes are in
// MindMapNoteLayout.cpp, content in MindMapNoteContent.cpp, labels in MindMapNoteLabels.cpp.
#include "mindmap/MindMapNote.h"

#include "mindmap/MindMapTree.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/NoteTreeEdit.h"
#include "platform/foundation/Clock.h"

#include <algorithm>

const QString MindMapNote::kNoteFontKey = QStringLiteral("corvane_notefont");
const QString MindMapNote::kHighlightFontKey = QStringLiteral("corvane_highlightfont");
const QString MindMapNote::kNoUpperCaseTitleKey = QStringLiteral("corvane_nouppercasetitle");

namespace {

// Every new node shares one empty content until its first refresh.
const std::shared_ptr<const MindMapContent> &emptyContent()
{
    // Made once, on first use, and const, so nodes can share it. It also means m_content is not
    // null from construction on, which content() and refreshDate() rely on when they dereference
    // it.
    static const auto empty = std::make_shared<const MindMapContent>();
    return empty;
}

} // namespace

MindMapNote::MindMapNote()
    : m_content(emptyContent())
    , m_pathColor(defaultPathColor())
{
}

MindMapNote::~MindMapNote()
{
    // Children go with their parent unless someone else still holds them. Released one at a time
    // from a list of our own, so a deep chain never nests destructors.
    QList<std::shared_ptr<MindMapNote>> pending;
    // The children are moved out first, so the member list is already empty when the members are
    // destroyed.
    pending.swap(m_childNotes);
    while (!pending.isEmpty()) {
        std::shared_ptr<MindMapNote> node = pending.takeLast();
        // A count of 1 means `node` here is the last owner and dies at the end of this turn. Its
        // children move to `pending` first, so its own destructor finds nothing to release: a
        // chain of 10,000 nodes takes 10,000 turns of this loop, not 10,000 nested calls. A node
        // held elsewhere keeps its children.
        if (node.use_count() == 1) {
            pending.append(node->m_childNotes);
            node->m_childNotes.clear();
        }
    }
}

// A scale of 0.2 gives 0.5 and one of 4 gives 3.0, but zero or less counts as no scale set and
// gives 1.0, not the lower bound.
qreal MindMapNote::fontScale() const
{
    return m_heightScale > 0 ? std::clamp(m_heightScale, 0.5, 3.0) : 1.0;
}

MindMapContent MindMapNote::content() const
{
    QMutexLocker locker(&m_lock);
    return *m_content;
}

// Hands out the current content without copying it. A refresh puts a new object in its place and
// does not alter this one, so a caller can go on reading what it holds after the lock is released.
std::shared_ptr<const MindMapContent> MindMapNote::sharedContent() const
{
    QMutexLocker locker(&m_lock);
    return m_content;
}

// Takes no lock itself although the readers of m_content do, so the caller has to hold m_lock.
// `content` must not be null: the plain fields beside it are filled from it at once and have to
// change together with it.
void MindMapNote::setContent(std::shared_ptr<const MindMapContent> content, quint32 stamp)
{
    m_content = std::move(content);
    const QDateTime &date = m_content->refreshDate;
    // An invalid date becomes the smallest value, so it compares as older than any real one.
    m_contentDateMs = date.isValid() ? date.toMSecsSinceEpoch() : LLONG_MIN;
    m_contentLinks = !m_content->links.isEmpty();
    m_contentNoteEmpty = m_content->noteEmpty;
    m_settingsStamp = stamp;
}

QDateTime MindMapNote::refreshDate() const
{
    QMutexLocker locker(&m_lock);
    return m_content->refreshDate;
}

RgbaColor MindMapNote::pathColor() const
{
    QMutexLocker locker(&m_lock);
    return m_pathColor;
}

void MindMapNote::setPathColor(const RgbaColor &c)
{
    QMutexLocker locker(&m_lock);
    m_pathColor = c;
}

void MindMapNote::setNote(std::shared_ptr<CvBookNote> note, const MindMapNote *cacheFrom)
{
    // The id is read in a statement of its own because the call below moves `note` away, and the
    // order in which arguments are evaluated is not fixed.
    const QString id = note ? note->noteid() : QString();
    setNote(std::move(note), cacheFrom, id);
}

void MindMapNote::setNote(
    std::shared_ptr<CvBookNote> note, const MindMapNote *cacheFrom, const QString &noteid)
{
    m_note = std::move(note);
    m_noteid = noteid;
    // Marked dirty and refreshed at once: what checkDirty does for a dirty node, in one lock.
    QMutexLocker locker(&m_lock);
    m_dirty = false;
    refreshFromNote(cacheFrom);
}

// Test, clearing and refresh happen under one lock: a second thread that arrives meanwhile waits,
// then finds the flag clear and returns with the new content in place.
void MindMapNote::checkDirty(const MindMapNote *cacheFrom)
{
    QMutexLocker locker(&m_lock);
    if (!m_dirty)
        return;
    m_dirty = false;
    refreshFromNote(cacheFrom);
}

// Rebuilds whether or not the node is dirty, and takes nothing over from another node.
void MindMapNote::refresh()
{
    // Under the content lock like checkDirty: a drawing thread never sees half a refresh.
    QMutexLocker locker(&m_lock);
    refreshFromNote(nullptr);
}

// ---- Rebuilds -------------------------------------------------------------------------------------

bool MindMapNote::canBeReusedFor(const BuildSetup &setup) const
{
    // These are the settings reuseFor() does not put right on an existing node, so a node that
    // differs in one of them has to be made anew. The scale is compared exactly.
    return m_note && !m_nullMode && m_questionMode == setup.questionMode
        && m_delayUpdateShapeLayers == setup.delayUpdateShapeLayers && m_heightScale == setup.heightScale;
}

// Brings a node kept from an earlier build to the state the new build expects and answers whether
// it must be laid out again. Call it only after canBeReusedFor() has agreed. Values are compared
// before they are written, so a node that already fits is left alone and its content is not
// refreshed.
bool MindMapNote::reuseFor(const BuildSetup &setup, const std::shared_ptr<CvBookNote> &note)
{
    if (m_note != note)
        m_note = note;
    const bool sameTitles = madeWithSettingsOfNow();
    // A new fill colours the node's switch and the line to it: both drawn again.
    bool relayout = !(m_backgroundColor == setup.backgroundColor);
    if (!sameTitles || relayout || !(m_borderColor == RgbaColor::black())
        || m_noteFontSize != kDefaultNoteFontSize || m_highlightFontSize != kDefaultHighlightFontSize
        || m_minHighlightFontSize != kDefaultMinHighlightFontSize
        || m_subnoteFontSize != kDefaultSubnoteFontSize) {
        QMutexLocker locker(&m_lock);
        m_backgroundColor = setup.backgroundColor;
        m_borderColor = RgbaColor::black();
        m_noteFontSize = kDefaultNoteFontSize;
        m_highlightFontSize = kDefaultHighlightFontSize;
        m_minHighlightFontSize = kDefaultMinHighlightFontSize;
        m_subnoteFontSize = kDefaultSubnoteFontSize;
        // The content taken over from itself, as from a cache node: the title as the settings
        // show it now, and the line colour of the fill.
        m_dirty = false;
        refreshFromNote(this);
    }
    if (m_maxBoxSize != 65536)
        m_maxBoxSize = 65536;
    if (m_leftMode)
        m_leftMode = false;
    if (m_clearBackground)
        m_clearBackground = false;
    if (m_deactive)
        m_deactive = false;
    if (m_hidden)
        m_hidden = false;
    if (m_lastLabelClick || m_lastLabelClickIndex || m_lastNoteSubIndex)
        clearLastLabelClick();
    if (m_expandSwitch != setup.expandSwitch) {
        m_expandSwitch = setup.expandSwitch;
        // How far the subtree reaches depends on whether it is expanded, so the cached bounds no
        // longer hold.
        m_boundsDirty = true;
        relayout = true;
    }
    if (m_layoutMode != setup.layoutMode) {
        m_layoutMode = setup.layoutMode;
        relayout = true;
    }
    // Shapes may be absent even when no setting differed, for instance after setChildNotes()
    // dropped them; the node then needs a layout all the same.
    return relayout || !m_shapesBuilt;
}

// Answers true when the list was replaced, which drops the shapes without a layout: that is left
// to the caller. The comparison is by node and order, so the same two children swapped count as a
// change.
bool MindMapNote::keepOrSetChildNotes(QList<std::shared_ptr<MindMapNote>> children)
{
    // The child list is written only on this thread, so reading it here needs no lock; read
    // through a const view, since a drawing thread may share its data (a write would detach it).
    const QList<std::shared_ptr<MindMapNote>> &current = m_childNotes;
    bool same = children.size() == current.size();
    for (qsizetype i = 0; same && i < children.size(); ++i)
        same = children.at(i) == current.at(i);
    if (!same) {
        setChildNotes(std::move(children), false);
        return true;
    }
    // An unchanged list does not prove the links upwards: a child may have been given another
    // parent since, or its parent pointer may have been reset.
    if (!children.isEmpty()) {
        const std::weak_ptr<MindMapNote> self = weak_from_this();
        for (const auto &child : std::as_const(children)) {
            const std::weak_ptr<MindMapNote> &parent = child->m_parentNote;
            // Neither pointer ordering before the other means both share one owner. This compares
            // without locking the weak pointers, and an empty one also counts as different.
            if (parent.owner_before(self) || self.owner_before(parent)) {
                child->m_parentNote = self;
                child->m_parent = this;
            }
        }
    }
    return false;
}

// ---- Tree ---------------------------------------------------------------------------------------

QList<std::shared_ptr<MindMapNote>> MindMapNote::childNotes() const
{
    // The copy shares its data with the member, so it costs little, and a caller can loop over it
    // while setChildNotes() replaces the list.
    QMutexLocker locker(&m_noteLock);
    return m_childNotes;
}

void MindMapNote::setChildNotes(QList<std::shared_ptr<MindMapNote>> children, bool layout)
{
    // Declared outside the locked block so that it keeps the former children alive while they are
    // unlinked; those that lose their last owner are destroyed after the lock is released.
    QList<std::shared_ptr<MindMapNote>> old;
    {
        QMutexLocker locker(&m_noteLock);
        old = m_childNotes;
        m_childShapeLayers.clear();
        m_shapesBuilt = false;
        m_childNotes = children;
    }
    // Unlinking comes before linking, since a child in both lists would otherwise end without a
    // parent. A child that already belongs to another node keeps that parent.
    for (const auto &child : std::as_const(old)) {
        if (child && child->m_parentNote.lock().get() == this) {
            child->m_parentNote.reset();
            child->m_parent = nullptr;
        }
    }
    // Empty unless a shared_ptr owns this node, so children can be given only to a node that is
    // held by one.
    const std::weak_ptr<MindMapNote> self = weak_from_this();
    for (const auto &child : std::as_const(children)) {
        if (child) {
            child->m_parentNote = self;
            child->m_parent = this;
        }
    }
    if (layout)
        layoutChildren(true);
}

void MindMapNote::addChild(const std::shared_ptr<MindMapNote> &child)
{
    insertChild(child, nullptr);
}

// Puts `child` before `sibling`, or at the end when `sibling` is null or not among the children.
// The child first leaves its old place, so that its note is not listed under two parents.
void MindMapNote::insertChild(
    const std::shared_ptr<MindMapNote> &child, const std::shared_ptr<MindMapNote> &sibling)
{
    if (!child || child.get() == this)
        return;
    if (child->parentNote())
        child->removeFromParent();
    else
        NoteTreeEdit::detach(child->m_note);
    // Read only after the child has left its old place, which may have been this very list. With
    // children a, b, c, putting c before a first leaves a, b; a is then at 0 and the result is c,
    // a, b. A list read earlier would hold c twice.
    QList<std::shared_ptr<MindMapNote>> list = childNotes();
    const qsizetype at = sibling ? list.indexOf(sibling) : -1;
    if (at >= 0)
        list.insert(at, child);
    else
        list.append(child);
    setChildNotes(list);
    saveMindLinks();
}

void MindMapNote::removeFromParent()
{
    const std::shared_ptr<MindMapNote> parent = parentNote();
    if (!parent)
        return;
    QList<std::shared_ptr<MindMapNote>> list = parent->childNotes();
    const qsizetype at = list.indexOf(shared_from_this());
    if (at >= 0) {
        // The parent's list may hold the last reference to this node, and m_note is still used
        // below, so the caller has to own a reference throughout.
        list.removeAt(at);
        parent->setChildNotes(list);
        parent->saveMindLinks();
    }
    if (!m_note)
        return;
    // In a focused map the focus note's children are the roots: the note goes there.
    if (const auto topic = CvModelTool::sharedInstance()->getTopicFromId(m_note->topicid())) {
        if (const auto focus = topic->focusNote())
            NoteTreeEdit::move(m_note, *focus, nullptr);
    }
}

// Answers the node itself when it has no parent.
std::shared_ptr<MindMapNote> MindMapNote::rootParent()
{
    std::shared_ptr<MindMapNote> node = shared_from_this();
    while (auto parent = node->parentNote())
        node = parent;
    return node;
}

std::shared_ptr<MindMapNote> MindMapNote::prevSibling() const
{
    const auto parent = parentNote();
    if (!parent)
        return nullptr;
    const auto siblings = parent->childNotes();
    // Starts at 1 because the first child has nothing before it; for that one the loop finds no
    // match and the answer is null.
    for (qsizetype i = 1; i < siblings.size(); ++i) {
        if (siblings[i].get() == this)
            return siblings[i - 1];
    }
    return nullptr;
}

std::shared_ptr<MindMapNote> MindMapNote::nextSibling() const
{
    const auto parent = parentNote();
    if (!parent)
        return nullptr;
    const auto siblings = parent->childNotes();
    for (qsizetype i = 0; i + 1 < siblings.size(); ++i) {
        if (siblings[i].get() == this)
            return siblings[i + 1];
    }
    return nullptr;
}

// A node counts as its own descendant here, so a caller who wants true descendants has to rule out
// equality first.
bool MindMapNote::isDescendantOfNote(const MindMapNote *node) const
{
    if (node == this)
        return true;
    for (auto parent = parentNote(); parent; parent = parent->parentNote()) {
        if (parent.get() == node)
            return true;
    }
    return false;
}

// Lists the subtree without this node, each parent ahead of its children and siblings in order.
// Children go on the stack reversed so that the first is taken first: A with child A1, followed by
// B, comes out as A, A1, B.
QList<std::shared_ptr<MindMapNote>> MindMapNote::allChildren() const
{
    QList<std::shared_ptr<MindMapNote>> out;
    QList<std::shared_ptr<MindMapNote>> stack = childNotes();
    std::reverse(stack.begin(), stack.end());
    while (!stack.isEmpty()) {
        std::shared_ptr<MindMapNote> node = stack.takeLast();
        out.append(node);
        const auto children = node->childNotes();
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            stack.append(*it);
    }
    return out;
}

QList<std::shared_ptr<MindMapNote>> MindMapNote::getAllNotes(bool visibleOnly)
{
    // isHidden() looks at the ancestors once, here; further down each node's own flag is enough,
    // because the walk does not go below a hidden or collapsed node.
    if (visibleOnly && isHidden())
        return {};
    QList<std::shared_ptr<MindMapNote>> out { shared_from_this() };
    if (visibleOnly && !m_expandSwitch)
        return out;
    QList<std::shared_ptr<MindMapNote>> stack = childNotes();
    std::reverse(stack.begin(), stack.end());
    while (!stack.isEmpty()) {
        std::shared_ptr<MindMapNote> node = stack.takeLast();
        if (visibleOnly && node->m_hidden)
            continue;
        out.append(node);
        // A collapsed node is itself visible, so it is listed and only its children are left out.
        if (visibleOnly && !node->m_expandSwitch)
            continue;
        const auto children = node->childNotes();
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            stack.append(*it);
    }
    return out;
}

// The node's own expand switch plays no part: it hides what is below the node, not the node.
bool MindMapNote::isHidden() const
{
    for (auto parent = parentNote(); parent; parent = parent->parentNote()) {
        if (parent->m_hidden || !parent->m_expandSwitch)
            return true;
    }
    return m_hidden;
}

bool MindMapNote::hasLinksInChildren(const QHash<QString, QList<MindMapLink>> &reverse) const
{
    // The walk begins with this node, so its own links count too. Links are looked for in both
    // directions: those the note holds, and its id as a key of `reverse`. The stack holds bare
    // pointers, so the tree must not change meanwhile.
    QList<const MindMapNote *> stack { this };
    while (!stack.isEmpty()) {
        const MindMapNote *node = stack.takeLast();
        if (node->m_note
            && (!node->m_note->linkNotes().isEmpty() || reverse.contains(node->m_note->noteid())))
            return true;
        for (const auto &child : node->childNotes())
            stack.append(child.get());
    }
    return false;
}

bool MindMapNote::sortChildrenByFloatViewPos(const QPointF &point,
    const std::shared_ptr<MindMapNote> &dragged, const QList<std::shared_ptr<MindMapNote>> &group)
{
    const QList<std::shared_ptr<MindMapNote>> children = childNotes();
    const qsizetype old = children.indexOf(dragged);
    if (!dragged || old < 0)
        return false;
    // Siblings are compared by their vertical centres in these two layouts and by their horizontal
    // centres in the others.
    const bool across
        = m_layoutMode != LayoutMode::ChildrenRight && m_layoutMode != LayoutMode::IndentedBelow;
    auto isDragged = [&](const std::shared_ptr<MindMapNote> &n) { return n == dragged || group.contains(n); };
    // A floating node is measured as if its top left corner were at `point`. With vertical
    // centres, a dragged node 40 high at y 100 has its centre at 120 and goes after a sibling at y
    // 90 that is 50 high, whose centre is 115.
    auto centre = [&](const std::shared_ptr<MindMapNote> &n, bool floating) {
        QRectF b = n->allBounds();
        if (floating)
            b.moveTopLeft(point);
        return across ? b.x() + b.width() / 2 : b.y() + b.height() / 2;
    };
    QList<std::shared_ptr<MindMapNote>> sorted = children;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto &a, const auto &b) {
        // Two dragged nodes are compared by where they stand in the layout, not at `point`, where
        // they would share one corner and their sizes would decide the order.
        const bool both = isDragged(a) && isDragged(b);
        return centre(a, !both && isDragged(a)) < centre(b, !both && isDragged(b));
    });
    // Only a new index of the dragged node counts as a move; otherwise neither the tree nor the
    // notes are written.
    if (sorted.indexOf(dragged) == old)
        return false;
    setChildNotes(sorted);
    saveMindLinks();
    return true;
}

// ---- Persistence ----------------------------------------------------------------------------------

void MindMapNote::saveNotePos()
{
    // Only a root has a position of its own to keep; this returns early for a node that has a
    // parent.
    if (parentNote() || !m_note)
        return;
    const QString before = m_note->mindpos();
    m_note->setMindposByPoint(m_frame.topLeft());
    // Compared in the stored form after writing, so saving an unmoved root changes neither the
    // note's date nor the notebook's dirty state.
    if (m_note->mindpos() == before)
        return;
    m_note->setNote_date(fnd::Clock::now());
    CvModelTool::sharedInstance()->setTopicDirty(m_note->topicid());
}

void MindMapNote::loadNotePos()
{
    if (parentNote() || !m_note)
        return;
    const std::optional<QPointF> at = m_note->pointValueFromMindpos();
    if (!at)
        return;
    // Only the top left corner comes from the note; the size stays. A note without a stored
    // position leaves the frame untouched.
    setFrame(QRectF(*at, m_frame.size()));
    refresh();
}

// Writes the child nodes' order into the note. It reads the current child list, so it has to
// follow setChildNotes(), as it does in insertChild() and removeFromParent().
void MindMapNote::saveMindLinks()
{
    if (!m_note)
        return;
    QStringList ids;
    for (const auto &child : childNotes()) {
        if (child && child->m_note)
            ids.append(child->m_note->noteid());
    }
    // The map shows every note of its notebook that is no other note's merged part: an id of such
    // a note that is not among the children has left this list. Any other id is kept.
    const QString topicid = m_note->topicid();
    CvModelTool *tool = CvModelTool::sharedInstance();
    NoteTreeEdit::setChildren(*m_note, ids, [&](const QString &id) {
        if (ids.contains(id))
            return true;
        // An id that finds no note, belongs to another notebook or is a merged part answers false
        // and so stays in the stored list, although the map shows no child for it.
        const auto note = tool ? tool->getNoteFromId(id) : nullptr;
        return note && note->topicid() == topicid && note->groupnoteid().isEmpty();
    });
}
