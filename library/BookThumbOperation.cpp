#include "library/BookThumbOperation.h"

#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/PngImage.h"
#include "platform/store/Context.h"
#include "platform/uikit/GraphicsContext.h"

#include <utility>

namespace {

constexpr qreal kStep = 2.0 / 3.0;
constexpr qreal kShadowBlur = 1.5;

// A stored picture: a QImage, a PNG value or plain image bytes.
QImage pictureOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QImage)
        return value.value<QImage>();
    const QByteArray bytes = fnd::PngImage::bytesOf(value);
    return bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
}

QImage coverOf(CvModelTool &tool, const QString &md5)
{
    const std::shared_ptr<CvBook> book = md5.isEmpty() ? nullptr : tool.getBookFromMd5(md5);
    return book ? pictureOf(book->value(attr::kThumbnail)) : QImage();
}

// The covers in drawing order: the main book's (else the notebook's first stored picture), then
// those of its further books that are found and have one.
QList<QImage> coversOf(const QString &topicid)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvTopic> topic
        = tool && !topicid.isEmpty() ? tool->getTopicFromId(topicid) : nullptr;
    if (!topic)
        return {};
    QList<QImage> covers;
    QImage main = coverOf(*tool, topic->localbookmd5());
    if (main.isNull()) {
        const QVariantList pictures = topic->listValue(attr::kThumbnails);
        if (!pictures.isEmpty())
            main = pictureOf(pictures.first());
    }
    if (!main.isNull())
        covers.append(main);
    for (const QString &md5 : topic->booklist().split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QImage cover = coverOf(*tool, md5);
        if (!cover.isNull())
            covers.append(cover);
    }
    return covers;
}

// The cover fitted into the slot keeping its proportions, centred across the side it does not fill
// (y grows upwards).
QRectF fitted(const QRectF &slot, const QSizeF &cover)
{
    QRectF r = slot;
    if (cover.width() > cover.height()) {
        r.setHeight(slot.width() * cover.height() / cover.width());
        r.moveTop(slot.top() + (slot.height() - r.height()) / 2);
    } else {
        r.setWidth(slot.height() * cover.width() / cover.height());
        r.moveLeft(slot.left() + (slot.width() - r.width()) / 2);
    }
    return r;
}

} // namespace

BookThumbOperation::BookThumbOperation(QString topicid, QSizeF size, ThumbBlock thumbBlock)
    : m_topicid(std::move(topicid))
    , m_size(size)
    , m_thumbBlock(std::move(thumbBlock))
{
}

QImage BookThumbOperation::drawToImage() const
{
    const QList<QImage> covers = coversOf(m_topicid);
    ui::GraphicsContext::ImageContext context(m_size, false, 1);
    context.flipVertically();
    const qreal W = m_size.width(), H = m_size.height();
    qreal s = 1;
    for (const QImage &cover : covers) {
        const QRectF slot(W - W * s, 0, W * s, H * s);
        if (s < 1 && !context.hasShadow())
            context.setShadow(QPointF(0, 0), kShadowBlur);
        if (cover.width() > 0 && cover.height() > 0)
            context.drawImage(fitted(slot, QSizeF(cover.size())), cover);
        s *= kStep;
    }
    return context.image();
}

void BookThumbOperation::finishThumb(const QImage &image) const
{
    if (m_thumbBlock)
        m_thumbBlock(image, m_topicid);
}

void BookThumbOperation::main()
{
    // The records are read as they are now, not as this thread's context last saw them.
    if (CvModelTool *tool = CvModelTool::sharedInstance())
        if (const std::shared_ptr<store::Context> context = tool->managedObjectContext())
            context->reset();
    const QImage image = drawToImage();
    // The block and the id travel by value: the queue may drop the operation before the main
    // thread gets to them.
    fnd::MainThread::async([block = m_thumbBlock, topicid = m_topicid, image] {
        if (block)
            block(image, topicid);
    });
}
