/*
 * Builds the controls once at fixed frames for a strip 500 points wide, then adapts them to the
 * real width. Autoresizing masks carry them through ordinary resizes, and layout() afterwards sets
 * what masks cannot express: hidden buttons, the search bar's extent and the segments' width.
 * Colours come separately from refreshUI(), which has to run before the cloud button shows a title
 * or picture, because the constructor gives it neither.
 */
#include "library/BookGridHeader.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "base/views/UIButtonUIEx.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/ToolTip.h"

#include <QCoreApplication>

namespace {

constexpr qreal kBarHeight = 44;
constexpr qreal kButtonFontSize = 15;
constexpr qreal kHideCloudBelow = 320; // the grid view's width
constexpr qreal kHideEditBelow = 370; // the root view's width
constexpr qreal kMinSearchWidth = 100;
// Width kept free of the segments in a view of kSortReserveFrom or wider; narrower views keep a
// proportional share of it.
constexpr qreal kSortReserve = 292;
constexpr qreal kSortReserveFrom = 700;
constexpr qreal kMaxSortWidth = 300;

} // namespace

BookGridHeader::BookGridHeader(ui::View &view)
{
    m_searchBar = std::make_shared<ui::SearchBar>(QRectF(237, 0, 172, kBarHeight));
    m_searchBar->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_searchBar->setPlaceholder(QCoreApplication::translate("Localizable", "Search books"));
    m_searchBar->setBackgroundImage(FlatUIKit::imageWithColor(Qt::white, 0));
    view.addSubview(m_searchBar);

    m_addBtn = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    m_addBtn->setFrame(QRectF(453, 0, 44, 44));
    m_addBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_addBtn->titleLabel()->setFont(ui::Font::systemFont(kButtonFontSize));
    setSimpleImage(*m_addBtn, QStringLiteral("plus50"));
    ui::ToolTip::setFor(*m_addBtn, QCoreApplication::translate("Localizable", "Create new reference"));
    view.addSubview(m_addBtn);

    // Starts where the 44-point search strip ends; 44 + 46 makes up kHeight.
    m_lineView = std::make_shared<ui::View>(QRectF(0, 44, 500, 46));
    m_lineView->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    view.addSubview(m_lineView);

    m_editBtn = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    m_editBtn->setFrame(QRectF(0, 1, 65, 44));
    m_editBtn->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin);
    m_editBtn->titleLabel()->setFont(ui::Font::systemFont(kButtonFontSize));
    m_editBtn->setContentHorizontalAlignment(ui::Button::ContentHorizontalAlignment::Left);
    m_editBtn->setContentEdgeInsets(ui::EdgeInsets { 0, 10, 0, 0 });
    m_editBtn->setTitle(QCoreApplication::translate("Localizable", "Edit"), ui::ControlStateNormal);
    m_lineView->addSubview(m_editBtn);

    m_sortSegment = std::make_shared<FUISegmentedControl>(
        QStringList { QCoreApplication::translate("Localizable", "Recent"),
            QCoreApplication::translate("Localizable", "Name"),
            QCoreApplication::translate("Localizable", "Date") },
        QRectF(146, 8, 208, 29));
    // Both margins flex, so the segments stay centred while the strip resizes: 146 points lie on
    // either side of the 208 in the 500-point design.
    m_sortSegment->setAutoresizingMask(
        ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin);
    m_sortSegment->setCornerRadius(5);
    m_sortSegment->setClipsToBounds(true);
    m_lineView->addSubview(m_sortSegment);

    m_cloudBtn = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    m_cloudBtn->setFrame(QRectF(448, 0, 52, 46));
    m_cloudBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    ui::ToolTip::setFor(*m_cloudBtn, QCoreApplication::translate("Localizable", "CloudSettingMode"));
    m_lineView->addSubview(m_cloudBtn);

    // Takes the last point of the 46-point strip, below the edit button, which ends at 45.
    m_line = std::make_shared<ui::View>(QRectF(0, 45, 500, 1));
    m_line->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_lineView->addSubview(m_line);
}

BookGridHeader::~BookGridHeader() = default;

// Horizontal positions are computed afresh from the two widths and the add button's frame, so
// repeated calls do not add up. Vertical positions stay as the constructor set them.
void BookGridHeader::layout(qreal viewWidth, qreal rootWidth)
{
    // The two buttons follow different widths: a narrow grid inside a wide window can lose the
    // cloud button and still keep the edit button.
    m_cloudBtn->setHidden(viewWidth < kHideCloudBelow);
    m_editBtn->setHidden(rootWidth < kHideEditBelow);

    QRectF search = m_searchBar->frame();
    // setLeft() and setRight() each move one edge and keep the other, so the width follows from
    // the add button: at 453 the bar is 453 wide. The view must have been resized before this
    // call, or that left edge is out of date.
    search.setLeft(0);
    search.setRight(m_addBtn->frame().left());
    if (rootWidth >= kHideEditBelow && search.width() < kMinSearchWidth)
        search.setLeft(search.left() - kMinSearchWidth);
    m_searchBar->setFrame(search);

    // Both branches give 292 at 700 points, so the width does not jump there. A 350-point view
    // reserves 146, which leaves 204 for the segments and puts them at x = 73; at 700 the
    // remaining 408 is capped to 300, at x = 200.
    const qreal reserve
        = viewWidth >= kSortReserveFrom ? kSortReserve : viewWidth * kSortReserve / kSortReserveFrom;
    QRectF sort = m_sortSegment->frame();
    const qreal width = qMin(kMaxSortWidth, viewWidth - reserve);
    // QRectF::setX() keeps the right edge and so alters the width; setWidth() has to come after
    // it.
    sort.setX((viewWidth - width) / 2);
    sort.setWidth(width);
    m_sortSegment->setFrame(sort);
}

void BookGridHeader::updateCloudButton(bool cloudSettingMode)
{
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    if (cloudSettingMode) {
        m_cloudBtn->setTitle(localized("Done"), ui::ControlStateNormal);
        m_cloudBtn->setTitleColor(tint, ui::ControlStateNormal);
        m_cloudBtn->setTitleColor(FlatUIKit::mix(tint, Qt::white, 0.3), ui::ControlStateHighlighted);
        // The cloud picture may still be set from the other mode, so it is cleared for each of
        // these states to leave the title alone.
        m_cloudBtn->setImage(ui::Image(), ui::ControlStateNormal);
        m_cloudBtn->setImage(ui::Image(), ui::ControlStateHighlighted);
        m_cloudBtn->setImage(ui::Image(), ui::ControlStateDisabled);
    } else {
        // The title colours set for "Done" can stay, since an empty title draws nothing.
        m_cloudBtn->setTitle(QString(), ui::ControlStateNormal);
        setSimpleImage(*m_cloudBtn, QStringLiteral("cloud64"));
    }
}

void BookGridHeader::refreshUI(bool cloudSettingMode)
{
    // The cloud button's title colour also depends on the theme, so it is redone here. When only
    // the mode changes, updateCloudButton() is enough, as the other controls do not depend on it.
    updateCloudButton(cloudSettingMode);
    setSimpleImageForDarkBackground(*m_addBtn, QStringLiteral("plus50"));
    m_editBtn->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    m_editBtn->setTitleColor(tint, ui::ControlStateNormal);
    m_editBtn->setTitleColor(Qt::lightGray, ui::ControlStateDisabled);
    m_editBtn->setTitleColor(FlatUIKit::mix(tint, Qt::white, 0.3), ui::ControlStateHighlighted);
    m_line->setBackgroundColor(toQColor(InterfaceTheme::defaultOutlineSeparatorColor()));
}
