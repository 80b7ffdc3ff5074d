#pragma once
// The popover in which the user gives notes a highlight colour and a fill style: the colours as a
// grid of rounded swatches (four to a row), the chosen colour in a larger swatch over a
// checkerboard, a four-way style control and a "Style in Book" sample of the style in the chosen
// colour. Every colour tap and every style change goes to the delegate at once, so closing the
// popover needs no confirmation; the picker stores nothing.
//
// Style index: 0 default, 1 fill and border, 2 fill, 3 border. Callers set selectedStyle to a note
// style's fill digit + 1 (0 without one) and subtract 1 from a reported index.
// Thread contract: main thread only.
#include "base/views/NEOColorPickerBaseViewController.h"

#include <QList>

class FUISegmentedControl;
namespace ui {
class ImageView;
class Label;
class TapGestureRecognizer;
} // namespace ui

class NEOColorPickerViewController : public NEOColorPickerBaseViewController
{
public:
    // The layout of the pad idiom, the one this application has.
    static constexpr QSizeF kCellSize { 70, 40 };
    static constexpr qreal kCellGap = 8;
    static constexpr int kColumns = 4;
    static constexpr int kCellLimit = 20;
    static constexpr qreal kCornerRadius = 6;

    // The colours offered, in grid order.
    explicit NEOColorPickerViewController(const QList<QColor> &colorArray);
    ~NEOColorPickerViewController() override;

    const QList<QColor> &colorArray() const { return m_colorArray; }

    ui::View *simpleColorGrid() const { return m_simpleColorGrid.get(); }
    ui::Label *selectedColorLabel() const { return m_selectedColorLabel.get(); }
    FUISegmentedControl *segControl() const { return m_segControl.get(); }
    ui::Label *styleLabel() const { return m_styleLabel.get(); }
    ui::View *styleUnderline() const { return m_styleUnderline.get(); }
    ui::ImageView *selectedColorView() const { return m_selectedColorView.get(); }
    ui::Layer *selectedColorLayer() const { return m_selectedColorLayer; }
    // The swatch layers, in grid order.
    const QList<std::shared_ptr<ui::Layer>> &swatches() const { return m_swatches; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // The large swatch takes the chosen colour; the sample follows.
    void updateSelectedColor();
    // The sample's background and underline for the current segment.
    void updateStyleLabel();
    // A tap at a point of the grid: the colour under it, if any, becomes the choice, and the
    // choice is reported either way.
    void colorGridTapped(const QPointF &pointInGrid);
    // The style control's value change.
    void changeFillStyle();

private:
    QList<QColor> m_colorArray;
    std::shared_ptr<ui::View> m_simpleColorGrid;
    std::shared_ptr<ui::Label> m_selectedColorLabel;
    std::shared_ptr<FUISegmentedControl> m_segControl;
    std::shared_ptr<ui::Label> m_styleLabel;
    std::shared_ptr<ui::View> m_styleUnderline;
    std::shared_ptr<ui::ImageView> m_selectedColorView;
    ui::Layer *m_selectedColorLayer = nullptr; // a sublayer of the large swatch
    QList<std::shared_ptr<ui::Layer>> m_swatches;
};
