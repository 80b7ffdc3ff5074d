/*
 * Makes the buttons, keeps them in one list per kind and answers what is selected by reading the
 * buttons, so there is no separate selection index to keep in step. A tap only reports the
 * position fixed when the button was made; the selection changes through the select calls alone.
 * Entries are appended or dropped all together, so those positions hold until clear(), after which
 * numbering begins again at 0.
 */
#include "drawing/PenChoiceButtons.h"

#include "base/views/FlatUIKit.h"
#include "base/views/HighlightSwatchImages.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ToolTip.h"

#include <QCoreApplication>

#include <cmath>

namespace {

void setImages(ui::Button &button, const ui::Image &plain, const ui::Image &ringed)
{
    button.setImage(plain, ui::ControlStateNormal);
    button.setImage(ringed, ui::ControlStateSelected);
    button.setImage(ringed, ui::ControlStateHighlighted);
}

// The action keeps its own copy of `tapped` and of the index, so whatever `tapped` refers to must
// live as long as the button can be tapped.
std::shared_ptr<ui::Button> makeButton(
    ui::View *parent, const QRectF &frame, int index, const std::function<void(int)> &tapped)
{
    auto button = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom, frame);
    button->addTarget(
        [tapped, index](ui::Control &, ui::Event *) { tapped(index); }, ui::ControlEventTouchUpInside);
    if (parent)
        parent->addSubview(button);
    return button;
}

// Equal within the four significant digits a stored colour keeps.
bool sameColor(const QColor &a, const QColor &b)
{
    // A component from 0.1 to 1 written with four digits is off by at most 0.00005, well inside
    // this. One step of an 8-bit component is about 0.0039, so neighbouring 8-bit colours stay
    // distinct.
    constexpr float kTolerance = 0.0005f;
    return std::abs(a.redF() - b.redF()) < kTolerance && std::abs(a.greenF() - b.greenF()) < kTolerance
        && std::abs(a.blueF() - b.blueF()) < kTolerance && std::abs(a.alphaF() - b.alphaF()) < kTolerance;
}

} // namespace

void PenChoiceButtons::addColor(
    ui::View *parent, const QRectF &frame, const QColor &color, const std::function<void(int)> &tapped)
{
    // The size before the append is the position this entry gets: the first button reports 0, the
    // next 1.
    ColorEntry entry { makeButton(parent, frame, int(m_colors.size()), tapped), color };
    ui::ToolTip::setFor(*entry.button, QCoreApplication::translate("Localizable", "Color"));
    const RgbaColor shown = FlatUIKit::fromQColor(color);
    setImages(*entry.button, HighlightSwatchImages::getPenColorImage(shown, false),
        HighlightSwatchImages::getPenColorImage(shown, true));
    m_colors.append(entry);
}

void PenChoiceButtons::addWidth(
    ui::View *parent, const QRectF &frame, double width, const std::function<void(int)> &tapped)
{
    WidthEntry entry { makeButton(parent, frame, int(m_widths.size()), tapped), width };
    ui::ToolTip::setFor(
        *entry.button, QCoreApplication::translate("Localizable", "PenWidth").arg(QString::number(width)));
    setImages(*entry.button, HighlightSwatchImages::getWidthImage(width, false),
        HighlightSwatchImages::getWidthImage(width, true));
    m_widths.append(entry);
}

void PenChoiceButtons::selectColor(int index)
{
    // Any index outside the list matches no button and so clears the selection.
    for (int i = 0; i < m_colors.size(); ++i)
        m_colors[i].button->setSelected(i == index);
}

void PenChoiceButtons::selectWidth(int index)
{
    for (int i = 0; i < m_widths.size(); ++i)
        m_widths[i].button->setSelected(i == index);
}

void PenChoiceButtons::selectColorEqualTo(const QColor &color)
{
    // The search stops at the first match, so of two equal colours the earlier button gets the
    // ring.
    int found = -1;
    for (int i = 0; i < m_colors.size() && found < 0; ++i)
        if (sameColor(m_colors[i].color, color))
            found = i;
    selectColor(found);
}

void PenChoiceButtons::selectWidthEqualTo(double width)
{
    int found = -1;
    // The tolerance absorbs the rounding of a width that went through a float, such as 0.1 coming
    // back as about 0.1000000015.
    for (int i = 0; i < m_widths.size() && found < 0; ++i)
        if (std::abs(m_widths[i].width - width) < 1e-4)
            found = i;
    selectWidth(found);
}

QList<int> PenChoiceButtons::selectedColors() const
{
    QList<int> selected;
    for (int i = 0; i < m_colors.size(); ++i)
        if (m_colors[i].button->isSelected())
            selected.append(i);
    return selected;
}

int PenChoiceButtons::selectedWidth() const
{
    for (int i = 0; i < m_widths.size(); ++i)
        if (m_widths[i].button->isSelected())
            return i;
    return -1;
}

// Only the pictures and the value change. The selected state stays as it was, so a ring that
// should follow the new value needs another select call.
void PenChoiceButtons::setColor(int index, const QColor &shown, const QColor &color)
{
    if (index < 0 || index >= m_colors.size())
        return;
    const RgbaColor picture = FlatUIKit::fromQColor(shown);
    setImages(*m_colors[index].button, HighlightSwatchImages::getPenColorImage(picture, false),
        HighlightSwatchImages::getPenColorImage(picture, true));
    m_colors[index].color = color;
}

void PenChoiceButtons::clear()
{
    // The entries are the way to reach the buttons, so they leave their parents before the lists
    // are emptied.
    for (const ColorEntry &entry : std::as_const(m_colors))
        entry.button->removeFromSuperview();
    for (const WidthEntry &entry : std::as_const(m_widths))
        entry.button->removeFromSuperview();
    m_colors.clear();
    m_widths.clear();
}
