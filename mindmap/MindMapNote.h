#pragma once
// One node of a mind map: a plain object (not a view) bound to one note, with its parent and
// ordered children, its rectangle on the 1,000,000-point canvas, the modes that decide how its
// children are placed, the content measured from its note and the shapes of the lines to its
// children. The tree builder (MindMapTree) makes one per note of a map; outline, review and
// exports make detached nodes to measure a note with its children.
//
// The node keeps two things in its note: `mindpos` (a root's position and any node's width and
// text scale, see CvBookNote::setMindposByPoint) and `mindlinks` (its children's ids in order).
// None of its operations saves, opens an undo group or notifies: the caller edits through
// EditCommit around them.
//
// Sources: MindMapNote.cpp (state, tree, persistence), MindMapNoteLayout.cpp (layout, regions,
// connection shapes), MindMapNoteContent.cpp (content and measuring), MindMapNoteBadge.cpp (page
// badge, frames, render shapes), MindMapNoteLabels.cpp (labels and tap tests),
// MindMapNoteDrawing.cpp and MindMapNoteRichText.cpp (drawing).
//
// Thread contract: a tree is built, laid out and changed on one thread (the main thread for the
// map on screen, a worker for an off-screen render), which also owns its note records. Drawing
// threads may read a node meanwhile: content() under `lock`, childNotes() and the shape lists
// under `noteLock`, each swapped whole, so a reader sees the old set or the new one. Nodes are
// shared pointers, so a rebuild never frees a node a tile still draws. Every walk over depth is
// iterative: a chain of thousands of nested notes never exhausts the stack.
#include "base/RgbaColor.h"
#include "mindmap/MindMapContent.h"
#include "mindmap/MindMapImageCache.h"
#include "mindmap/MindMapLabel.h"
#include "mindmap/MindMapShape.h"
#include "platform/uikit/AttributedString.h"
#include "platform/uikit/Path.h"
#include "platform/uikit/TileDrawContext.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>

#include <atomic>
#include <climits>
#include <memory>
#include <optional>

class CvBookNote;
class MindMapDrawGeometry;
class QPainter;
struct MindMapLink;

class MindMapNote : public std::enable_shared_from_this<MindMapNote>
{
public:
    // Where the children go: a column to the right, vertically centred; a column below and
    // indented; a row below, horizontally centred.
    enum class LayoutMode { ChildrenRight = 0, IndentedBelow = 1, CentredBelow = 2 };

    static constexpr qreal kDefaultNoteFontSize = 48;
    static constexpr qreal kDefaultHighlightFontSize = 34;
    static constexpr qreal kDefaultMinHighlightFontSize = 24;
    static constexpr qreal kDefaultSubnoteFontSize = 28;
    // Spacing of the layout, in canvas points.
    static constexpr qreal kSiblingGap = 60;
    static constexpr qreal kChildOffset = 250;
    static constexpr qreal kIndent = 200;
    static constexpr qreal kCollapsedExtension = 50;
    static constexpr qreal kSwitchSize = 50;
    // User defaults read by every content refresh.
    static const QString kNoteFontKey; // "corvane_notefont"
    static const QString kHighlightFontKey; // "corvane_highlightfont"
    static const QString kNoUpperCaseTitleKey; // "corvane_nouppercasetitle"

    MindMapNote();
    ~MindMapNote();
    MindMapNote(const MindMapNote &) = delete;
    MindMapNote &operator=(const MindMapNote &) = delete;

