/*
 * Opens a two-row palette of pen widths and colours for a drawing controller and passes each
 * choice on to it. Opening reads the stored colour table, builds one choice entry per colour and
 * marks the controller's present colour and width. Clicks go straight to the controller, while
 * picked colours also rewrite the table and store it. The table and the colour entries share their
 * indexes, so both must keep the same order.
 */
#include "drawing/CvContextMenu.h"

#include "base/RgbaColorForms.h"
#include "base/views/FlatUIKit.h"
#include "base/views/UIButtonUIEx.h"
#include "drawing/HighlightViewController.h"
#include "drawing/PenSettings.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ToolTip.h"

#include <QCoreApplication>

namespace {

constexpr qreal kButtonSide = 44;
constexpr double kBrushWidths[] = { 12, 16, 20, 24, 28, 32 };
constexpr double kPenWidths[] = { 1, 3, 5, 7, 9, 11 };

QColor premultiplied(const QColor &color, double alpha)
{
    return toQColor(RgbaColorForms::premultiplied(FlatUIKit::fromQColor(color), alpha));
}

QColor opaque(const QColor &color)
{
    return toQColor(RgbaColorForms::opaque(FlatUIKit::fromQColor(color)));
}

} // namespace

ui::View *CvMenuContainerView::hitTest(const QPointF &point, const ui::Event *event)
{
    if (ui::View *hit = ui::View::hitTest(point, event))
        return hit;
    // The rows come first; the point is converted because the outer view tests in its own
    // coordinates.
    if (!m_outerView)
        return nullptr;
    return m_outerView->hitTest(convertPointTo(point, m_outerView), event);
}

CvContextMenu::CvContextMenu(const QRectF &frame)
    : ui::View(frame)
    , m_picker([this](const QColor &color) { colorPickerDidChangeColor(color); },
          [this](const QColor &color) { colorPickerDidFinish(color); })
{
    setClipsToBounds(true);
}

CvContextMenu::~CvContextMenu() = default;

// Moves the top edge by the change in height: y 100 and height 44 become y 56 and height 88, so
// the bottom stays at 144.
void CvContextMenu::setHeightKeepingBottom(qreal height)
{
    const QRectF now = frame();
    const QRectF to(now.x(), now.y() + now.height() - height, now.width(), height);
    ui::View::animate(0.2, [this, to] { setFrame(to); });
}

// ---- Opening and closing ------------------------------------------------------------------------

void CvContextMenu::startOption(const std::shared_ptr<HighlightViewController> &controller)
{
    // Stored before the check, so an open palette switches controller without being rebuilt. A
    // null one opens nothing and leaves later clicks without effect.
    m_controller = controller;
    if (m_subContainer || !controller)
        return;
    setHeightKeepingBottom(2 * kRowHeight);
    m_subContainer = std::make_shared<CvMenuContainerView>(QRectF(0, 0, bounds().width(), 2 * kRowHeight));
    m_subContainer->setBackgroundColor(QColor::fromRgbF(0.9f, 0.9f, 0.9f, 1));
    // Index 0 puts the rows behind the subviews the menu already has.
    insertSubview(m_subContainer, 0);
    m_colorLst = PenSettings::colorTable(kColorTableKey);

    const bool brush = controller->drawMode() == QLatin1String("brushMode");
    const QColor current = controller->lineColor();
    ui::View &rows = *m_subContainer;
    // Every table colour has an entry; the last one's button stays out of the rows.
    for (int i = 0; i < m_colorLst.size(); ++i) {
        // The entry holds the colour as the controller will receive it, so the selection below
        // compares like with like.
        const QColor color = brush ? premultiplied(m_colorLst.at(i), kBrushAlpha) : m_colorLst.at(i);
        m_choices.addColor(i < kShownColors ? &rows : nullptr,
            QRectF(10 + kButtonSide * i, kRowHeight, kButtonSide, kButtonSide), color,
            [this](int index) { colorClick(index); });
    }
    m_choices.selectColorEqualTo(current);

    // Starts where the fifth colour ends: 10 + 44 * 5 = 230.
    m_pickerButton = std::make_shared<ui::Button>(
        ui::Button::ButtonType::Custom, QRectF(230, kRowHeight, kButtonSide, kButtonSide));
    setSimpleImage(*m_pickerButton, QStringLiteral("colordropper50"));
    ui::ToolTip::setFor(*m_pickerButton, QCoreApplication::translate("Localizable", "MoreColors"));
    m_pickerButton->addTarget(
        [this](ui::Control &sender, ui::Event *) { colorPick(&sender); }, ui::ControlEventTouchUpInside);
    rows.addSubview(m_pickerButton);
    // A raw pointer: m_pickerButton keeps the button alive, and closeOption() lets go of the rows
    // before it.
    m_subContainer->setOuterView(m_pickerButton.get());

    int i = 0;
    for (const double width : brush ? kBrushWidths : kPenWidths)
        m_choices.addWidth(&rows, QRectF(10 + kButtonSide * i++, 0, kButtonSide, kButtonSide), width,
            [this](int index) { widthClick(index); });
    m_choices.selectWidthEqualTo(controller->lineWidth());
}

