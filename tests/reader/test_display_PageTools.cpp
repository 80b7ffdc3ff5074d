// The page tools in a real window on an X display, driven by scripted mouse input: the highlight
// colour picker in a popover (a colour and a style chosen by taps, each reported to a recording
// delegate) and the page crop screen presented by the reader pane's crop command (a knob dragged,
// Done tapped, RefreshCropBox reaching the active reader, the screen taken down). Both screens are
// saved as PNG (also to $VL_PICKER_PNG and $VL_CROP_PNG when set) and checked at sample points.
// Runs under Xvfb (label xvfb); skips elsewhere.
#include "reader/ColorPickerFixture.h"
#include "reader/PageFixtures.h"
#include "reader/ReaderDocument.h"
#include "support/HostWidgetShot.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include "base/views/FUISegmentedControl.h"
#include "base/views/NEOColorPickerViewControllerDelegate.h"
#include "model/HighlightStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/NEOColorPickerViewController.h"
#include "reader/PDFDocumentCropOverlayKnob.h"
#include "reader/PDFDocumentCropOverlayView.h"
#include "reader/PDFDocumentCropViewController.h"
#include "reader/PDFPageCropViewController.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIDetailViewController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vltest;

namespace {

bool waitFor(const std::function<bool()> &done)
{
    return vltest::waitUntil(done, 5000);
}

// Sends one left-button event. A release passes no held buttons, since Qt reports the buttons
// still down after the event. sendEvent delivers synchronously, so the handlers have run when this
// returns and callers can check results at once.
void mouse(ui::HostWidget &host, QEvent::Type type, QPointF at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, host.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&host, &e);
}

void tap(ui::HostWidget &host, QPointF at)
{
    mouse(host, QEvent::MouseButtonPress, at);
    mouse(host, QEvent::MouseButtonRelease, at);
}

// The loop runs from 1 to steps, so the last move already lands on `to` and the release adds no
// distance. With the default 8, a drag of a quarter of the page width advances by 1/32 of the
// width at a time.
void drag(ui::HostWidget &host, QPointF from, QPointF to, int steps = 8)
{
    mouse(host, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= steps; ++i) {
        mouse(host, QEvent::MouseMove, from + (to - from) * i / steps);
        host.syncNow(); // lays the knobs out between moves, as the run loop would
    }
    mouse(host, QEvent::MouseButtonRelease, to);
}

// A null target view stands for the window, so the result can go to tap and drag or index a
// screenshot.
QPointF inWindow(const ui::View *view, QPointF point)
{
    return view->convertPointTo(point, nullptr);
}

// The largest difference in a single channel, so a tolerance bounds red, green and blue
// separately: (255, 51, 51) against (250, 60, 51) gives 9. Alpha is left out.
int distance(const QColor &a, const QColor &b)
{
    return std::max(
        { std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
}

struct Sample
{
    const char *why;
    QPointF at; // window points
    QColor expected;
    int tolerance = 6;
};

// Window points are rounded and used directly as pixel positions, so the shot must have one pixel
// per point. EXPECT lets the remaining samples run after a mismatch.
void checkSamples(const QImage &shot, const std::vector<Sample> &samples)
{
    for (const auto &s : samples) {
        SCOPED_TRACE(s.why);
        const QColor got = shot.pixelColor(s.at.toPoint());
        EXPECT_LE(distance(got, s.expected), s.tolerance)
            << qPrintable(got.name()) << " expected " << qPrintable(s.expected.name());
    }
}

void save(const QImage &shot, const char *name, const char *env)
{
    const QString dir = QString::fromStdString(makeTempDir("pagetools"));
    EXPECT_TRUE(shot.save(dir + "/" + name));
    if (const QByteArray out = qgetenv(env); !out.isEmpty())
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(out))) << out.constData();
}

// xcb is Qt's X11 platform plugin; offscreen or Wayland runs report another name, and the tests
// then stop at their first assertion.
bool onX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

using PageToolsDisplayTest = ThemedPageTest;