    // ---- Record and content -----------------------------------------------------------------
    std::shared_ptr<CvBookNote> note() const { return m_note; }
    // The same without a copy, for walks over thousands of nodes.
    const std::shared_ptr<CvBookNote> &noteRef() const { return m_note; }
    // The note's id as it was when the note was set.
    const QString &noteid() const { return m_noteid; }
    // Keeps the note and computes its content at once; `cacheFrom` (a node of an earlier build for
    // the same, unchanged note, or null) hands over its measured content.
    void setNote(std::shared_ptr<CvBookNote> note, const MindMapNote *cacheFrom = nullptr);
    // The same, given the note's id already read (a build reads it once for its index).
    void setNote(std::shared_ptr<CvBookNote> note, const MindMapNote *cacheFrom, const QString &noteid);
    // When the content is dirty: recomputes it (with the cache node) under the content lock.
    void checkDirty(const MindMapNote *cacheFrom);
    // Recomputes the content without a cache, also when not dirty, under the content lock.
    void refresh();
    // The text scale: heightScale limited to 0.5 ... 3, or 1 when none is stored.
    qreal fontScale() const;
    // A copy of the content, taken under the content lock (any thread).
    MindMapContent content() const;
    // The content itself, immutable: a refresh replaces it whole (any thread).
    std::shared_ptr<const MindMapContent> sharedContent() const;
    // Of the content, on the tree's thread (which alone replaces it): the note date it was
    // computed for in ms since the epoch (LLONG_MIN for none), whether it lists links to other
    // notes, and whether its note has nothing to show (no title, excerpt, comments or children).
    qint64 contentDateMs() const { return m_contentDateMs; }
    bool contentHasLinks() const { return m_contentLinks; }
    bool contentNoteEmpty() const { return m_contentNoteEmpty; }
    // The note date the content was computed for.
    QDateTime refreshDate() const;
    // Empties the calling thread's caches of notebook records (the page badges' lookups) and of
    // fonts resolved by name.
    static void freeCachedTopics();
    // While one lives on a thread, content refreshes on that thread read the font and title
    // settings once (when it is made) instead of once per node: a build of thousands of nodes.
    class SettingsScope
    {
    public:
        SettingsScope();
        ~SettingsScope();
        SettingsScope(const SettingsScope &) = delete;
        SettingsScope &operator=(const SettingsScope &) = delete;
    };

    // ---- Rebuilds (MindMapNote.cpp) ------------------------------------------------------------
    // What a tree build sets on every node it makes, from the note's stored columns and the map.
    struct BuildSetup
    {
        bool delayUpdateShapeLayers = false;
        qreal heightScale = 0;
        bool expandSwitch = true;
        bool questionMode = false;
        RgbaColor backgroundColor;
        LayoutMode layoutMode = LayoutMode::ChildrenRight;
    };
    // Whether a build may hand this node of an earlier build on whole, as the node of its note
    // (unchanged since the node's content was computed), instead of making a new one from it: its
    // content was measured in the same mode and text scale, and it draws its lines the same way.
    bool canBeReusedFor(const BuildSetup &setup) const;
    // Sets the node up for the build as a new node with this note and `setup` would be: the modes,
    // colours and flags a new node has, no tap state, the title settings of now. Its content,
    // size, children, frame and lines are kept; the build lays out only what changed. Answers
    // whether its own children must be laid out again (expand state, layout mode or fill changed).
    // A tile may be drawing the node meanwhile: what drawing reads changes under `lock`, or is
    // atomic, and only when it differs.
    bool reuseFor(const BuildSetup &setup, const std::shared_ptr<CvBookNote> &note);
    // For a build that reuses this node: `children` become its child list (each child's parent
    // this node) unless it holds them already, in that order. Answers whether the list changed.
    bool keepOrSetChildNotes(QList<std::shared_ptr<MindMapNote>> children);
    // A reused node that is a root of the new build forgets the parent it had.
    void clearParentNote()
    {
        if (!m_parentNote.expired())
            m_parentNote.reset();
        m_parent = nullptr;
    }

