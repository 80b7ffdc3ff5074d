// What a page container's zoom, scroll, drag and pinch do: the book's zoom, the drawing editor, the
// note line, the note badges and the book header.
#include "reader/PageContainerObserver.h"

#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/View.h"
#include "reader/PageLayout.h"
#include "reader/PageMotionCues.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace {

// Sends zoom, scroll, drag and pinch calls straight to a PageContainerObserver and checks what
// reaches its reader, the page layout and the motion cues. The observer owns an ObservedReader,
// which records each effect in plain fields, and it works on the fixture's own PageLayout and
// PageMotionCues. The layout has no pages, so no container is involved. Badge notifications are
// gathered in `posted`, and the clock is manual, so a delayed effect comes due only when a test
// advances the time.
struct NoPages : PageLayoutPages
{
    int pageCount() const override { return 0; }
    bool showsPdf() const override { return true; }
    void configurePage(const std::shared_ptr<PDFPageScrollView> &, int) override { }
    int currentIndex() const override { return 0; }
    void setCurrentIndex(int) override { }
    bool showsBook() const override { return true; }
    QRectF viewFrame() const override { return {}; }
    QSizeF viewSize() const override { return {}; }
    void resizeViewport(const QSizeF &) override { }
    double horizontalFraction() const override { return 0; }
    void pagesLaidOut() override { }
    void viewmodeChosen(int) override { }
    void layoutSwitched(bool) override { }
    void dropRenderCache() override { }
    void pagesRemade() override { }
};

struct CuesReader : PageMotionCues::Reader
{
    bool isActive() const override { return true; }
    // The fixture registers its badge handlers with this address as the sender, so a post under
    // another sender stays out of `posted`.
    const void *sender() const override { return this; }
    void dropPendingNoteLineRefreshes() override { }
    ui::View *bookHeader() const override { return header.get(); }
    std::shared_ptr<ui::View> header = std::make_shared<ui::View>(QRectF(0, 0, 300, 30));
};

// The reader as the observer sees it: the book's zoom it stores, whether its drawing editor is open
// and what that editor kept, and when its note line follows.
struct ObservedReader : PageContainerObserver::Reader
{
    void closeHighlightEdit() override { editorOpen = false; }
    // Strokes count as kept only while the editor is open, so a true strokesKept also proves that
    // they were cached before any close.
    void cacheDrawActions() override
    {
        if (editorOpen)
            strokesKept = true;
    }
    void setPdfZoomScale(float zoom) override { bookZoom = zoom; }
    void refreshNotelineLater(double seconds) override { notelineIn = seconds; }

    float bookZoom = 1;
    bool editorOpen = true;
    bool strokesKept = false;
    // Empty means that no refresh was asked for, which a plain number could not tell from a delay
    // of 0.
    std::optional<double> notelineIn;
};

class PageContainerObserverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Time stands still from here on, so both sides of the half-second delay can be checked
        // without waiting.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        for (const QString &name : { notif::kCloseAllFootBadge, notif::kOpenAllFootBadge })
            m_tokens << fnd::NotificationCenter::defaultCenter().addHandler(
                name, cuesReader, [this](const fnd::Notification &n) { posted << n.name(); });
    }
    // The handlers capture the fixture and go first. The observer goes before the cues, because it
    // was built on a reference to them. The system clock is put back for the tests that run later.
    void TearDown() override
    {
        for (const auto token : m_tokens)
            fnd::NotificationCenter::defaultCenter().removeObserverById(token);
        observer.reset();
        cues.reset();
        fnd::Clock::setSystem();
    }
    // The added 0.5 rounds to the nearest millisecond before the cast cuts the fraction: 0.49
    // gives 490 and 0.01 gives 10, together exactly 500.
    static void advance(double seconds) { fnd::Clock::advance(qint64(seconds * 1000 + 0.5)); }

    PageLayout layout { std::make_unique<NoPages>() };
    // Members are built in the order of their declaration, so this pointer has to stand before
    // `cues`, which takes ownership of the object. It is valid until `cues` is reset.
    CuesReader *cuesReader = new CuesReader;
    std::unique_ptr<PageMotionCues> cues
        = std::make_unique<PageMotionCues>(std::unique_ptr<CuesReader>(cuesReader));
    ObservedReader *reader = new ObservedReader;
    // Has to stay below `layout`, `cues` and `reader`, since its initializer uses all three.
    std::unique_ptr<PageContainerObserver> observer
        = std::make_unique<PageContainerObserver>(std::unique_ptr<ObservedReader>(reader), layout, *cues);
    QStringList posted;

