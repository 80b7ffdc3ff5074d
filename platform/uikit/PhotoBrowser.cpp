/*
 * Shows a list of photos as zoomable pages in a paging scroll view, with a thumbnail grid over
 * them. The current index links the parts: keys, toolbar and grid change it through
 * setCurrentPhotoIndex(), and a finished scroll through pageDidSettle(). Both then call
 * loadAround(), which makes the nearby pages and asks their photos to load; the load callback puts
 * the picture into its page and fits it. viewDidLoad() has to size the page list before a page can
 * be made, and layoutPages() gives the pages their places. Uses of the browser go through
 * noteUse(), which restarts the timer that hides the controls.
 */
#include "platform/uikit/PhotoBrowser.h"

#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/CollectionViewDataSource.h"
#include "platform/uikit/CollectionViewDelegate.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
constexpr qreal kCaptionHeight = 44;
constexpr qreal kThumbSide = 100;
constexpr qreal kGridSpacing = 4;
constexpr qreal kMaximumZoom = 4; // past one to one, for the wheel
// Names the delayed call, so noteUse() can cancel the waiting one before it schedules the next.
const QByteArray kHideControls = "hideControls";
} // namespace

// One picture's page: a scroll view zooming the picture, and the placeholder until it is there.
struct PhotoBrowser::Page : ScrollViewDelegate
{
    std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>();
    std::shared_ptr<ImageView> image = std::make_shared<ImageView>();
    std::shared_ptr<Label> placeholder = std::make_shared<Label>();
    // The zoom scale at which the whole picture just fits the page; pictureDoubleClicked()
    // compares the current scale with it.
    qreal fit = 1;

    View *viewForZoomingInScrollView(ScrollView *) override
    {
        return image->image().isNull() ? nullptr : image.get();
    }
    void scrollViewDidZoom(ScrollView *) override { centre(); }

    // A picture smaller than the page sits in its middle.
    void centre()
    {
        // Half the spare room on each axis becomes the inset: content of 300 by 200 in a page of
        // 300 by 500 gets x = 0 and y = 150. Where the content is larger than the page the inset
        // is 0, not negative.
        const QSizeF page = scroll->bounds().size();
        const QSizeF shown = scroll->contentSize();
        const qreal x = std::max<qreal>(0, (page.width() - shown.width()) / 2);
        const qreal y = std::max<qreal>(0, (page.height() - shown.height()) / 2);
        scroll->setContentInset({ y, x, y, x });
    }

    // Fits the picture to the page (the zoom goes back to fitting).
    void fitPicture()
    {
        // Takes the origin off the bounds, which leaves a frame at 0, 0 of the page's size
        // whatever the scroll offset is.
        placeholder->setFrame(scroll->bounds().translated(-scroll->bounds().topLeft()));
        placeholder->setHidden(!image->image().isNull());
        if (image->image().isNull())
            return;
        const QSizeF size = image->image().size();
        const QSizeF page = scroll->bounds().size();
        if (size.isEmpty() || page.isEmpty())
            return;
        // The tighter axis decides: a picture of 2000 by 1000 in a page of 500 by 500 gives
        // min(0.25, 0.5) = 0.25.
        fit = std::min(page.width() / size.width(), page.height() / size.height());
        // The frame and content size set next are the unzoomed ones, so the scale goes back to 1
        // first.
        scroll->setZoomScale(1);
        image->setFrame(QRectF(QPointF(), size));
        scroll->setContentSize(size);
        // The limits span both the fitting scale and one to one: a fit of 0.25 allows 0.25 to 4,
        // and a small picture with a fit of 2 allows 1 to 8. They are set before the fitting
        // scale, so limits left from an earlier page size cannot hold it back.
        scroll->setMinimumZoomScale(std::min<qreal>(fit, 1));
        scroll->setMaximumZoomScale(std::max<qreal>(fit, 1) * kMaximumZoom);
        scroll->setZoomScale(fit);
        // Called directly, so the inset is right even if the last scale change brings no
        // scrollViewDidZoom().
        centre();
    }
};