    // ---- Tree ----------------------------------------------------------------------------------
    std::shared_ptr<MindMapNote> parentNote() const { return m_parentNote.lock(); }
    // Where the parent is, or was: null for a root. Only to compare with nodes in hand, without
    // reading the parent; it may point at a parent already gone, which parentNote() tells.
    const MindMapNote *parentAddress() const { return m_parent; }
    QList<std::shared_ptr<MindMapNote>> childNotes() const;
    // Replaces the children whole (old children lose their parent, the line shapes are dropped);
    // with `layout`, lays the children and every ancestor out.
    void setChildNotes(QList<std::shared_ptr<MindMapNote>> children, bool layout = true);
    // Moves `child` here (out of its parent node, or out of its note's parent in the store) as the
    // last child, or before `sibling` when that is a child; dates this note and saves mindlinks.
    void addChild(const std::shared_ptr<MindMapNote> &child);
    void insertChild(const std::shared_ptr<MindMapNote> &child, const std::shared_ptr<MindMapNote> &sibling);
    // Takes the node out of its parent (saving the parent's mindlinks). In a notebook with a focus
    // note, that note adopts this node's note, so it becomes a root of the focused map.
    void removeFromParent();
    std::shared_ptr<MindMapNote> rootParent();
    std::shared_ptr<MindMapNote> prevSibling() const;
    std::shared_ptr<MindMapNote> nextSibling() const;
    // True when `node` is this node or one of its ancestors.
    bool isDescendantOfNote(const MindMapNote *node) const;
    // Every descendant, depth first.
    QList<std::shared_ptr<MindMapNote>> allChildren() const;
    // This node and its descendants, depth first; `visibleOnly` leaves out hidden nodes with their
    // subtrees and the children of collapsed nodes (empty for a hidden node).
    QList<std::shared_ptr<MindMapNote>> getAllNotes(bool visibleOnly);
    // Hidden itself, or under a hidden or collapsed ancestor.
    bool isHidden() const;
    // This note or a descendant links to other notes, or `reverse` holds links to one of them.
    bool hasLinksInChildren(const QHash<QString, QList<MindMapLink>> &reverse) const;
    // Re-orders the children while `dragged` (with `group`) floats at `point`: true when it moved
    // to another index (then the children are replaced, laid out and saved).
    bool sortChildrenByFloatViewPos(const QPointF &point, const std::shared_ptr<MindMapNote> &dragged,
        const QList<std::shared_ptr<MindMapNote>> &group);

    // ---- Persistence in the note -------------------------------------------------------------
    // Roots only: the frame origin into mindpos; a change dates the note and marks its notebook.
    void saveNotePos();
    // Roots only: moves the node (with its subtree) to its stored position and refreshes it.
    void loadNotePos();
    // The children's ids into mindlinks (nil without children); a change dates the note and marks
    // its notebook.
    void saveMindLinks();

    // ---- Layout and regions (MindMapNoteLayout.cpp) ------------------------------------------
    void layoutChildren(bool propagate = true);
    // Lays the children out without propagating, as a build does for every node. `previous` (a
    // node of an earlier build for the same note, or null) hands over its lines and switch when
    // it made them for the same places, colours and children: most nodes of a rebuild.
    void layoutChildrenLike(const MindMapNote *previous);
    bool expandSwitch() const { return m_expandSwitch; }
    // Lays out when the value changes and the node has children.
    void setExpandSwitch(bool expand);
    QRectF frame() const { return m_frame; }
    // Moves and resizes the node; every descendant moves by the same offset.
    void setFrame(const QRectF &frame);
    // The node with its shown subtree (cached; a collapsed node adds room for its switch).
    QRectF allBounds() const;
    QRectF allBoundsOneLevel() const;
    QRectF switchBound() const;
    QRectF resizeBoundForScale(qreal scale) const;
    QRectF badgeFrame() const;
    QRectF audioFrame() const;

    // ---- Connection shapes (MindMapNoteLayout.cpp) ---------------------------------------------
    void updateShapeLayers();
    // Node-local paths; the lines of a layout-mode-2 node leave and arrive vertically.
    ui::Path pathFromPoint(const QPointF &from, const QPointF &to) const;
    // Canvas path from this node to a child placed at `rect`.
    ui::Path pathToNoteFrame(const QRectF &rect) const;
    QList<MindMapShape> childShapeLayers() const;
    // The expand switch's circle and bars (made with the lines for a node with children, on demand
    // for a leaf, which never shows one).
    QList<MindMapShape> switchLayer() const;
    // Copies of the lines and switches of this node and its descendants, in canvas coordinates.
    QList<MindMapShape> getAllPaths(bool visibleOnly) const;
    // A closed rounded rectangle inset 2 points on every side.
    static ui::Path createPathFromBounds(const QRectF &bounds, qreal radius);
    static ui::Path createCirclePath(const QRectF &rect);
    static ui::Path pathRoundRect(const QRectF &rect, qreal radius);

