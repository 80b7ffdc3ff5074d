// A coach-mark tour over native widgets (a text field and a page) on a real X display, grabbed
// from the screen: both are dimmed outside the cut-out and clear inside it, the delegate's changed
// copy of a mark is what shows, taps go to the overlay, and clean-up comes last, after the fade.
// Runs under Xvfb (label xvfb).
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/CoachMarksView.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NativeWidgetView.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "support/HostWidgetShot.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWindow>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Drives a two-mark tour on a manually stepped clock and compares single pixels of three screen
// grabs with known flat colours. The helpers paint the native widgets, wait for the window, save
// each grab and judge a pixel as clear or dimmed. The delegate rewrites the second mark just
// before it is shown and logs each callback, so one list proves their order. The clock must be
// manual before the tour starts, and each grab follows a clock step that lets the animation run
// on.
const QColor kTourPage(220, 30, 30), kFieldBase(40, 200, 200);

QWidget *tourColoured(QWidget *w, const QColor &color)
{
    // Both roles are set because a plain QWidget fills itself with Window while a QLineEdit fills
    // its text area with Base. Without auto-fill a plain child widget would paint no background,
    // and the page would have no colour to sample.
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    pal.setColor(QPalette::Base, color);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    return w;
}

bool tourNear(const QColor &a, const QColor &b, int levels = 10)
{
    return qAbs(a.red() - b.red()) <= levels && qAbs(a.green() - b.green()) <= levels
        && qAbs(a.blue() - b.blue()) <= levels;
}

// The dimmed ground over a colour: markedly darker, the same hue.
bool tourDimmedOver(const QColor &seen, const QColor &under)
{
    // Each channel must fall below half its value plus 12. Over the page colour (220, 30, 30) that
    // means red under 122 and green and blue under 27. Where the ground has a red of 100 or more,
    // red must also stay above 10, so solid black does not pass as dimming.
    return seen.red() < under.red() / 2 + 12 && seen.green() < under.green() / 2 + 12
        && seen.blue() < under.blue() / 2 + 12 && (under.red() < 100 || seen.red() > 10);
}

bool waitTourExposed(QWidget &w)
{
    QElapsedTimer t;
    t.start();
    // The window handle is null until the native window exists, so it is tested before each use.
    // After five seconds the loop gives up and the final check returns false.
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return w.windowHandle() && w.windowHandle()->isExposed();
}

void keepTourShot(const QImage &shot, const QString &name)
{
    // Static, so the folder is made on the first call and all the grabs of a run land together.
    static const QString dir = QString::fromStdString(vltest::makeTempDir("coach-marks"));
    EXPECT_TRUE(shot.save(dir + '/' + name)) << (dir + '/' + name).toStdString();
}

struct Tour : CoachMarksViewDelegate
{
    QStringList log;
    QRectF pageRect;
    void coachMarksViewWillNavigateToIndex(CoachMarksView *, int index, CoachMark &mark) override
    {
        // The mark comes by reference and is changed in place. Only index 1 gets a new rectangle
        // and caption; its oval shape and caption side stay as the test set them.
        log << QStringLiteral("will %1").arg(index);
        if (index == 1) {
            mark.rect = pageRect;
            mark.caption = QStringLiteral("The page, pointed at by the tour");
        }
    }
    void coachMarksViewDidNavigateToIndex(CoachMarksView *, int index) override
    {
        log << QStringLiteral("did %1").arg(index);
    }
    void coachMarksViewDidCleanup(CoachMarksView *view) override
    {
        // The text depends on whether the view still has a superview, so the plain "cleanup"
        // expected at the end also proves the overlay was removed before this call.
        log << (view->superview() ? "cleanup while shown" : "cleanup");
    }
};

} // namespace

