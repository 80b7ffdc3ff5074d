// What is presented over a window comes down with the window: presented controllers, popovers,
// alerts and menus are released, lift their hold on delayed calls and call no completion back.
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/ModalOverlay.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// Counts appearance calls into counters that outlive the controller.
struct Appearances
{
    int willAppear = 0;
    int didDisappear = 0;
};

// Shares its counters with the test, so they can still be read after the controller has been
// released.
class CountingController : public ViewController
{
public:
    explicit CountingController(std::shared_ptr<Appearances> counts)
        : m_counts(std::move(counts))
    {
    }
    void viewWillAppear(bool) override { ++m_counts->willAppear; }
    void viewDidDisappear(bool) override { ++m_counts->didDisappear; }

private:
    std::shared_ptr<Appearances> m_counts;
};

// A window with its root controller, closed one of three ways.
class ClosableWindow
{
public:
    enum class Closing { WindowDestroyed, HostClosed, HostDestroyed };

    explicit ClosableWindow(Closing closing)
        : m_closing(closing)
    {
        // Without a host, m_window is the one reference this class holds to the window, so
        // dropping it is the close. Otherwise the host supplies the window and m_window is an
        // additional reference.
        if (closing == Closing::WindowDestroyed) {
            m_window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
        } else {
            m_host = std::make_unique<HostWidget>();
            m_host->resize(800, 600);
            m_host->show();
            m_window = m_host->sharedWindow();
        }
        m_window->setRootViewController(root);
        m_window->makeKeyAndVisible();
    }
    Window &window() const { return *m_window; }
    void close()
    {
        switch (m_closing) {
        case Closing::WindowDestroyed:
            m_window.reset();
            break;
        // Host and window both stay referenced here, so whatever is released must be let go by the
        // close itself and not by a destructor.
        case Closing::HostClosed:
            m_host->close();
            break;
        case Closing::HostDestroyed:
            // The window reference goes first, so that this class does not keep the window alive
            // beyond its host.
            m_window.reset();
            m_host.reset();
            break;
        }
    }

    // Held here as an application would hold it: it outlives the window.
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();

private:
    Closing m_closing;
    // Members are destroyed in reverse order. After HostClosed, where both are still set, the
    // window reference goes before the host, and root goes last.
    std::unique_ptr<HostWidget> m_host;
    std::shared_ptr<Window> m_window;
};

} // namespace

