// One pointer event of a node drag on a big map against painting one frame of the window, in the
// same run. A generated notebook of 5,000 notes (titles of 2-12 words, excerpts of 20-80 words):
// one tree of 200 notes, the others in trees of up to 30 notes, shown in a 1600 x 1000 window.
//   Ours: the pointer moves one step while the 200-note tree is lifted: the floating copy follows
//         it and the drop target under it is looked for among every node (none is near: the
//         whole map is walked).
//   Reference R: the window's view tree painted once into an image (map tiles, selection and the
//         floating copy), as a screen refresh after the move would.
// Goal: a move costs at most a quarter of the frame ("ratio" at most 0.25).
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "bench/mindmap/RandomWords.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapNoteFloatView.h"
#include "mindmap/MindMapScrollView.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <random>

namespace {

constexpr int kNotes = 5000;
constexpr int kBigTree = 200;
const QString kBook = QString(32, QLatin1Char('a'));

using mindmapbench::words;

QString noteId(int i)
{
    return QStringLiteral("n%1").arg(i, 5, 10, QLatin1Char('0'));
}

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> services;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MindMapScrollView> view;
    double time = 100;

    Fixture()
    {
        ui::View::setAnimationsEnabled(false);
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().advanceTo(time);
        services = std::make_unique<AppStoreServices>(dir.path());
        AppStoreServices::setCurrent(services.get());
        auto context = services->managedObjectContext();
        context->insertNewObject("Book")->setValue("md5", kBook);
        auto topic = context->insertNewObject("Topic");
        topic->setValue("topicid", QStringLiteral("T"));
        topic->setValue("localbookmd5", kBook);
        std::mt19937 random(68);
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
        QHash<int, QStringList> children;
        // The big tree first: every note under one of the six before it.
        for (int k = 1; k < kBigTree; ++k)
            children[std::uniform_int_distribution<int>(std::max(0, k - 6), k - 1)(random)].append(noteId(k));
        for (int i = kBigTree; i < kNotes;) {
            const int size = std::min(kNotes - i, std::uniform_int_distribution<int>(1, 30)(random));
            for (int k = 1; k < size; ++k)
                children[i + std::uniform_int_distribution<int>(0, std::min(k - 1, 5))(random)].append(
                    noteId(i + k));
            i += size;
        }
        for (int n = 0; n < kNotes; ++n) {
            auto r = context->insertNewObject("BookNote");
            r->setValue("noteid", noteId(n));
            r->setValue("topicid", QStringLiteral("T"));
            r->setValue("bookmd5", kBook);
            r->setValue("zindex", 0);
            r->setValue("highlight_date", base.addSecs(n));
            r->setValue("note_date", base.addSecs(n));
            r->setValue("notetitle", words(random, std::uniform_int_distribution<int>(2, 12)(random)));
            r->setValue("highlight_text", words(random, std::uniform_int_distribution<int>(20, 80)(random)));
            if (children.contains(n))
                r->setValue("mindlinks", children.value(n).join(QLatin1Char('|')));
            if (n == 0)
                r->setValue("mindpos", QStringLiteral("0,0;;;"));
        }
        CvModelTool::sharedInstance()->savedb();
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1600, 1000));
        view = std::make_shared<MindMapScrollView>(QRectF(0, 0, 1600, 1000));
        view->setCurrTopic(QStringLiteral("T"));
        view->setCurrBook(kBook);
        window->addSubview(view);
        view->initTemplate();
        view->setZoomScale(0.2);
    }
};

Fixture &fixture()
{
    return vlbench::keptForTheRun<Fixture>();
}

void BM_DragStep(benchmark::State &state)
{
    Fixture &f = fixture();
    MindMapCanvas &canvas = *f.view->mindmapView();
    std::shared_ptr<MindMapNote> lifted;
    for (const auto &node : canvas.notes())
        if (node->noteid() == noteId(0))
            lifted = node;
    if (!lifted || lifted->allChildren().size() + 1 != kBigTree) {
        state.SkipWithError("no tree of 200 notes");
        return;
    }
    // The tree's root at window (300, 300).
    f.view->setContentOffset(lifted->frame().topLeft() * 0.2 - QPointF(300, 300));
    f.window->layoutIfNeeded();
    const QPointF press = canvas.convertPointTo(lifted->frame().center(), nullptr);
    // A window point with no node near it: the drop-target test looks at every node.
    QPointF empty;
    for (int y = 40; y < 960 && empty.isNull(); y += 40)
        for (int x = 40; x < 1560 && empty.isNull(); x += 40) {
            const QPointF at = canvas.convertPointFrom(QPointF(x, y), nullptr);
            bool near = false;
            for (const auto &node : canvas.notes())
                near = near || node->frame().adjusted(-200, -200, 200, 200).contains(at);
            if (!near)
                empty = QPointF(x, y);
        }
    if (empty.isNull()) {
        state.SkipWithError("no empty spot on the window");
        return;
    }
    const auto step = [&f] {
        f.time += 0.016;
        ui::AnimationClock::shared().advanceTo(f.time);
    };
    step();
    const int touch = f.window->beginTouch(press, f.time);
    for (int i = 1; i <= 4; ++i) {
        step();
        f.window->moveTouch(touch, press + (empty - press) * (i / 4.0), f.time);
    }
    if (!canvas.draggingNote() || !canvas.floatView()) {
        state.SkipWithError("the tree was not lifted");
        return;
    }
    ui::ViewRenderer renderer;
    (void)renderer.renderToImage(*f.window);
    int round = 0;
    bool wrong = false;
    vlbench::againstReference(
        state,
        [&] {
            step();
            const QPointF to = empty + QPointF((++round % 2) ? 3 : -3, 0);
            f.window->moveTouch(touch, to, f.time);
            wrong = wrong || !canvas.floatView();
        },
        [&] {
            const QImage frame = renderer.renderToImage(*f.window);
            wrong = wrong || frame.isNull();
        },
        "frame_ms");
    f.window->cancelTouch(touch, f.time);
    if (wrong)
        state.SkipWithError("the drag or the frame went wrong");
}

} // namespace

BENCHMARK(BM_DragStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The web engine is linked: the application lives in main (see WebBenchRun.h).
int main(int argc, char **argv)
{
    return vlbench::runWebBenchmarksInTemporaryHome(argc, argv);
}