// The paging scroll view settles on a page: that page becomes the current one.
class PhotoBrowser::PagingDelegate : public ScrollViewDelegate
{
public:
    explicit PagingDelegate(PhotoBrowser &browser)
        : m_browser(browser)
    {
    }
    void scrollViewDidEndDecelerating(ScrollView *) override { m_browser.pageDidSettle(); }
    void scrollViewDidEndScrollingAnimation(ScrollView *) override { m_browser.pageDidSettle(); }
    void scrollViewDidEndDragging(ScrollView *, bool decelerate) override
    {
        // While the view still decelerates the page is not final; scrollViewDidEndDecelerating()
        // reports it later.
        if (!decelerate)
            m_browser.pageDidSettle();
    }

private:
    PhotoBrowser &m_browser;
};

// The thumbnails: a click picks the page and closes the grid.
class PhotoBrowser::Grid : public CollectionViewDataSource, public CollectionViewDelegate
{
public:
    explicit Grid(PhotoBrowser &browser)
        : m_browser(browser)
    {
    }
    int numberOfItemsInSection(CollectionView *, int) override { return m_browser.photoCount(); }
    std::shared_ptr<TableViewCell> cellForItemAtIndexPath(CollectionView *view, const IndexPath &p) override
    {
        auto cell = view->dequeueReusableCell(QStringLiteral("thumb"), p);
        cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
        ImageView *thumb = nullptr;
        // A reused cell may already hold an image view from an earlier item, so one is added only
        // when none is found.
        for (const ViewPtr &v : cell->contentView()->subviews())
            if ((thumb = dynamic_cast<ImageView *>(v.get())))
                break;
        if (!thumb) {
            auto made = std::make_shared<ImageView>(QRectF(0, 0, kThumbSide, kThumbSide));
            made->setContentMode(ContentMode::ScaleAspectFill);
            made->setClipsToBounds(true);
            cell->contentView()->addSubview(made);
            thumb = made.get();
        }
        const PhotoBrowserPhotoPtr &photo = m_browser.m_photos[p.row];
        // The thumbnail is null while the photo has neither one of its own nor a picture; setting
        // it all the same clears what a reused cell showed before. showPicture() reloads the item
        // once the picture is in.
        thumb->setImage(photo->thumbnail(kThumbSide));
        return cell;
    }
    std::optional<QSizeF> sizeForItemAtIndexPath(CollectionView *, const IndexPath &) override
    {
        return QSizeF(kThumbSide, kThumbSide);
    }
    std::optional<qreal> minimumLineSpacingForSectionAtIndex(CollectionView *, int) override
    {
        return kGridSpacing;
    }
    std::optional<qreal> minimumInteritemSpacingForSectionAtIndex(CollectionView *, int) override
    {
        return kGridSpacing;
    }
    std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView *, int) override
    {
        return EdgeInsets { kGridSpacing, kGridSpacing, kGridSpacing, kGridSpacing };
    }
    void didSelectItemAtIndexPath(CollectionView *view, const IndexPath &p) override
    {
        view->deselectItemAtIndexPath(p, false);
        // The page is chosen while the grid still counts as shown, so noteUse() starts no timer
        // here; closing the grid on the next line does.
        m_browser.setCurrentPhotoIndex(p.row, false);
        m_browser.setGridShown(false);
    }

private:
    PhotoBrowser &m_browser;
};

