/*
 * Hosts the tag tree below a bar with a button for a new tag and one for edit mode, and passes
 * their taps on to the tree. The tree is made in the constructor, loadView builds the bar and
 * places both, and the theme's colours are applied whenever the view is about to appear. Edit mode
 * is kept by the tree alone; the controller reads it back to choose the button's title. The edit
 * button can be taken away for good, so code that uses it after loading checks for it first.
 */
#include "library/CvBookTagViewController.h"

#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "base/views/UIButtonUIEx.h"
#include "library/CvBookTagTableView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ToolTip.h"

CvBookTagViewController::CvBookTagViewController()
    : m_tagsView(std::make_shared<CvBookTagTableView>())
{
    CallTrace::record(QStringLiteral("CvBookTagViewController::init"));
}

CvBookTagViewController::~CvBookTagViewController() = default;

// Only false has an effect beyond the trace: it removes the button and drops it. Passing true does
// not bring a removed button back.
void CvBookTagViewController::setEditBtn(bool shown)
{
    CallTrace::record(
        QStringLiteral("CvBookTagViewController::setEditBtn"), { { QStringLiteral("shown"), shown } });
    if (shown)
        return;
    if (m_editBtn)
        m_editBtn->removeFromSuperview();
    m_editBtn.reset();
}

void CvBookTagViewController::loadView()
{
    auto view = std::make_shared<ui::View>(QRectF(0, 0, kAddWidth, 400));
    view->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    const QRectF b = view->bounds();
    // The tree starts right under the bar and takes the remaining height; its flexible size then
    // follows the view while the bar's height stays fixed.
    m_tagsView->setFrame(QRectF(0, kBarHeight, b.width(), b.height() - kBarHeight));
    m_tagsView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    view->addSubview(m_tagsView);
    m_barView = std::make_shared<ui::View>(QRectF(0, 0, b.width(), kBarHeight));
    m_barView->setBackgroundColor(Qt::white);
    m_barView->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    view->addSubview(m_barView);
    m_addTagBtn = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom, QRectF(0, 0, 44, 44));
    ui::ToolTip::setFor(*m_addTagBtn, localized("New tag"));
    m_addTagBtn->addTarget([this](ui::Control &, ui::Event *) { addTag(); }, ui::ControlEventTouchUpInside);
    m_barView->addSubview(m_addTagBtn);
    m_editBtn
        = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom, QRectF(b.width() - 58, 0, 58, 44));
    // The flexible left margin keeps the button at the right edge when the bar gets wider.
    m_editBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_editBtn->addTarget([this](ui::Control &, ui::Event *) { editMode(); }, ui::ControlEventTouchUpInside);
    m_barView->addSubview(m_editBtn);
    setView(view);
}

void CvBookTagViewController::viewDidLoad()
{
    if (m_editBtn) {
        m_editBtn->setTitle(localized("Edit"), ui::ControlStateNormal);
        m_editBtn->setHidden(true);
    }
}

// Colours are read here and not in loadView, so a theme changed while the view was away shows at
// its next appearance.
void CvBookTagViewController::viewWillAppear(bool)
{
    m_barView->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    setSimpleImage(*m_addTagBtn, QStringLiteral("newfolder50"));
    if (m_editBtn) {
        const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
        m_editBtn->setTitleColor(tint, ui::ControlStateNormal);
        m_editBtn->setTitleColor(toQColor(InterfaceTheme::defaultDisableColor()), ui::ControlStateDisabled);
        // Blends 30% of the tint with 70% white for the pressed title: a channel of 0.2 becomes
        // 0.06 + 0.7 = 0.76, and full alpha stays 1.
        const auto mix = [](float t, float w) { return 0.3f * t + 0.7f * w; };
        m_editBtn->setTitleColor(QColor::fromRgbF(mix(tint.redF(), 1), mix(tint.greenF(), 1),
                                     mix(tint.blueF(), 1), mix(tint.alphaF(), 1)),
            ui::ControlStateHighlighted);
    }
    view()->setBackgroundColor(Qt::transparent);
    m_tagsView->setBackgroundColor(toQColor(InterfaceTheme::defaultBookShelfColor()));
    m_addTagBtn->setHidden(m_tagsView->isEditing());
}

void CvBookTagViewController::editMode()
{
    m_tagsView->setEditMode(!m_tagsView->editMode());
    updateTableViewStatus();
}

// Unlike editMode, which toggles, this can be called repeatedly and leaves edit mode on; the title
// and rows are refreshed either way.
void CvBookTagViewController::enableEditMode()
{
    if (!m_tagsView->editMode())
        m_tagsView->setEditMode(true);
    updateTableViewStatus();
}

void CvBookTagViewController::updateTableViewStatus()
{
    if (m_editBtn)
        m_editBtn->setTitle(localized(m_tagsView->editMode() ? "Done" : "Edit"), ui::ControlStateNormal);
    // The rows are redrawn for the new mode first, then the selection is set on them.
    m_tagsView->reloadData();
    m_tagsView->refreshSelection();
}

void CvBookTagViewController::addTag()
{
    // The size is worked out before the group is inserted, so the new row is not in the count: 5
    // entries ask for 5 * kRowHeight + kAddExtraHeight.
    setPreferredContentSize(
        QSizeF(kAddWidth, m_tagsView->infoLst().size() * CvBookTagTableView::kRowHeight + kAddExtraHeight));
    m_tagsView->addTag();
}
