// The clone pane: a modal pane that borrows the library's notebook chooser below its title while it
// shows, closes on its close button or when the chooser posts DismissClone, and draws its close
// button's cross.
#include "support/FakeAppServices.h"

#include "library/CvUICloneController.h"
#include "library/CvUITopicSelectController.h"
#include "library/LibraryNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The window, root, pane and chooser are members, so a test starts with fresh ones. services is
// declared first, which makes it constructed before them and destroyed after them.
class CloneControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ui::AnimationClock::shared().setManual(true);
        // The clock is shared between tests, so it goes back to 0 to agree with m_time. In manual
        // mode transitions move on when settle() advances it.
        ui::AnimationClock::shared().setTime(0);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        clone->setSelectController(chooser);
        clone->setHolderController(root.get());
    }
    // Lets every running transition end.
    void settle()
    {
        // The time adds up over calls, 5 and then 10, so a later transition also gets its full
        // span and the clock does not run backwards within a test.
        m_time += 5;
        ui::AnimationClock::shared().advanceTo(m_time);
    }

    vltest::FakeAppServices services;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 600));
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<CvUITopicSelectController> chooser = std::make_shared<CvUITopicSelectController>();
    std::shared_ptr<CvUICloneController> clone = std::make_shared<CvUICloneController>();
    double m_time = 0;
};

// The three showings use one pane and one chooser, so a showing that kept the chooser's view or
// stayed presented would upset the next one. The second row differs from the first in how the pane
// is closed.
TEST_F(CloneControllerTest, EachShowingBorrowsTheChooserBelowTheTitleAndGivesItBack)
{
    struct Case
    {
        const char *why;
        ui::ModalPresentationStyle style;
        QSizeF paneSize;
        bool byButton; // else the chooser's DismissClone closes it
    };
    const Case cases[] = {
        { "a sheet of the pane's own size, closed by the chooser", ui::ModalPresentationStyle::FormSheet,
            QSizeF(500, 500), false },
        { "the same pane again right after, closed by its button", ui::ModalPresentationStyle::FormSheet,
            QSizeF(500, 500), true },
        { "the whole window", ui::ModalPresentationStyle::FullScreen, QSizeF(800, 600), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The style has to be set before presenting, since it decides the pane's size: 500 by 500
        // as a sheet, the window's 800 by 600 as full screen.
        clone->setModalPresentationStyle(c.style);
        root->presentViewController(clone, true);
        settle();
        ASSERT_EQ(root->presentedViewController(), clone.get());
        EXPECT_EQ(clone->view()->bounds().size(), c.paneSize);
        EXPECT_EQ(clone->titleLabel()->text(), "CloneNotesTitle");
        ASSERT_EQ(chooser->view()->superview(), clone->containerView());
        // Converting to the pane's coordinates makes the check independent of where containerView
        // itself lies.
        EXPECT_EQ(chooser->view()->convertRectTo(chooser->view()->bounds(), clone->view()),
            QRectF(0, CvUICloneController::kTitleHeight, c.paneSize.width(),
                c.paneSize.height() - CvUICloneController::kTitleHeight));
        EXPECT_EQ(clone->dismissButton()->frame(), QRectF(5, 5, 44, 44));
        EXPECT_EQ(clone->dismissButton()->currentImage().size(), QSizeF(22, 22));

        if (c.byButton)
            clone->dismissButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        else
            fnd::NotificationCenter::defaultCenter().post(notif::kDismissClone, chooser.get());
        settle();
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(clone->view()->window(), nullptr);
        EXPECT_EQ(chooser->view()->superview(), nullptr) << "the library can show the chooser again";
    }
}

TEST_F(CloneControllerTest, TheCloseImageIsACrossOfTwoPointLinesInTheCloseGrey)
{
    for (const double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        // The scale is set before the image is drawn because the pixel size follows it: 22 points
        // become 44 pixels at scale 2, while size() stays in points.
        services.scale = scale;
        const ui::Image image = CvUICloneController::defaultImageForDismissButton();
        EXPECT_EQ(image.size(), QSizeF(22, 22));
        const QImage pixels = image.qimage();
        ASSERT_EQ(pixels.size(), QSize(qRound(22 * scale), qRound(22 * scale)));
        // Points on each diagonal are the close grey; points away from both are clear.
        const auto at = [&](double x, double y) { return pixels.pixelColor(int(x * scale), int(y * scale)); };
        // These points lie on x = y or x + y = 22. At scale 1, (16.5, 5.5) is cut to pixel (16,
        // 5), whose corners are at most 0.71 points from the diagonal, within the line's half
        // width of 1, so the grey is unmixed.
        for (const QPointF &p :
            { QPointF(5.5, 5.5), QPointF(11, 11), QPointF(16.5, 5.5), QPointF(5.5, 16.5) }) {
            EXPECT_EQ(at(p.x(), p.y()), QColor(91, 107, 118)) << p.x() << "," << p.y();
        }
        // These lie 2 points in from the middle of a side, about 6.4 points from both diagonals.
        for (const QPointF &p : { QPointF(11, 2), QPointF(2, 11), QPointF(20, 11), QPointF(11, 20) })
            EXPECT_EQ(at(p.x(), p.y()).alpha(), 0) << p.x() << "," << p.y();
    }
}

} // namespace
