/*
 * Makes the library page's views, places them and paints them, in stages that build on each other.
 * build() creates the view tree with rough frames, finish() replaces those frames, adds the three
 * separators and sets colours, pictures and titles, and layout() places everything again for a
 * given size. The order matters: finish() uses the views build() made, and layout() also uses the
 * separators that exist only after finish(). refreshTheme() closes finish() and can run again
 * alone for a repaint. Taps on four of the tool bar's buttons go to the actions handed to the
 * constructor.
 */
#include "app/RootLibraryPage.h"

#include "app/CvRootLayout.h"
#include "app/CvUIWebView.h"
#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "notes/NoteTitleEditView.h"
#include "outline/DigestTableView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/View.h"

#include <QCoreApplication>

namespace {

// finish() and layout() read the height back from the bar's frame, so this value alone decides
// where the bar docks and how much height the shelf background loses.
constexpr qreal kToolBarHeight = 44;
constexpr qreal kSearchBarHeight = 44;
// Applied by layout() only. Until then the search bar is as wide as its pane.
constexpr qreal kSearchBarWidth = 300;
constexpr qreal kButtonSide = 44;
// The one-point separators and the home web view's border.
const RgbaColor kSeparatorGrey { 0.9, 0.9, 0.9, 1 };

std::shared_ptr<ui::View> makeView(const QRectF &frame, const RgbaColor &background)
{
    auto view = std::make_shared<ui::View>(frame);
    view->setBackgroundColor(toQColor(background));
    return view;
}

} // namespace

RootLibraryPage::RootLibraryPage(Actions actions)
    : m_actions(std::move(actions))
{
}

// The views are shared with the root's view tree and may live longer than the page, so the raw
// pointers they were given are cleared here. The title editor belongs to the page and dies with
// it. The null checks cover a page that was never built.
RootLibraryPage::~RootLibraryPage()
{
    if (m_webView)
        m_webView->setControllerThatObserves(nullptr);
    if (m_noteTable)
        m_noteTable->setTitleEditor(nullptr);
}

// The order of the addSubview calls is the stacking order: the table lies over its background, and
// the web view, added last, lies over them all. The notes table, the header border and the books
// pane get no frame here.
void RootLibraryPage::build(ui::View &root)
{
    const qreal w = root.frame().width(), h = root.frame().height();

    m_tableBackground = std::make_shared<ui::View>(QRectF(0, 0, w, h));
    m_tableBackground->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    root.addSubview(m_tableBackground);
    m_noteTable = std::make_shared<DigestTableView>();
    m_noteTableTitleEditing = std::make_unique<NoteTitleEditing>();
    // The table gets a plain pointer; the page keeps the ownership.
    m_noteTable->setTitleEditor(m_noteTableTitleEditing.get());
    m_noteTable->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    root.addSubview(m_noteTable);
    m_borderView = std::make_shared<ui::View>();
    root.addSubview(m_borderView);

    m_booksPane = std::make_shared<ui::View>();
    m_booksPane->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // The children below are made for half the root's width before the pane has a size. Clipping
    // keeps whatever reaches past the pane from drawing over the notes table.
    m_booksPane->setClipsToBounds(true);
    root.addSubview(m_booksPane);
    m_shelfBackground = std::make_shared<ui::View>(QRectF(0, 0, w / 2, h));
    m_shelfBackground->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_booksPane->addSubview(m_shelfBackground);
    m_searchBar = std::make_shared<ui::View>(QRectF(0, 0, w / 2, kSearchBarHeight));
    m_searchBar->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_booksPane->addSubview(m_searchBar);
    // Starts at the top of the pane and has no autoresizing mask, so finish() and layout() must
    // dock it at the bottom themselves.
    m_toolBar = std::make_shared<ui::View>(QRectF(0, 0, w / 2, kToolBarHeight));
    m_booksPane->addSubview(m_toolBar);
    // All seven must exist before the loops below, which copy the shared pointers: a copy taken
    // from a null member would stay null.
    for (auto *b : { &m_addFile, &m_editShelf, &m_tags, &m_settings, &m_help, &m_support, &m_dropbox })
        *b = std::make_shared<ui::Button>();
    // Left to right: add, edit, tags; settings, help, support and Dropbox from the right.
    qreal x = 0;
    // The frames come out as add at 0, edit at 44 and tags at 88 with double width, ending at 176.
    for (const auto &b : { m_addFile, m_editShelf, m_tags }) {
        const qreal width = b == m_tags ? 2 * kButtonSide : kButtonSide;
        b->setFrame(QRectF(x, 0, width, kToolBarHeight));
        x += width;
        m_toolBar->addSubview(b);
    }
    // With a root 1024 wide, x starts at 512, which gives settings 468, help 424, support 380 and
    // Dropbox 336. The flexible left margin keeps these distances from the right edge when the bar
    // later gets its real width.
    x = w / 2;
    for (const auto &b : { m_settings, m_help, m_support, m_dropbox }) {
        x -= kButtonSide;
        b->setFrame(QRectF(x, 0, kButtonSide, kToolBarHeight));
        b->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
        m_toolBar->addSubview(b);
    }
    // The buttons live as long as the page, so their actions may name this page.
    m_addFile->addTarget(
        [this](ui::Control &b, ui::Event *) { m_actions.addBook(&b); }, ui::ControlEventTouchUpInside);
    m_settings->addTarget(
        [this](ui::Control &b, ui::Event *) { m_actions.openSettings(&b); }, ui::ControlEventTouchUpInside);
    m_help->addTarget(
        [this](ui::Control &b, ui::Event *) { m_actions.openUserGuide(&b); }, ui::ControlEventTouchUpInside);
    m_tags->addTarget(
        [this](ui::Control &b, ui::Event *) { m_actions.openTags(&b); }, ui::ControlEventTouchUpInside);

    // The status strips have no thickness until the root's layout gives them one.
    m_statusTop = std::make_shared<ui::View>(QRectF(0, 0, w, 0));
    m_statusBottom = std::make_shared<ui::View>(QRectF(0, h, w, 0));
    m_statusLeft = std::make_shared<ui::View>(QRectF(0, 0, 0, h));
    m_statusRight = std::make_shared<ui::View>(QRectF(w, 0, 0, h));
    for (const auto &strip : { m_statusTop, m_statusBottom, m_statusLeft, m_statusRight })
        root.addSubview(strip);

    m_webView = std::make_shared<CvUIWebView>(QRectF(0, 0, w, h));
    m_webView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    root.addSubview(m_webView);
}