    // ---- Content (MindMapNoteContent.cpp) -----------------------------------------------------
    void refreshBadge();
    QString getNoteTitleText(const CvBookNote &note) const;
    QString getNoteHighlightText(const CvBookNote &note) const;
    QVariantMap getNoteHighlightPic(const CvBookNote &note) const;
    // (width, height) of the text wrapped at `width`: 0 high when empty, else the bounding height.
    static QSizeF heightFromString(const QString &text, const std::optional<QFont> &font, qreal width);
    // (width, the wrapped height rounded up to an even number plus 20).
    static QSizeF boundingHeightForWidth(qreal width, const ui::AttributedString &text);
    // The link comment band under a canvas point: the linked note's id and the band on the canvas.
    struct LinkHit
    {
        QString noteid;
        QRectF rect;
    };
    std::optional<LinkHit> linkNoteFromPos(const QPointF &point) const;
    // The platform font of that name; a name not installed takes a substitute (nothing is reset).
    static QFont createWithFontName(const QString &name, qreal size);
    // The content's own geometry below (regions, frames, render shapes, link bands) reads the
    // content without taking `lock`: call it on the tree's thread, or holding `lock` as drawing
    // does.
    // The styled outline and excerpt box drawing fills and strokes (node-local).
    struct RenderShapes
    {
        MindMapShape boundary;
        MindMapShape txtboundary;
        QFont noteTextFont;
        QFont highlightTextFont;
        QFont subnoteTextFont;
        QRectF subnoteTextBounds;
    };
    RenderShapes prepareVMResource() const;
    // The same for a node of `size` (a tile draws at the size a geometry capture froze).
    RenderShapes prepareVMResource(const QSizeF &size) const;
    QRectF titleFrame() const;
    QRectF highlightTextFrame() const;
    // The page badge's text of the note's place in its book, or empty.
    QString pageNoString() const;

    // ---- Labels and tap tests (MindMapNoteLabels.cpp) -----------------------------------------
    MindMapLabel labelOfSubIndex(qint64 index) const;
    // True when the canvas point hits a label; the tap state then holds it.
    bool checkTapCharIndex(const QPointF &point);
    // The character index under a point relative to the label's rectangle (after the character
    // when the point is in its right half).
    qint64 checkTapCharIndex(const QPointF &point, const MindMapLabel &label) const;
    ui::AttributedString attributedTextOfLabel(const MindMapLabel &label, qreal *height) const;
    static ui::AttributedString attributedTextOfText(const QString &text, const QFont &font);
    static QRectF boundingRectForCharacter(
        const ui::AttributedString &text, int start, int length, const QSizeF &size);
    // The label last hit (not valid when the last tap hit none).
    MindMapLabel lastLabelClick() const { return m_lastLabelClick ? *m_lastLabelClick : MindMapLabel(); }
    qint64 lastLabelClickIndex() const { return m_lastLabelClickIndex; }
    qint64 lastNoteSubIndex() const { return m_lastNoteSubIndex; }
    // Forgets the last hit: the next edit without a click starts on the title.
    void clearLastLabelClick()
    {
        m_lastLabelClick.reset();
        m_lastLabelClickIndex = 0;
        m_lastNoteSubIndex = 0;
    }

    // ---- Drawing (MindMapNoteDrawing.cpp) -----------------------------------------------------
    // The painter's y axis points down and its coordinates are the canvas's; the clip box is in
    // canvas points. Drawing reads only the node's content, frame and shapes (never a record), so
    // it runs on any thread. What differs by thread: off the main thread a clip box at least
    // `maxBoxSize` wide shows simplified boxes, and link items show their link icon. A PDF page
    // always draws every node in full, on any thread as on the main thread.
    using DrawTarget = ui::TileDrawContext::Target;
    // The node, its expand switch and every shown descendant that meets the clip box: per child
    // its line, then its subtree, so later children paint over earlier ones. With `geometry` (a
    // capture made after layout, see MindMapDrawGeometry) frames, bounds and hidden flags come
    // from the capture, nodes it lacks are left out and delayed lines are not built here: the
    // form for tiles drawn while the main thread lays the tree out.
    void drawTreeInContext(QPainter &painter, MindMapImageCache &cache, const QRectF &clipbox,
        DrawTarget target = DrawTarget::Tile, const MindMapDrawGeometry *geometry = nullptr);
    // Builds the delayed lines that drawTreeInContext() without a capture would build on its way
    // over this tree and `clipbox`, so that a capture taken afterwards draws them too. Main thread.
    void buildLinesForDrawing(const QRectF &clipbox);
    // This node only (an empty clip box never takes the simplified-box shortcut).
    void drawInContext(QPainter &painter, MindMapImageCache &cache, const QRectF &clipbox,
        DrawTarget target = DrawTarget::Tile) const;
    void drawInContext(QPainter &painter, MindMapImageCache &cache) const
    {
        drawInContext(painter, cache, QRectF());
    }
    // Asks the main thread (RenderRichView, this node as sender) to render a rich comment: the
    // request's "lock" is signalled when its "retImageDic" holds the picture. Main thread.
    void renderHtml(const QVariantMap &request) const;
    // How long a drawing thread waits for a rich comment's picture (15 s; tests shorten it).
    static constexpr int kRichTextWaitMs = 15000;
    static int richTextWaitMs();
    static void setRichTextWaitMs(int ms);