// The browser's own view: the start of the key chain while it shows.
class PhotoBrowser::BrowserView : public View
{
public:
    explicit BrowserView(PhotoBrowser &browser)
        : m_browser(browser)
    {
    }
    // Needed for viewDidAppear(), which makes this view the first responder so that the key
    // commands below are found.
    bool canBecomeFirstResponder() const override { return true; }
    QList<KeyCommand> keyCommands() const override
    {
        PhotoBrowser *b = &m_browser;
        return {
            KeyCommand(KeyCommand::kInputLeftArrow, 0, [b](const KeyCommand &) { b->showPreviousPhoto(); }),
            KeyCommand(KeyCommand::kInputRightArrow, 0, [b](const KeyCommand &) { b->showNextPhoto(); }),
            KeyCommand(KeyCommand::kInputEscape, 0, [b](const KeyCommand &) { b->close(true); }),
        };
    }

private:
    PhotoBrowser &m_browser;
};

PhotoBrowser::PhotoBrowser(const QList<PhotoBrowserPhotoPtr> &photos)
    : m_photos(photos)
{
}

// The views are shared and may outlive the browser, while their delegates belong to it, so the
// delegate pointers are cleared here. Empty slots are pages that were not made.
PhotoBrowser::~PhotoBrowser()
{
    fnd::DelayedCalls::cancelAll(this);
    if (m_pages)
        m_pages->setDelegate(nullptr);
    for (const auto &page : m_pageViews)
        if (page)
            page->scroll->setDelegate(nullptr);
    if (m_grid) {
        m_grid->setDataSource(nullptr);
        m_grid->setDelegate(nullptr);
    }
}

void PhotoBrowser::loadView()
{
    auto root = std::make_shared<BrowserView>(*this);
    root->setBackgroundColor(Qt::black);
    root->setClipsToBounds(true);
    setView(root);
}

void PhotoBrowser::viewDidLoad()
{
    View *root = view();
    m_pages = std::make_shared<ScrollView>(root->bounds());
    m_pages->setPagingEnabled(true);
    m_pages->setDirectionalLockEnabled(true);
    m_pagingDelegate = std::make_unique<PagingDelegate>(*this);
    m_pages->setDelegate(m_pagingDelegate.get());
    root->addSubview(m_pages);
    // Pages are made when they come near the shown one (loadAround), so thousands of photos cost
    // nothing until they are paged to.
    m_pageViews.resize(size_t(photoCount()));
    m_caption = std::make_shared<Label>();
    m_caption->setTextColor(Qt::white);
    m_caption->setBackgroundColor(QColor(0, 0, 0, 0x99));
    m_caption->setTextAlignment(TextAlignment::Center);
    root->addSubview(m_caption);

    m_gridSource = std::make_unique<Grid>(*this);
    m_grid = std::make_shared<CollectionView>(root->bounds());
    m_grid->setBackgroundColor(Qt::black);
    // The identifier has to match the one that cellForItemAtIndexPath() dequeues with.
    m_grid->registerCellFactory(QStringLiteral("thumb"), [] {
        return std::make_shared<TableViewCell>(TableViewCell::Style::Default, QStringLiteral("thumb"));
    });
    m_grid->setDataSource(m_gridSource.get());
    m_grid->setDelegate(m_gridSource.get());
    // Applies a setGridShown() made before the view was loaded, when only the flag could be
    // stored.
    m_grid->setHidden(!m_gridShown);
    // Added last, so the shown grid lies over the pages and the caption.
    root->addSubview(m_grid);

    // Bar items may outlive the browser. Their handlers hold this weak token, and once the browser
    // has gone lock() gives null and the click does nothing.
    const std::weak_ptr<const int> alive = m_lifetime;
    setToolbarItems({
        BarButtonItem::withSystemItem(BarButtonItem::SystemItem::Rewind,
            [this, alive](BarButtonItem &) {
                if (alive.lock())
                    showPreviousPhoto();
            }),
        BarButtonItem::flexibleSpace(),
        BarButtonItem::withSystemItem(BarButtonItem::SystemItem::Organize,
            [this, alive](BarButtonItem &) {
                if (alive.lock())
                    setGridShown(!m_gridShown);
            }),
        BarButtonItem::flexibleSpace(),
        BarButtonItem::withSystemItem(BarButtonItem::SystemItem::FastForward,
            [this, alive](BarButtonItem &) {
                if (alive.lock())
                    showNextPhoto();
            }),
    });
    navigationItem()->setRightBarButtonItem(
        BarButtonItem::withSystemItem(BarButtonItem::SystemItem::Done, [this, alive](BarButtonItem &) {
            if (alive.lock())
                close(true);
        }));
    updateCaption();
}

