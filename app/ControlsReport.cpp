#include "app/ControlsReport.h"

#include "platform/uikit/Button.h"
#include "platform/uikit/EditMenuView.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/View.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonArray rectValue(const QRectF &r)
{
    return { r.x(), r.y(), r.width(), r.height() };
}

QJsonObject control(const char *kind, const QString &title, bool cut, const QRectF &frame)
{
    return { { QStringLiteral("kind"), QLatin1String(kind) }, { QStringLiteral("title"), title },
        { QStringLiteral("cut"), cut }, { QStringLiteral("frame"), rectValue(frame) } };
}

// A view as the renderer shows it: where (window coordinates, clipped by masking ancestors) and
// whether its own ground is opaque.
struct Painted
{
    ui::View *view;
    QRectF shown;
    bool opaque;
};

// A rectangle of a view's bounds in window coordinates where the renderer draws it: along the
// layers' presentation (a sheet sliding away is drawn where it is now, not where it will end).
QRectF shownRect(ui::View *view, ui::View *root, const QRectF &rect)
{
    QTransform t;
    for (ui::View *v = view; v && v != root; v = v->superview())
        t *= v->layer()->transformToParent(true);
    return t.mapRect(rect);
}

// The views as painted, back to front: the lower plane first, then the views that paint above
// native widgets (web pages), each plane in paint order; hidden and faded-out subtrees are left
// out as the renderer leaves them out.
void paintOrder(ui::View *view, ui::View *root, const QRectF &clip, qreal opacity, bool upper,
    QList<Painted> &lower, QList<Painted> &above)
{
    const ui::Layer &layer = *view->layer();
    opacity *= layer.presentationOpacity();
    if (layer.isHidden() || opacity < 0.01)
        return;
    upper = upper || view->paintsAboveNativeWidgets();
    const QRectF rect = shownRect(view, root, layer.presentationBounds());
    const QRectF shown = rect.intersected(clip);
    const bool opaque = opacity > 0.99 && view->backgroundColor().alpha() == 255;
    (upper ? above : lower).append({ view, shown, opaque });
    const QRectF inner = layer.masksToBounds() ? shown : clip;
    for (ui::View *sub : view->subviewsInPaintOrder())
        paintOrder(sub, root, inner, opacity, upper, lower, above);
}

// Whether a view painted after `view` covers it with an opaque ground: a pane, a sheet or a bar in
// front of it (a pane that holds the whole control covers it wherever it is drawn). Clear and dimming covers
// do not hide what lies under them, and a ground that the window as drawn does not show there (`shown`) is
// not in front. The ground is looked for at the centre and four points around it, as the cover's own drawing
// (a slider's track, a title) may lie right over the centre.
constexpr qreal kPaneAreaFactor = 50;

bool covered(const QList<Painted> &order, ui::View *view, const QRectF &frame, const QImage &shown)
{
    const qreal dpr = shown.devicePixelRatio();
    const QPointF centre = frame.center();
    const qreal dx = frame.width() / 4, dy = frame.height() / 4;
    const QPointF samples[] = { centre, centre + QPointF(-dx, -dy), centre + QPointF(dx, -dy),
        centre + QPointF(-dx, dy), centre + QPointF(dx, dy) };
    const auto showsGround = [&](const Painted &p) {
        const QColor ground = p.view->backgroundColor();
        for (const QPointF &point : samples) {
            const QPoint pixel = (point * dpr).toPoint();
            if (!p.shown.contains(point) || !shown.valid(pixel))
                continue;
            const QColor there = shown.pixelColor(pixel);
            if (qAbs(there.red() - ground.red()) + qAbs(there.green() - ground.green())
                    + qAbs(there.blue() - ground.blue())
                < 24)
                return true;
        }
        return false;
    };
    qsizetype i = 0;
    while (i < order.size() && order.at(i).view != view)
        ++i;
    if (i == order.size())
        return true; // not drawn at all
    for (++i; i < order.size(); ++i) {
        const Painted &p = order.at(i);
        if (!p.opaque || p.view->isDescendantOfView(view) || !p.shown.contains(centre))
            continue;
        // A pane many times the control's size that holds all of it is in front even where its own
        // drawing (a book's page) hides its ground.
        const bool pane = p.shown.contains(frame)
            && p.shown.width() * p.shown.height() >= kPaneAreaFactor * frame.width() * frame.height();
        if (pane || showsGround(p))
            return true;
    }
    return false;
}

