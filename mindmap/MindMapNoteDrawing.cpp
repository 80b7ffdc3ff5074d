// Node drawing: what one node and its shown subtree paint, in order, into any painter. Everything
// drawn comes from the node's computed content (plain values captured on the node's own thread),
// its frame and its shapes, so tiles and thumbnails draw on worker threads without touching a
// record or the store. Pictures come from the media cache by key (LoadMediaImage) and from the
// caller's image cache.
#include "base/views/CvThemeColors.h"
#include "mindmap/MindMapNote.h"

#include "mindmap/MindMapDrawGeometry.h"

#include "base/InterfaceTheme.h"
#include "base/media/MediaImages.h"
#include "base/media/PaintClipImages.h"
#include "model/CvBookNote.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/TextFormats.h"
#include "platform/uikit/TextMeasure.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QThread>

#include <cmath>

namespace {

// The margin, gap and cap repeat the values the content builder measures with. Change them in both
// places together, or the items drift from the room and the node height measured for them.
constexpr qreal kMargin = 35;
constexpr qreal kItemGap = 17.5;
constexpr qreal kPictureCap = 400;
constexpr qreal kIconSide = 100; // pixels the class icons are decoded at

const QString kType = QStringLiteral("type");
const QString kRtf = QStringLiteral("rtf");
const QString kPaint = QStringLiteral("paint");
const QString kSize = QStringLiteral("size");

// Answers false when there is no application object, so such a caller counts as a worker.
bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

RgbaColor withAlpha(RgbaColor c, double alpha)
{
    c.alpha = alpha;
    return c;
}

// The class icons, decoded once for the whole run from the image folder (first use on any
// thread: the static's initialisation is thread-safe, and a missing file leaves a null icon that
// draws nothing).
QImage loadIcon(const QString &name)
{
    QImageReader reader(ui::Image::imageDirectory() + QLatin1Char('/') + name + QStringLiteral(".svg"));
    // Asked for before the read, so the vector file is rendered at this size instead of being
    // scaled as pixels afterwards.
    reader.setScaledSize(QSize(int(kIconSide), int(kIconSide)));
    return reader.read();
}
const QImage &linkIcon()
{
    static const QImage icon = loadIcon(QStringLiteral("rightfill50"));
    return icon;
}
const QImage &audioIcon()
{
    static const QImage icon = loadIcon(QStringLiteral("loudspeaker0"));
    return icon;
}

// The icon's shape in one colour.
QImage tinted(const QImage &icon, const QColor &colour)
{
    if (icon.isNull())
        return icon;
    // Painting detaches this image from the shared icon, so the static icon keeps its own pixels
    // and can be tinted again in another colour.
    QImage out = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // SourceIn keeps the alpha already in the image and takes only the colour from the fill: clear
    // pixels stay clear and soft edges stay soft.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), colour);
    return out;
}

// Fills before stroking, so the inner half of the outline lies over the fill. The width check
// matters because Qt draws a pen of width 0 as a one-pixel line, not as nothing.
void renderShape(QPainter &painter, const MindMapShape &shape)
{
    const QPainterPath path = shape.path.toPainterPath();
    if (shape.fillColor.alpha > 0)
        painter.fillPath(path, toQColor(shape.fillColor));
    if (shape.strokeColor.alpha > 0 && shape.lineWidth > 0) {
        QPen pen(toQColor(shape.strokeColor), shape.lineWidth);
        pen.setCapStyle(shape.roundCap ? Qt::RoundCap : Qt::FlatCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(path, pen);
    }
}

void fillAndStroke(
    QPainter &painter, const QPainterPath &path, const RgbaColor &fill, const RgbaColor &stroke, qreal width)
{
    if (fill.alpha > 0)
        painter.fillPath(path, toQColor(fill));
    painter.strokePath(path, QPen(toQColor(stroke), width));
}

// Text wrapped at words within `bounds`, lines that would end below it left out; runs without a
// font or colour of their own take `font` and `colour`.
void drawText(QPainter &painter, const ui::AttributedString &text, const QFont &font, const QColor &colour,
    const QRectF &bounds, Qt::Alignment alignment)
{
    if (text.isEmpty() || bounds.width() <= 0)
        return;
    QString s = text.string();
    // QTextLayout breaks lines only at U+2028; the swap keeps every position.
    s.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(s, font);
    QList<QTextLayout::FormatRange> formats;
    for (const ui::AttributedString::Run &r : text.runs())
        formats.append({ r.start, r.length, ui::TextFormats::charFormat(r.attributes, font, colour) });
    layout.setFormats(formats);
    QTextOption option(alignment);
    // Breaks at words where it can and inside a word that is wider than the line, so a long
    // unbroken string wraps instead of running out of the node.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // The height passed here is what drops lines, so callers hand in bounds somewhat taller than
    // the measured text. With the bare measure, a small rounding difference could cost the last
    // line.
    ui::TextMeasure::layOutLines(layout, text, bounds.width(), bounds.height(), 0, false);
    painter.save();
    painter.setPen(colour);
    layout.draw(&painter, bounds.topLeft());
    painter.restore();
}

// Wraps the string in a single run and goes through drawText, so plain and styled text break into
// lines by the same rules.
void drawPlainText(QPainter &painter, const QString &text, const QFont &font, const QColor &colour,
    const QRectF &bounds, Qt::Alignment alignment)
{
    ui::TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = colour;
    drawText(painter, ui::AttributedString(text, attributes), font, colour, bounds, alignment);
}

// The picture scaled into `rect` and clipped to `clip`, then the clip multiplied with the theme's
// blend colour (white under the default theme leaves it as it is).
void drawPicture(QPainter &painter, const QImage &image, const QRectF &rect, const QRectF &clip)
{
    painter.save();
    // Intersecting keeps the clip the caller has already set on the painter; replacing it would
    // let the picture paint outside that area.
    painter.setClipRect(clip, Qt::IntersectClip);
    if (!image.isNull())
        painter.drawImage(rect, image);
    // The multiply has to follow the image, since it works on the pixels already there. It runs
    // for a null image too, so the place of a picture that did not load still takes the blend
    // colour. The restore below brings the normal composition mode back.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(clip, toQColor(InterfaceTheme::defaultHighlightBlendColor()));
    painter.restore();
}

// A picture of `size` drawn W wide, kept to its aspect; a picture over 400 high is narrowed to
// 400 high.
QSizeF cappedPictureSize(const QSizeF &size, qreal width)
{
    // An empty answer tells the callers to skip the item; it also keeps the division below away
    // from a zero width.
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    qreal w = width, h = width * size.height() / size.width();
    if (h > kPictureCap) {
        // The width is worked out from the old height, so it must be set before the height is
        // capped. A 600 by 1200 picture at width 500 comes to 500 by 1000, then to 200 by 400. The
        // layout caps its height at the same 400, so both reserve the same room.
        w = w * kPictureCap / h;
        h = kPictureCap;
    }
    return { w, h };
}

} // namespace

// What drawNode hands to drawComments for a single call. The members are references to drawNode's
// locals and to the caller's cache, so a state must not outlive that call.
struct MindMapNote::DrawState
{
    const MindMapContent &content;
    const RenderShapes &shapes;
    MindMapImageCache &cache;
    bool mainThread = false;
    qreal width = 0; // W, the content width
    Qt::Alignment alignment;
};

// With a geometry, the frames, bounds, hidden flags and switches come from the capture and no
// lines are built. Without one they are read from the live nodes, and missing lines are built on
// the way. The children, lines and switch parts are copied from the nodes in both cases.
void MindMapNote::drawTreeInContext(QPainter &painter, MindMapImageCache &cache, const QRectF &clipbox,
    DrawTarget target, const MindMapDrawGeometry *geometry)
{
    // Depth first without recursion: a chain of thousands of nested notes draws on a worker's
    // small stack. A frame holds the copies one node took of its children and lines.
    struct Frame
    {
        MindMapNote *node;
        // Shared pointers, so the children stay alive while they are drawn even if the tree drops
        // them meanwhile. A parent's frame stays on the stack below those of its descendants,
        // which keeps the whole path held.
        QList<std::shared_ptr<MindMapNote>> children;
        QList<MindMapShape> lines;
        QPointF origin;
        // The child to visit next. It keeps the place in this list while the frames of a child's
        // subtree are on top.
        qsizetype next = 0;
    };
    QList<Frame> stack;
    // Draws one node and its switch, then pushes a frame when its children are to be shown. The
    // connecting lines are left to the loop below, which paints each one just before its child.
    auto enter = [&](MindMapNote *node, const MindMapDrawGeometry::Node *g) {
        const QRectF f = g ? g->frame : node->m_frame;
        // Tests the node's own frame only. A node outside the clip box is still entered, because
        // its children may reach into it.
        if (clipbox.intersects(f))
            node->drawNode(painter, cache, clipbox, target, f);
        if (!g) {
            bool build = false;
            {
                QMutexLocker locker(&node->m_noteLock);
                // Fewer lines than children means the delayed lines have not been built yet. The
                // answer is taken under the lock, and the build itself starts only after the lock
                // is released.
                build = node->m_delayUpdateShapeLayers
                    && node->m_childShapeLayers.size() < node->m_childNotes.size();
            }
            if (build && clipbox.intersects(node->allBoundsOneLevel()))
                node->updateShapeLayers();
        }
        Frame frame { node, {}, {}, {} };
        QList<MindMapShape> switchParts;
        {
            // Copied together under one lock, so that lines and children belong to the same moment
            // and can be matched by index later. Qt shares the list data, so the copies are cheap.
            QMutexLocker locker(&node->m_noteLock);
            frame.children = node->m_childNotes;
            frame.lines = node->m_childShapeLayers;
            switchParts = node->m_switchLayer;
        }
        if (frame.children.isEmpty())
            return;
        // Rounds down to even coordinates, for negative values too: 13.7 becomes 12 and -3 becomes
        // -4. drawNode rounds its origin the same way; with a different rounding the lines and
        // switch would sit slightly off the box.
        frame.origin = QPointF(2 * std::floor(f.x() / 2), 2 * std::floor(f.y() / 2));
        painter.save();
        painter.translate(frame.origin);
        for (const MindMapShape &part : std::as_const(switchParts))
            renderShape(painter, part);
        painter.restore();
        // A collapsed node has shown its switch by now, but without a frame its children are not
        // visited.
        if (g ? g->expandSwitch : node->m_expandSwitch)
            stack.append(std::move(frame));
    };
    const MindMapDrawGeometry::Node *rootGeometry = geometry ? geometry->of(this) : nullptr;
    // The root itself is not in the capture, so there is no place to draw it at.
    if (geometry && !rootGeometry)
        return;
    enter(this, rootGeometry);
    while (!stack.isEmpty()) {
        Frame &top = stack.last();
        if (top.next >= top.children.size()) {
            stack.removeLast();
            continue;
        }
        // Advanced before the checks below, because each of them may continue the loop; otherwise
        // a skipped child would be visited again without end.
        const qsizetype i = top.next++;
        const std::shared_ptr<MindMapNote> child = top.children.at(i);
        const MindMapDrawGeometry::Node *g = geometry ? geometry->of(child.get()) : nullptr;
        if (geometry && !g)
            continue; // joined after the capture: drawn from the next one
        // Skips the connecting line along with the child.
        if (g ? g->hidden : child->m_hidden)
            continue;
        // Line i belongs to child i, and the list may be shorter when lines are still to be built;
        // such a child is drawn without one. The line goes first so that the child's box covers
        // its end. It is drawn before the child's bounds are tested, since a line can cross the
        // clip box while its child lies outside.
        if (i < top.lines.size()) {
            painter.save();
            painter.translate(top.origin);
            renderShape(painter, top.lines.at(i));
            painter.restore();
        }
        if (clipbox.intersects(g ? g->allBounds : child->allBounds()))
            enter(child.get(), g); // may grow the stack: `top` is not used after this
    }
}

// Prepares the lines for a region ahead of drawing. A draw from a captured geometry does not build
// any, so lines not made beforehand would be absent from it. The order of the visits does not
// matter here, because nothing is painted.
void MindMapNote::buildLinesForDrawing(const QRectF &clipbox)
{
    // The same walk as drawTreeInContext(): nodes that meet the clip box, below expanded switches.
    QList<MindMapNote *> stack { this };
    while (!stack.isEmpty()) {
        MindMapNote *node = stack.takeLast();
        bool build = false;
        QList<std::shared_ptr<MindMapNote>> children;
        {
            QMutexLocker locker(&node->m_noteLock);
            build = node->m_delayUpdateShapeLayers
                && node->m_childShapeLayers.size() < node->m_childNotes.size();
            children = node->m_childNotes;
        }
        if (build && clipbox.intersects(node->allBoundsOneLevel()))
            node->updateShapeLayers();
        if (!node->m_expandSwitch)
            continue;
        for (const auto &child : std::as_const(children)) {
            if (!child->m_hidden && clipbox.intersects(child->allBounds()))
                stack.append(child.get());
        }
    }
}

// Draws this node alone at its live frame, without children, lines or switch.
void MindMapNote::drawInContext(
    QPainter &painter, MindMapImageCache &cache, const QRectF &clipbox, DrawTarget target) const
{
    drawNode(painter, cache, clipbox, target, std::nullopt);
}

void MindMapNote::drawNode(QPainter &painter, MindMapImageCache &cache, const QRectF &clipbox,
    DrawTarget target, const std::optional<QRectF> &frame) const
{
    QMutexLocker locker(&m_lock);
    // A captured frame wins over the live one, so the node appears where the capture saw it even
    // if it has moved since.
    const QRectF nodeFrame = frame.value_or(m_frame);
    // A PDF page may be drawn in pieces on several threads; each shows what the main thread would.
    const bool mainThread = onMainThread() || target == DrawTarget::PdfPage;
    const RgbaColor blend = InterfaceTheme::defaultHighlightBlendColor();
    const RgbaColor dim = withAlpha(blend, 0.8);

    // Far out, a worker's tile shows boxes only; a PDF page is vectors and always draws in full.
    if (!mainThread && target != DrawTarget::PdfPage && clipbox.width() >= m_maxBoxSize) {
        // In question mode the fill moves halfway to the blend colour. A clear background stays
        // clear, as mixing would give it a visible colour.
        RgbaColor fill = m_backgroundColor;
        if (m_questionMode && !(m_backgroundColor == RgbaColor::clear()))
            fill = RgbaColor::mix(m_backgroundColor, blend, 0.5);
        // Built from the frame in canvas coordinates, since the painter has not been moved to the
        // node's origin at this point.
        const QPainterPath box = createPathFromBounds(nodeFrame, 32).toPainterPath();
        painter.fillPath(box, toQColor(fill));
        if (m_deactive)
            painter.fillPath(box, toQColor(dim));
        return;
    }

    // Holding the pointer keeps this content alive for the whole draw, including the references
    // passed on to drawComments.
    const std::shared_ptr<const MindMapContent> content = m_content;
    const MindMapContent &c = *content;
    const RenderShapes shapes = prepareVMResource(nodeFrame.size());
    const RgbaColor textColor = InterfaceTheme::defaultTextColor();
    const qreal fw = nodeFrame.width();
    // The same content width the text was measured at. A different value would wrap the lines
    // elsewhere and make the measured heights wrong.
    const qreal w = fw - 2 * kMargin;
    const bool hasAudio = !c.audioList.isEmpty();
    const Qt::Alignment alignment = m_leftMode ? Qt::AlignRight : Qt::AlignLeft;
    const QPointF origin(2 * std::floor(nodeFrame.x() / 2), 2 * std::floor(nodeFrame.y() / 2));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    if (!m_nullMode && !m_clearBackground)
        renderShape(painter, shapes.boundary);

    // Title, or the placeholder of a node without one.
    if (!c.noteString.isEmpty()) {
        const bool strong
            = !c.notetitle.isEmpty() || (!c.highlightString.isEmpty() && c.highlightPic.isEmpty());
        const QColor colour = strong ? toQColor(textColor) : QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3);
        // The width gives up 35 for the audio circle just as the title's measure did, so the lines
        // break where they were measured. The extra 50 in height is slack for the last line, not
        // room that anything below has to respect.
        const QRectF bounds(
            kMargin, m_nullMode ? 0 : kMargin, w - (hasAudio ? kMargin : 0), c.noteTextHeight + 50);
        drawPlainText(painter, c.noteString, shapes.noteTextFont, colour, bounds, alignment);
    } else if (!m_questionMode && !m_nullMode) {
        const QString placeholder = QCoreApplication::translate("Localizable", "•••");
        // An empty title measures 0 high, so the excerpt starts at 70 and this box of 70 from the
        // top exactly fills the space above it.
        drawPlainText(painter, placeholder, shapes.noteTextFont,
            toQColor(RgbaColor::mix(textColor, m_backgroundColor, 0.5)), QRectF(kMargin, 0, w, 70),
            alignment);
    }

