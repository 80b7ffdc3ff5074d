// Dragging a selection inside the window: the indicator a pane's CreateDraggingAtPoint shows, the
// drop-target checks while the mouse drags it, the release with and without a target, clicks on
// and beside it, and the workspace's display mode. Driven by scripted touches on the animation
// clock through a real interface window, with the workspace and shelf stand-ins answering.
#include "app/CvUIRootViewController.h"
#include "app/CvUIWindowDragging.h"
#include "app/LocalizableTranslator.h"
#include "app/RootBrowserOverlay.h"
#include "epub/CIALBrowserViewController.h"
#include "library/CvUIBookShelfViewController.h"
#include "model/ModelNotifications.h"
#include "pdf/view/BridgeFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/PageSelection.h"
#include "reader/ReaderDocument.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A drop target that writes what it hears into a shared log.
struct Target : CvUIDragProcess
{
    // The log is held by reference, so a list passed in has to outlive the target. Two targets
    // sharing one list leave their calls in one sequence, which is what lets a test check the
    // order between panes.
    Target(const char *name, QStringList &log)
        : name(name)
        , log(log)
    {
    }
    // Accepts by answering with itself and writes nothing, so the log holds just the exits, the
    // drops and what a test's own lambdas add.
    CvUIDragProcess *checkDragging(const QVariantMap &) override { return this; }
    void exitDragging(const QVariantMap &) override { log << name + ".exit"; }
    bool performDragOperation(const QVariantMap &) override
    {
        // Records the drop before reporting success; a test counts these entries to learn which
        // pane took the release.
        log << name + ".perform";
        return true;
    }
    QString name;
    QStringList &log;
};

// A 1200 x 800 window with the root, the study workspace over it (shown) and the shelf.
struct Stage
{
    Stage()
        : window(std::make_shared<ui::Window>(QRectF(0, 0, 1200, 800)))
        , root(std::make_shared<CvUIRootViewController>())
        , workspace(std::make_shared<CvUIRidovezuzeController>())
        , reader(std::make_shared<CvUIDetailViewController>())
        , shelf(std::make_shared<CvUIBookShelfViewController>())
    {
        // With the clock in manual mode, animations move only when step() advances them, so alpha
        // values and touch times don't depend on how fast the test runs.
        ui::AnimationClock::shared().setManual(true);
        // The clock is shared by all stages in the process. Starting one second after its present
        // reading keeps time running forward when a test builds several stages in a row.
        time = ui::AnimationClock::shared().now() + 1;
        root->setPanes({ workspace, reader, shelf });
        root->setInitialFrame(window->bounds());
        window->addSubview(root->sharedView());
        root->view()->addSubview(workspace->sharedView());
        // Layout is forced here because no event loop pass does it before the first touch, and
        // touches are matched against laid-out frames.
        root->view()->setNeedsLayout();
        root->view()->layoutIfNeeded();
    }
    // Stands in for a pane asking for a drag. Callers read indicator() straight afterwards, so the
    // tests rely on the post being handled before it returns.
    void create(const QPointF &point, bool fromWeb = false)
    {
        fnd::NotificationCenter::defaultCenter().post(
            notif::kCreateDraggingAtPoint, nullptr, { { "point", point }, { "fromWeb", fromWeb } });
    }
    // A borrowed pointer, null when nothing is shown. It must be fetched again after each create()
    // or release, because the view behind it may have been replaced or dropped.
    ui::View *indicator() { return root->windowDragging().draggingView(); }
    void step(double dt = 0.02)
    {
        // The stage's time and the animation clock advance together, so a touch stamped with
        // `time` agrees with what the animations have reached.
        time += dt;
        ui::AnimationClock::shared().advanceTo(time);
    }
    // Press, move through `points` in small steps, release at the last.
    void drag(const std::vector<QPointF> &points, const std::function<void()> &afterMove = {})
    {
        // `points` must not be empty, since front() and back() are both read. A single point gives
        // a press and a release without any move.
        step();
        const int id = window->beginTouch(points.front(), time);
        for (size_t i = 1; i < points.size(); ++i) {
            for (int k = 1; k <= 4; ++k) {
                step();
                // Each leg is cut into quarters: from (300, 300) to (500, 500) the moves land on
                // 350, 400, 450 and 500 in both coordinates, 0.02 s apart.
                window->moveTouch(id, points[i - 1] + (points[i] - points[i - 1]) * (k / 4.0), time);
                // Runs after each move while the touch is still down, so a test can look at the
                // indicator before the release takes it away.
                if (afterMove)
                    afterMove();
            }
        }
        step();
        window->endTouch(id, points.back(), time);
    }
    void click(const QPointF &point)
    {
        // Half a second on either side keeps successive clicks apart, and the later half also lets
        // timed work started by the release run before the caller checks.
        step(0.5);
        const int id = window->beginTouch(point, time);
        step(0.05);
        window->endTouch(id, point, time);
        step(0.5);
    }
    // Declared first, so the fake services exist before the window and controllers are built and
    // are destroyed after them.
    vltest::FakeAppServices services;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CvUIRootViewController> root;
    std::shared_ptr<CvUIRidovezuzeController> workspace;
    std::shared_ptr<CvUIDetailViewController> reader;
    std::shared_ptr<CvUIBookShelfViewController> shelf;
    double time = 0;
};

} // namespace

