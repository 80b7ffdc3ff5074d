// PDFPageView's blur cover: the cover-and-reveal mode hides the notes' passages under a blurred copy
// of the page picture until the user double-taps a note or scratches over it. The cover is one
// image per page view (blurImage); revealing makes parts of it transparent, and it is lost with
// the view.
#include "base/views/CvThemeColors.h"
#include "reader/PDFPageView.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "model/AppStoreServices.h"
#include "model/AsyncTaskManager.h"
#include "model/CvBookNote.h"
#include "platform/foundation/MainThread.h"
#include "platform/uikit/GraphicsContext.h"
#include "reader/PageBlurCover.h"
#include "reader/SelectionDrawing.h"

#include <QPainter>

namespace {

const QString kSelLst = QStringLiteral("selLst");
const QString kTexSelMode = QStringLiteral("texSelMode");

double coverScale()
{
    const double scale = AppServices::current() ? AppServices::current()->getMainScreenScale() : 1;
    return scale > 0 ? scale : 1;
}

} // namespace

QColor PDFPageView::blurPageColour() const
{
    const RgbaColor page = InterfaceTheme::defaultBookPageColor();
    return toQColor(page);
}

void PDFPageView::startBlurCover(const QImage &picture)
{
    AppStoreServices *services = AppStoreServices::current();
    AsyncTaskManager *tasks = services ? services->asyncTaskManager() : nullptr;
    if (!tasks || picture.isNull())
        return;
    // The worker touches only the image; the view is reached on the main thread through the guard,
    // and only while it is still in a window (a page scrolled away never gets its cover).
    std::weak_ptr<const int> alive = m_alive;
    PDFPageView *self = this;
    tasks->performBlock([alive, self, picture] {
        QImage cover = PageBlurCover::makeCover(picture);
        fnd::MainThread::async([alive, self, cover = std::move(cover)] {
            if (alive.expired() || !self->window())
                return;
            self->setBlurImage(cover);
            self->setSelList(self->selList());
        });
    });
}

void PDFPageView::drawBlurCover(QPainter &context)
{
    const QSizeF size = bounds().size();
    // White marks the notes' areas; the cover shows only there.
    QImage mask;
    {
        ui::GraphicsContext::ImageContext maskContext(size, true, coverScale());
        QPainter &p = maskContext.painter();
        p.fillRect(QRectF(QPointF(), size), Qt::black);
        for (const auto &note : std::as_const(m_bookNotes)) {
            calcSelList(*note);
            const QVariantMap data = note->userData();
            drawSelList(p, SelectionPiece::fromList(data.value(kSelLst).toList()), Qt::transparent, Qt::white,
                0, data.value(kTexSelMode).toBool(), false, false);
        }
        mask = maskContext.image();
    }
    PageBlurCover::draw(context, QRectF(QPointF(), size), mask, m_blurImage, blurPageColour());
}

void PDFPageView::clearNoteOnBlurImage(CvBookNote &note)
{
    if (note.noteid().isEmpty())
        return;
    calcSelList(note);
    const QVariantMap data = note.userData();
    m_blurImage = PageBlurCover::revealed(
        bounds().size(), coverScale(), m_blurImage, blurPageColour(), [&](QPainter &p) {
            drawSelList(p, SelectionPiece::fromList(data.value(kSelLst).toList()), Qt::black, Qt::black, 0,
                data.value(kTexSelMode).toBool(), false, false);
        });
    setSelList(m_selList);
}

void PDFPageView::clearPathOnBlurImage(const QList<QPointF> &points, double width)
{
    if (points.isEmpty())
        return;
    m_blurImage = PageBlurCover::revealed(bounds().size(), coverScale(), m_blurImage, blurPageColour(),
        [&](QPainter &p) { PageBlurCover::clearStroke(p, points, width); });
    setSelList(m_selList, PageBlurCover::damagedArea(points, width));
}