// Needs an index from 0 to photoCount() - 1 and a loaded view, since the slots are sized in
// viewDidLoad().
PhotoBrowser::Page &PhotoBrowser::pageView(int i)
{
    std::unique_ptr<Page> &slot = m_pageViews[size_t(i)];
    if (slot)
        return *slot;
    slot = std::make_unique<Page>();
    Page &page = *slot;
    // The page is its own scroll view's delegate; it lives on the heap behind a unique_ptr, so its
    // address stays the same.
    page.scroll->setDelegate(&page);
    page.scroll->setWheelZoomFactor(0.8);
    page.scroll->setClipsToBounds(true);
    page.placeholder->setText(QStringLiteral("\u2026"));
    page.placeholder->setTextColor(QColor(0x8e, 0x8e, 0x93));
    page.placeholder->setTextAlignment(TextAlignment::Center);
    page.scroll->addSubview(page.image);
    page.scroll->addSubview(page.placeholder);
    // One click shows or hides the controls; two toggle fitting and one to one.
    auto twice = std::make_shared<TapGestureRecognizer>([this, i](GestureRecognizer &g) {
        pictureDoubleClicked(i, g.locationInView(m_pageViews[size_t(i)]->image.get()));
    });
    twice->setNumberOfTapsRequired(2);
    auto once = std::make_shared<TapGestureRecognizer>(
        [this](GestureRecognizer &) { setControlsHidden(!m_controlsHidden); });
    // Without this the first click of a double click would also toggle the controls.
    once->requireGestureRecognizerToFail(twice);
    page.scroll->addGestureRecognizer(twice);
    page.scroll->addGestureRecognizer(once);
    m_pages->addSubview(page.scroll);
    const QSizeF size = m_pages->bounds().size();
    // With no size yet the page stays unplaced, and layoutPages() places and fits it later.
    // Otherwise page 2 at a width of 400 starts at x = 800.
    if (!size.isEmpty()) {
        page.scroll->setFrame(QRectF(i * size.width(), 0, size.width(), size.height()));
        page.fitPicture();
    }
    return page;
}

void PhotoBrowser::viewDidAppear(bool)
{
    view()->becomeFirstResponder();
    noteUse();
}

void PhotoBrowser::viewDidLayoutSubviews()
{
    layoutPages();
}

void PhotoBrowser::layoutPages()
{
    if (!m_pages)
        return;
    const QRectF b = view()->bounds();
    m_pages->setFrame(b);
    m_grid->setFrame(b);
    const QSizeF page = b.size();
    for (int i = 0; i < int(m_pageViews.size()); ++i) {
        if (!m_pageViews[size_t(i)])
            continue;
        Page &p = *m_pageViews[size_t(i)];
        const QRectF frame(i * page.width(), 0, page.width(), page.height());
        // Refits only when the frame changed, so a layout pass at the same size keeps the user's
        // zoom.
        if (p.scroll->frame() != frame) {
            p.scroll->setFrame(frame);
            p.fitPicture();
        }
    }
    m_pages->setContentSize(QSizeF(page.width() * photoCount(), page.height()));
    // Offsets depend on the page width: page 3 sits at 1200 when pages are 400 wide and at 1500
    // when they are 500, so a resize has to scroll back to the current page.
    m_pages->setContentOffset(QPointF(m_current * page.width(), 0));
    m_caption->setFrame(QRectF(0, b.height() - kCaptionHeight, b.width(), kCaptionHeight));
    // Comes last because new pages take their size from the paging view's frame set above.
    loadAround(m_current);
}