TEST_F(PageToolsDisplayTest, PickerInAPopoverReportsTheTappedColourAndStyle)
{
    ASSERT_TRUE(onX()) << "needs an X display (xvfb label)";
    ui::HostWidget host;
    host.setBackgroundColor(QColor(128, 128, 128));
    host.resize(800, 700);
    host.show();
    ASSERT_TRUE(waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));

    const QList<QColor> colours = sixteenColours();
    RecordingDelegate delegate;
    auto picker = std::make_shared<NEOColorPickerViewController>(colours);
    // The delegate is in place before the colour and style are set, so a report caused by those
    // setters would show up in the list compared after the taps. The picker gets a plain pointer,
    // so the delegate must outlive its use.
    picker->setDelegate(&delegate);
    picker->setSelectedColor(colours[3]);
    // The fill type is shifted by one before it reaches the picker, which leaves 0 for a style
    // without a fill digit; the check below expects style 3 there.
    picker->setSelectedStyle(HighlightStyle::fillTypeOfStyle(HighlightStyle::styleName(3)) + 1);
    picker->setSelectedColorText(QStringLiteral("Colour"));
    // The fourth column ends 2 pt past the picker's 320-point root (grid at 10, last swatch at
    // 242 + 70): a popover a little wider shows it whole.
    picker->setPreferredContentSize(QSizeF(330, 396));
    auto popover = std::make_shared<ui::Popover>(picker);
    ASSERT_TRUE(
        popover->presentFromRect(QRectF(380, 20, 40, 20), host.window(), ui::PopoverArrowDirectionUp, false));
    ASSERT_TRUE(waitFor([&] { return picker->isAppeared(); }));
    EXPECT_EQ(picker->segControl()->selectedSegmentIndex(), 0)
        << "a style without fill digit opens on Default";

    const ui::View *grid = picker->simpleColorGrid();
    // Swatches step 78 points across and 48 down from (8, 8). Index 5 in the four-column grid is
    // column 1, row 1, counted from 0: 8 + 78 = 86 and 8 + 48 = 56. Adding 35 and 20 moves the tap
    // inside the swatch.
    tap(host, inWindow(grid, { 86 + 35, 56 + 20 })); // the sixth swatch
    FUISegmentedControl *seg = picker->segControl();
    tap(host, inWindow(seg, seg->rectForSegmentAtIndex(1).center()));
    // Comparing the whole list checks order and number too: one report for each tap, the colour
    // first.
    EXPECT_EQ(delegate.reports, (QStringList { colourReport(colours[5]), QStringLiteral("style 1") }));

    const QImage shot = shootHost(host);
    save(shot, "picker.png", "VL_PICKER_PNG");
    const ui::View *large = picker->selectedColorView();
    // The picker was given colours[3] at the start, so colours[5] in the large swatch shows that
    // the tap reached it. Indices 9 and 15 follow the same grid steps: row 2, column 1 and row 3,
    // column 3.
    checkSamples(shot,
        {
            { "first swatch", inWindow(grid, { 8 + 35, 8 + 20 }), colours[0] },
            { "tenth swatch", inWindow(grid, { 86 + 35, 104 + 20 }), colours[9] },
            { "last swatch", inWindow(grid, { 242 + 35, 152 + 10 }), colours[15] },
            { "the large swatch shows the tapped colour", inWindow(large, { 50, 20 }), colours[5] },
            { "the sample's underline, black under fill and border",
                inWindow(picker->styleUnderline(), { 60, 1 }), Qt::black },
            { "the grey around the popover", { 20, 650 }, QColor(128, 128, 128) },
        });
}

