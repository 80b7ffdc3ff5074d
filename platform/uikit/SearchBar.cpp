/*
 * Shows a single-line search field with a magnifier, an optional bookmark button inside it and an
 * optional cancel button beside it. The bar is the text field's delegate: it passes the field's
 * questions and events on to its own delegate, and answers yes to the questions when it has none.
 * Layout and painting both take the field's rectangle from one calculation, so the painted rounded
 * ground stays under the real field. Sizes and colours come from one style value, parts of which
 * are copied into the subviews and must be pushed again when it changes.
 */
#include "platform/uikit/SearchBar.h"

#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TextField.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace ui {

// A frame whose width and height are both zero counts as null, so its position is dropped too and
// the bar starts at (0, 0), 320 wide.
SearchBar::SearchBar(const QRectF &frame)
    : View(frame.isNull() ? QRectF(0, 0, 320, kDefaultHeight) : frame)
    , m_field(std::make_shared<TextField>())
    , m_cancel(std::make_shared<Button>(Button::ButtonType::System))
    , m_bookmark(std::make_shared<Button>(Button::ButtonType::Custom))
{
    // The ground and glyphs are painted for the current bounds, so a resize has to repaint them
    // rather than reuse the old picture.
    setContentMode(ContentMode::Redraw);
    // The left inset keeps the text clear of the magnifier, which drawRect paints in that strip.
    m_field->setTextInsets({ 0, m_look.textLeft, 0, 4 });
    m_field->setClearButtonMode(TextField::ViewMode::WhileEditing);
    m_field->setDelegate(this);
    m_field->setFont(Font::systemFont(14));
    addSubview(m_field);

    m_bookmark->setFrame(QRectF(0, 0, m_look.bookmarkSide, m_look.fieldHeight));
    m_bookmark->addTarget([this](Control &, Event *) { bookmarkClicked(); }, ControlEventTouchUpInside);
    m_field->setRightView(m_bookmark);
    m_field->setRightViewMode(TextField::ViewMode::Never);

    m_cancel->setTitle(m_look.cancelTitle, ControlStateNormal);
    m_cancel->titleLabel()->setFont(Font::systemFont(m_look.cancelFontSize));
    m_cancel->addTarget([this](Control &, Event *) { cancelClicked(); }, ControlEventTouchUpInside);
    m_cancel->setHidden(true);
    addSubview(m_cancel);
}

SearchBar::~SearchBar()
{
    // The field is shared and may outlive the bar, so its pointer back to the bar is cleared here.
    m_field->setDelegate(nullptr);
}

void SearchBar::setDelegate(SearchBarDelegate *delegate)
{
    m_delegate = delegate;
    // The token is stored with the raw pointer so that its expiry shows the delegate is gone;
    // passing null empties both.
    m_delegateLifetime = delegate ? delegate->lifetime() : std::weak_ptr<const void>();
}

QString SearchBar::text() const
{
    return m_field->text();
}

void SearchBar::setText(const QString &text)
{
    // Setting the same text again is silent, which also stops a delegate that writes the text back
    // from its change callback from looping.
    if (text == m_field->text())
        return;
    m_field->setText(text);
    // Done before the delegate is called, so the callback sees the bookmark state that fits the
    // new text.
    updateBookmarkShown();
    if (SearchBarDelegate *d = delegate())
        d->searchBarTextDidChange(this, text);
}

QString SearchBar::placeholder() const
{
    return m_field->placeholder();
}

void SearchBar::setPlaceholder(const QString &placeholder)
{
    m_field->setPlaceholder(placeholder);
}

void SearchBar::setShowsCancelButton(bool shows, bool animated)
{
    if (shows == m_showsCancel)
        return;
    m_showsCancel = shows;
    // The button appears or vanishes at once; only the frame changes below can be animated.
    m_cancel->setHidden(!shows);
    setNeedsLayout();
    // The pending layout is forced inside the animation block, because frames set by a later
    // layout pass would fall outside it.
    if (animated && window())
        View::animate(0.25, [this] { layoutIfNeeded(); });
    else
        layoutIfNeeded();
}

