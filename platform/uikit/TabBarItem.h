#pragma once
// One item of a tab bar: a title, an image (drawn as a template in the bar's colours), an optional
// image for the selected state, and a tag the owner keeps with it. Bars tell items apart by
// identity, never by tag.
// Thread contract: main thread only.
#include "platform/uikit/Image.h"

#include <QString>
#include <memory>

namespace ui {

class TabBarItem
{
public:
    TabBarItem(const QString &title, const Image &image, int tag)
        : m_title(title)
        , m_image(image)
        , m_tag(tag)
    {
    }

    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    const Image &image() const { return m_image; }
    void setImage(const Image &image) { m_image = image; }
    // Null: the image is shown in the selected colour.
    const Image &selectedImage() const { return m_selectedImage; }
    void setSelectedImage(const Image &image) { m_selectedImage = image; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

private:
    QString m_title;
    Image m_image;
    Image m_selectedImage;
    int m_tag = 0;
};

using TabBarItemPtr = std::shared_ptr<TabBarItem>;

} // namespace ui