void PhotoBrowser::loadAround(int index)
{
    // The shown page comes first, then its neighbours, which makes paging one step either way
    // ready. At index 0 the -1 is skipped.
    for (const int i : { index, index + 1, index - 1 })
        if (i >= 0 && i < photoCount())
            showPicture(i);
}

void PhotoBrowser::showPicture(int index)
{
    // The page has to exist before load(), which may run the callback at once.
    pageView(index);
    const std::weak_ptr<const int> alive = m_lifetime;
    m_photos[index]->load([this, alive, index] {
        // The callback can come long after the request, so it checks that the browser lives before
        // it touches a member.
        if (!alive.lock() || index >= int(m_pageViews.size()))
            return;
        Page &p = *m_pageViews[size_t(index)];
        const Image &image = m_photos[index]->image();
        // load() calls back on each visit to a loaded photo. An equal cache key means that the
        // page has this picture already, and returning keeps its zoom and saves a grid reload. A
        // null image goes on, and fitPicture() then shows the placeholder.
        if (p.image->image().qimage().cacheKey() == image.qimage().cacheKey() && !image.isNull())
            return;
        p.image->setImage(image);
        p.fitPicture();
        if (m_grid)
            m_grid->reloadItemsAtIndexPaths({ IndexPath::forRow(index, 0) });
    });
}

ScrollView *PhotoBrowser::pageAtIndex(int index) const
{
    const Page *page = madePage(index);
    return page ? page->scroll.get() : nullptr;
}

ImageView *PhotoBrowser::imageViewAtIndex(int index) const
{
    const Page *page = madePage(index);
    return page ? page->image.get() : nullptr;
}

bool PhotoBrowser::showsPlaceholderAtIndex(int index) const
{
    const Page *page = madePage(index);
    return page && !page->placeholder->isHidden();
}

const PhotoBrowser::Page *PhotoBrowser::madePage(int index) const
{
    // Gives null both for an index out of range and for a page not made yet, so the public
    // accessors take any index.
    return index >= 0 && index < int(m_pageViews.size()) ? m_pageViews[size_t(index)].get() : nullptr;
}

void PhotoBrowser::setCurrentPhotoIndex(int index, bool animated)
{
    if (photoCount() == 0)
        return;
    // Paging past an end stays there: after the last of 5 photos the index asked for is 5 and
    // becomes 4, which counts as unchanged.
    index = std::clamp(index, 0, photoCount() - 1);
    const bool changed = index != m_current;
    // Set before the scroll, so that when an animated scroll ends at this page pageDidSettle()
    // finds nothing to change.
    m_current = index;
    // Before the first layout only the index is kept; layoutPages() scrolls to it and loads around
    // it.
    if (m_pages && m_pages->bounds().width() > 0) {
        m_pages->setContentOffset(QPointF(index * m_pages->bounds().width(), 0), animated);
        loadAround(index);
    }
    if (changed && m_pageViews.size() > size_t(index) && m_pageViews[size_t(index)])
        m_pageViews[size_t(index)]->fitPicture(); // a page comes back fitted
    updateCaption();
    noteUse();
}

void PhotoBrowser::pageDidSettle()
{
    const qreal w = m_pages->bounds().width();
    if (w <= 0)
        return;
    // Rounds to the nearest page, as the offset need not be an exact multiple: 790 at a width of
    // 400 is 1.975 and gives page 2.
    const int index = std::clamp(int(std::lround(m_pages->contentOffset().x() / w)), 0, photoCount() - 1);
    if (index != m_current) {
        m_current = index;
        loadAround(index);
        updateCaption();
    }
    noteUse();
}

