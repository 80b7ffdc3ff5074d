#pragma once
// Starts a drag of the reader's current selection out of the window when the reader posts
// StartDraggingPdfSelection {"draggingPosition": QPointF in this view}. The drag carries plain
// text, TIFF and PNG, each made only when a receiver asks for it, from the selection as it is at
// that moment; its image is a 100 x 100 point picture of the selection. When the drag ends, the
// host view ends the touch that began it.
//
// A missing selection gives an empty drag image and no data.
// Thread contract: main thread only.
#include <QImage>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class CvUIKitView;
class QMimeData;

class CvDragSourceView : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kImageSize = 100;
    static constexpr int kLargestFontSize = 36;
    static constexpr int kSmallestFontSize = 12;

    CvDragSourceView(CvUIKitView *host, QWidget *parent = nullptr);
    ~CvDragSourceView() override;

    // The reader's selection {"selectionText", "selectionImage"} at the moment of asking.
    using SelectionSource = std::function<QVariantMap()>;
    void setSelectionSource(SelectionSource source) { m_selection = std::move(source); }

    void startDraggingPdfSelection(const QPointF &draggingPosition);

    // The font size a selected text is drawn at: 36 points, 2 less while the wrapped text is 100
    // points high or more, never below 12.
    static int fontSizeForText(const QString &text);
    // Where a picture of `size` is drawn in the 100 x 100 image: the short side fills it, the long
    // side overhangs equally on both ends.
    static QRectF pictureRect(const QSizeF &size);
    // The drag image at `scale` device pixels per point (transparent, rounded corners).
    static QImage dragImage(const QVariantMap &selection, qreal scale);
    // Drag data of plain text, TIFF and PNG, each made from `source` when a receiver asks for it.
    static QMimeData *makeMimeData(SelectionSource source);
    // The data of one type from the selection (empty when that form is absent).
    static QByteArray dataForType(const QVariantMap &selection, const QString &mimeType);

private:
    QPointer<CvUIKitView> m_host;
    SelectionSource m_selection;
    quint64 m_observer = 0;
};
