/*
 * Lets the user pick a colour from a grid and a style from a segmented control, and reports both
 * to a delegate. loadView places the views at fixed frames, viewDidLoad fills them with texts,
 * pictures and swatches, and viewDidAppear brings them in line with the current selection. From
 * then on a grid tap or segment change stores the choice through the base class, and the sample is
 * repainted from the stored colour and the control's segment. The sample reads the segment
 * control, not the stored style, so the control has to be set before the sample is painted.
 */
#include "reader/NEOColorPickerViewController.h"

#include "base/views/FUISegmentedControl.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "reader/NEOColorPickerImages.h"

#include <cmath>

using ui::AutoresizingFlexibleHeight;
using ui::AutoresizingFlexibleWidth;

NEOColorPickerViewController::NEOColorPickerViewController(const QList<QColor> &colorArray)
    : m_colorArray(colorArray)
{
}

NEOColorPickerViewController::~NEOColorPickerViewController() = default;

void NEOColorPickerViewController::loadView()
{
    // The base class goes first: the root view used from here on comes from view().
    NEOColorPickerBaseViewController::loadView();
    ui::View *root = view();
    root->setFrame(QRectF(0, 0, 320, 396));
    root->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);

    m_simpleColorGrid = std::make_shared<ui::View>(QRectF(10, 120, 300, 244));
    m_simpleColorGrid->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    root->addSubview(m_simpleColorGrid);

    // The four empty titles only create the segments; viewDidLoad gives segment 0 a word and
    // segments 1 to 3 their pictures.
    m_segControl = std::make_shared<FUISegmentedControl>(
        QStringList { QString(), QString(), QString(), QString() }, QRectF(15, 348, 290, 29));
    m_segControl->setAutoresizingMask(AutoresizingFlexibleWidth);
    // The handler holds a plain pointer to this controller, so the control must not report changes
    // after the controller is gone.
    m_segControl->addTarget(
        [this](ui::Control &, ui::Event *) { changeFillStyle(); }, ui::ControlEventValueChanged);
    root->addSubview(m_segControl);

    m_styleLabel = std::make_shared<ui::Label>(QRectF(78, 303, 165, 21));
    m_styleLabel->setAutoresizingMask(AutoresizingFlexibleWidth);
    m_styleLabel->setFont(ui::Font::systemFont(20));
    m_styleLabel->setTextAlignment(ui::TextAlignment::Center);
    root->addSubview(m_styleLabel);

    // Above the sample, whose last two points it shares: the underline must show over its fill.
    m_styleUnderline = std::make_shared<ui::View>(QRectF(100, 322, 120, 2));
    m_styleUnderline->setAutoresizingMask(AutoresizingFlexibleWidth);
    m_styleUnderline->setBackgroundColor(Qt::white);
    root->addSubview(m_styleUnderline);

    m_selectedColorLabel = std::make_shared<ui::Label>(QRectF(24, 25, 102, 21));
    m_selectedColorLabel->setFont(ui::Font::systemFont(17));
    m_selectedColorLabel->setBackgroundColor(Qt::transparent);
    root->addSubview(m_selectedColorLabel);
}