    if (!m_questionMode && (!c.highlightString.isEmpty() || !c.highlightPic.isEmpty()))
        renderShape(painter, shapes.txtboundary);

    // Follows the builder's sums, so that the comments start where the layout put them. With a
    // title 40 high and an excerpt 100 high, the excerpt starts at 110 and the first comment at
    // 110 + 100 + 35 = 245, which is also the builder's 40 + 100 + 70 + 35.
    qreal y = c.noteTextHeight + 70;
    if (!c.highlightString.isEmpty()) {
        const QRectF bounds(kMargin, y, w, c.highlightTextHeight + 50);
        if (c.highlightAttributed)
            drawText(painter, *c.highlightAttributed, shapes.highlightTextFont, toQColor(textColor), bounds,
                alignment);
        else
            drawPlainText(
                painter, c.highlightString, shapes.highlightTextFont, toQColor(textColor), bounds, alignment);
        y += c.highlightTextHeight + 35;
    }
    if (!c.highlightPic.isEmpty()) {
        const QSizeF size = sizeOfValue(c.highlightPic.value(kSize));
        if (size.width() > 0 && size.height() > 0) {
            // The excerpt picture is not capped at 400 as comment pictures are; the builder
            // reserves its full height by the same ratio.
            const qreal h = w * size.height() / size.width();
            // Decoded at the pixels it covers on the target (the tile's or window's pixel ratio).
            const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
            const QSize pixels(qRound(w * scale), qRound(h * scale));
            const QString md5 = c.highlightPic.value(kPaint).toString();
            // The key is made from the pixel size as well as the picture, because the same picture
            // may be drawn at several pixel ratios.
            const QString key = MindMapImageCacheKey(md5, pixels);
            QImage image = cache.object(key).value_or(QImage());
            if (image.isNull()) {
                image = LoadMediaImage(md5, pixels.width(), pixels.height());
                // A failed load is not stored, so the next draw tries again. The cost counts four
                // bytes a pixel: 1000 by 500 pixels cost 2,000,000.
                if (!image.isNull())
                    cache.insert(key, image, qint64(image.width()) * image.height() * 4);
            }
            // Drawn and stepped over even when the image is null, so the comments below keep their
            // places.
            const QRectF rect(kMargin, y, w, h);
            drawPicture(painter, image, rect, rect);
            y += h + 35;
        }
    }

