/*
 * Passes the image to one child image view and sizes it separately: setImage leaves the content
 * size alone, so a caller showing a new image also calls setSize.
 */
#include "base/views/CvUIScrollImageView.h"

#include "platform/uikit/ImageView.h"

CvUIScrollImageView::CvUIScrollImageView(const QRectF &frame)
    : ui::ScrollView(frame)
{
    m_imageView = std::make_shared<ui::ImageView>(QRectF());
    addSubview(m_imageView);
}

ui::Image CvUIScrollImageView::image() const
{
    return m_imageView->image();
}

void CvUIScrollImageView::setImage(const ui::Image &image)
{
    m_imageView->setImage(image);
}

void CvUIScrollImageView::setSize(const QSizeF &size)
{
    setContentSize(size);
    m_imageView->setFrame(QRectF(QPointF(0, 0), size));
}