TEST_F(PageToolsDisplayTest, CropScreenFromThePaneTakesADraggedKnobToTheReader)
{
    ASSERT_TRUE(onX()) << "needs an X display (xvfb label)";
    ui::HostWidget host;
    host.resize(900, 800);
    auto pane = std::make_shared<CvUIDetailViewController>();
    host.window()->setRootViewController(pane);
    auto reader = std::make_shared<BookViewController>();
    reader->view(); // a reader observes RefreshCropBox once its view is loaded
    reader->document().setDocument(pdfkit::PdfDocument::open(writeTextPage("crop-display", 612, 792, 0)));
    reader->position().setCurrPage(1);
    pane->setBookViewController(reader);
    host.show();
    ASSERT_TRUE(waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));

    QList<QRectF> posted;
    int statusBarPosts = 0;
    auto &centre = fnd::NotificationCenter::defaultCenter();
    centre.addObserver(this, notif::kRefreshCropBox, nullptr,
        [&](const fnd::Notification &n) { posted.append(n.value("cropRect").toRectF()); });
    centre.addObserver(
        this, notif::kRefreshStatusBarPos, nullptr, [&](const fnd::Notification &) { ++statusBarPosts; });

    pane->cropPdf();
    // dynamic_cast also gives null for a null pointer, so the assertion covers both nothing
    // presented and a controller of another kind.
    auto *navigation = dynamic_cast<ui::NavigationController *>(pane->presentedViewController());
    ASSERT_NE(navigation, nullptr);
    auto *crop = dynamic_cast<PDFDocumentCropViewController *>(navigation->topViewController());
    ASSERT_NE(crop, nullptr);
    ASSERT_TRUE(waitFor([&] { return crop->isAppeared(); }));
    host.syncNow();

    PDFPageCropViewController *page = crop->pdfPageViewController();
    PDFDocumentCropOverlayView *overlay = page->overlay();
    const QRectF image = page->pdfImage()->frame();
    // An empty frame would make the drag zero points long and put the page samples on one spot.
    ASSERT_FALSE(image.isEmpty());
    // The left knob dragged a quarter of the page to the right: the page's left quarter is cut.
    const QPointF knob = inWindow(overlay, overlay->leftKnob()->center());
    drag(host, knob, knob + QPointF(image.width() / 4, 0));
    // cropRect is in fractions of the page, so a knob moved by width / 4 from the left edge gives
    // x = 0.25 whatever size the page is shown at.
    EXPECT_NEAR(page->cropRect().x(), 0.25, 0.01);

    const QImage shot = shootHost(host);
    save(shot, "crop.png", "VL_CROP_PNG");
    const ui::View *pageView = page->view();
    const QColor dimmedGrey(102, 102, 102); // the screen's grey under the 0.2 black cover
    // A black cover at 0.2 leaves 80 percent of each channel: white becomes 255 * 0.8 = 204. The
    // cut strip spans the first quarter of the width, so width / 8 is its middle; the kept sample
    // lies at 3/4 of the width and 5/6 of the height. Knob centres are read again here, so the
    // left one is sampled where the drag left it.
    checkSamples(shot,
        {
            { "grey outside the overlay, dimmed", inWindow(overlay, { 3, overlay->bounds().height() / 2 }),
                dimmedGrey },
            { "the cut quarter of the page, dimmed",
                inWindow(pageView, image.topLeft() + QPointF(image.width() / 8, image.height() / 2)),
                QColor(204, 204, 204) },
            { "the kept page, undimmed",
                inWindow(pageView, image.center() + QPointF(image.width() / 4, image.height() / 3)),
                Qt::white },
            { "the dragged knob's red dot", inWindow(overlay, overlay->leftKnob()->center()),
                QColor(255, 51, 51), 40 },
            { "a corner knob's red dot", inWindow(overlay, overlay->rightBottomKnob()->center()),
                QColor(255, 51, 51), 40 },
        });

    // value(0) on an empty list returns a null pointer instead of reading out of range, and the
    // assertion below reports it.
    ui::BarButtonItem *doneItem = crop->navigationItem()->rightBarButtonItems().value(0).get();
    ASSERT_NE(doneItem, nullptr);
    EXPECT_EQ(doneItem->title(), QStringLiteral("Done"));
    ui::View *doneView = doneItem->view();
    tap(host, inWindow(doneView, doneView->bounds().center()));
    // There is no wait here, so the notification must be posted during the tap itself. The check
    // is fatal because posted[0] is read next.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_NEAR(posted[0].x(), 0.25, 0.01);
    // Only the left edge was moved, so the top and right edges stay at the page's bounds: x runs
    // from 0.25 to 1.
    EXPECT_NEAR(posted[0].y(), 0, 1e-9);
    EXPECT_NEAR(posted[0].right(), 1, 1e-9);
    EXPECT_NEAR(reader->document().cropRect().x(), posted[0].x(), 1e-12) << "the active reader took the crop";
    // Unlike the crop, the dismissal is given time to finish, and the presented controller is
    // checked only after it.
    EXPECT_TRUE(waitFor([&] { return statusBarPosts == 1; })) << "the screen came down";
    EXPECT_EQ(pane->presentedViewController(), nullptr);
    // The observers capture posted and statusBarPosts by reference, so they must be gone before
    // these locals are.
    centre.removeObserver(this);
}