TEST(WindowDragging, TheIndicatorIsCentredOnThePointAndKept50PointsInsideTheRoot)
{
    struct Case
    {
        QPointF point;
        QRectF frame;
        const char *why;
    };
    // The indicator is 100 x 100, so its origin is the point minus 50, then clamped. (10, 10)
    // gives (-40, -40) and becomes (0, 0); (1195, 798) gives (1145, 748) and becomes (1100, 700),
    // the last origin that fits a 1200 x 800 root; (600, 400) needs no clamping.
    const Case cases[] = {
        { { 10, 10 }, { 0, 0, 100, 100 }, "near the top left: clamped to start at (0, 0)" },
        { { 1195, 798 }, { 1100, 700, 100, 100 }, "near the bottom right: ends at the root's corner" },
        { { 600, 400 }, { 550, 350, 100, 100 }, "inside: centred on the point" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        s.create(c.point);
        // An assertion rather than an expectation, because the next line dereferences the pointer.
        ASSERT_NE(s.indicator(), nullptr);
        EXPECT_EQ(s.indicator()->frame(), c.frame);
        s.step(1);
        EXPECT_EQ(s.indicator()->alpha(), 1) << "it fades in";
    }
    Stage s;
    s.create({ 300, 300 }, true);
    ASSERT_NE(s.indicator(), nullptr);
    // Held here: the replaced indicator is released by the workspace.
    const ui::ViewPtr first = s.indicator()->sharedFromThis();
    s.create({ 700, 300 });
    // Since `first` still owns the old view, its address cannot have been reused, so differing
    // pointers do mean two different views.
    EXPECT_NE(s.indicator(), first.get());
    EXPECT_EQ(first->superview(), nullptr) << "a new indicator replaces the shown one";
    EXPECT_FALSE(s.root->windowDragging().draggingFromWeb()) << "the flag follows the latest post";
}

TEST(WindowDragging, OnlyTheDocumentAloneWithoutTheNoteLineTurnsIntoDocumentAndNotebook)
{
    struct Case
    {
        int mode, notemode, after;
        const char *why;
    };
    const Case cases[] = {
        { 2, 0, 1, "document only: a notebook is brought in to drop on" },
        { 2, 1, 2, "the note line is there to drop on" },
        { 1, 0, 1, "document and notebook stay" },
        { 0, 0, 0, "notebook only stays" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        // Both modes are set before the post, because the post is what triggers the change of
        // display mode. Display mode 2 with notemode 0 ends as 1, while the same mode with
        // notemode 1 stays 2.
        s.workspace->setDisplayMode(StudyDisplayMode(c.mode));
        s.reader->setNotemode(c.notemode);
        s.create({ 300, 300 });
        EXPECT_EQ(int(s.workspace->displayMode()), c.after);
    }
}

TEST(WindowDragging, AReleaseOverNothingShowsThePromptFor2sAndDropsNowhere)
{
    // The prompt is compared as finished wording, so the translator has to be installed before the
    // release posts the message.
    LocalizableTranslator strings;
    QCoreApplication::installTranslator(&strings);
    Stage s;
    QStringList log;
    Target never("never", log);
    // With both panes answering null, no position in the window offers a target, and the release
    // has to take the prompt path.
    s.workspace->setDragAnswer([](const QVariantMap &) { return nullptr; });
    s.shelf->setDragAnswer([](const QVariantMap &) { return nullptr; });
    QVariantMap shown;
    // The handler writes into a local by reference, so it is removed again before the test ends.
    const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kShowHUD, nullptr, [&](const fnd::Notification &n) { shown = n.userInfo(); });
    s.create({ 300, 300 });
    // Lets the fade-in finish first; otherwise the check for full alpha during the moves could
    // catch a value halfway through the fade.
    s.step(1);
    s.drag({ { 300, 300 }, { 500, 500 } },
        [&] { EXPECT_EQ(s.indicator()->alpha(), 1) << "full alpha while nothing accepts"; });
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    QCoreApplication::removeTranslator(&strings);
    EXPECT_EQ(shown.value("message").toString(), QString("Drop it on a notebook, a note or the shelf."));
    EXPECT_EQ(shown.value("duration").toDouble(), 2.0);
    EXPECT_EQ(shown.value("frame").toRectF(), QRectF(0, 0, 1200, 800));
    EXPECT_EQ(s.indicator(), nullptr) << "the indicator goes";
    EXPECT_TRUE(log.isEmpty());
}

TEST(WindowDragging, MovingBetweenTwoAcceptingPanesTellsTheFirstItLeftBeforeTheSecondIsAsked)
{
    Stage s;
    QStringList log;
    Target notebook("notebook", log), shelfList("shelf", log);
    // Accepts only left of x = 600. The moves land on 337.5, 375, 412.5, 450, 562.5, 675, 787.5
    // and 900, so the first five are over the notebook and the last three fall through to the
    // shelf.
    s.workspace->setDragAnswer([&](const QVariantMap &info) -> CvUIDragProcess * {
        log << "ask";
        return info.value("draggingLocation").toPointF().x() < 600 ? &notebook : nullptr;
    });
    s.shelf->setDragAnswer([&](const QVariantMap &) -> CvUIDragProcess * { return &shelfList; });
    QVariantMap info;
    s.create({ 300, 400 });
    s.step(1);
    s.drag({ { 300, 400 }, { 450, 400 }, { 900, 400 } }, [&] {
        if (s.root->windowDragging().currentDragging()) {
            EXPECT_EQ(s.indicator()->alpha(), CvUIWindowDragging::kAcceptedAlpha) << "dimmed over a target";
        }
    });
    ASSERT_GE(log.size(), 3);
    // Starts at 1 because the first question has no earlier target to leave. After that the
    // current target hears an exit before each new check, even when the next answer is the same
    // target.
    for (int i = 1; i < log.size(); ++i) {
        if (log[i] == "ask") {
            SCOPED_TRACE(i);
            EXPECT_TRUE(log[i - 1].endsWith(".exit")) << "every check after the first follows an exit";
        }
    }
    // indexOf gives -1 when the shelf never heard an exit, which the condition below accepts.
    // Otherwise the notebook's last exit has to come before the shelf's first.
    const int firstShelfExit = int(log.indexOf("shelf.exit"));
    const int lastNotebookExit = int(log.lastIndexOf("notebook.exit"));
    EXPECT_GE(lastNotebookExit, 0);
    EXPECT_TRUE(firstShelfExit < 0 || lastNotebookExit < firstShelfExit)
        << "the notebook heard it left before the shelf took over";
    EXPECT_EQ(log.count("shelf.perform"), 1) << "the pane under the release takes the drop";
    EXPECT_EQ(log.count("notebook.perform"), 0);
    EXPECT_EQ(s.indicator(), nullptr);
}

TEST(WindowDragging, AClickBesideTheIndicatorKeepsItAndAClickOnItRemovesIt)
{
    Stage s;
    s.create({ 300, 300 });
    s.step(1);
    // The indicator covers 250 to 350 in both directions, so (700, 500) misses it and (310, 290)
    // hits it, away from its centre.
    s.click({ 700, 500 });
    EXPECT_NE(s.indicator(), nullptr) << "clicks elsewhere pass to the panes";
    s.click({ 310, 290 });
    EXPECT_EQ(s.indicator(), nullptr) << "a click on the indicator removes it";
    s.click({ 310, 290 });
    SUCCEED() << "with no indicator a click is left alone";
}

TEST(WindowDragging, DragInfoIsBuiltPerEventFromTheReadersSelectionAndTheBrowser)
{
    struct Case
    {
        bool selection, browserOnScreen, fromWeb;
        bool fromSelection;
        const char *why;
    };
    const Case cases[] = {
        { true, false, false, true, "a reader selection drags from the selection" },
        { false, false, false, false, "no selection: not from the selection" },
        { true, true, true, false, "over the in-app browser the drag is the page's, not the reader's" },
    };
    // A one-page text document in the engine, for the readers that have a selection.
    QTemporaryDir folder;
    // The folder is declared before the engine that opens this file, so the file is still there
    // until the engine has been destroyed.
    const std::string path = (folder.path() + QStringLiteral("/book.pdf")).toStdString();
    ASSERT_TRUE(vltest::PdfBuilder::writeFile(path, vltest::PdfBuilder::textDocument(1, 2)));
    vltest::Bridge engine(path);
    // The browser opened here fetches nothing beyond this machine.
    CIALBrowserViewController::setAddressGate(
        [](const QUrl &url) { return url.host() == QLatin1String("127.0.0.1"); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        auto reader = std::make_shared<BookViewController>();
        if (c.selection) {
            reader->document().setHandle(engine.handle);
            reader->pageSelection().setPdfSelectionPieces(engine->selectWord(1, 70, 763), true);
        }
        s.reader->setBookViewController(reader);
        if (c.browserOnScreen) {
            s.root->browserOverlay().open({});
        }
        s.create({ 300, 300 }, c.fromWeb);
        // Asked directly, without a touch: the info is put together from the state at the time of
        // the call, and the location is the point handed in, not the one the indicator was created
        // at.
        const QVariantMap info = s.root->windowDragging().dragInfo({ 120, 80 });
        EXPECT_EQ(info.value("draggingFromSelection").toBool(), c.fromSelection);
        EXPECT_EQ(info.value("draggingFromWeb").toBool(), c.fromWeb);
        EXPECT_EQ(info.value("draggingLinkType").toInt(), 2);
        EXPECT_EQ(info.value("draggingLocation").toPointF(), QPointF(120, 80)) << "in window coordinates";
        EXPECT_TRUE(ui::DragInfo::pasteboard(info)) << "the general pasteboard";
    }
    CIALBrowserViewController::setAddressGate({});
}
