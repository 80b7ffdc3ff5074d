#include "drawing/HighlightViewController.h"

#include "base/CallTrace.h"
#include "platform/uikit/View.h"

#include <QImage>
#include <QPainter>

namespace {

const QString kUiImage = QStringLiteral("uiImage");
const QString kPdfRect = QStringLiteral("pdf_rect");
const QString kPdfPage = QStringLiteral("pdf_page");

void recordCall(const char *name)
{
    CallTrace::record(QString::fromLatin1(name));
}

bool isPaint(const QVariantMap &paint)
{
    return !paint.value(kUiImage).value<QImage>().isNull() && !paint.value(kPdfRect).toRectF().isEmpty();
}

} // namespace

HighlightViewController::HighlightViewController()
    : m_view(std::make_shared<ui::View>())
{
}

HighlightViewController::~HighlightViewController() = default;

void HighlightViewController::ccTouchesBegan(const ui::TouchSet &touches, ui::Event &)
{
    record(QStringLiteral("began"), touches);
}

void HighlightViewController::ccTouchesMoved(const ui::TouchSet &touches, ui::Event &)
{
    record(QStringLiteral("moved"), touches);
}

void HighlightViewController::ccTouchesEnded(const ui::TouchSet &touches, ui::Event &)
{
    record(QStringLiteral("ended"), touches);
}

void HighlightViewController::ccTouchesCancelled(const ui::TouchSet &touches, ui::Event &)
{
    record(QStringLiteral("cancelled"), touches);
}

QList<HighlightObject> HighlightViewController::fetchPaintNotes(bool *changed)
{
    if (m_changed && changed)
        *changed = true;
    return m_objects;
}

// Page coordinates have y upwards; the picture's rows go downwards, so a rectangle's top row is
// at its largest y.
QVariantMap HighlightViewController::combineImage(const QVariantMap &earlier, const QVariantMap &current)
{
    if (!isPaint(current))
        return isPaint(earlier) ? earlier : QVariantMap();
    if (!isPaint(earlier))
        return current;
    const QImage newImage = current.value(kUiImage).value<QImage>();
    const QRectF newRect = current.value(kPdfRect).toRectF();
    const QImage oldImage = earlier.value(kUiImage).value<QImage>();
    const QRectF oldRect = earlier.value(kPdfRect).toRectF();
    const QRectF united = newRect.united(oldRect);
    const double scale = newImage.width() / newRect.width();
    QImage out(qMax(1, qRound(united.width() * scale)), qMax(1, qRound(united.height() * scale)),
        QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const auto placed = [&](const QRectF &rect) {
        return QRectF((rect.left() - united.left()) * scale, (united.bottom() - rect.bottom()) * scale,
            rect.width() * scale, rect.height() * scale);
    };
    QPainter painter(&out);
    painter.drawImage(placed(oldRect), oldImage);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(placed(newRect), newImage);
    painter.end();
    return { { kUiImage, out }, { kPdfRect, united }, { kPdfPage, current.value(kPdfPage) } };
}

void HighlightViewController::beginDelayLoading()
{
    m_loading = true;
    recordCall("HighlightViewController::beginDelayLoading");
}

void HighlightViewController::endDelayLoading()
{
    m_loading = false;
    recordCall("HighlightViewController::endDelayLoading");
}

void HighlightViewController::delayLoadImageFromNote()
{
    recordCall("HighlightViewController::delayLoadImageFromNote");
}

void HighlightViewController::playDrawActionList(const QVariantList &actions, double timestamp)
{
    CallTrace::record(QStringLiteral("HighlightViewController::playDrawActionList:timestamp:"),
        { { QStringLiteral("count"), actions.size() }, { QStringLiteral("timestamp"), timestamp } });
}

void HighlightViewController::stopPlayDrawActionList()
{
    recordCall("HighlightViewController::stopPlayDrawActionList");
}

void HighlightViewController::eraserMode()
{
    choosePen(QStringLiteral("eraser"));
}

void HighlightViewController::straightMode()
{
    choosePen(QStringLiteral("straight"));
}

void HighlightViewController::penMode()
{
    choosePen(QStringLiteral("pen"));
}

void HighlightViewController::brushMode()
{
    choosePen(QStringLiteral("brush"));
}

void HighlightViewController::cacheDrawActionList()
{
    recordCall("HighlightViewController::cacheDrawActionList");
}

void HighlightViewController::undo()
{
    if (m_drawActionList.isEmpty())
        return;
    m_undoneActions.append(m_drawActionList.takeLast());
}

void HighlightViewController::redo()
{
    if (m_undoneActions.isEmpty())
        return;
    m_drawActionList.append(m_undoneActions.takeLast());
}

void HighlightViewController::record(const QString &phase, const ui::TouchSet &touches)
{
    m_touchLog.append(phase);
    CallTrace::record(QStringLiteral("HighlightViewController::touches"),
        { { QStringLiteral("phase"), phase }, { QStringLiteral("count"), touches.size() } });
}

void HighlightViewController::choosePen(const QString &pen)
{
    m_pen = pen;
    CallTrace::record(
        QStringLiteral("HighlightViewController::penChosen"), { { QStringLiteral("pen"), pen } });
}