    // ---- Plain properties --------------------------------------------------------------------
    LayoutMode layoutMode() const { return m_layoutMode; }
    void setLayoutMode(LayoutMode mode) { m_layoutMode = mode; }
    bool hidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    bool leftMode() const { return m_leftMode; }
    void setLeftMode(bool left) { m_leftMode = left; }
    qreal heightScale() const { return m_heightScale; }
    void setHeightScale(qreal scale) { m_heightScale = scale; }
    int maxBoxSize() const { return m_maxBoxSize; }
    void setMaxBoxSize(int size) { m_maxBoxSize = size; }
    bool questionMode() const { return m_questionMode; }
    void setQuestionMode(bool on) { m_questionMode = on; }
    bool nullMode() const { return m_nullMode; }
    void setNullMode(bool on) { m_nullMode = on; }
    bool clearBackground() const { return m_clearBackground; }
    void setClearBackground(bool on) { m_clearBackground = on; }
    bool deactive() const { return m_deactive; }
    void setDeactive(bool on) { m_deactive = on; }
    bool delayUpdateShapeLayers() const { return m_delayUpdateShapeLayers; }
    void setDelayUpdateShapeLayers(bool delay) { m_delayUpdateShapeLayers = delay; }
    RgbaColor backgroundColor() const { return m_backgroundColor; }
    // The colours are written under `lock`: a tile may be drawing the node.
    void setBackgroundColor(const RgbaColor &c)
    {
        QMutexLocker locker(&m_lock);
        m_backgroundColor = c;
    }
    RgbaColor borderColor() const { return m_borderColor; }
    void setBorderColor(const RgbaColor &c)
    {
        QMutexLocker locker(&m_lock);
        m_borderColor = c;
    }
    RgbaColor pathColor() const;
    void setPathColor(const RgbaColor &c);
    qreal noteFontSize() const { return m_noteFontSize; }
    void setNoteFontSize(qreal s) { m_noteFontSize = s; }
    qreal highlightFontSize() const { return m_highlightFontSize; }
    void setHighlightFontSize(qreal s) { m_highlightFontSize = s; }
    qreal minHighlightFontSize() const { return m_minHighlightFontSize; }
    void setMinHighlightFontSize(qreal s) { m_minHighlightFontSize = s; }
    qreal subnoteFontSize() const { return m_subnoteFontSize; }
    void setSubnoteFontSize(qreal s) { m_subnoteFontSize = s; }
    // The locks drawing takes: `lock` around content, `noteLock` around the child and shape lists.
    QMutex &lock() const { return m_lock; }
    QMutex &noteLock() const { return m_noteLock; }

private:
    // The settings one content refresh reads.
    struct Settings
    {
        QString titleFont;
        QString excerptFont;
        bool upperCaseTitles = true;
    };
    static Settings readSettings();
    // Whether the content was made with the title and font settings of now (read as
    // readSettings); a yes is remembered until the settings change.
    bool madeWithSettingsOfNow();
    // The stamp of the settings last read on this thread: it changes when they change.
    static quint32 settingsStamp();
    // Replaces the content (under m_lock) and keeps its stamp; `stamp` names the settings it was
    // made with (0: not known).
    void setContent(std::shared_ptr<const MindMapContent> content, quint32 stamp);
    // The line colour of a node without a note: the theme's tint, read once per SettingsScope.
    static RgbaColor defaultPathColor();
    // While a SettingsScope lives on this thread: the page badges measured so far (font and size
    // by badge text; the font follows from the text's length); null otherwise.
    static QHash<QString, std::pair<QFont, QSizeF>> *scopedBadges();
    void updateShapeLayers(const MindMapNote *previous);
    // The lines of `previous` when they run from `start` to the children where they are now,
    // each in its child's colour; nothing when any differs.
    std::optional<QList<MindMapShape>> sameLines(const MindMapNote *previous, const QPointF &start) const;
    static std::optional<ui::AttributedString> richTextOfItem(
        const QVariant &rtf, const QFont &base, qreal factor);
    static QSizeF sizeOfValue(const QVariant &value);
    struct DrawState;
    // drawInContext at `frame` (the live frame, or a capture's).
    void drawNode(QPainter &painter, MindMapImageCache &cache, const QRectF &clipbox, DrawTarget target,
        const std::optional<QRectF> &frame) const;
    void drawComments(QPainter &painter, const DrawState &state, qreal y) const;
    // A rich comment ("HtmlNote" without "rtf") as its picture in `rect` (MindMapNoteRichText.cpp).
    void drawHtmlPicture(
        QPainter &painter, const QVariantMap &item, const QRectF &rect, bool mainThread) const;
    void refreshFromNote(const MindMapNote *cache);
    void layOutComments(MindMapContent &c, const Settings &settings, qreal y);
    void computeBadge(MindMapContent &c) const;
    QPointF lineStart() const;
    QPointF switchCentre() const;
    QList<MindMapShape> makeSwitch() const;
    void placeChildren();
    QRectF collapsedBounds() const;

