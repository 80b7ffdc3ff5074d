#include "study/CvUIToolBar.h"

#include "platform/uikit/Button.h"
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
