/*
 * Lays out the reader pane's top bar from its own width, the study board's width and the board's
 * display mode. The board is held weakly and the parts may be missing, so a layout pass skips what
 * it cannot find. The root button's frame is the reference for the home and books buttons, and
 * these are placed by hiding or showing the root button, not by the layout pass. After moving the
 * root button, one of those two calls is needed again.
 */
#include "study/CvUINavigationBar.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/EdgeInsets.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/Label.h"
#include "study/CvUIRidovezuzeController.h"

#include <QCoreApplication>

namespace {

// The home button's highlighted title: its colour blended this much over white.
constexpr qreal kHighlightShare = 0.3;
constexpr qreal kHomeMinimumScale = 0.2;
constexpr qreal kHomeBesideHidden = 3;
constexpr qreal kBooksBesideHidden = 55;
constexpr qreal kHomeBesideShown = 52;
constexpr qreal kBooksBesideShown = 104;

// Mixes channel by channel, alpha included. With p 0.3, a red of 0 over white's 1 gives 0.7.
QColor blended(const QColor &over, const QColor &under, qreal p)
{
    return QColor::fromRgbF(float(p * over.redF() + (1 - p) * under.redF()),
        float(p * over.greenF() + (1 - p) * under.greenF()),
        float(p * over.blueF() + (1 - p) * under.blueF()),
        float(p * over.alphaF() + (1 - p) * under.alphaF()));
}

} // namespace

CvUINavigationBar::CvUINavigationBar(const QRectF &frame)
    : ui::View(frame)
{
}

CvUINavigationBar::~CvUINavigationBar() = default;

void CvUINavigationBar::setTitle(std::shared_ptr<ui::Label> label)
{
    adopt(m_title, std::move(label));
    // Black lasts until the next layout pass, which sets the theme's title colour.
    if (m_title)
        m_title->setTextColor(Qt::black);
}

void CvUINavigationBar::layoutSubviews()
{
    ui::View::layoutSubviews();
    const std::shared_ptr<CvUIRidovezuzeController> board = m_board.lock();
    const qreal w = bounds().width();
    const qreal h = bounds().height();

    if (m_booksBtn) {
        // isViewLoaded is asked first because view() would load the board's view. Without a board
        // the button hides.
        const bool wide
            = board && board->isViewLoaded() && board->view()->bounds().width() >= kBooksButtonBoardWidth;
        m_booksBtn->setHidden(!wide);
    }

    // A bar 400 wide leaves 60 and shows the title; 399 leaves 59 and hides it.
    const qreal titleWidth = w - 2 * kTitleInset;
    for (ui::View *part :
        { static_cast<ui::View *>(m_titleBtn.get()), static_cast<ui::View *>(m_title.get()) }) {
        if (!part)
            continue;
        QRectF f = part->frame();
        // QRectF::setX moves the left edge and keeps the right one, which changes the width, so
        // setWidth has to follow it.
        f.setX(kTitleInset);
        f.setWidth(titleWidth);
        part->setFrame(f);
        part->setHidden(titleWidth < kMinTitleWidth);
    }

    if (m_border)
        m_border->setFrame(QRectF(0, h - 1, w, 1));

    const QColor tint = toQColor(InterfaceTheme::defaultTintColorForDarkBackground());
    const QColor titleColor = toQColor(InterfaceTheme::defaultTitleTextColor());
    if (m_homeBtn) {
        m_homeBtn->setTitleColor(tint, ui::ControlStateNormal);
        m_homeBtn->setTitleColor(blended(tint, Qt::white, kHighlightShare), ui::ControlStateHighlighted);
    }
    if (m_titleBtn) {
        m_titleBtn->setContentEdgeInsets(ui::EdgeInsets { 0, 0, kTitleBottomInset, 0 });
        m_titleBtn->setTitleColor(titleColor, ui::ControlStateNormal);
    }
    if (m_title)
        m_title->setTextColor(titleColor);

    if (m_homeBtn && board) {
        // In a display mode other than the two tested here, the button keeps the title and images
        // it had.
        if (board->displayMode() == StudyDisplayMode::SideBySide) {
            m_homeBtn->titleLabel()->setAdjustsFontSizeToFitWidth(true);
            m_homeBtn->titleLabel()->setMinimumScaleFactor(kHomeMinimumScale);
            m_homeBtn->setTitle(QCoreApplication::translate("Localizable", "Close"), ui::ControlStateNormal);
            m_homeBtn->setImage({}, ui::ControlStateNormal);
            m_homeBtn->setImage({}, ui::ControlStateHighlighted);
        } else if (board->displayMode() == StudyDisplayMode::DocumentOnly) {
            m_homeBtn->setTitle(QString(), ui::ControlStateNormal);
        }
    }
    setNeedsDisplay();
}

void CvUINavigationBar::placeBesideRoot(qreal home, qreal books)
{
    if (!m_rootBtn)
        return;
    // The two buttons take the root button's size and height too. A hidden root button still has
    // its frame, so it serves as the reference in both states: with its left edge at 0, home goes
    // to 3 or 52.
    const QRectF f = m_rootBtn->frame();
    if (m_homeBtn)
        m_homeBtn->setFrame(f.translated(home, 0));
    if (m_booksBtn)
        m_booksBtn->setFrame(f.translated(books, 0));
}

void CvUINavigationBar::hideRootButton()
{
    if (m_rootBtn)
        m_rootBtn->setHidden(true);
    placeBesideRoot(kHomeBesideHidden, kBooksBesideHidden);
}

void CvUINavigationBar::showRootButton()
{
    if (m_rootBtn)
        m_rootBtn->setHidden(false);
    placeBesideRoot(kHomeBesideShown, kBooksBesideShown);
}

void CvUINavigationBar::touchDown(ui::View *) { }

void CvUINavigationBar::touchUp(ui::View *) { }
