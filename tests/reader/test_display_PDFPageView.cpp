// A page view in a real window on an X display: the page's bitmap, three notes (text, area, lasso)
// multiplied onto it, and a tap that the stand-in gesture turns into a hit test focusing the
// note under it, whose handles then show. The window is saved as PNG (also to $VL_PAGEVIEW_PNG
// when set) and checked at sample points. Runs under Xvfb (label xvfb); skips elsewhere.
#include "reader/PageViewFixture.h"
#include "support/HostWidgetShot.h"
#include "support/WaitUntil.h"

#include "model/HighlightStyle.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Window.h"
#include "reader/PDFSelViewStyle.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

using namespace vltest;

namespace {

bool waitFor(const std::function<bool()> &done)
{
    return vltest::waitUntil(done, 5000);
}

void tap(ui::HostWidget &host, QPointF at)
{
    QMouseEvent press(
        QEvent::MouseButtonPress, at, host.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&host, &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, at, host.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&host, &release);
}

QColor styleColour(int index)
{
    const RgbaColor c = HighlightStyle::colorFromIndex(index);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
}

// White page multiplied by a colour at alpha a.
QColor overWhite(const QColor &c, double a)
{
    const auto ch = [&](int m) { return int(std::lround(255 * (1 - a + a * m / 255.0))); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

int distance(const QColor &a, const QColor &b)
{
    return std::max(
        { std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
}

} // namespace

using PageViewDisplayTest = PageViewTest;

TEST_F(PageViewDisplayTest, TapFocusesTheNoteUnderItAndItsHandlesShow)
{
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb")) << "needs an X display (xvfb label)";

    ui::HostWidget host;
    host.setBackgroundColor(QColor(128, 128, 128));
    host.resize(800, 900);
    auto view = pageView();
    view->setFrame(QRectF(100, 50, kW, kH)); // window point = view point + (100, 50)
    host.window()->addSubview(view);

    // Text note (no fill digit: fill and underline), area note (fill type 0) and a lasso note
    // (fill type 1) in the page's white upper right.
    auto text = note({ piece(1, QRectF(350, 700, 200, 20)) }, true, QStringLiteral("tarnel-annotation3"));
    auto area = note({ piece(1, QRectF(350, 500, 200, 100)) }, false, QStringLiteral("tarnel-annotation0b"));
    auto lasso = note({ piece(1, QRectF(350, 300, 200, 120), { { 350, 300 }, { 550, 300 }, { 350, 420 } }) },
        false, QStringLiteral("tarnel-annotation15"));
    view->setBookNotes({ text, area, lasso });
    view->refreshUserLayer();

    // The reader's tap, scripted: the note under the tap becomes the focused note.
    PDFPageView *page = view.get();
    std::shared_ptr<CvBookNote> tapped;
    auto recognizer = std::make_shared<ui::TapGestureRecognizer>([&, page](ui::GestureRecognizer &g) {
        tapped = page->hitNote(page->viewToCvt(g.locationInView(page)), false);
        for (const auto &n : page->bookNotes()) {
            QVariantMap data = n->userData();
            data.insert(QStringLiteral("isFocus"), n == tapped);
            n->setUserData(data);
        }
        page->refreshUserLayer();
    });
    view->addGestureRecognizer(recognizer);

    host.show();
    ASSERT_TRUE(waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
    ASSERT_TRUE(waitFor([&] {
        reader->queue()->waitUntilAllOperationsAreFinished();
        return page->thumbImageView()->isHidden();
    })) << "the page bitmap arrived";

    const QPointF startKnob(100 + 350, 50 + 190), endKnob(100 + 550, 50 + 310);
    const QImage before = shootHost(host);
    const QColor knob = PDFSelViewStyle::standard().handleKnob;
    EXPECT_EQ(before.pixelColor(startKnob.toPoint()), QColor(Qt::white)) << "no handles before the tap";

    tap(host, QPointF(100 + 450, 50 + 250));
    ASSERT_TRUE(tapped);
    EXPECT_EQ(tapped->noteid(), area->noteid());

    const QImage shot = shootHost(host);
    const QString dir = QString::fromStdString(makeTempDir("pageview"));
    EXPECT_TRUE(shot.save(dir + "/pageview.png"));
    if (const QByteArray out = qgetenv("VL_PAGEVIEW_PNG"); !out.isEmpty())
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(out))) << out.constData();

    struct Sample
    {
        const char *why;
        QPointF at; // window points
        QColor expected;
    } samples[] = {
        { "the page's own bitmap: its black square", { 100 + 100, 50 + 700 }, Qt::black },
        { "the page's white", { 100 + 200, 50 + 100 }, Qt::white },
        { "text note fill", { 100 + 450, 50 + 90 }, overWhite(styleColour(3), 0.5) },
        { "text note underline", { 100 + 450, 50 + 100 }, overWhite(styleColour(3), 1) },
        { "area note fill", { 100 + 450, 50 + 250 }, overWhite(styleColour(11), 0.5) },
        { "focused area note's thick outline", { 100 + 350, 50 + 250 }, overWhite(styleColour(11), 1) },
        { "lasso fill inside the triangle", { 100 + 370, 50 + 480 }, overWhite(styleColour(5), 0.5) },
        { "lasso rectangle outside the triangle", { 100 + 530, 50 + 390 }, Qt::white },
        { "start knob", startKnob, knob },
        { "end knob", endKnob, knob },
        { "the host around the page", { 50, 50 }, QColor(128, 128, 128) },
    };
    for (const auto &s : samples) {
        SCOPED_TRACE(s.why);
        const QColor got = shot.pixelColor(s.at.toPoint());
        EXPECT_LE(distance(got, s.expected), 4)
            << qPrintable(got.name()) << " expected " << qPrintable(s.expected.name());
    }
}