void collect(
    ui::View *view, ui::View *root, const QList<Painted> &order, const QImage &shown, QJsonArray &out)
{
    // Hidden and fully transparent views show nothing, nor does anything inside them; a control
    // counts when it is on top at its centre.
    if (view->isHidden() || view->alpha() < 0.01)
        return;
    if (auto *button = dynamic_cast<ui::Button *>(view)) {
        const QRectF frame = shownRect(button, root, button->bounds());
        if (covered(order, button, frame, shown))
            return;
        ui::Label *label = button->titleLabel();
        const QString title = label->isHidden() ? QString() : label->text();
        const bool cut = !title.isEmpty() && label->isTruncated(label->bounds().size());
        QJsonObject c = control("button", title, cut, frame);
        ui::ImageView *image = button->imageView();
        const bool hasImage = !image->isHidden() && !image->image().isNull();
        if (hasImage)
            c.insert(QStringLiteral("image"), rectValue(shownRect(image, root, image->bounds())));
        c.insert(QStringLiteral("hasImage"), hasImage);
        // A button with neither is a plain hit area when it has no background of its own.
        c.insert(QStringLiteral("empty"),
            title.isEmpty() && !hasImage && button->backgroundImageForState(button->state()).isNull());
        out.append(c);
        return;
    }
    if (auto *menu = dynamic_cast<ui::EditMenuView *>(view);
        menu && !covered(order, menu, shownRect(menu, root, menu->bounds()), shown)) {
        for (int i = 0; i < menu->segments().size(); ++i) {
            const ui::EditMenuView::Segment &s = menu->segments().at(i);
            const QRectF r = shownRect(menu, root, menu->segmentRect(i));
            QJsonObject c = control("menu", s.title, false, r);
            if (!s.image.isNull()) {
                const QSizeF size = QSizeF(s.image.size()) / s.image.devicePixelRatio();
                c.insert(QStringLiteral("image"),
                    rectValue(QRectF(r.center() - QPointF(size.width(), size.height()) / 2, size)));
            }
            c.insert(QStringLiteral("hasImage"), !s.image.isNull());
            out.append(c);
        }
    }
    if (auto *popup = dynamic_cast<ui::PopupMenu *>(view);
        popup && !covered(order, popup, shownRect(popup, root, popup->bounds()), shown)) {
        for (int i = 0; i < popup->items().size(); ++i) {
            const ui::PopupMenu::Item &item = popup->items().at(i);
            if (item.separator)
                continue;
            QJsonObject c = control("popup", item.title, false, shownRect(popup, root, popup->bounds()));
            if (!item.image.isNull())
                c.insert(QStringLiteral("image"), rectValue(shownRect(popup, root, popup->imageRect(i))));
            c.insert(QStringLiteral("hasImage"), !item.image.isNull());
            out.append(c);
        }
    }
    for (const ui::ViewPtr &sub : view->subviews())
        collect(sub.get(), root, order, shown, out);
}

} // namespace

QJsonArray ControlsReport::controlsOf(ui::View *root, const QImage &shown)
{
    QJsonArray out;
    if (!root)
        return out;
    QList<Painted> order, above;
    paintOrder(root, root, root->bounds(), 1, false, order, above);
    order += above;
    collect(root, root, order, shown, out);
    return out;
}

bool ControlsReport::write(ui::View *root, const QImage &shown, const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(controlsOf(root, shown)).toJson()) >= 0;
}
