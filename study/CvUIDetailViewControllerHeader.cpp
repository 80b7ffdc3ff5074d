// The reader pane's header strip above the readers (contents button, the book's title, crop
// button) and the showing and hiding of the pane's bars.
#include "study/CvUIDetailViewController.h"
#include "study/StudyNotifications.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "base/RgbaColor.h"
#include "base/views/CvPaneSwichButton.h"
#include "base/views/FlatUIKit.h"
#include "base/views/StudyWorkspaceState.h"
#include "base/views/UIButtonUIEx.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "notes/NoteLineViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "study/CvUIToolBar.h"

#include <QCoreApplication>

namespace {
// Posted at the end of showBar. Observers match on this exact text, so it can't be changed here
// alone.
const QString kUpdateStatusBarHidden = QStringLiteral("UpdateStatusBarHidden");
constexpr qreal kTitleFontSize = 12;

// Falls back to the note line's default width when there are no application services, so the
// header can be laid out without them.
double marginPanelWidth()
{
    const AppServices *services = AppServices::current();
    return services ? services->marginPanelWidth() : double(NoteLineViewController::kDefaultWidth);
}
} // namespace

// Builds the strip once; placeBookHeader and applyHeaderColors then do the parts that are repeated
// later. The button handlers reach their button through this instead of capturing its shared
// pointer, which would make a button own itself.
void CvUIDetailViewController::buildBookHeader()
{
    m_bookHeaderView = std::make_shared<ui::View>();
    m_bookHeaderView->setHidden(true);
    m_bookTitleButton = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    // The masks hold the layout together when the strip is resized: the title stretches, the
    // contents button stays at the left, and the crop and MultiView buttons stay at the right.
    m_bookTitleButton->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_bookTitleButton->setBackgroundColor(Qt::transparent);
    m_bookTitleButton->titleLabel()->setFont(ui::Font::systemFont(kTitleFontSize));
    m_bookTitleButton->addTarget(
        [this](ui::Control &, ui::Event *) { popTopicList(m_bookTitleButton.get()); },
        ui::ControlEventTouchUpInside);
    m_bookContentsButton = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    m_bookContentsButton->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin);
    m_bookContentsButton->addTarget(
        [this](ui::Control &, ui::Event *) { togglePopContents(m_bookContentsButton.get()); },
        ui::ControlEventTouchUpInside);
    m_bookCropButton = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    m_bookCropButton->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_bookCropButton->addTarget(
        [this](ui::Control &, ui::Event *) { cropPdf(); }, ui::ControlEventTouchUpInside);
    ui::ToolTip::setFor(*m_bookContentsButton, QCoreApplication::translate("Localizable", "MenuBookTOC"));
    ui::ToolTip::setFor(*m_bookCropButton, QCoreApplication::translate("Localizable", "ToolbarCrop"));
    // Unlike the other three, this button is of the System type and shows text. applyHeaderColors
    // leaves it alone.
    m_multiviewBtn = ui::Button::buttonWithType(ui::Button::ButtonType::System);
    m_multiviewBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_multiviewBtn->setTitle(QCoreApplication::translate("Localizable", "MultiView"), ui::ControlStateNormal);
    m_multiviewBtn->addTarget([this](ui::Control &, ui::Event *) { multiView(m_multiviewBtn.get()); },
        ui::ControlEventTouchUpInside);
    for (const auto &button : { m_bookTitleButton, m_bookContentsButton, m_bookCropButton, m_multiviewBtn })
        m_bookHeaderView->addSubview(button);
    view()->addSubview(m_bookHeaderView);
    // Comes after the buttons are made and titled, because placing them measures the MultiView
    // title and sets the frame of each button without a null check.
    placeBookHeader();
    applyHeaderColors();
}

