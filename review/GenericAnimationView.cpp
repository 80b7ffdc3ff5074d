/*
 * Turns a card's text or picture into the template image from which a subclass builds its frames,
 * and supplies the layer and transaction helpers for that. printText keeps a bare picture as it
 * is, but draws text through a temporary layer tree in renderTemplate, with emphasised passages
 * blanked out. The image is sized in pixels by screenScale(), so the scale has to be settled
 * before printing. rearrangeLayers does nothing here and is left to subclasses that stack frames.
 */
#include "review/GenericAnimationView.h"

#include "base/HighlightText.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Transaction.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "review/AnimationFrame.h"

#include <QPainter>
#include <cmath>

namespace {

// Emphasised passages are set this much larger, in the bold system font.
constexpr qreal kEmphasisScale = 1.2;

// An unknown or empty mode falls back to natural alignment.
ui::TextAlignment alignmentOf(const QString &mode)
{
    if (mode == QLatin1String("left"))
        return ui::TextAlignment::Left;
    if (mode == QLatin1String("center"))
        return ui::TextAlignment::Center;
    if (mode == QLatin1String("right"))
        return ui::TextAlignment::Right;
    if (mode == QLatin1String("justified"))
        return ui::TextAlignment::Justified;
    return ui::TextAlignment::Natural;
}

// The text trimmed, in `font` and `colour`, each emphasis without its markers in the bold system
// font 1.2 times the size and blanked: as many underscores as it has characters, on the text
// colour, so the question does not give its answer away.
ui::AttributedString maskedText(const QString &text, const QFont &font, const QColor &colour)
{
    const HighlightText::Stripped stripped = HighlightText::emphasisRuns(text);
    QString shown = stripped.text;
    // Each passage is replaced by the same number of characters, so the start positions of the
    // other runs stay valid, both here and when the attributes are set below.
    for (const auto &[start, length] : stripped.runs)
        shown.replace(start, length, QString(length, QLatin1Char('_')));
    ui::TextAttributes base;
    base.font = font;
    if (colour.isValid())
        base.foregroundColor = colour;
    ui::AttributedString out(shown, base);
    ui::TextAttributes blank;
    // A 20 point text gets its blanks at 24 points.
    blank.font = ui::Font::boldSystemFont(font.pointSizeF() * kEmphasisScale);
    // The same colour in front and behind merges the underscores into a solid bar. Without a valid
    // colour they remain visible as plain underscores.
    if (colour.isValid()) {
        blank.foregroundColor = colour;
        blank.backgroundColor = colour;
    }
    for (const auto &[start, length] : stripped.runs)
        out.setAttributes(blank, int(start), int(length));
    return out;
}

} // namespace

GenericAnimationView::StillLayers::StillLayers()
{
    // Begin here and commit in the destructor form a pair, so an instance has to be a named local
    // that lives as long as the changes it covers.
    ui::Transaction::begin();
    ui::Transaction::setDisableActions(true);
}

GenericAnimationView::StillLayers::~StillLayers()
{
    ui::Transaction::commit();
}

GenericAnimationView::GenericAnimationView(int animationType, const QRectF &frame)
    : ui::View(frame)
    , m_animationType(animationType)
    , m_templateWidth(frame.width())
    , m_templateHeight(frame.height())
{
    setOpaque(false);
}

GenericAnimationView::~GenericAnimationView() = default;

qreal GenericAnimationView::screenScale() const
{
    // A scale set on the view wins over the window's. A view that has neither, such as one not yet
    // in a window, renders at one pixel per point.
    if (m_screenScale > 0)
        return m_screenScale;
    const ui::Window *w = window();
    return w && w->screenScale() > 0 ? w->screenScale() : 1.0;
}

bool GenericAnimationView::printText(
    const QString &text, const QImage &image, const QColor &background, const QColor &textColor)
{
    // Without text the picture is taken unchanged, neither scaled nor laid on the background
    // colour.
    m_templateImage = text.isEmpty() ? image : renderTemplate(text, image, background, textColor);
    return !m_templateImage.isNull();
}

QImage GenericAnimationView::renderTemplate(
    const QString &text, const QImage &image, const QColor &background, const QColor &textColor) const
{
    const qreal s = screenScale();
    const QRectF bounds(0, 0, m_templateWidth, m_templateHeight);
    auto ground = std::make_shared<ui::Layer>();
    ground->setBounds(bounds);
    ground->setPosition(bounds.center());
    ground->setContentsGravity(ui::Layer::ContentsGravity::ResizeAspect);
    // With text as well, the picture lies beneath the words, as contents of the ground layer.
    if (!image.isNull())
        ground->setContents(image);
    if (background.isValid())
        ground->setBackgroundColor(background);
    if (!text.isEmpty()) {
        auto words = std::make_shared<ui::TextLayer>();
        const QFont font = ui::Font::fontWithNameOrSystem(m_font, m_fontSize);
        words->setAttributedString(maskedText(text, font, textColor));
        words->setFontName(m_font);
        words->setFontSize(m_fontSize);
        words->setAlignmentMode(alignmentOf(m_fontAlignment));
        words->setTruncationMode(m_textTruncationMode);
        words->setWrapped(true);
        if (textColor.isValid())
            words->setForegroundColor(textColor);
        words->setAnchorPoint(QPointF(0, 0));
        // Our painter's y axis points down already: the text stands upright without the flip a
        // y-up bitmap context needs.
        words->setBounds(QRectF(QPointF(0, 0),
            bounds.adjusted(m_textInset.x(), m_textInset.y(), -m_textInset.x(), -m_textInset.y()).size()));
        // The inset only sets the size of the text box: a width of 300 with an inset of 20 leaves
        // 260. Where the box starts is decided by the offset alone, which is its top left corner
        // because the anchor is (0, 0).
        words->setPosition(m_textOffset);
        words->setShouldRasterize(false);
        ground->addSublayer(words);
    }
    // Rounded up so that a fraction of a pixel is not cut off: 33.3 points at scale 2 give 67
    // pixels. The minimum of 1 by 1 keeps the image valid for the painter when the view has no
    // size.
    QImage out(QSize(int(std::ceil(m_templateWidth * s)), int(std::ceil(m_templateHeight * s)))
                   .expandedTo(QSize(1, 1)),
        QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything translucent is
    // painted on it.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The layers are laid out in points; this maps them to the pixels of the image.
    p.scale(s, s);
    ui::ViewRenderer(s).renderLayerTree(*ground, p);
    // Painting has to end before the image is handed out.
    p.end();
    return out;
}

// Only the frame and the corner radius have an effect; the gravity is aspect fit whatever the
// caller passes.
ui::LayerPtr GenericAnimationView::layerWithFrame(
    const QRectF &frame, ui::Layer::ContentsGravity, qreal cornerRadius, bool)
{
    auto face = std::make_shared<ui::Layer>();
    face->setBounds(QRectF(QPointF(0, 0), frame.size()));
    face->setPosition(frame.center());
    face->setCornerRadius(cornerRadius);
    // A face turned away from the viewer is not drawn. This lets a half carry front and back faces
    // in one place and show one side at a time as it turns.
    face->setDoubleSided(false);
    face->setMasksToBounds(true);
    face->setContentsGravity(ui::Layer::ContentsGravity::ResizeAspect);
    return face;
}

void GenericAnimationView::rearrangeLayers(int, int) { }
