#include "study/CvUIToolBar.h"

#include "base/InterfaceTheme.h"
#include "base/RgbaColor.h"
#include "base/views/FlatUIKit.h"
#include "base/views/UIButtonUIEx.h"
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/EdgeInsets.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/Slider.h"
#include "reader/BookViewController.h"

#include <QCoreApplication>

CvUIToolBar::CvUIToolBar(const QRectF &frame)
    : ui::View(frame)
    , m_slider(std::make_shared<ui::Slider>())
    , m_sliderLabel(std::make_shared<ui::Label>())
    , m_progressView(std::make_shared<ui::ProgressView>())
    , m_progressInfo(std::make_shared<ui::Label>())
    , m_layoutButton(ui::Button::buttonWithType(ui::Button::ButtonType::System))
    , m_contentsButton(ui::Button::buttonWithType(ui::Button::ButtonType::System))
{
    m_slider->setContinuous(true);
    m_slider->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_actions.sliderChanged)
                m_actions.sliderChanged();
        },
        ui::ControlEventValueChanged);
    m_slider->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_actions.touchUp)
                m_actions.touchUp();
        },
        ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside);
    m_layoutButton->setTitle(QCoreApplication::translate("Localizable", "Layout"), ui::ControlStateNormal);
    m_layoutButton->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_actions.layoutSwitch)
                m_actions.layoutSwitch();
        },
        ui::ControlEventTouchUpInside);
    m_contentsButton->setTitle(
        QCoreApplication::translate("Localizable", "MenuBookTOC"), ui::ControlStateNormal);
    m_contentsButton->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_actions.showContents)
                m_actions.showContents();
        },
        ui::ControlEventTouchUpInside);
    m_progressView->setHidden(true);
    m_progressInfo->setHidden(true);
    for (const ui::ViewPtr &child :
        { ui::ViewPtr(m_slider), ui::ViewPtr(m_sliderLabel), ui::ViewPtr(m_progressView),
            ui::ViewPtr(m_progressInfo), ui::ViewPtr(m_layoutButton), ui::ViewPtr(m_contentsButton) })
        addSubview(child);
    buildHeldControls();
    const auto connect = [this](ui::Button &button, std::function<void()> Actions::*action) {
        button.addTarget(
            [this, action](ui::Control &, ui::Event *) {
                if (m_actions.*action)
                    (m_actions.*action)();
            },
            ui::ControlEventTouchUpInside);
    };
    connect(*m_controls.gobackBtn, &Actions::goBack);
    connect(*m_controls.goforwardBtn, &Actions::goForward);
    m_controls.multiviewBtn->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_actions.multiView)
                m_actions.multiView(m_controls.multiviewBtn.get());
        },
        ui::ControlEventTouchUpInside);
    updateUI();
}

namespace {

// A custom button of the bar at `frame` with the touch interface's autoresizing `flags`.
std::shared_ptr<ui::Button> heldButton(ui::View &parent, const QRectF &frame, ui::AutoresizingMask flags)
{
    auto button = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    button->setFrame(frame);
    button->setAutoresizingMask(flags);
    button->setHidden(true);
    parent.addSubview(button);
    return button;
}

// The bar's Done buttons: against the right edge, 10 points in.
void alignDone(ui::Button &done)
{
    done.setContentHorizontalAlignment(ui::Button::ContentHorizontalAlignment::Right);
    done.setContentEdgeInsets(ui::EdgeInsets { 0, 0, 0, 10 });
}

} // namespace

// The controls are placed for a bar 768 wide, 40 high (the bar takes that size when it has none
// yet); the pane's layout then sizes the bar and their autoresizing follows.
void CvUIToolBar::buildHeldControls()
{
    if (frame().isEmpty())
        setFrame(QRectF(0, 0, 768, 40));
    const ui::AutoresizingMask left = ui::AutoresizingFlexibleLeftMargin;
    const ui::AutoresizingMask right = ui::AutoresizingFlexibleRightMargin;
    const ui::AutoresizingMask top = ui::AutoresizingFlexibleTopMargin;
    const ui::AutoresizingMask bottom = ui::AutoresizingFlexibleBottomMargin;
    Controls &c = m_controls;
    c.userBtn = heldButton(*this, QRectF(0, 0, 50, 40), top);
    c.browserBtn = heldButton(*this, QRectF(560, 0, 51, 40), left | bottom);
    c.gobackBtn = heldButton(*this, QRectF(560, 0, 51, 40), left | bottom);
    c.goforwardBtn = heldButton(*this, QRectF(610, 0, 51, 40), left | bottom);
    c.commentBtn = heldButton(*this, QRectF(718, 0, 51, 40), left | bottom);
    c.multiviewBtn = heldButton(*this, QRectF(660, 0, 51, 40), left | bottom);
    c.pageupBtn = heldButton(*this, QRectF(176, 0, 51, 40), right | bottom);
    c.pagedownBtn = heldButton(*this, QRectF(541, 0, 51, 40), left | bottom);
    c.undoBtn = heldButton(*this, QRectF(55, 0, 50, 40), right | top);
    c.redoBtn = heldButton(*this, QRectF(105, 0, 50, 40), right | top);
    for (auto *tool : { &c.panHighlightBtn, &c.textHighlightBtn, &c.rectHighlightBtn, &c.lassoHighlightBtn,
             &c.pencilHighlightBtn })
        *tool = heldButton(*this, QRectF(0, 0, 50, 40), ui::AutoresizingNone);

    m_focusView = std::make_shared<ui::View>(QRectF(0, 0, 50, 2));
    m_focusView->setHidden(true);
    addSubview(m_focusView);
    const auto coveringBar = [this] {
        auto bar = std::make_shared<ui::View>(bounds());
        bar->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        bar->setHidden(true);
        addSubview(bar);
        return bar;
    };
    m_drawBar = coveringBar();
    c.doneBtn = heldButton(*m_drawBar, QRectF(708, 0, 60, 44), left);
    alignDone(*c.doneBtn);
    qreal x = 0;
    for (auto *pen : { &c.lineBtn, &c.penBtn, &c.brushBtn, &c.eraserBtn, &c.paletteBtn }) {
        *pen = heldButton(*m_drawBar, QRectF(x, 0, 50, 44), ui::AutoresizingNone);
        x += 50;
    }
    m_studyBar = coveringBar();
    c.doneStudyBtn = heldButton(*m_studyBar, QRectF(708, 0, 60, 44), left);
    alignDone(*c.doneStudyBtn);
    x = 0;
    for (auto *width : { &c.width1Btn, &c.width2Btn, &c.width3Btn }) {
        *width = heldButton(*m_studyBar, QRectF(x, 0, 50, 44), ui::AutoresizingNone);
        x += 50;
    }
    // The bars and their buttons show when the tool modes show them.
    for (const auto &bar : { m_drawBar, m_studyBar })
        for (const ui::ViewPtr &child : bar->subviews())
            child->setHidden(false);
}

