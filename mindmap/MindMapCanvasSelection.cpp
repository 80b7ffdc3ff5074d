// The canvas's selection: entries replaced whole (kept ones first, in their old order), the
// branches above selected nodes opened, one mark per node kept at a constant size on screen, and
// the queries the selection operations use.
#include "base/views/CvThemeColors.h"
#include "mindmap/CommentButton.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapHost.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/SelContainView.h"
#include "model/CvBookNote.h"
#include "model/EditCommit.h"
#include "platform/uikit/Image.h"

#include "base/InterfaceTheme.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qreal kFrameBorder = 3; // screen points at any zoom
constexpr qreal kMarkBorder = 1.5;
constexpr qreal kMarkSide = SelContainLayer::kHandleSide; // the comment button's, as the handle's
constexpr qreal kMarkInset = SelContainLayer::kHandleInset;
constexpr qreal kFrameRadius = 32;
constexpr qreal kCommentMinZoom = 0.2;
constexpr qreal kSmallestResizeScale = 0.3;
const QColor kMarkBlue(0, 122, 255);

QColor themeBackground()
{
    return toQColor(InterfaceTheme::defaultBackgroundColor());
}

// A node with nothing to resize or comment on, as its content found its note (the content follows
// every edit of the note): a selection of thousands of nodes reads no record, and takes no lock
// (the canvas's tree is this thread's, which alone replaces the content).
bool isEmptyNode(const MindMapNote &node)
{
    return !node.noteRef() || node.contentNoteEmpty();
}

// What every mark of one selection change shares: the zoom, the theme's colour, the handles' look
// and the comment picture, looked up once for the whole selection rather than once a mark.
struct MarkLook
{
    qreal zoom = 1;
    qreal s = 1; // scaleForResize
    QColor background;
    std::shared_ptr<const ResizeHandleLook> handle;
    ui::Image comment;
};

// The handle's picture in the marks' blue, tinted again only when the picture itself changes:
// every handle shares this one copy.
std::shared_ptr<const ui::Image> tintedHandle()
{
    static ui::Image source;
    static std::shared_ptr<const ui::Image> tinted;
    const ui::Image current = ui::Image::imageNamed(QStringLiteral("resize50"));
    if (!tinted || !(current == source)) {
        source = current;
        tinted = std::make_shared<const ui::Image>(
            current.imageWithRenderingMode(ui::Image::RenderingMode::AlwaysTemplate)
                .imageWithTintColor(kMarkBlue));
    }
    return tinted;
}

bool wantsButton(const MindMapNote &node, bool multi, const MarkLook &look)
{
    return !multi && look.zoom > kCommentMinZoom && !node.questionMode();
}

// The comment button at the mark's lower left corner, sized for the zoom as the handle is.
void fitButton(ui::View &button, qreal markHeight, const MarkLook &look)
{
    const qreal s = look.s;
    button.setFrame(QRectF(kMarkInset / s, markHeight - kMarkInset / s, kMarkSide / s, kMarkSide / s));
    button.layer()->setBorderWidth(kMarkBorder / look.zoom);
    button.layer()->setCornerRadius(SelContainLayer::kHandleRadius / s);
}

void addButton(ui::View &mark, const std::shared_ptr<MindMapNote> &node, const MarkLook &look)
{
    auto button = std::make_shared<CommentButton>();
    fitButton(*button, mark.bounds().height(), look);
    button->setTag(SelContainView::kCommentButtonTag);
    button->setMnote(node);
    button->setImage(look.comment, ui::ControlStateNormal);
    button->setTintColor(kMarkBlue);
    button->setContentMode(ui::ContentMode::ScaleAspectFit);
    button->setBackgroundColor(look.background);
    button->layer()->setBorderColor(kMarkBlue);
    button->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    mark.addSubview(button);
}

void addResizeBar(
    SelContainView &mark, const std::shared_ptr<MindMapNote> &node, bool multi, const MarkLook &look)
{
    mark.setResizeHandle(look.handle);
    if (wantsButton(*node, multi, look))
        addButton(mark, node, look);
}

// The mark's blue frame is its own layer's border, and that layer draws its handle: a mark is one
// view.
std::shared_ptr<SelContainView> newMark(const QRectF &frame, const MarkLook &look)
{
    auto mark = std::make_shared<SelContainView>(frame);
    mark->layer()->setBorderColor(kMarkBlue);
    mark->layer()->setBorderWidth(kFrameBorder / look.zoom);
    mark->layer()->setCornerRadius(kFrameRadius);
    return mark;
}

