#pragma once
// A photo browser: the pictures one page each, side by side in a paging scroll view, each page
// zoomable on its own (a double click toggles between fitting the page and one to one, the wheel
// with Command, Option or Control zooms about the pointer); a caption under the picture; a
// navigation bar with Done and a toolbar with previous, next and the grid, which hide by themselves
// a few seconds after the last use and come back with a click on the picture; a grid of thumbnails
// that may show first and picks the page to show. Shown modally in a navigation controller as a
// form sheet (presentFrom). Keys: the left and right arrows page, Escape closes. Closing, by Done,
// Escape or close(), runs the finish handler once.
// A picture not there yet shows a placeholder until its photo reports it loaded.
// Thread contract: main thread only.
#include "platform/uikit/PhotoBrowserPhoto.h"
#include "platform/uikit/ViewController.h"

#include <QList>
#include <functional>
#include <memory>

namespace ui {

class CollectionView;
class ImageView;
class Label;
class ScrollView;

class PhotoBrowser : public ViewController
{
public:
    static constexpr int kControlsHideDelayMs = 5000;

    explicit PhotoBrowser(const QList<PhotoBrowserPhotoPtr> &photos);
    ~PhotoBrowser() override;

    int photoCount() const { return int(m_photos.size()); }
    int currentIndex() const { return m_current; }
    // The page shown (the start page before the browser shows), clipped to the photos.
    void setCurrentPhotoIndex(int index, bool animated = false);
    void showNextPhoto(bool animated = true) { setCurrentPhotoIndex(m_current + 1, animated); }
    void showPreviousPhoto(bool animated = true) { setCurrentPhotoIndex(m_current - 1, animated); }

    // The grid shows first when set before the browser shows.
    bool isGridShown() const { return m_gridShown; }
    void setGridShown(bool shown);
    bool areControlsHidden() const { return m_controlsHidden; }
    void setControlsHidden(bool hidden);

    void setFinishHandler(std::function<void(PhotoBrowser &browser)> handler)
    {
        m_finish = std::move(handler);
    }
    // Presents the browser in a navigation controller, as a form sheet of the browser's preferred
    // content size (the default sheet size when it has none), over `presenter`.
    void presentFrom(ViewController &presenter, bool animated);
    // Dismisses the browser; the finish handler runs once, after the last close only the first.
    void close(bool animated = false);

    // What the pages show (for owners and tests); a page is made once it comes next to the shown
    // one, and is null (no placeholder) before.
    ScrollView *pagingScrollView() const { return m_pages.get(); }
    ScrollView *pageAtIndex(int index) const;
    ImageView *imageViewAtIndex(int index) const;
    bool showsPlaceholderAtIndex(int index) const;
    Label *captionLabel() const { return m_caption.get(); }
    CollectionView *gridView() const { return m_grid.get(); }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    struct Page;
    class PagingDelegate;
    class Grid;
    class BrowserView;

    void layoutPages();
    // The page's views, made on first use.
    Page &pageView(int index);
    const Page *madePage(int index) const;
    void showPicture(int index);
    void loadAround(int index);
    void pageDidSettle();
    void pictureDoubleClicked(int index, const QPointF &at);
    void noteUse();
    void updateCaption();

    QList<PhotoBrowserPhotoPtr> m_photos;
    int m_current = 0;
    bool m_gridShown = false;
    bool m_controlsHidden = false;
    bool m_closed = false;
    std::function<void(PhotoBrowser &)> m_finish;
    std::shared_ptr<ScrollView> m_pages;
    std::unique_ptr<PagingDelegate> m_pagingDelegate;
    std::vector<std::unique_ptr<Page>> m_pageViews;
    std::shared_ptr<Label> m_caption;
    std::shared_ptr<CollectionView> m_grid;
    std::unique_ptr<Grid> m_gridSource;
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

} // namespace ui