// The strip lies at the foot of the workspace's bar, over the readers' top edge, and ends where
// the note line column begins when that is open.
void CvUIDetailViewController::placeBookHeader()
{
    if (!m_bookHeaderView)
        return;
    const double top = studyBarCover();
    // A pane 800 wide with a note column of 300 leaves 500. When the column is wider than the pane
    // the result is held at 0, not negative.
    const double width = qMax(0.0, view()->bounds().width() - (m_notemode ? marginPanelWidth() : 0));
    const QRectF frame = m_bookHeaderView->frame();
    // Skips the work when the strip's own frame would not change. A change to the side insets or
    // to the MultiView title alone does not get past this test.
    if (frame.width() == width && frame.y() == top && frame.height() == m_style.headerHeight)
        return;
    m_bookHeaderView->setFrame(QRectF(0, top, width, m_style.headerHeight));
    m_bookContentsButton->setFrame(
        QRectF(m_style.headerSideInset, 0, m_style.headerSideButton, m_style.headerHeight));
    m_bookCropButton->setFrame(QRectF(width - m_style.headerSideButton - m_style.headerSideInset, 0,
        m_style.headerSideButton, m_style.headerHeight));
    // The buttons are laid from the right edge. With a width of 500, side buttons of 40, insets of
    // 8 and a MultiView title 60 wide, crop starts at 452, and MultiView is 76 wide and runs from
    // 368 to 444, one inset short of crop.
    const double viewsWidth = m_multiviewBtn->sizeThatFits(QSizeF(width, m_style.headerHeight)).width()
        + 2 * m_style.headerSideInset;
    m_multiviewBtn->setFrame(
        QRectF(width - m_style.headerSideButton - 2 * m_style.headerSideInset - viewsWidth, 0, viewsWidth,
            m_style.headerHeight));
    // The title ends at its own inset from the right or at the MultiView button, whichever comes
    // first. In a narrow strip that end can fall left of the title's start, so the width below is
    // held at 0.
    const double titleEnd = qMin(width - m_style.headerTitleInset, m_multiviewBtn->frame().left());
    m_bookTitleButton->setFrame(QRectF(
        m_style.headerTitleInset, 0, qMax(0.0, titleEnd - m_style.headerTitleInset), m_style.headerHeight));
}

void CvUIDetailViewController::applyHeaderColors()
{
    if (!m_bookHeaderView)
        return;
    const RgbaColor background = InterfaceTheme::defaultBackgroundColor();
    const RgbaColor tint = InterfaceTheme::defaultTintColor();
    RgbaColor strip
        = RgbaColor::mix(background, InterfaceTheme::defaultBookPageColor(), m_style.headerStripPageShare);
    // Set after the mix, so the strip's opacity comes from the style alone, whatever alpha the two
    // theme colours carry.
    strip.alpha = m_style.headerStripOpacity;
    m_bookHeaderView->setBackgroundColor(toQColor(strip));
    m_bookTitleButton->setTitleColor(
        toQColor(RgbaColor::mix(tint, background, m_style.headerTitleTintShare)), ui::ControlStateNormal);
    m_bookTitleButton->setTitleColor(
        toQColor(RgbaColor::mix(tint, background, m_style.headerTitlePressedTintShare)),
        ui::ControlStateHighlighted);
    setSimpleImage(*m_bookTitleButton, QStringLiteral("downmenu32"));
    setSimpleImage(*m_bookContentsButton, QStringLiteral("booksearch32"));
    setSimpleImage(*m_bookCropButton, QStringLiteral("crop44"));
}

void CvUIDetailViewController::refreshBookHeader()
{
    if (!m_bookHeaderView)
        return;
    // A missing reader and a reader without a book are treated alike: the title becomes the "not
    // found" text with its %@ mark removed.
    const std::shared_ptr<CvBook> book = m_bookViewController ? m_bookViewController->currBook() : nullptr;
    const QString title = book
        ? CvModelTool::sharedInstance()->getBookTitle(book)
        : QCoreApplication::translate("Localizable", "BookNotFound").replace("%@", QString());
    m_bookTitleButton->setTitle(QStringLiteral("  ") + title, ui::ControlStateNormal);
    // Crop depends on an open PDF, not on the book: it disappears without a handle, while
    // MultiView stays visible and is only disabled when there is no book.
    m_bookCropButton->setHidden(!m_bookViewController || !m_bookViewController->pdfHandle());
    m_multiviewBtn->setEnabled(book != nullptr);
}

