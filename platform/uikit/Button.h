#pragma once
// A push button with per-state title, attributed title, title colour, image and background image.
// A value set for the exact state wins; highlighted+selected falls back to selected; everything
// falls back to the normal state. The image sits left of the title and the pair is centred in the
// content rectangle (bounds less contentEdgeInsets), or put against its left or right edge by the
// content alignment, each part shifted by its own insets.
// The system type draws titles and template images in the tint colour and dims them while
// highlighted; the custom type draws exactly what it is given.
// Thread contract: main thread only.
#include "platform/uikit/AttributedString.h"
#include "platform/uikit/ButtonStyle.h"
#include "platform/uikit/Control.h"
#include "platform/uikit/Image.h"

#include <QHash>
#include <optional>

namespace ui {

class ImageView;
class Label;

class Button : public Control
{
public:
    enum class ButtonType { Custom, System };
    // Where the image and title pair sits across the content rectangle.
    enum class ContentHorizontalAlignment { Center, Left, Right };

    explicit Button(ButtonType type = ButtonType::Custom, const QRectF &frame = {});
    static std::shared_ptr<Button> buttonWithType(ButtonType type);
    ~Button() override;

    ButtonType buttonType() const { return m_type; }

    void setTitle(const QString &title, ControlState state);
    QString titleForState(ControlState state) const;
    void setAttributedTitle(const std::optional<AttributedString> &title, ControlState state);
    std::optional<AttributedString> attributedTitleForState(ControlState state) const;
    void setTitleColor(const QColor &color, ControlState state);
    QColor titleColorForState(ControlState state) const;
    const ButtonStyle &style() const { return m_style; }
    void setStyle(const ButtonStyle &style);
    void setImage(const Image &image, ControlState state);
    Image imageForState(ControlState state) const;
    void setBackgroundImage(const Image &image, ControlState state);
    Image backgroundImageForState(ControlState state) const;

    QString currentTitle() const { return titleForState(state()); }
    Image currentImage() const { return imageForState(state()); }

    Label *titleLabel() const { return m_titleLabel.get(); }
    ImageView *imageView() const { return m_imageView.get(); }

    EdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(const EdgeInsets &insets);
    EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(const EdgeInsets &insets);
    EdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(const EdgeInsets &insets);

    ContentHorizontalAlignment contentHorizontalAlignment() const { return m_contentAlignment; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment alignment);

    QRectF titleRectForContentRect(const QRectF &contentRect) const;
    QRectF imageRectForContentRect(const QRectF &contentRect) const;
    QSizeF sizeThatFits(const QSizeF &size) const override;
    void layoutSubviews() override;
    void drawRect(QPainter &painter, const QRectF &rect) override;
    void tintColorDidChange() override;

protected:
    void stateDidChange() override;

private:
    template <class T> static std::optional<T> lookup(const QHash<ControlState, T> &map, ControlState state);
    void updateContent();
    QSizeF titleSize() const;
    QSizeF imageSize() const;
    // The left edge of the image and title pair, `width` wide, in `content`.
    qreal pairLeft(const QRectF &content, qreal width) const;

    ButtonType m_type;
    QHash<ControlState, QString> m_titles;
    QHash<ControlState, AttributedString> m_attributedTitles;
    QHash<ControlState, QColor> m_titleColors;
    ButtonStyle m_style;
    QHash<ControlState, Image> m_images;
    QHash<ControlState, Image> m_backgrounds;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<ImageView> m_imageView;
    EdgeInsets m_contentInsets;
    EdgeInsets m_titleInsets;
    EdgeInsets m_imageInsets;
    ContentHorizontalAlignment m_contentAlignment = ContentHorizontalAlignment::Center;
};

} // namespace ui