void SearchBar::setShowsBookmarkButton(bool shows)
{
    if (shows == m_showsBookmark)
        return;
    m_showsBookmark = shows;
    updateBookmarkShown();
}

// Reads the flag and the field's current text, so callers change those first. The repaint is
// needed because the ribbon is painted by the bar, not by the button.
void SearchBar::updateBookmarkShown()
{
    // Inside the field, where the clear button shows once there is text.
    const bool shown = m_showsBookmark && m_field->text().isEmpty();
    m_field->setRightViewMode(shown ? TextField::ViewMode::Always : TextField::ViewMode::Never);
    setNeedsDisplay();
}

void SearchBar::setBackgroundImage(const Image &image)
{
    m_backgroundImage = image;
    setNeedsDisplay();
}

void SearchBar::setBarTintColor(const QColor &color)
{
    m_look.barBackground = color;
    setNeedsDisplay();
}

void SearchBar::setSearchFieldBackgroundColor(const QColor &color)
{
    m_look.fieldBackground = color;
    setNeedsDisplay();
}

// Replaces the whole style, including colours set earlier through setBarTintColor or
// setSearchFieldBackgroundColor.
void SearchBar::setBarStyle(const SearchBarStyle &style)
{
    m_look = style;
    m_field->setTextInsets({ 0, m_look.textLeft, 0, 4 });
    m_cancel->setTitle(m_look.cancelTitle, ControlStateNormal);
    m_cancel->titleLabel()->setFont(Font::systemFont(m_look.cancelFontSize));
    setNeedsLayout();
    setNeedsDisplay();
}

QRectF SearchBar::searchFieldFrame() const
{
    const QRectF b = bounds();
    qreal right = b.right() - m_look.margin;
    if (m_showsCancel) {
        const qreal cancelWidth = m_cancel->sizeThatFits(b.size()).width() + 2 * m_look.cancelPadding;
        // The cancel button's padded width takes the place of the right margin. In a bar 320 wide
        // with margin 8, a title 50 wide and padding 10, the field runs from 8 to 250 and the
        // button fills 250 to 320.
        right = b.right() - cancelWidth;
    }
    const qreal h = std::min(m_look.fieldHeight, b.height());
    const qreal left = b.left() + m_look.margin;
    // The width stops at zero when the bar is too narrow for the button and the margin.
    return QRectF(left, b.top() + (b.height() - h) / 2, std::max<qreal>(0, right - left), h);
}

void SearchBar::layoutSubviews()
{
    // Frames only: the field (and any editor it has) stays the same object.
    const QRectF field = searchFieldFrame();
    m_field->setFrame(field);
    if (m_showsCancel) {
        const QRectF b = bounds();
        m_cancel->setFrame(QRectF(field.right(), b.top(), b.right() - field.right(), b.height()));
    }
}

