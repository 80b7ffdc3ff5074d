#pragma once
// A scroll view that shows one image: the image view is made once, with an empty frame, and lives
// as long as the scroll view. `size` is the content size; setting it also sizes the image view.
// Thread contract: main thread only.
#include "platform/uikit/Image.h"
#include "platform/uikit/ScrollView.h"

#include <memory>

namespace ui {
class ImageView;
}

class CvUIScrollImageView : public ui::ScrollView
{
public:
    explicit CvUIScrollImageView(const QRectF &frame = {});

    ui::ImageView *imageView() const { return m_imageView.get(); }
    ui::Image image() const;
    void setImage(const ui::Image &image);
    QSizeF size() const { return contentSize(); }
    void setSize(const QSizeF &size);

private:
    std::shared_ptr<ui::ImageView> m_imageView;
};