// The point is in the image view's own coordinates, as the tap handler in pageView() passes it.
void PhotoBrowser::pictureDoubleClicked(int index, const QPointF &at)
{
    Page &p = *m_pageViews[size_t(index)];
    if (p.image->image().isNull())
        return;
    // Compared with a tolerance, since a scale reached by zooming need not equal the computed one
    // to the last bit.
    if (std::abs(p.scroll->zoomScale() - p.fit) < 1e-6) {
        // One to one about the clicked point.
        const QSizeF page = p.scroll->bounds().size();
        // A rectangle of the page's size in picture points fills the page at scale 1. With a page
        // of 400 by 300 and a click at 1000, 500 it is 400 by 300 at 800, 350.
        p.scroll->zoomToRect(
            QRectF(at.x() - page.width() / 2, at.y() - page.height() / 2, page.width(), page.height()), true);
    } else {
        p.scroll->setZoomScale(p.fit, true);
    }
    noteUse();
}

void PhotoBrowser::setGridShown(bool shown)
{
    // Stored even without a grid view, for viewDidLoad() to apply.
    m_gridShown = shown;
    if (!m_grid)
        return;
    m_grid->setHidden(!shown);
    if (shown) {
        m_grid->reloadData();
        m_grid->scrollToItemAtIndexPath(
            IndexPath::forRow(m_current, 0), CollectionView::ScrollPosition::None, false);
    }
    // With the grid up this only cancels the waiting hide; after closing it starts a new wait.
    noteUse();
}

void PhotoBrowser::setControlsHidden(bool hidden)
{
    m_controlsHidden = hidden;
    // Outside a navigation controller there are no bars to move, and only the flag and the caption
    // change.
    if (NavigationController *nav = navigationController()) {
        nav->setNavigationBarHidden(hidden, true);
        nav->setToolbarHidden(hidden, true);
    }
    if (m_caption)
        m_caption->setHidden(hidden || m_caption->text().isEmpty());
    // Showing the controls starts the wait to hide them again; hiding needs none.
    if (!hidden)
        noteUse();
}

void PhotoBrowser::noteUse()
{
    // The controls go a while after the last use, unless the grid is up.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kHideControls, {});
    // Checked after the cancel above, so an open grid or a closed browser also has no hide left
    // waiting.
    if (m_gridShown || m_closed)
        return;
    const std::weak_ptr<const int> alive = m_lifetime;
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), kHideControls, {}, kControlsHideDelayMs, [this, alive] {
            if (alive.lock())
                setControlsHidden(true);
        });
}

void PhotoBrowser::updateCaption()
{
    if (!m_caption || photoCount() == 0)
        return;
    m_caption->setText(m_photos[m_current]->caption());
    m_caption->setHidden(m_controlsHidden || m_caption->text().isEmpty());
    // The title counts from one: index 2 of 12 photos reads "3 / 12".
    setTitle(QStringLiteral("%1 / %2").arg(m_current + 1).arg(photoCount()));
}

void PhotoBrowser::presentFrom(ViewController &presenter, bool animated)
{
    // Lets a browser that was closed be presented, and closed, again.
    m_closed = false;
    // shared_from_this() requires that a shared_ptr already owns the browser.
    auto nav = std::make_shared<NavigationController>(shared_from_this());
    nav->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    // The sheet takes the browser's own size when it asks for one.
    nav->setPreferredContentSize(preferredContentSize());
    nav->setToolbarHidden(false);
    presenter.presentViewController(nav, animated);
}

void PhotoBrowser::close(bool animated)
{
    // Makes a second close do nothing, so Done followed by Escape runs the finish handler once.
    if (m_closed)
        return;
    m_closed = true;
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    // The dismissal or the handler may drop the last other reference; this one keeps the browser
    // alive to the end of the method.
    const auto keep = shared_from_this();
    // presentFrom() presents the navigation controller, not the browser, so that is what has to be
    // dismissed. With no presenter only the finish handler runs.
    ViewController *shown
        = navigationController() ? static_cast<ViewController *>(navigationController()) : this;
    if (shown->presentingViewController())
        shown->dismissViewController(animated);
    if (m_finish)
        m_finish(*this);
}

} // namespace ui
