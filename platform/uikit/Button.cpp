/*
 * Resolves per-state titles, colours and images into one label and one image view. The content
 * setters, state changes and tint changes all run updateContent(), which looks up the values for
 * the current state, writes them into the two subviews and asks for layout and repaint.
 * layoutSubviews() and sizeThatFits() then measure what the subviews hold, so the button's natural
 * size can differ between states. The background image has no subview; drawRect() looks it up and
 * paints it.
 */
#include "platform/uikit/Button.h"

#include "platform/uikit/Font.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"

#include <QPainter>
#include <cmath>

namespace ui {

Button::Button(ButtonType type, const QRectF &frame)
    : Control(frame)
    , m_type(type)
{
    setOpaque(false);
    m_imageView = std::make_shared<ImageView>();
    m_titleLabel = std::make_shared<Label>();
    m_titleLabel->setFont(Font::systemFont(m_style.titleFontSize));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setLineBreakMode(LineBreakMode::TruncateMiddle);
    addSubview(m_imageView);
    addSubview(m_titleLabel);
    // Must come last, since it writes to both subviews without checking them.
    updateContent();
}

Button::~Button() = default;

std::shared_ptr<Button> Button::buttonWithType(ButtonType type)
{
    return std::make_shared<Button>(type);
}

// Tries the exact state, then selected without highlighted, then normal. With values for normal
// and selected, a selected and highlighted button gets the selected value, while one that is only
// highlighted gets the normal one. Without a normal value the result can be empty, and callers
// supply their own default.
template <class T> std::optional<T> Button::lookup(const QHash<ControlState, T> &map, ControlState state)
{
    auto it = map.constFind(state);
    if (it != map.constEnd())
        return *it;
    if ((state & ControlStateSelected) && (state & ControlStateHighlighted)) {
        // Only the highlighted bit is dropped, so other bits must still match: selected,
        // highlighted and disabled looks for selected and disabled, not for plain selected.
        it = map.constFind(state & ~ControlStateHighlighted);
        if (it != map.constEnd())
            return *it;
    }
    it = map.constFind(ControlStateNormal);
    if (it != map.constEnd())
        return *it;
    return std::nullopt;
}

void Button::setTitle(const QString &title, ControlState state)
{
    // A null string removes the entry, so the state falls back again. An empty but non-null string
    // is stored and blanks the title for that state.
    if (title.isNull())
        m_titles.remove(state);
    else
        m_titles.insert(state, title);
    updateContent();
}

QString Button::titleForState(ControlState state) const
{
    return lookup(m_titles, state).value_or(QString());
}

void Button::setAttributedTitle(const std::optional<AttributedString> &title, ControlState state)
{
    if (title)
        m_attributedTitles.insert(state, *title);
    else
        m_attributedTitles.remove(state);
    updateContent();
}

std::optional<AttributedString> Button::attributedTitleForState(ControlState state) const
{
    return lookup(m_attributedTitles, state);
}

void Button::setTitleColor(const QColor &color, ControlState state)
{
    if (color.isValid())
        m_titleColors.insert(state, color);
    else
        m_titleColors.remove(state);
    updateContent();
}

// The style's colours are the last resort. A colour set for the normal state also reaches the
// disabled state through lookup(), so disabledTitle counts only when neither state has a colour.
QColor Button::titleColorForState(ControlState state) const
{
    if (auto c = lookup(m_titleColors, state))
        return *c;
    if (state & ControlStateDisabled)
        return m_style.disabledTitle;
    return m_type == ButtonType::System ? tintColor() : m_style.customTitle;
}

void Button::setStyle(const ButtonStyle &style)
{
    m_style = style;
    // Replaces whatever font the label had. A caller that sets a font on titleLabel() directly
    // must do so after this call, as BarButtonItem::refreshButton() does for bold titles.
    m_titleLabel->setFont(Font::systemFont(style.titleFontSize));
    updateContent();
    setNeedsLayout();
}

void Button::setImage(const Image &image, ControlState state)
{
    if (image.isNull())
        m_images.remove(state);
    else
        m_images.insert(state, image);
    updateContent();
}

Image Button::imageForState(ControlState state) const
{
    return lookup(m_images, state).value_or(Image());
}

void Button::setBackgroundImage(const Image &image, ControlState state)
{
    if (image.isNull())
        m_backgrounds.remove(state);
    else
        m_backgrounds.insert(state, image);
    updateContent();
}

Image Button::backgroundImageForState(ControlState state) const
{
    return lookup(m_backgrounds, state).value_or(Image());
}

void Button::setContentEdgeInsets(const EdgeInsets &insets)
{
    m_contentInsets = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets &insets)
{
    m_titleInsets = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets &insets)
{
    m_imageInsets = insets;
    setNeedsLayout();
}

void Button::stateDidChange()
{
    updateContent();
    Control::stateDidChange();
}

// The label and the image view hold values resolved earlier; without this a system button's title
// would keep the old tint.
void Button::tintColorDidChange()
{
    updateContent();
}

void Button::updateContent()
{
    const ControlState s = state();
    // The attributed title is looked up with its fallbacks first, so one set for the normal state
    // beats a plain title set for exactly the current state.
    if (auto attributed = attributedTitleForState(s)) {
        m_titleLabel->setAttributedText(*attributed);
    } else {
        m_titleLabel->setText(titleForState(s));
        m_titleLabel->setTextColor(titleColorForState(s));
    }
    Image img = imageForState(s);
    // Only images that leave their mode open become templates; an image with an explicit mode
    // keeps it, even in a system button.
    if (m_type == ButtonType::System && img.renderingMode() == Image::RenderingMode::Automatic)
        img = img.imageWithRenderingMode(Image::RenderingMode::AlwaysTemplate);
    m_imageView->setImage(img);
    const bool dim = m_type == ButtonType::System && isHighlighted();
    m_titleLabel->setAlpha(dim ? m_style.highlightedAlpha : 1);
    m_imageView->setAlpha(dim ? m_style.highlightedAlpha : 1);
    m_titleLabel->setHidden(m_titleLabel->text().isEmpty());
    m_imageView->setHidden(img.isNull());
    setNeedsLayout();
    setNeedsDisplay();
}

// An empty title counts as no size at all, so whatever the label would measure for empty text
// cannot make an image-only button larger.
QSizeF Button::titleSize() const
{
    if (m_titleLabel->text().isEmpty())
        return { 0, 0 };
    return m_titleLabel->sizeThatFits(QSizeF(0, 0));
}

QSizeF Button::imageSize() const
{
    const Image img = m_imageView->image();
    return img.isNull() ? QSizeF(0, 0) : img.size();
}

void Button::setContentHorizontalAlignment(ContentHorizontalAlignment alignment)
{
    if (m_contentAlignment == alignment)
        return;
    m_contentAlignment = alignment;
    setNeedsLayout();
}

// For content from 10 with width 100 and a pair 60 wide, 40 is spare: the pair starts at 10 for
// left, 30 for centre and 50 for right.
qreal Button::pairLeft(const QRectF &content, qreal width) const
{
    // A pair wider than the content starts at its left edge whatever the alignment.
    const qreal spare = qMax<qreal>(0, content.width() - width);
    switch (m_contentAlignment) {
    case ContentHorizontalAlignment::Left:
        return content.left();
    case ContentHorizontalAlignment::Right:
        return content.left() + spare;
    case ContentHorizontalAlignment::Center:
        break;
    }
    return content.left() + spare / 2;
}

QRectF Button::imageRectForContentRect(const QRectF &content) const
{
    const QSizeF is = imageSize(), ts = titleSize();
    const qreal left = pairLeft(content, is.width() + ts.width());
    QRectF r(left, content.top() + (content.height() - is.height()) / 2, is.width(), is.height());
    // Insets move the image by the difference of opposite sides and never resize it: left 10 and
    // right 4 shift it 6 to the right, and equal insets cancel out.
    return r.translated(m_imageInsets.left - m_imageInsets.right, m_imageInsets.top - m_imageInsets.bottom);
}

QRectF Button::titleRectForContentRect(const QRectF &content) const
{
    const QSizeF is = imageSize(), ts = titleSize();
    const qreal left = pairLeft(content, is.width() + ts.width()) + is.width();
    // The title gives way when the pair is too wide; the image keeps its size. With an image of 20
    // and a title of 100 in content from 0 to 90, the title starts at 20 and is cut to 70. An
    // image wider than the content makes this negative, hence the floor of 0 below.
    const qreal width = qMin(ts.width(), content.right() - left);
    QRectF r(left, content.top() + (content.height() - ts.height()) / 2, qMax<qreal>(0, width), ts.height());
    return r.translated(m_titleInsets.left - m_titleInsets.right, m_titleInsets.top - m_titleInsets.bottom);
}

void Button::layoutSubviews()
{
    const QRectF content = geom::inset(bounds(), m_contentInsets);
    m_imageView->setFrame(imageRectForContentRect(content));
    m_titleLabel->setFrame(titleRectForContentRect(content));
}

// The proposed size is ignored. Title and image insets are left out because they only shift the
// parts. An image of 20 by 20 beside a title of 50.5 by 18, with content insets of 6 left and
// right, gives ceil(82.5) = 83 by 20.
QSizeF Button::sizeThatFits(const QSizeF &) const
{
    const QSizeF is = imageSize(), ts = titleSize();
    return { std::ceil(is.width() + ts.width() + m_contentInsets.left + m_contentInsets.right),
        std::ceil(qMax(is.height(), ts.height()) + m_contentInsets.top + m_contentInsets.bottom) };
}

void Button::drawRect(QPainter &painter, const QRectF &)
{
    const Image bg = backgroundImageForState(state());
    if (!bg.isNull())
        bg.drawInRect(painter, bounds(), tintColor());
}

} // namespace ui
