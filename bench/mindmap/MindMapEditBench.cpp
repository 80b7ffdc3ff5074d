// Storing a title typed in place on a big map against rebuilding the map, in the same run. A
// generated notebook of 5,000 notes (titles of 2-12 words, excerpts of 20-80 words, trees of up to
// 30 notes), loaded once into the map's scroll view.
//   Ours: one title handed back by the editor (MindMapCanvas::setNoteTitle): the note changed and
//         saved in one undo step, its root's subtree laid out again and that rectangle redrawn.
//   Reference R: the same records built into a map without the node cache (every node measured,
//         placed and laid out), as a reload from the store would.
// Goal: the in-place path at least 10 times faster ("ratio" at most 0.1).
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "bench/mindmap/RandomWords.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/MindMapTree.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/StoreQuery.h"
#include "platform/uikit/TextView.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <random>

namespace {

constexpr int kNotes = 5000;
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
    std::shared_ptr<MindMapScrollView> view;
    QList<std::shared_ptr<CvBookNote>> notes;

    Fixture()
    {
        services = std::make_unique<AppStoreServices>(dir.path());
        AppStoreServices::setCurrent(services.get());
        auto context = services->managedObjectContext();
        context->insertNewObject("Book")->setValue("md5", kBook);
        auto topic = context->insertNewObject("Topic");
        topic->setValue("topicid", QStringLiteral("T"));
        topic->setValue("localbookmd5", kBook);
        std::mt19937 random(67);
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
        QHash<int, QStringList> children;
        for (int i = 0; i < kNotes;) {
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
        }
        CvModelTool::sharedInstance()->savedb();
        notes = StoreQuery(CvModelTool::sharedInstance()->managedObjectContext(), entity::kBookNote,
            QStringLiteral("topicid = %@ and groupnoteid = nil and zindex >= 0"), { QStringLiteral("T") })
                    .sortBy(attr::kHighlightDate, true)
                    .as<CvBookNote>();
        view = std::make_shared<MindMapScrollView>(QRectF(0, 0, 1600, 1000));
        view->setCurrTopic(QStringLiteral("T"));
        view->setCurrBook(kBook);
        view->updateFromDB(false);
    }
};

Fixture &fixture()
{
    return vlbench::keptForTheRun<Fixture>();
}

void BM_TitleEditInPlace(benchmark::State &state)
{
    Fixture &f = fixture();
    MindMapCanvas &canvas = *f.view->mindmapView();
    // A node deep in a tree of many notes: the layout of its root's subtree is the work.
    std::shared_ptr<MindMapNote> edited;
    int bestTree = 0;
    for (const auto &node : canvas.notes()) {
        const auto root = node->rootParent();
        const int size = root ? int(root->allChildren().size()) : 0;
        if (node->parentNote() && size > bestTree) {
            bestTree = size;
            edited = node;
        }
    }
    if (!edited) {
        state.SkipWithError("no node under a root");
        return;
    }
    ui::TextView text(QRectF(0, 0, 400, 60));
    int round = 0;
    bool wrong = false;
    vlbench::againstReference(
        state,
        [&] {
            text.setText(QStringLiteral("Retitled in place %1").arg(++round));
            canvas.setNoteTitle(&text, edited, 1);
            wrong = wrong || edited->note()->notetitle() != text.text();
        },
        [&] {
            const MindMapTreeResult tree = BuildMindMapTree(f.notes, false, 500, false, {}, false);
            wrong = wrong || tree.notes.size() != kNotes;
        },
        "rebuild_ms");
    state.counters["tree_notes"] = bestTree + 1;
    if (wrong)
        state.SkipWithError("the edit or the rebuild went wrong");
}

} // namespace

BENCHMARK(BM_TitleEditInPlace)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The web engine is linked: the application lives in main (see WebBenchRun.h).
int main(int argc, char **argv)
{
    return vlbench::runWebBenchmarksInTemporaryHome(argc, argv);
}