TEST(CoachMarks, ATourDimsNativeWidgetsAroundEachCutOutAndCleansUpLast)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb") << "runs under Xvfb (the xvfb label)";
    AnimationClock &clock = AnimationClock::shared();
    clock.setManual(true);
    clock.setTime(100);
    HostWidget host;
    host.resize(600, 400);
    host.show();
    ASSERT_TRUE(waitTourExposed(host));
    auto root = std::make_shared<ViewController>();
    host.window()->setRootViewController(root);
    root->view()->setBackgroundColor(Qt::white);
    auto field = std::make_shared<NativeWidgetView>(QRectF(20, 20, 200, 40));
    field->setWidget(tourColoured(new QLineEdit, kFieldBase));
    root->view()->addSubview(field);
    auto page = std::make_shared<NativeWidgetView>(QRectF(300, 120, 260, 240));
    page->setWidget(tourColoured(new QWidget, kTourPage));
    root->view()->addSubview(page);

    Tour tour;
    tour.pageRect = QRectF(310, 130, 240, 220);
    CoachMark first;
    first.rect = QRectF(10, 10, 220, 60);
    first.caption = QStringLiteral("Type here");
    CoachMark second; // filled in by the tour
    second.caption = QStringLiteral("never shown");
    second.shape = CoachMark::Shape::Oval;
    second.captionSide = CoachMark::CaptionSide::Above;
    auto marks
        = std::make_shared<CoachMarksView>(host.window()->bounds(), QList<CoachMark> { first, second });
    marks->setEnableSkipButton(false);
    marks->setEnableContinueLabel(false);
    // Set before start(), or "will 0" and "did 0" could be missing from the log. The tour is
    // passed by address and is declared before the marks, so it outlives this pointer to them.
    marks->setDelegate(&tour);
    host.window()->addSubview(marks);
    marks->start();
    clock.advanceTo(100.4);

    const QImage onField = vltest::shootHost(host);
    keepTourShot(onField, "mark-on-field.png");
    // The first cut-out spans 10 to 230 across and 10 to 70 down, so (200, 40) lies inside it and
    // on the field.
    EXPECT_TRUE(tourNear(onField.pixelColor(200, 40), kFieldBase)) << "the field clear inside the cut-out";
    EXPECT_TRUE(tourDimmedOver(onField.pixelColor(430, 240), kTourPage))
        << "the page dimmed: " << onField.pixelColor(430, 240).name().toStdString();
    EXPECT_TRUE(tourDimmedOver(onField.pixelColor(270, 300), Qt::white)) << "the ground dimmed";
    EXPECT_EQ(marks->captionLabel()->text(), "Type here");
    EXPECT_GT(marks->captionLabel()->frame().top(), 70) << "the caption below the mark";
    EXPECT_TRUE(page->widget()->testAttribute(Qt::WA_TransparentForMouseEvents))
        << "the page takes no clicks under the overlay";

    // A tap anywhere, here on the page, moves on.
    const int id = host.window()->beginTouch(QPointF(430, 240), 101);
    host.window()->endTouch(id, QPointF(430, 240), 101.05);
    clock.advanceTo(100.6);
    clock.advanceTo(101);
    const QImage onPage = vltest::shootHost(host);
    keepTourShot(onPage, "mark-on-page.png");
    EXPECT_TRUE(tourNear(onPage.pixelColor(430, 240), kTourPage)) << "the page clear inside the oval";
    // The box starts at (310, 130) and the oval's centre is (430, 240), with radii 120 and 110. At
    // (315, 135) the sum (115/120)² + (105/110)² is about 1.83, above 1, so the point is in the
    // box but outside the oval.
    EXPECT_TRUE(tourDimmedOver(onPage.pixelColor(315, 135), kTourPage))
        << "outside the oval, at its box's corner";
    EXPECT_TRUE(tourDimmedOver(onPage.pixelColor(200, 40), kFieldBase)) << "the field dimmed now";
    EXPECT_EQ(marks->captionLabel()->text(), "The page, pointed at by the tour") << "the changed copy shows";
    EXPECT_LT(marks->captionLabel()->frame().bottom(), 130) << "the caption above the mark";
    EXPECT_EQ(marks->shownMark().rect, tour.pageRect);

    const int id2 = host.window()->beginTouch(QPointF(50, 300), 102);
    host.window()->endTouch(id2, QPointF(50, 300), 102.05);
    // The clock still stands at 101 here, so the fade has not moved and the log holds just the two
    // will/did pairs.
    EXPECT_EQ(tour.log.size(), 4) << "no clean-up before the fade ends";
    clock.advanceTo(102.5);
    EXPECT_EQ(tour.log, (QStringList { "will 0", "did 0", "will 1", "did 1", "cleanup" }));
    EXPECT_EQ(marks->superview(), nullptr);
    const QImage after = vltest::shootHost(host);
    keepTourShot(after, "after-tour.png");
    EXPECT_TRUE(tourNear(after.pixelColor(430, 240), kTourPage)) << "nothing dimmed after the tour";
    EXPECT_FALSE(page->widget()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The clock is shared by the whole process, so manual mode is switched off again for whatever
    // runs next.
    clock.setManual(false);
}