void CvUIDetailViewController::setStudyNavigationBar(const std::shared_ptr<ui::View> &bar)
{
    // Held weakly, so the pane doesn't keep the bar alive, and showBar copes with its absence.
    // Before the view is loaded the bar is only remembered.
    m_studyNavigationBar = bar;
    if (isViewLoaded())
        layoutReader();
}

// Null until buildBookHeader has run. The pane keeps ownership.
ui::View *CvUIDetailViewController::bookHeaderView() const
{
    return m_bookHeaderView.get();
}

// ---- The bars ------------------------------------------------------------------------------------

void CvUIDetailViewController::showBar(bool show)
{
    // Compared before the new state is stored. Layout runs only on a real change, but the fades
    // and the notification run on each call, so calling again with the same value still brings the
    // header in line with the drawing state.
    const bool changed = show != m_barsShown;
    m_barsShown = show;
    NoteLineViewController &line = *fNoteLineController;
    // Called for its effect: it makes sure the note line's view is loaded before its parts are
    // used. The controller itself must already be set, as it is dereferenced unchecked.
    line.view();
    line.paneSwitch()->setHidden(!show);
    if (changed && isViewLoaded())
        layoutReader();
    // The header shows with the bars, except while the active reader draws.
    const bool drawing = m_bookViewController && m_bookViewController->highlightMode() >= 4;
    const std::shared_ptr<ui::View> studyBar = m_studyNavigationBar.lock();
    // The block captures locals by reference, so it has to have run by the time showBar returns.
    // It must not be put off to a later turn of the event loop.
    ui::View::animate(m_style.headerSlideSeconds, [this, &line, show, drawing, &studyBar] {
        if (studyBar)
            studyBar->setAlpha(show ? 1 : 0);
        if (m_bookHeaderView) {
            // Hidden is cleared only for a strip that had faded to 0. One that was hidden while
            // its alpha was above 0 stays hidden here.
            if (show && m_bookHeaderView->alpha() == 0)
                m_bookHeaderView->setHidden(false);
            m_bookHeaderView->setAlpha(show && !drawing ? 1 : 0);
        }
        // The status views are the counterpart of the bars and appear while the bars are away.
        line.statusView()->setAlpha(show ? 0 : 1);
        line.statusViewBottom()->setAlpha(show ? 0 : 1);
    });
    if (isViewLoaded())
        view()->layer()->setMasksToBounds(show);
    // The workspace gives the pane the bar's room while the bars hide.
    if (changed && isViewLoaded() && view()->superview())
        view()->superview()->setNeedsLayout();
    fnd::NotificationCenter::defaultCenter().post(kUpdateStatusBarHidden, static_cast<const void *>(this));
}

void CvUIDetailViewController::toggleBar()
{
    // Beside the notebook the header hides and shows with each toggle as well.
    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    // Runs before showBar so that the two agree. Hiding sets the flag at once and showBar then
    // takes alpha to 0; the next toggle clears the flag and showBar brings alpha back to 1. In the
    // other display modes only alpha changes on the way out.
    if (m_bookHeaderView && workspace && workspace->displayMode() == StudyDisplayMode::SideBySide)
        m_bookHeaderView->setHidden(!m_bookHeaderView->isHidden());
    showBar(!m_barsShown);
}

// The header may still be missing, as applyHeaderColors returns early then, but the tool bar must
// exist by now.
void CvUIDetailViewController::refreshTheme()
{
    applyHeaderColors();
    applySliderColors();
    applyColors();
    m_toolBar->layoutSubviews();
    fnd::NotificationCenter::defaultCenter().post(notif::kStopBookSummary, static_cast<const void *>(this));
    applyReaderBorders();
}
