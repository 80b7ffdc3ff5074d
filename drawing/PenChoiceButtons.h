#pragma once
// The colour and width buttons of a pen chooser (the paint pad's strip and the pen palette's rows):
// one entry per button, in the order made, each button standing for a colour or a width and drawn
// by HighlightSwatchImages (normal: plain; selected and highlighted: ringed). A colour button shows
// a colour of the table (made opaque) and stands for the colour it sets, which may be a
// premultiplied form of it. Selection is one button per kind, or none.
// Thread contract: main thread only.
#include <QColor>
#include <QList>
#include <QRectF>

#include <functional>
#include <memory>

namespace ui {
class Button;
class View;
}

class PenChoiceButtons
{
public:
    struct ColorEntry
    {
        std::shared_ptr<ui::Button> button;
        QColor color;
    };
    struct WidthEntry
    {
        std::shared_ptr<ui::Button> button;
        double width = 0;
    };

    // A button in `parent` (null: an entry whose button is not shown) at `frame`; `tapped` gets the
    // entry's position on a touch-up inside.
    void addColor(
        ui::View *parent, const QRectF &frame, const QColor &color, const std::function<void(int)> &tapped);
    void addWidth(
        ui::View *parent, const QRectF &frame, double width, const std::function<void(int)> &tapped);

    const QList<ColorEntry> &colors() const { return m_colors; }
    const QList<WidthEntry> &widths() const { return m_widths; }
    // Selects the entry at the position (-1: none) and unselects the others.
    void selectColor(int index);
    void selectWidth(int index);
    // Selects the first entry equal to the value (colours within what their stored text keeps),
    // none when no entry is.
    void selectColorEqualTo(const QColor &color);
    void selectWidthEqualTo(double width);
    // Positions of the selected colour entries (none or one).
    QList<int> selectedColors() const;
    int selectedWidth() const;
    // The entry at the position stands for `color` and shows `shown`.
    void setColor(int index, const QColor &shown, const QColor &color);
    // Removes every button from its parent and forgets the entries.
    void clear();

private:
    QList<ColorEntry> m_colors;
    QList<WidthEntry> m_widths;
};