void SearchBar::drawRect(QPainter &painter, const QRectF &)
{
    const QRectF b = bounds();
    if (!m_backgroundImage.isNull())
        m_backgroundImage.drawInRect(painter, b);
    else
        painter.fillRect(b, m_look.barBackground);

    const QRectF field = searchFieldFrame();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ground;
    ground.addRoundedRect(field, m_look.fieldCornerRadius, m_look.fieldCornerRadius);
    painter.fillPath(ground, m_look.fieldBackground);

    // The magnifier: a ring with a handle to the lower right.
    QPen pen(m_look.glyph, m_look.glyphLineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal side = m_look.magnifierSide;
    // Centred in the strip left of the text: with textLeft 30 and a side of 14 it starts 8 from
    // the field's edge.
    const QRectF glyph(
        field.left() + (m_look.textLeft - side) / 2, field.center().y() - side / 2, side, side);
    const qreal ring = side * 0.72;
    painter.drawEllipse(QRectF(glyph.topLeft(), QSizeF(ring, ring)));
    // A circle meets its box's diagonal at about 0.854 of the side, so starting at 0.85 joins the
    // handle to the ring.
    painter.drawLine(glyph.topLeft() + QPointF(ring * 0.85, ring * 0.85), glyph.bottomRight());

    // The bookmark glyph under its (transparent) button: a ribbon with a notch.
    if (!m_bookmark->isHidden() && m_bookmark->superview()
        && m_field->rightViewMode() != TextField::ViewMode::Never) {
        // The button sits in the field's view tree, so its bounds are converted to the bar's
        // coordinates before painting.
        const QRectF r = m_bookmark->convertRectTo(m_bookmark->bounds(), this);
        const QRectF mark(r.center().x() - 4.5, r.center().y() - 6.5, 9, 13);
        QPainterPath ribbon;
        ribbon.moveTo(mark.topLeft());
        ribbon.lineTo(mark.topRight());
        ribbon.lineTo(mark.bottomRight());
        ribbon.lineTo(mark.center().x(), mark.bottom() - 3.5);
        ribbon.lineTo(mark.bottomLeft());
        ribbon.closeSubpath();
        painter.setPen(QPen(m_look.glyph, m_look.glyphLineWidth * 0.8));
        painter.drawPath(ribbon);
    }
    painter.restore();
}

void SearchBar::tintColorDidChange()
{
    setNeedsDisplay();
}

bool SearchBar::isEditing() const
{
    return m_field->isEditing();
}

bool SearchBar::becomeFirstResponder()
{
    return m_field->becomeFirstResponder();
}

bool SearchBar::resignFirstResponder()
{
    // A field that is not first responder has nothing to give up, which counts as success.
    return m_field->isFirstResponder() ? m_field->resignFirstResponder() : true;
}

QList<KeyCommand> SearchBar::keyCommands() const
{
    // Escape is claimed only during editing, and then takes the same path as a click on the cancel
    // button.
    if (!m_field->isEditing())
        return {};
    return { KeyCommand(KeyCommand::kInputEscape, 0,
        [this](const KeyCommand &) { const_cast<SearchBar *>(this)->cancelClicked(); }) };
}

void SearchBar::cancelClicked()
{
    // Holds the bar alive through the callback, in which the delegate may release it. The text and
    // the editing state are left to the delegate.
    const auto keep = weak_from_this().lock();
    if (SearchBarDelegate *d = delegate())
        d->searchBarCancelButtonClicked(this);
}

void SearchBar::bookmarkClicked()
{
    const auto keep = weak_from_this().lock();
    if (SearchBarDelegate *d = delegate())
        d->searchBarBookmarkButtonClicked(this);
}

bool SearchBar::textFieldShouldBeginEditing(TextField *)
{
    SearchBarDelegate *d = delegate();
    return !d || d->searchBarShouldBeginEditing(this);
}

void SearchBar::textFieldDidBeginEditing(TextField *)
{
    if (SearchBarDelegate *d = delegate())
        d->searchBarTextDidBeginEditing(this);
}

bool SearchBar::textFieldShouldEndEditing(TextField *)
{
    SearchBarDelegate *d = delegate();
    return !d || d->searchBarShouldEndEditing(this);
}

void SearchBar::textFieldDidEndEditing(TextField *)
{
    if (SearchBarDelegate *d = delegate())
        d->searchBarTextDidEndEditing(this);
}

bool SearchBar::textFieldShouldChangeCharactersInRange(
    TextField *, const TextRange &range, const QString &text)
{
    SearchBarDelegate *d = delegate();
    return !d || d->searchBarShouldChangeTextInRange(this, range, text);
}

void SearchBar::textFieldDidChange(TextField *)
{
    updateBookmarkShown();
    if (SearchBarDelegate *d = delegate())
        d->searchBarTextDidChange(this, m_field->text());
}

bool SearchBar::textFieldShouldReturn(TextField *)
{
    if (SearchBarDelegate *d = delegate())
        d->searchBarSearchButtonClicked(this);
    // The answer is yes whether or not a delegate heard of the search.
    return true;
}

} // namespace ui