// A spare mark, off the canvas, made to look as a new one on `node`: framed on it, shown, its
// border for the zoom, its handle shown or not, no comment button. Off the canvas nothing
// animates or lays out a mark, so it is placed on its layer directly.
void refitMark(SelContainView &mark, const QRectF &frame, bool wantHandle, const MarkLook &look)
{
    mark.setHidden(false);
    mark.layer()->setFrame(frame);
    mark.layer()->setBorderWidth(kFrameBorder / look.zoom);
    if (!mark.subviews().isEmpty()) {
        const auto subviews = mark.subviews(); // a copy: parts leave
        for (const auto &sub : subviews)
            sub->removeFromSuperview(); // a comment button
    }
    mark.setResizeHandle(wantHandle ? look.handle : nullptr);
}

MarkLook markLook(qreal zoom, qreal s)
{
    MarkLook look;
    look.zoom = zoom;
    look.s = s;
    look.background = themeBackground();
    auto handle = std::make_shared<ResizeHandleLook>();
    handle->picture = tintedHandle();
    handle->background = look.background;
    handle->border = kMarkBlue;
    handle->borderWidth = kMarkBorder / zoom;
    handle->scale = s;
    look.handle = std::move(handle);
    look.comment = ui::Image::imageNamed(QStringLiteral("commentfill50"))
                       .imageWithRenderingMode(ui::Image::RenderingMode::AlwaysTemplate);
    return look;
}

} // namespace

qreal MindMapCanvas::zoomScale() const
{
    return m_parentScrollView ? m_parentScrollView->zoomScale() : 1.0;
}

qreal MindMapCanvas::scaleForResize() const
{
    const float zoom = float(zoomScale());
    if (zoom < kSmallestResizeScale)
        return kSmallestResizeScale;
    return std::sqrt(kSmallestResizeScale / zoom) * zoom;
}

void MindMapCanvas::setSelViewLst(QList<MindMapSelEntry> entries)
{
    setSelViewLst(std::move(entries), true);
}

void MindMapCanvas::setSelViewLst(QList<MindMapSelEntry> entries, bool sort)
{
    QSet<QString> oldIds;
    QHash<QString, int> oldPlace;
    // The marks go from the last added, which lies on top: each leaves from the end of the list.
    for (auto it = m_selViewLst.crbegin(); it != m_selViewLst.crend(); ++it) {
        if (!it->view)
            continue;
        it->view->removeFromSuperview();
        if (m_spareMarks.size() < kSpareMarks)
            if (auto mark = std::dynamic_pointer_cast<SelContainView>(it->view))
                m_spareMarks.append(std::move(mark));
    }
    int place = 0;
    for (const MindMapSelEntry &entry : std::as_const(m_selViewLst)) {
        ++place;
        if (entry.note && !entry.note->noteid().isEmpty()) {
            oldIds.insert(entry.note->noteid());
            oldPlace.insert(entry.note->noteid(), place);
        }
    }
    entries.removeIf([](const MindMapSelEntry &e) { return !e.note; });
    // With nothing selected before every entry ranks alike: the order stays as given.
    if (sort && !oldPlace.isEmpty()) {
        auto rank = [&](const MindMapSelEntry &e) {
            return oldPlace.value(e.note->noteid(), std::numeric_limits<int>::max());
        };
        std::stable_sort(entries.begin(), entries.end(),
            [&](const MindMapSelEntry &a, const MindMapSelEntry &b) { return rank(a) < rank(b); });
    }
    // A read-only map opens the branches for display only: it never writes.
    const bool writes = !(m_parentScrollView && m_parentScrollView->readOnly());
    std::optional<EditCommit> edit;
    // Whether the set of selected ids changes: nothing selected before and something now, or else
    // the sets compared.
    const bool compareIds = !oldIds.isEmpty() || entries.isEmpty();
    QSet<QString> newIds;
    if (compareIds)
        newIds.reserve(entries.size());
    QList<MindMapSelEntry> selected;
    selected.reserve(entries.size());
    const bool multi = entries.size() > 1;
    const MarkLook look = markLook(zoomScale(), scaleForResize());
    // Branches opened by this change: a walk up from a node stops at one, whose own branches
    // above it were opened when it was reached.
    QSet<const MindMapNote *> opened;
    for (const MindMapSelEntry &entry : std::as_const(entries)) {
        if (compareIds)
            newIds.insert(entry.note->noteid());
        // Up to the first branch this change opened already, told by its address alone: a node
        // whose parent was opened for a sibling reads no more than itself.
        const MindMapNote *node = entry.note.get();
        std::shared_ptr<MindMapNote> up;
        while (node->parentAddress() && !opened.contains(node->parentAddress())) {
            up = node->parentNote();
            if (!up)
                break;
            opened.insert(up.get());
            up->setExpandSwitch(true);
            up->setHidden(false);
            const std::shared_ptr<CvBookNote> &note = up->noteRef();
            if (writes && note && note->mindclose()) {
                if (!edit)
                    edit.emplace();
                note->setMindclose(false);
            }
            node = up.get();
        }
        const bool empty = isEmptyNode(*entry.note);
        std::shared_ptr<SelContainView> mark;
        if (!m_spareMarks.isEmpty()) {
            mark = m_spareMarks.takeLast();
            refitMark(*mark, entry.note->frame(), !empty, look);
            if (!empty && wantsButton(*entry.note, multi, look))
                addButton(*mark, entry.note, look);
        } else {
            mark = newMark(entry.note->frame(), look);
            if (!empty)
                addResizeBar(*mark, entry.note, multi, look);
        }
        addSubview(mark);
        selected.append({ entry.note, mark });
    }
    if (edit)
        edit->commit();
    m_selViewLst = selected;
    m_focusNote = selected.size() == 1 ? selected.first().note : nullptr;
    if ((compareIds ? newIds != oldIds : !selected.isEmpty()) && m_host)
        m_host->mapSelectionChanged();
}