void NEOColorPickerViewController::viewDidLoad()
{
    // Without a colour from the caller the choice starts as black, so the swatch, the sample and a
    // later report have a valid colour to work with.
    if (!selectedColor().isValid())
        setSelectedColor(Qt::black);
    if (!selectedColorText().isEmpty())
        m_selectedColorLabel->setText(selectedColorText());
    m_simpleColorGrid->setBackgroundColor(Qt::transparent);

    m_segControl->setTitle(QStringLiteral("Default"), 0);
    const char *images[] = { "fillborder50", "fill50", "border50" };
    // Pictures start one segment further on because segment 0 carries the word: "fillborder50"
    // lands on 1, "fill50" on 2 and "border50" on 3, the indices updateStyleLabel tells apart.
    for (int i = 0; i < 3; ++i)
        m_segControl->setImage(NEOColorPickerImages::imageNamed(QString::fromLatin1(images[i])), i + 1);
    m_styleLabel->setText(QStringLiteral("Style in Book"));

    // The large swatch: the checkerboard shows through translucent colours; the colour lies on a
    // layer over it with the same rounded corners.
    m_selectedColorView = std::make_shared<ui::ImageView>(QRectF(180, 16, 100, 40));
    m_selectedColorView->layer()->setCornerRadius(kCornerRadius);
    m_selectedColorView->setClipsToBounds(true);
    m_selectedColorView->setBackgroundPattern(
        NEOColorPickerImages::imageNamed(QStringLiteral("colorPicker.bundle/color-picker-checkered")));
    view()->addSubview(m_selectedColorView);
    auto colorLayer = std::make_shared<ui::Layer>();
    colorLayer->setFrame(m_selectedColorView->bounds());
    colorLayer->setCornerRadius(kCornerRadius);
    m_selectedColorView->layer()->addSublayer(colorLayer);
    // A plain pointer for later recolouring; the layer is kept alive by the layer tree it was just
    // added to, not by this member.
    m_selectedColorLayer = colorLayer.get();

    // Colours past the limit get no swatch: a list of 23 shows the first 20, in five rows.
    const int cells = std::min<int>(m_colorArray.size(), kCellLimit);
    for (int i = 0; i < cells; ++i) {
        auto swatch = std::make_shared<ui::Layer>();
        swatch->setCornerRadius(kCornerRadius);
        setupShadow(swatch.get());
        swatch->setBackgroundColor(m_colorArray[i]);
        // Cells are laid out row by row, with a gap before the first column and row too. Index 5
        // is column 1, row 1, so its frame starts at x = 78 + 8 = 86 and y = 48 + 8 = 56.
        // colorGridTapped inverts this formula, so the two must change together.
        swatch->setFrame(QRectF((kCellSize.width() + kCellGap) * (i % kColumns) + kCellGap,
            (kCellSize.height() + kCellGap) * (i / kColumns) + kCellGap, kCellSize.width(),
            kCellSize.height()));
        m_simpleColorGrid->layer()->addSublayer(swatch);
        m_swatches.append(swatch);
    }

    auto tap = std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer &g) { colorGridTapped(g.locationInView(m_simpleColorGrid.get())); });
    m_simpleColorGrid->addGestureRecognizer(tap);
}

void NEOColorPickerViewController::viewDidAppear(bool)
{
    // The segment is set first because updateSelectedColor ends in updateStyleLabel, which reads
    // it. Doing this on appearance rather than on load also picks up a selection the caller made
    // in between.
    m_segControl->setSelectedSegmentIndex(selectedStyle());
    updateSelectedColor();
}

void NEOColorPickerViewController::updateSelectedColor()
{
    m_selectedColorLayer->setBackgroundColor(selectedColor());
    updateStyleLabel();
}

void NEOColorPickerViewController::updateStyleLabel()
{
    const QColor color = selectedColor();
    // Fill alone hides the underline and border alone hides the background, each by painting it
    // transparent. Every other index shows both, with a black underline so it stands out from the
    // fill.
    switch (m_segControl->selectedSegmentIndex()) {
    case 2: // fill
        m_styleLabel->setBackgroundColor(color);
        m_styleUnderline->setBackgroundColor(Qt::transparent);
        break;
    case 3: // border
        m_styleLabel->setBackgroundColor(Qt::transparent);
        m_styleUnderline->setBackgroundColor(color);
        break;
    default: // default, fill and border
        m_styleLabel->setBackgroundColor(color);
        m_styleUnderline->setBackgroundColor(Qt::black);
        break;
    }
}

// Taps in the gap left of the first column or above the first row count as that column or row
// (the integer part of a small negative is 0).
void NEOColorPickerViewController::colorGridTapped(const QPointF &p)
{
    const qreal pitchX = kCellSize.width() + kCellGap, pitchY = kCellSize.height() + kCellGap;
    // Each cell counts together with the gap after it, so a tap in that gap chooses the swatch
    // before it. A tap at (160, 60) gives 152 / 78, column 1, and 52 / 48, row 1, hence index 5,
    // though that swatch ends at x = 156.
    const int column = int(std::trunc((p.x() - kCellGap) / pitchX));
    const int row = int(std::trunc((p.y() - kCellGap) / pitchY));
    const int index = column + kColumns * row;
    // The column needs its own check: right of the last column, column 4 of row 0 would otherwise
    // give index 4, the first colour of the next row.
    if (column >= 0 && column < kColumns && row >= 0 && index < m_colorArray.size())
        setSelectedColor(m_colorArray[index]);
    updateSelectedColor();
    if (NEOColorPickerViewControllerDelegate *d = delegate())
        d->colorPickerViewControllerDidChangeColor(this, selectedColor());
}

void NEOColorPickerViewController::changeFillStyle()
{
    // Stored before the delegate is told, so a delegate that reads the picker back sees the new
    // style. Only the sample is repainted, since the colour has not changed.
    setSelectedStyle(m_segControl->selectedSegmentIndex());
    if (NEOColorPickerViewControllerDelegate *d = delegate())
        d->colorPickerViewControllerDidChangeStyle(this, selectedStyle());
    updateStyleLabel();
}
