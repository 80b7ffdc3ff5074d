// The contents panel hosted by the root beside an open document, rendered under a real X server
// and saved as a PNG: the themed bar, its Close and expand buttons, and the panel's shadow over
// the page. The PNG is written to VL_CONTENTS_PNG when set (to look at it), else into the
// test's temporary home.
#include "RootTestSupport.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "study/CvUISummaryController.h"

#include <QPainter>
#include <iostream>

namespace {

using roottest::RootFixture;

// A page of a document: white with grey lines of text.
QImage documentPage(const QSize &size)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 90));
    for (int y = 80; y < size.height() - 80; y += 28)
        p.drawRect(60, y, size.width() - 160 - (y * 37) % 120, 10);
    return page;
}

bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of `rect` that differ clearly from `ground`.
int marks(const QImage &image, const QRect &rect, const QColor &ground)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += near(image.pixelColor(x, y), ground, 40) ? 0 : 1;
    return n;
}

class DisplayContents : public RootFixture
{
};

TEST_F(DisplayContents, ThePanelBesideTheDocumentShowsItsBarButtonsAndShadow)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    ui::AnimationClock::shared().setManual(true);
    ui::AnimationClock::shared().setTime(100);
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 1200, 800));
    window->setRootViewController(root);
    root->view()->setFrame(window->bounds());
    CvUIRidovezuzeController *study = root->ridovezuzeController().get();
    study->view()->setFrame(window->bounds());
    study->view()->setHidden(false);
    root->view()->addSubview(root->ridovezuzeController()->sharedView());
    // The document on the left two thirds, the notebook pane the panel covers on the right.
    auto document = std::make_shared<ui::ImageView>(ui::Image(documentPage(QSize(800, 800))));
    document->setFrame(QRectF(0, 0, 800, 800));
    study->view()->addSubview(document);
    study->fSearchViewController = std::make_shared<NoteSearchViewController>();
    study->fSearchViewController->view()->setFrame(QRectF(800, 0, 400, 800));
    study->view()->addSubview(study->fSearchViewController->sharedView());

    auto nav = std::make_shared<ui::NavigationController>(std::make_shared<CvUISummaryController>());
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("BookSummary"), nullptr,
        { { "summaryController", QVariant::fromValue(std::shared_ptr<ui::ViewController>(nav)) } });
    ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + 1);
    window->layoutIfNeeded();
    const QImage shot = ui::ViewRenderer().renderToImage(*window, 1);
    const QString png = qEnvironmentVariableIsSet("VL_CONTENTS_PNG")
        ? qEnvironmentVariable("VL_CONTENTS_PNG")
        : QString::fromStdString(vltest::makeTempDir("contents")) + QStringLiteral("/contents-panel.png");
    ASSERT_TRUE(shot.save(png));
    std::cout << "contents panel: " << png.toStdString() << std::endl;

    const QColor bar = toQColor(InterfaceTheme::defaultBookHeaderColor());
    const QRect barRect
        = nav->navigationBar()->convertRectTo(nav->navigationBar()->bounds(), nullptr).toRect();
    ASSERT_EQ(barRect.left(), 800);
    ASSERT_GE(barRect.height(), 40);
    EXPECT_TRUE(near(shot.pixelColor(1000, barRect.center().y()), bar))
        << "the bar in the theme's header colour";
    const int mid = barRect.top() + barRect.height() / 2;
    EXPECT_GT(marks(shot, QRect(800, mid - 10, 100, 20), bar), 20)
        << "the Close title on the left of the bar";
    EXPECT_GT(marks(shot, QRect(1100, mid - 15, 100, 30), bar), 20) << "the expand picture on the right";
    const QColor ground = toQColor(InterfaceTheme::defaultBackgroundColor());
    EXPECT_TRUE(near(shot.pixelColor(1000, 500), ground)) << "the pane on the theme's background";
    // The shadow falls on the white page just left of the panel, fading away from it.
    const int nearEdge = shot.pixelColor(798, 400).lightness();
    const int farAway = shot.pixelColor(760, 400).lightness();
    EXPECT_EQ(farAway, 255) << "white page away from the panel";
    EXPECT_LT(nearEdge, farAway - 5) << "the panel's shadow on the page";
}

} // namespace