TEST(WindowPresentations, ClosingTheWindowReleasesWhatIsPresentedOnIt)
{
    // In manual mode time moves when the test says so, which keeps an animated transition in
    // flight until advanceTo is called.
    AnimationClock::shared().setManual(true);
    AnimationClock::shared().setTime(0);
    // Each row presents something, counts its completions into `completions` and answers a weak
    // reference to what must be released.
    using Present = std::function<std::weak_ptr<void>(
        ClosableWindow &, const std::shared_ptr<Appearances> &, int &completions)>;
    auto presentController
        = [](ModalPresentationStyle style, bool animated, bool dismissAnimated) -> Present {
        // Captures by copy, because style and the flags are parameters of a call that has returned
        // by the time a row runs.
        return [=](ClosableWindow &w, const std::shared_ptr<Appearances> &counts, int &completions) {
            auto presented = std::make_shared<CountingController>(counts);
            presented->setModalPresentationStyle(style);
            w.root->presentViewController(presented, animated, [&completions] { ++completions; });
            // The dismissal row presents without animation and dismisses with it, so the slide out
            // is what is pending when the window closes.
            if (dismissAnimated)
                w.root->dismissViewController(true, [&completions] { ++completions; });
            if (!animated)
                completions = 0; // that presentation was over before the window closed
            // The local strong reference ends with this return. From here on the presentation
            // itself has to keep the controller alive.
            return std::weak_ptr<void>(presented);
        };
    };
    const struct Case
    {
        const char *why;
        Present present;
    } cases[] = {
        { "a form sheet in place", presentController(ModalPresentationStyle::FormSheet, false, false) },
        { "a full-screen controller still sliding in: its completion would run into the closed window",
            presentController(ModalPresentationStyle::FullScreen, true, false) },
        { "a dismissal still sliding out: its completion would run into the closed window",
            presentController(ModalPresentationStyle::FullScreen, false, true) },
        { "a popover with a content controller: the popover and its cover hold each other",
            [](ClosableWindow &w, const std::shared_ptr<Appearances> &counts, int &completions) {
                // The popover and its content controller have no other owner here, so both can
                // live on only through the presentation.
                auto popover = std::make_shared<Popover>(std::make_shared<CountingController>(counts));
                popover->setDidDismissHandler([&completions] { ++completions; });
                EXPECT_TRUE(popover->presentFromRect(
                    { 100, 100, 40, 20 }, w.root->view(), PopoverArrowDirectionAny, false));
                return std::weak_ptr<void>(popover);
            } },
        { "an alert: it keeps itself alive while shown",
            [](ClosableWindow &w, const std::shared_ptr<Appearances> &, int &completions) {
                auto alert = AlertController::alertControllerWithTitle("Title", "Message");
                alert->setTapHandler([&completions](int) { ++completions; });
                EXPECT_TRUE(alert->showInWindow(&w.window()));
                return std::weak_ptr<void>(alert);
            } },
        { "a menu: it and its cover hold each other",
            [](ClosableWindow &w, const std::shared_ptr<Appearances> &, int &completions) {
                auto menu = std::make_shared<PopupMenu>(QList<PopupMenu::Item> { { "Item", {} } });
                menu->setDidCloseHandler([&completions](int) { ++completions; });
                EXPECT_TRUE(menu->showAtPoint({ 100, 100 }, w.root->view()));
                return std::weak_ptr<void>(menu);
            } },
    };
    const std::pair<ClosableWindow::Closing, const char *> closings[] = {
        { ClosableWindow::Closing::WindowDestroyed, "window destroyed" },
        { ClosableWindow::Closing::HostClosed, "host widget closed" },
        { ClosableWindow::Closing::HostDestroyed, "host widget destroyed" },
    };
    // Three ways of closing times six presentations gives 18 runs, each with a new window,
    // counters and completion count.
    for (const auto &[closing, how] : closings) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(how) + ": " + c.why);
            ClosableWindow w(closing);
            auto counts = std::make_shared<Appearances>();
            int completions = 0;
            const std::weak_ptr<void> presented = c.present(w, counts, completions);
            // Guards the later check: something that was never kept alive would also be expired
            // after the close and would pass for the wrong reason.
            ASSERT_FALSE(presented.expired());
            // Used in the failure message alone, to tell how many overlays there were to take
            // down.
            const int overlaysBefore = ModalOverlay::openCount();

            w.close();
            // Moves the clock on so that a completion still waiting for its transition would fire
            // now. Without this step, zero completions in the animated rows would prove nothing.
            AnimationClock::shared().advanceTo(
                AnimationClock::shared().now() + 5); // transitions in flight end
            EXPECT_TRUE(presented.expired()) << "released with the window";
            // The count is not tied to one window, so an overlay left over from this run would
            // also upset the runs after it.
            EXPECT_EQ(ModalOverlay::openCount(), 0) << overlaysBefore << " open before";
            EXPECT_FALSE(fnd::DelayedCalls::isSuspended()) << "the modal hold on delayed calls is lifted";
            EXPECT_EQ(completions, 0) << "no completion or handler calls into the closed window";
            // Compares the two counters with each other, not with 1: the alert and menu rows use
            // no CountingController and leave both at 0.
            EXPECT_EQ(counts->willAppear, counts->didDisappear) << "what appeared has disappeared";
            // root outlives the window, so it has to forget what it presented.
            EXPECT_EQ(w.root->presentedViewController(), nullptr);
        }
    }
}