    const bool bare = m_nullMode || m_clearBackground;
    const RgbaColor circleFill = m_backgroundColor == RgbaColor::clear()
        ? RgbaColor::clear()
        : RgbaColor::mix(m_backgroundColor, blend, 0.6);
    if (!c.badgeText.isEmpty() && !bare) {
        QPainterPath circle;
        // Centred at 37 from the right edge and 37 from the top, the same point the badge text is
        // centred on below.
        circle.addEllipse(QRectF(fw - 67, 7, 60, 60));
        fillAndStroke(painter, circle, circleFill, RgbaColor::grey(0.2), 1);
        const QSizeF size = c.badgeTextSize;
        painter.setFont(c.badgeTextFont);
        painter.setPen(toQColor(textColor));
        painter.drawText(
            QRectF(fw - 37 - size.width() / 2, 37 - size.height() / 2, size.width(), size.height()),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, c.badgeText);
    }
    if (hasAudio && !bare) {
        QPainterPath circle;
        // Starts at 72, which leaves 5 below the badge circle ending at 67. The place is the same
        // when the node has no badge.
        circle.addEllipse(QRectF(fw - 67, 72, 60, 60));
        fillAndStroke(painter, circle, circleFill, RgbaColor::grey(0.2), 1);
        if (!audioIcon().isNull())
            painter.drawImage(QRectF(fw - 51, 83, 35, 35), audioIcon());
    }
    // The builder lays out no comments in these two modes, so there would be no measured heights
    // to draw with. The state is a temporary that lives until the call returns.
    if (!m_nullMode && !m_questionMode)
        drawComments(painter, DrawState { c, shapes, cache, mainThread, w, alignment }, y);
    painter.restore();