void RootLibraryPage::finish(CvUIWebViewDelegate *webObserver)
{
    // The size is read from the root again, since it may have changed since build().
    const QRectF b = m_booksPane->superview()->bounds();
    const qreal w = b.width(), h = b.height();
    // A 1024 x 768 root gives the pane (512, 0, 512, 768) and the table (8, 34, 496, 726). A 768 x
    // 1024 root gives the pane (0, 512, 768, 512) and the table (8, 34, 752, 470). The 42 taken
    // from the height is the 34 above the table plus 8 below it. A square root counts as tall.
    if (h < w) {
        m_booksPane->setFrame(QRectF(w / 2, 0, w / 2, h));
        m_noteTable->setFrame(QRectF(8, 34, w / 2 - 16, h - 42));
    } else {
        m_booksPane->setFrame(QRectF(0, h / 2, w, h / 2));
        m_noteTable->setFrame(QRectF(8, 34, w - 16, h / 2 - 42));
    }
    m_webView->setFrame(m_noteTable->frame());
    m_webView->layer()->setBorderWidth(1);
    m_webView->layer()->setBorderColor(toQColor(kSeparatorGrey));
    m_webView->setScalesPageToFit(true);
    m_webView->setControllerThatObserves(webObserver);

    // Read after the pane got its frame above; the separators, the tool bar and the search bar
    // take their sizes from it.
    const QRectF pane = m_booksPane->bounds();
    m_borderH = makeView(QRectF(0, 0, pane.width(), 1), kSeparatorGrey);
    m_borderV = makeView(QRectF(0, 0, 1, pane.height()), kSeparatorGrey);
    m_booksPane->addSubview(m_borderH);
    m_booksPane->addSubview(m_borderV);
    const qreal barHeight = m_toolBar->frame().height();
    m_toolBar->setFrame(QRectF(0, pane.height() - barHeight, pane.width(), barHeight));
    // A child of the bar, so y = 0 is the bar's upper edge and the line moves along when the bar
    // is docked again.
    m_borderToolBar = makeView(QRectF(0, 0, m_toolBar->frame().width(), 1), kSeparatorGrey);
    m_toolBar->addSubview(m_borderToolBar);
    m_searchBar->setFrame(QRectF(0, 0, pane.width(), m_searchBar->frame().height()));
    // The search bar is tinted black (every system this runs on is past the old bar style).
    m_searchBar->setTintColor(Qt::black);

    styleButtons();
    // The side strips are painted only here; refreshTheme() touches just the top and bottom ones.
    m_statusLeft->setBackgroundColor(Qt::black);
    m_statusRight->setBackgroundColor(Qt::black);
    // Each strip keeps to its edge.
    m_statusTop->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    m_statusBottom->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    m_statusLeft->setAutoresizingMask(ui::AutoresizingFlexibleHeight | ui::AutoresizingFlexibleRightMargin);
    m_statusRight->setAutoresizingMask(ui::AutoresizingFlexibleHeight | ui::AutoresizingFlexibleLeftMargin);
    refreshTheme(true);
}

