/*
 * Turns the reader's selection into a drag handed to the host view. A posted notification leads to
 * startDraggingPdfSelection, which reads the selection once to paint the drag image. The data
 * travels as a provider that asks the selection source again for each requested type and encodes
 * the answer in dataForType. makeMimeData wraps the same provider for callers that need a
 * QMimeData without starting a drag.
 */
#include "app/CvDragSourceView.h"

#include "app/CvUIKitView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/LazyMimeData.h"
#include "reader/ReaderNotifications.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace {

const QString kPlainText = QStringLiteral("text/plain");
const QString kTiff = QStringLiteral("image/tiff");
const QString kPng = QStringLiteral("image/png");
constexpr qreal kCornerRadius = 20;

QFont selectionFont(int size)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(size); // points of the view tree, whatever the screen's dots per inch
    return font;
}

// Each type made when a receiver asks for it, from the selection as it is then.
ui::HostWidget::DragDataProvider providerFor(CvDragSourceView::SelectionSource source)
{
    // The closure holds its own copy of the source, so a later setSelectionSource does not change
    // a drag already begun. A null source yields no bytes.
    return [source = std::move(source)](const QString &type) {
        return source ? CvDragSourceView::dataForType(source(), type) : QByteArray();
    };
}

} // namespace

CvDragSourceView::CvDragSourceView(CvUIKitView *host, QWidget *parent)
    : QWidget(parent)
    , m_host(host)
{
    // The callback captures this, so the registration must not outlive the view; the destructor
    // removes it by the id kept here.
    m_observer = fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kStartDraggingPdfSelection, nullptr, [this](const fnd::Notification &n) {
            startDraggingPdfSelection(n.value(QStringLiteral("draggingPosition")).toPointF());
        });
}

CvDragSourceView::~CvDragSourceView()
{
    fnd::NotificationCenter::defaultCenter().removeObserverById(m_observer);
}

// Tries 36, 34 and so on down to 14 and returns the first size whose wrapped height is under 100.
// 12 is returned without measuring, so a long text may still run past the image and be cut off
// there.
int CvDragSourceView::fontSizeForText(const QString &text)
{
    for (int size = kLargestFontSize; size > kSmallestFontSize; size -= 2) {
        const QFontMetricsF metrics(selectionFont(size));
        // Width and alignment flags match the drawText call in dragImage; if they differed, the
        // measured line breaks would not be the drawn ones.
        const QRectF box = metrics.boundingRect(
            QRectF(0, 0, kImageSize, 1000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        if (box.height() < kImageSize)
            return size;
    }
    return kSmallestFontSize;
}

QRectF CvDragSourceView::pictureRect(const QSizeF &size)
{
    // A zero width or height would otherwise be a divisor below.
    if (size.isEmpty())
        return {};
    if (size.width() > size.height()) {
        const qreal d = 50 * size.width() / size.height() - 50;
        return QRectF(-d / 2, 0, kImageSize + d, kImageSize);
    }
    const qreal d = 50 * size.height() / size.width() - 50;
    return QRectF(0, -d / 2, kImageSize, kImageSize + d);
}

QImage CvDragSourceView::dragImage(const QVariantMap &selection, qreal scale)
{
    const int side = qRound(kImageSize * scale);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // Lets the painting below work in points: at scale 2 the image has 200 x 200 pixels but is
    // still drawn on as 100 x 100.
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised memory, and the corners outside the clip are never painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, kImageSize, kImageSize), kCornerRadius, kCornerRadius);
    // Rounds the corners and also cuts off whatever pictureRect lets overhang.
    painter.setClipPath(clip);
    const QImage picture = selection.value(QStringLiteral("selectionImage")).value<QImage>();
    const QString text = selection.value(QStringLiteral("selectionText")).toString();
    // A picture wins over text when the selection has both; with neither, the image stays
    // transparent.
    if (!picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(pictureRect(picture.size()), picture);
    } else if (!text.isEmpty()) {
        painter.setFont(selectionFont(fontSizeForText(text)));
        painter.setPen(Qt::black);
        painter.drawText(
            QRectF(0, 0, kImageSize, kImageSize), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    }
    return image;
}

QByteArray CvDragSourceView::dataForType(const QVariantMap &selection, const QString &mimeType)
{
    // Text is answered before the picture is looked at, so a selection with both offers both
    // forms.
    if (mimeType == kPlainText)
        return selection.value(QStringLiteral("selectionText")).toString().toUtf8();
    const QImage picture = selection.value(QStringLiteral("selectionImage")).value<QImage>();
    if (picture.isNull() || (mimeType != kTiff && mimeType != kPng))
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saving fails when Qt has no writer for the format; the receiver then gets empty data, not a
    // partial file.
    if (!picture.save(&buffer, mimeType == kTiff ? "TIFF" : "PNG"))
        return {};
    return bytes;
}

// The object has no parent, so ownership passes to the caller.
QMimeData *CvDragSourceView::makeMimeData(SelectionSource source)
{
    return new ui::LazyMimeData({ kPlainText, kTiff, kPng }, providerFor(std::move(source)));
}

void CvDragSourceView::startDraggingPdfSelection(const QPointF &draggingPosition)
{
    // The guarded pointer is null once the host is destroyed.
    if (!m_host)
        return;
    // Without a source the drag still starts, with a blank image and no data.
    const QVariantMap selection = m_selection ? m_selection() : QVariantMap();
    const qreal scale = m_host->devicePixelRatioF();
    // The 100 x 100 frame is centred on the position: the pointer holds the image's centre.
    const QPoint hotSpot(qRound(kImageSize / 2), qRound(kImageSize / 2));
    // The host ends the touch that began the drag once the drag is over. The drag comes from this
    // view, so a drop in our own panes knows it as the reader's selection.
    m_host->startDrag({ kPlainText, kTiff, kPng }, providerFor(m_selection), dragImage(selection, scale),
        hotSpot, Qt::CopyAction, Qt::CopyAction, this);
    Q_UNUSED(draggingPosition);
}