    // The record, the content's stamp, the tree links and the state a rebuild checks of every node
    // of the previous build come first, together: a rebuild reads them of thousands of nodes.
    std::shared_ptr<CvBookNote> m_note;
    QString m_noteid; // the note's id, read once when the note is set
    std::shared_ptr<const MindMapContent> m_content; // replaced whole under m_lock; pathColor with it
    qint64 m_contentDateMs = LLONG_MIN; // the content's refresh date in ms (LLONG_MIN for none)
    quint32 m_settingsStamp = 0; // the settings the content was made with (0: not known)
    bool m_contentLinks = false; // the content lists links to other notes
    bool m_contentNoteEmpty = true; // the content's noteEmpty
    bool m_dirty = true;
    bool m_shapesBuilt = false; // line shapes made since the children were last replaced
    bool m_expandSwitch = true;
    bool m_hidden = false;
    bool m_delayUpdateShapeLayers = false;
    LayoutMode m_layoutMode = LayoutMode::ChildrenRight;
    std::weak_ptr<MindMapNote> m_parentNote;
    MindMapNote *m_parent = nullptr; // what m_parentNote points to
    QList<std::shared_ptr<MindMapNote>> m_childNotes; // written under m_noteLock
    // The modes drawing reads are atomic: the search filter dims nodes while tiles draw them.
    std::atomic<bool> m_leftMode { false };
    std::atomic<bool> m_questionMode { false };
    std::atomic<bool> m_nullMode { false };
    std::atomic<bool> m_clearBackground { false };
    std::atomic<bool> m_deactive { false };
    std::atomic<int> m_maxBoxSize { 65536 };
    qreal m_heightScale = 0;
    RgbaColor m_backgroundColor = RgbaColor::white();
    RgbaColor m_borderColor = RgbaColor::black();
    qreal m_noteFontSize = kDefaultNoteFontSize;
    qreal m_highlightFontSize = kDefaultHighlightFontSize;
    qreal m_minHighlightFontSize = kDefaultMinHighlightFontSize;
    qreal m_subnoteFontSize = kDefaultSubnoteFontSize;
    qint64 m_lastLabelClickIndex = 0;
    qint64 m_lastNoteSubIndex = 0;
    std::optional<MindMapLabel> m_lastLabelClick; // made on the first hit: most nodes are never tapped

    QList<MindMapShape> m_childShapeLayers; // written under m_noteLock
    QList<MindMapShape> m_switchLayer; // written under m_noteLock

    QRectF m_frame { 0, 0, 200, 100 };
    mutable QRectF m_boundsCache;
    mutable bool m_boundsDirty = true;
    RgbaColor m_pathColor;

    mutable QMutex m_lock;
    mutable QMutex m_noteLock;
};