private:
    QList<fnd::NotificationCenter::ObserverId> m_tokens;
};

} // namespace

TEST_F(PageContainerObserverTest, APagesZoomBecomesTheBooksZoomInThePagedLayoutOnly)
{
    const struct
    {
        const char *why;
        int viewmode;
        bool locked;
        float bookZoom;
        bool editorOpen;
    } kCases[] = {
        { "paged: new pages open at the page's zoom", 0, false, 2.5f, false },
        { "vertical: the column zooms as a whole", 1, false, 1, false },
        { "the reader's own zoom change is not the user's", 0, true, 1, true },
    };
    for (const auto &c : kCases) {
        // Assigns into the object the observer already owns, so the recorded fields start afresh
        // while the pointers stay good.
        SCOPED_TRACE(c.why);
        *reader = ObservedReader();
        // The paged case leaves the layout at 2.5, which would otherwise carry over into the next
        // case.
        layout.setPageZoom(1);
        layout.setViewmode(c.viewmode);
        layout.setScrollDelegateLocked(c.locked);
        observer->didZoom(2.5f);
        EXPECT_FLOAT_EQ(reader->bookZoom, c.bookZoom);
        // The layout's zoom and the stored book zoom have to agree: both 2.5 in the paged case,
        // both 1 in the other two.
        EXPECT_FLOAT_EQ(layout.pageZoom(), c.bookZoom);
        EXPECT_EQ(reader->editorOpen, c.editorOpen) << "a zoom closes the drawing editor";
    }
}

TEST_F(PageContainerObserverTest, APagesScrollClosesTheDrawingEditorAndTheNoteLineFollowsLater)
{
    observer->didScroll();
    EXPECT_FALSE(reader->editorOpen);
    EXPECT_EQ(reader->notelineIn, PageContainerObserver::kNotelineDelay);

    *reader = ObservedReader();
    layout.setScrollDelegateLocked(true);
    observer->didScroll();
    EXPECT_TRUE(reader->editorOpen) << "ignored while the reader moves the pages itself";
    EXPECT_FALSE(reader->notelineIn);
}

TEST_F(PageContainerObserverTest, ADragHidesTheHeaderAndTheBadgesUntilHalfASecondAfterItEnds)
{
    observer->beginDragging();
    EXPECT_TRUE(cuesReader->header->isHidden());
    EXPECT_TRUE(reader->strokesKept) << "the drawing editor keeps its strokes before the page moves";
    EXPECT_EQ(posted, QStringList { notif::kCloseAllFootBadge });

    observer->endDragging();
    // 490 ms is just short of the delay, so the header is still hidden and only the closing
    // notification has been posted.
    advance(0.49);
    EXPECT_TRUE(cuesReader->header->isHidden());
    EXPECT_EQ(posted.size(), 1);
    advance(0.01);
    EXPECT_FALSE(cuesReader->header->isHidden());
    EXPECT_EQ(posted, (QStringList { notif::kCloseAllFootBadge, notif::kOpenAllFootBadge }));
}

TEST_F(PageContainerObserverTest, APinchClosesTheBadgesButLeavesTheHeader)
{
    observer->beginZoom();
    EXPECT_FALSE(cuesReader->header->isHidden());
    EXPECT_EQ(posted, QStringList { notif::kCloseAllFootBadge });
    observer->endZoom();
    // One step of exactly 500 ms is enough: the reopening is due at the half second, not after it.
    advance(0.5);
    EXPECT_EQ(posted, (QStringList { notif::kCloseAllFootBadge, notif::kOpenAllFootBadge }));
}
