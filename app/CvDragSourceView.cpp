#include "app/CvDragSourceView.h"

#include "app/CvUIKitView.h"
#include "platform/foundation/NotificationCenter.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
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

// Pasteboard data made when a receiver asks for a type, from the selection as it is then.
class LazySelectionData : public QMimeData
{
public:
    explicit LazySelectionData(CvDragSourceView::SelectionSource source)
        : m_source(std::move(source))
    {
    }
    QStringList formats() const override { return { kPlainText, kTiff, kPng }; }
    bool hasFormat(const QString &type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString &type, QMetaType) const override
    {
        if (!m_source)
            return {};
        const QByteArray bytes = CvDragSourceView::dataForType(m_source(), type);
        return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }

private:
    CvDragSourceView::SelectionSource m_source;
};

} // namespace

CvDragSourceView::CvDragSourceView(CvUIKitView *host, QWidget *parent)
    : QWidget(parent)
    , m_host(host)
{
    m_observer = fnd::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("StartDraggingPdfSelection"), nullptr, [this](const fnd::Notification &n) {
            startDraggingPdfSelection(n.value(QStringLiteral("draggingPosition")).toPointF());
        });
}

CvDragSourceView::~CvDragSourceView()
{
    fnd::NotificationCenter::defaultCenter().removeObserverById(m_observer);
}

int CvDragSourceView::fontSizeForText(const QString &text)
{
    for (int size = kLargestFontSize; size > kSmallestFontSize; size -= 2) {
        const QFontMetricsF metrics(selectionFont(size));
        const QRectF box = metrics.boundingRect(
            QRectF(0, 0, kImageSize, 1000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        if (box.height() < kImageSize)
            return size;
    }
    return kSmallestFontSize;
}

QRectF CvDragSourceView::pictureRect(const QSizeF &size)
{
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
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, kImageSize, kImageSize), kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
    const QImage picture = selection.value(QStringLiteral("selectionImage")).value<QImage>();
    const QString text = selection.value(QStringLiteral("selectionText")).toString();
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
    if (mimeType == kPlainText)
        return selection.value(QStringLiteral("selectionText")).toString().toUtf8();
    const QImage picture = selection.value(QStringLiteral("selectionImage")).value<QImage>();
    if (picture.isNull() || (mimeType != kTiff && mimeType != kPng))
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, mimeType == kTiff ? "TIFF" : "PNG"))
        return {};
    return bytes;
}

QMimeData *CvDragSourceView::makeMimeData(SelectionSource source)
{
    return new LazySelectionData(std::move(source));
}

void CvDragSourceView::startDraggingPdfSelection(const QPointF &draggingPosition)
{
    if (!m_host)
        return;
    const QVariantMap selection = m_selection ? m_selection() : QVariantMap();
    const qreal scale = m_host->devicePixelRatioF();
    // The 100 x 100 frame is centred on the position: the pointer holds the image's centre.
    const QPoint hotSpot(qRound(kImageSize / 2), qRound(kImageSize / 2));
    m_host->startDrag(
        makeMimeData(m_selection), dragImage(selection, scale), hotSpot, Qt::CopyAction, Qt::CopyAction);
    Q_UNUSED(draggingPosition);
    // The drag swallowed the release of the press that began it: end that touch now.
    const QPointF at = m_host->lastMouseDownPosition().value_or(QPointF());
    QMouseEvent release(QEvent::MouseButtonRelease, at, m_host->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(m_host, &release);
}