void MindMapCanvas::updateZoomOfSelViewLst()
{
    const bool multi = m_selViewLst.size() > 1;
    const MarkLook look = markLook(zoomScale(), scaleForResize());
    for (const MindMapSelEntry &entry : std::as_const(m_selViewLst)) {
        auto *mark = dynamic_cast<SelContainView *>(entry.view.get());
        if (!mark)
            continue;
        mark->layer()->setBorderWidth(kFrameBorder / look.zoom);
        ui::View *button = mark->viewWithTag(SelContainView::kCommentButtonTag);
        // A mark whose parts stay (a whole selection after a zoom) keeps them, re-sized; one that
        // gains or loses its comment button is rebuilt.
        const bool wantHandle = entry.note && !isEmptyNode(*entry.note);
        const bool wantButton = wantHandle && wantsButton(*entry.note, multi, look);
        if (bool(mark->resizeHandle()) != wantHandle || bool(button) != wantButton) {
            updateResizeBarForView(*mark, entry.note, multi);
            continue;
        }
        if (wantHandle)
            mark->setResizeHandle(look.handle);
        if (button)
            fitButton(*button, mark->bounds().height(), look);
    }
}

void MindMapCanvas::updateResizeBarForView(
    ui::View &view, const std::shared_ptr<MindMapNote> &node, bool multi)
{
    auto *mark = dynamic_cast<SelContainView *>(&view);
    if (!mark)
        return;
    mark->setResizeHandle(nullptr);
    // A copy: removing a subview changes the mark's list.
    const auto subviews = mark->subviews();
    for (const auto &sub : subviews)
        if (sub->tag() == SelContainView::kCommentButtonTag)
            sub->removeFromSuperview();
    mark->setClipsToBounds(false);
    if (!node || isEmptyNode(*node))
        return;
    addResizeBar(*mark, node, multi, markLook(zoomScale(), scaleForResize()));
}

QList<std::shared_ptr<MindMapNote>> MindMapCanvas::getNoteArrayInSelection() const
{
    QList<std::shared_ptr<MindMapNote>> nodes;
    for (const MindMapSelEntry &entry : m_selViewLst)
        nodes.append(entry.note);
    return nodes;
}

QList<std::shared_ptr<MindMapNote>> MindMapCanvas::getTopNoteArrayInSelection() const
{
    QSet<QString> ids;
    for (const MindMapSelEntry &entry : m_selViewLst)
        ids.insert(entry.note->noteid());
    QList<std::shared_ptr<MindMapNote>> top;
    for (const MindMapSelEntry &entry : m_selViewLst) {
        bool under = false;
        for (auto up = entry.note->parentNote(); up && !under; up = up->parentNote())
            under = ids.contains(up->noteid());
        if (!under)
            top.append(entry.note);
    }
    return top;
}