    // Painted last, so the veil covers the text, pictures and badges alike; at 0.8 alpha they
    // still show faintly through it.
    if (m_deactive) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(origin);
        // A copy, so that only the fill changes and the outline is drawn again as it was.
        MindMapShape dimmed = shapes.boundary;
        dimmed.fillColor = dim;
        renderShape(painter, dimmed);
        painter.restore();
    }
}

// Walks the items in the order layOutComments measured them and keeps its own running y. Every
// branch must advance by the height the layout reserved plus the gap, and must skip without
// advancing where the layout reserved nothing; otherwise all the items below shift.
void MindMapNote::drawComments(QPainter &painter, const DrawState &state, qreal y) const
{
    const MindMapContent &c = state.content;
    const qreal w = state.width;
    const qreal s = fontScale();
    const QColor textColour = toQColor(InterfaceTheme::defaultTextColor());
    const RgbaColor blend = InterfaceTheme::defaultHighlightBlendColor();

    // The box of a link item (its target's colour, else the blend colour) and, for a mind link
    // drawn off the main thread, the icon that leads to the target.
    auto drawLinkBox = [&](const QVariantMap &item, const QRectF &box) {
        const QString target = item.value(QStringLiteral("noteid")).toString();
        const RgbaColor fill = c.lnkMap.value(target, withAlpha(blend, 0.7));
        const QPainterPath path = pathRoundRect(box.adjusted(-10, -2, 10, 2), 5).toPainterPath();
        fillAndStroke(painter, path, fill, m_borderColor, 1);
    };
    auto drawLinkIcon = [&](bool ownNoteid, const QRectF &square) {
        // Items that were stored with a noteid of their own get no icon. A PDF page counts as the
        // main thread here, so it shows none either.
        if (ownNoteid || state.mainThread)
            return;
        QPainterPath circle;
        circle.addEllipse(square);
        painter.fillPath(circle, toQColor(withAlpha(blend, 0.8)));
        const QImage icon = tinted(linkIcon(), toQColor(InterfaceTheme::defaultTintColor()));
        if (!icon.isNull())
            painter.drawImage(square, icon);
    };

    for (qsizetype i = 0; i < c.items.size(); ++i) {
        const QVariantMap &item = c.items.at(i);
        // Recorded from the stored item before its translation. The translated item is not a
        // reliable place to ask, since link items are looked up by that same key.
        const bool ownNoteid = c.itemsWithOwnNoteid.value(i, false);
        const QString type = item.value(kType).toString();
        if (type == CvBookNote::kHtmlNote || type == CvBookNote::kTextNote) {
            // Found by the item's text, the key the layout stored it under. The text must
            // therefore be obtained through itemText here as well.
            const MindMapLayoutRecord record = c.heightMap.value(CvBookNote::itemText(item));
            const qreal h = record.height;
            const QRectF bounds(kMargin, y, w, h + 20);
            if (type == CvBookNote::kHtmlNote) {
                if (item.contains(kRtf)) {
                    // Read again on each draw, with the same 2 * s scale the layout measured with.
                    // Another factor would make the text outgrow its room or leave part of it
                    // blank.
                    const auto rich = richTextOfItem(item.value(kRtf), state.shapes.subnoteTextFont, 2 * s);
                    if (rich)
                        drawText(painter, *rich, state.shapes.subnoteTextFont, textColour, bounds,
                            state.alignment);
                    else
                        drawPlainText(painter, CvBookNote::itemText(item), state.shapes.subnoteTextFont,
                            textColour, bounds, state.alignment);
                } else {
                    drawHtmlPicture(painter, item, QRectF(kMargin, y, w, h), state.mainThread);
                }
            } else if (record.attrString) {
                // The marks are painted before the text so that the words stay on top of them.
                for (const HotWordRecord &hot : record.rangesOfHotWords) {
                    if (hot.hotWord != HotWordHashtag)
                        continue;
                    // The rectangle comes out relative to the text, so it is widened by 5 on each
                    // side and then moved to where the text is drawn.
                    const QRectF mark = boundingRectForCharacter(
                        *record.attrString, hot.location, hot.length, bounds.size())
                                            .adjusted(-5, -5, 5, 5)
                                            .translated(bounds.topLeft());
                    painter.fillPath(pathRoundRect(mark, 15).toPainterPath(), toQColor(blend));
                }
                drawText(painter, *record.attrString, state.shapes.subnoteTextFont, textColour, bounds,
                    state.alignment);
            } else {
                drawPlainText(painter, CvBookNote::itemText(item), state.shapes.subnoteTextFont, textColour,
                    bounds, state.alignment);
            }
            // The same step as the layout's place(), which adds the height and one gap.
            y += h + kItemGap;
        } else if (type == CvBookNote::kLinkNote) {
            if (item.contains(QStringLiteral("q_hpic"))) {
                const QVariantMap pic = item.value(QStringLiteral("q_hpic")).toMap();
                const QSizeF stored = sizeOfValue(pic.value(kSize));
                const QSizeF size = cappedPictureSize(stored, w);
                if (size.isEmpty())
                    continue;
                // The box spans the full content width even when a tall picture is narrowed, while
                // the picture stays at its left edge.
                const QRectF box(kMargin, y, w, size.height());
                drawLinkBox(item, box);
                const QImage image
                    = LoadMediaImage(pic.value(kPaint).toString(), stored.width(), stored.height());
                const QRectF rect(QPointF(kMargin, y), size);
                drawPicture(painter, image, rect, rect);
                // Placed against the picture's right edge, not the box's, and centred on its
                // height: a picture 300 wide and 200 high has the icon 250 across and 75 down.
                drawLinkIcon(
                    ownNoteid, QRectF(kMargin + size.width() - 50, y + (size.height() - 50) / 2, 50, 50));
                y += size.height() + kItemGap;
            } else if (item.contains(QStringLiteral("q_htext"))) {
                const QString text = item.value(QStringLiteral("q_htext")).toString();
                const MindMapLayoutRecord record = c.heightMap.value(text);
                const qreal h = record.height;
                // The recorded size already includes the font scale and any drop to the smaller
                // size for a very tall text, so it must not be scaled again.
                const QFont font = createWithFontName(c.excerptFontName, record.fontSize);
                const QRectF box(kMargin, y, w, h);
                drawLinkBox(item, box);
                if (item.contains(kRtf)) {
                    // Rich data that cannot be read leaves the box empty.
                    if (const auto rich = richTextOfItem(item.value(kRtf), font, 2 * s))
                        drawText(painter, *rich, font, textColour, box, state.alignment);
                } else if (record.attrStr) {
                    drawText(painter, *record.attrStr, font, textColour, box, state.alignment);
                } else {
                    drawPlainText(painter, text, font, textColour, box, state.alignment);
                }
                drawLinkIcon(ownNoteid, QRectF(kMargin + w - 50, y + (h - 50) / 2, 50, 50));
                y += h + kItemGap;
            }
        } else if (type == CvBookNote::kPaintNote) {
            // The layout gives such an item an empty rectangle and no room, so leaving y alone
            // keeps the two in step.
            if (item.contains(CvBookNote::kMultiQuestionKey))
                continue;
            if (item.contains(QStringLiteral("pdf_rect"))) {
                const QImage image = LoadPaintClipImage(item, c.bookmd5);
                // The layout appends one rectangle for each item, empty ones included, so the
                // item's own index finds the room kept for it.
                if (image.isNull() || image.width() <= 0) {
                    // Keeps the room the layout measured; nothing to show in it.
                    y += c.subRectArr.value(i).height() + kItemGap;
                    continue;
                }
                // At width 500, an image of 1000 by 1600 would be 800 high and is drawn 500 by
                // 400.
                const qreal h = std::min(image.height() * w / image.width(), kPictureCap);
                // A tall region is squeezed to 400, never narrowed.
                const QRectF rect(kMargin, y, w, h);
                drawPicture(painter, image, rect, rect);
                y += h + kItemGap;
            } else {
                const QSizeF stored = sizeOfValue(item.value(kSize));
                const QSizeF size = cappedPictureSize(stored, w);
                if (size.isEmpty())
                    continue;
                const QImage image
                    = LoadMediaImage(item.value(kPaint).toString(), stored.width(), stored.height());
                // A narrowed picture stays at the left margin instead of being centred in the
                // content width.
                const QRectF rect(QPointF(kMargin, y), size);
                drawPicture(painter, image, rect, rect);
                y += size.height() + kItemGap;
            }
        }
    }
}