// The support button has no picture here because refreshTheme() sets it, and finish() calls that
// right afterwards.
void RootLibraryPage::styleButtons()
{
    m_addFile->setImage(ui::Image::imageNamed(QStringLiteral("plus50")), ui::ControlStateNormal);
    ui::ToolTip::setFor(*m_addFile, QCoreApplication::translate("Localizable", "AddBooks"));
    m_dropbox->setImage(ui::Image::imageNamed(QStringLiteral("dropbox64")), ui::ControlStateNormal);
    m_settings->setImage(ui::Image::imageNamed(QStringLiteral("settings50")), ui::ControlStateNormal);
    m_help->setImage(ui::Image::imageNamed(QStringLiteral("help64")), ui::ControlStateNormal);
    m_tags->setTitle(QCoreApplication::translate("Localizable", "Tags"), ui::ControlStateNormal);
    m_editShelf->setTitle(QCoreApplication::translate("Localizable", "Edit"), ui::ControlStateNormal);
    const RgbaColor tint = InterfaceTheme::defaultTintColor();
    for (const auto &b : { m_tags, m_editShelf }) {
        b->setTitleColor(toQColor(tint), ui::ControlStateNormal);
        b->setTitleColor(toQColor(CvThemeColors::highlighted(tint)), ui::ControlStateHighlighted);
    }
    m_tags->setTitleColor(toQColor(InterfaceTheme::defaultDisableColor()), ui::ControlStateDisabled);
    m_tags->setContentEdgeInsets(ui::EdgeInsets { 0, 10, 0, 0 });
}

// The pane is placed first because its children are sized from its new bounds further down.
void RootLibraryPage::layout(const QSizeF &size)
{
    const qreal w = size.width(), h = size.height();
    const CvRootLayout::Library l = CvRootLayout::library(w, h);
    m_booksPane->setFrame(l.booksPane);
    m_noteTable->setFrame(l.noteTable);
    m_tableBackground->setFrame(l.tableBack);
    m_webView->setFrame(l.webView);
    m_borderV->setFrame(l.borderV);
    m_borderH->setFrame(l.borderH);
    // Just one of the two shows: the vertical line when the pane is beside the table, the
    // horizontal one when it is below.
    m_borderV->setHidden(!l.wide);
    m_borderH->setHidden(l.wide);
    // Only the width changes, so the strip's position and height stay as they were: 512 for a wide
    // root of 1024, 768 for a tall root of 768.
    QRectF border = m_borderView->frame();
    border.setWidth(l.wide ? w / 2 : w);
    m_borderView->setFrame(border);

    // The pane's own coordinates: the shelf background over the docked tool bar.
    const QSizeF pane = m_booksPane->bounds().size();
    const qreal barHeight = m_toolBar->frame().height();
    // In a pane 768 high with a bar of 44, the shelf background covers 0 to 724 and the bar starts
    // at 724, so they meet without overlapping.
    m_shelfBackground->setFrame(QRectF(0, 0, pane.width(), pane.height() - barHeight));
    m_toolBar->setFrame(QRectF(0, pane.height() - barHeight, pane.width(), barHeight));
    m_borderToolBar->setFrame(QRectF(0, 0, m_toolBar->frame().width(), 1));
    QRectF search = m_searchBar->frame();
    // Set on each pass, because the bar's flexible width lets it stretch whenever the pane's frame
    // changes above.
    search.setWidth(kSearchBarWidth);
    m_searchBar->setFrame(search);
}

// Needs build() but not finish(), as it leaves the separators alone.
void RootLibraryPage::refreshTheme(bool paintStatusStrips)
{
    const QColor background = toQColor(InterfaceTheme::defaultBackgroundColor());
    if (paintStatusStrips) {
        m_statusTop->setBackgroundColor(background);
        m_statusBottom->setBackgroundColor(background);
    }
    m_searchBar->setBackgroundColor(background);
    m_searchBar->layer()->setCornerRadius(0);
    m_shelfBackground->setBackgroundColor(toQColor(InterfaceTheme::defaultBookShelfColor()));
    const QColor notebook = toQColor(InterfaceTheme::defaultNotebookColor());
    // The table and the view behind it take the same colour, so no edge shows where the table
    // leaves its background uncovered.
    m_tableBackground->setBackgroundColor(notebook);
    m_noteTable->setBackgroundColor(notebook);
    m_support->setImage(ui::Image::imageNamed(QStringLiteral("newpost50")), ui::ControlStateNormal);
}