// Dropping the container is what marks the palette as closed, so a second call returns at once and
// startOption() can build new rows.
void CvContextMenu::closeOption()
{
    if (!m_subContainer)
        return;
    m_subContainer->removeFromSuperview();
    m_subContainer.reset();
    setHeightKeepingBottom(kRowHeight);
    m_controller.reset();
    m_choices.clear();
    m_pickerButton.reset();
}

// ---- Choosing -----------------------------------------------------------------------------------

void CvContextMenu::colorClick(int index)
{
    // The range covers all entries, including one whose button is not in the rows.
    if (!m_controller || index < 0 || index >= m_choices.colors().size())
        return;
    m_choices.selectColor(index);
    m_controller->setLineColor(m_choices.colors().at(index).color);
}

void CvContextMenu::widthClick(int index)
{
    if (!m_controller || index < 0 || index >= m_choices.widths().size())
        return;
    m_choices.selectWidth(index);
    m_controller->setLineWidth(m_choices.widths().at(index).width);
}

// ---- The colour picker --------------------------------------------------------------------------

void CvContextMenu::colorPick(ui::View *sender)
{
    // The line colour may be premultiplied with a brush alpha, so the picker starts from its
    // opaque form.
    const QColor seed = m_controller ? opaque(m_controller->lineColor()) : QColor(Qt::black);
    // Without a sender the picker is anchored to the menu itself.
    ui::View *anchor = sender ? sender : this;
    m_picker.present(seed, anchor->convertRectTo(anchor->bounds(), this), this, true);
}

void CvContextMenu::applyPickedColor(const QColor &picked)
{
    const QList<int> selected = m_choices.selectedColors();
    for (const int i : selected) {
        // The alpha comes from the entry being replaced, so a brush colour keeps its strength,
        // while the table takes the picked colour without it.
        const double alpha = m_choices.colors().at(i).color.alphaF();
        m_colorLst[i] = picked;
        m_choices.setColor(i, picked, premultiplied(picked, alpha));
        if (m_controller)
            m_controller->setLineColor(m_choices.colors().at(i).color);
    }
    // With nothing selected the table stays as it was and only the controller changes, in brush
    // mode at alpha 0.5 instead of the table colours' 0.7.
    if (selected.isEmpty() && m_controller) {
        const bool brush = m_controller->drawMode() == QLatin1String("brushMode");
        m_controller->setLineColor(brush ? premultiplied(picked, kPickedBrushAlpha) : picked);
    }
    PenSettings::storeColorTable(kColorTableKey, m_colorLst);
}

// Each change is applied and stored at once, not held back until the picker finishes.
void CvContextMenu::colorPickerDidChangeColor(const QColor &color)
{
    applyPickedColor(color);
}

void CvContextMenu::colorPickerDidFinish(const QColor &color)
{
    applyPickedColor(color);
}