QList<std::pair<ui::Button *, QString>> CvUIToolBar::buttonImages() const
{
    const Controls &c = m_controls;
    return { { c.lineBtn.get(), "horizontal50" }, { c.penBtn.get(), "pen50" },
        { c.brushBtn.get(), "chisel_tip_marker50" }, { c.eraserBtn.get(), "eraser50" },
        { c.paletteBtn.get(), "paint_palette50" }, { c.multiviewBtn.get(), "multiview50" },
        { c.gobackBtn.get(), "left50" }, { c.goforwardBtn.get(), "right50" },
        { c.commentBtn.get(), "comment50" }, { c.pagedownBtn.get(), "forward50" },
        { c.pageupBtn.get(), "back50" }, { c.undoBtn.get(), "undo50" }, { c.redoBtn.get(), "redo50" },
        { c.browserBtn.get(), "domain50" }, { c.panHighlightBtn.get(), "pan50" },
        { c.textHighlightBtn.get(), "texthighlight50" }, { c.rectHighlightBtn.get(), "recthighlight50" },
        { c.lassoHighlightBtn.get(), "lasso50" }, { c.pencilHighlightBtn.get(), "draw50" } };
}

void CvUIToolBar::updateUI()
{
    const Controls &c = m_controls;
    // The pen kinds and the palette are marked while chosen.
    const QList<ui::Button *> selectable
        = { c.lineBtn.get(), c.penBtn.get(), c.brushBtn.get(), c.eraserBtn.get(), c.paletteBtn.get() };
    for (const auto &[button, name] : buttonImages()) {
        if (selectable.contains(button))
            setSimpleImageForSelect(*button, name);
        else
            setSimpleImage(*button, name);
    }
    const RgbaColor tint = InterfaceTheme::defaultTintColor();
    for (ui::Button *done : { c.doneBtn.get(), c.doneStudyBtn.get() }) {
        done->setTitle(QCoreApplication::translate("Localizable", "Done"), ui::ControlStateNormal);
        done->setTitleColor(FlatUIKit::toQColor(tint), ui::ControlStateNormal);
        done->setTitleColor(
            FlatUIKit::toQColor(RgbaColor::mix(tint, RgbaColor::white(), 0.3)), ui::ControlStateHighlighted);
    }
    const QColor bars = FlatUIKit::toQColor(RgbaColor::mix(
        InterfaceTheme::defaultBackgroundColor(), InterfaceTheme::defaultBookPageColor(), 0.5));
    m_drawBar->setBackgroundColor(bars);
    m_studyBar->setBackgroundColor(bars);
    m_focusView->setBackgroundColor(FlatUIKit::toQColor(tint));
}

CvUIToolBar::~CvUIToolBar() = default;

void CvUIToolBar::willAppear(BookViewController *reader)
{
    const bool pages = reader && reader->imageCount() > 0;
    m_slider->setHidden(!pages);
    m_sliderLabel->setHidden(!pages);
    m_layoutButton->setEnabled(pages);
    m_contentsButton->setEnabled(pages);
}

void CvUIToolBar::layoutSubviews()
{
    const QRectF b = bounds();
    const qreal midY = b.height() / 2;
    const qreal buttonWidth = qMax(
        m_style.buttonWidth, m_layoutButton->sizeThatFits(b.size()).width() + 2 * m_style.titlePadding);
    m_layoutButton->setFrame(QRectF(b.width() - buttonWidth, 0, buttonWidth, b.height()));
    const qreal right = b.width() - buttonWidth - m_style.margin;
    m_sliderLabel->setFrame(QRectF(right - m_style.labelWidth, 0, m_style.labelWidth, b.height()));
    m_contentsButton->setFrame(QRectF(0, 0, m_style.contentsButtonWidth, b.height()));
    const qreal left = m_style.contentsButtonWidth + m_style.margin;
    const qreal trackWidth = qMax<qreal>(0, right - m_style.labelWidth - m_style.margin - left);
    m_slider->setFrame(QRectF(left, 0, trackWidth, b.height()));
    m_progressView->setFrame(QRectF(left, midY - m_style.barHeight / 2, trackWidth, m_style.barHeight));
    m_progressInfo->setFrame(m_sliderLabel->frame());
}
