// Select all in the notebook pane's hybrid layout against the outline's select all alone, in the
// same run, over a generated notebook of 2,000 notes (titles of 2-12 words, excerpts of 20-60
// words, trees of 1-25 notes) shown as outline and map side by side in a 1,200 x 800 workspace,
// the pane in its multi-edit mode.
//   Reference R: every outline row selected, as the outline's select all does.
//   HybridSelectAll: the pane's select all: every row selected, then the same notes selected on
//             the map and zoomed to. Goal: at most 2 x R (counter "ratio").
// Before each pair the outline's rows and the map's nodes are deselected, untimed. Every note may
// be changed, as the reader pane answers in the application, so the tools follow the selection.
#include "base/views/NoteEditability.h"
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "bench/notebook/NotebookPaneOnTrees.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapScrollView.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "notebook/NoteSearchViewController.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/View.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

constexpr int kNotes = 2000;

// Installed while it lives.
class AllEditable : public NoteEditability
{
public:
    AllEditable() { NoteEditability::setCurrent(this); }
    ~AllEditable() override { NoteEditability::setCurrent(nullptr); }
    AllEditable(const AllEditable &) = delete;
    AllEditable &operator=(const AllEditable &) = delete;
    bool isNoteEditable(const CvBookNote *) const override { return true; }
};
const QString kBook = QString(32, QLatin1Char('b'));

struct Fixture : notebookbench::PaneOnTrees
{
    Fixture()
        : PaneOnTrees(kBook, kNotes, 69, true, 0, true, 1200)
    {
        pane->setEditing(true);
    }
    DigestTableView *outline() const { return pane->noteTableView(); }
    MindMapCanvas *canvas() const { return pane->mindmapView(); }
    // Both views show, the outline lists every note and the pane is in its multi-edit mode.
    bool ready() const
    {
        return outline() && canvas() && pane->isEditing() && outline()->numberOfRowsInSection(0) == kNotes
            && canvas()->notes().size() == kNotes;
    }
    void clearSelection() const
    {
        for (const ui::IndexPath &path : outline()->indexPathsForSelectedRows())
            outline()->deselectRowAtIndexPath(path, false);
        canvas()->setSelViewLst({});
    }
};

// Made on first use and released before the application goes.
std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_HybridSelectAll(benchmark::State &state)
{
    Fixture &f = fixture();
    const AllEditable editable;
    if (!f.ready()) {
        state.SkipWithError(
            "the pane does not show the whole notebook as outline and map in multi-edit mode");
        return;
    }
    bool wrong = false;
    vlbench::againstReference(
        state,
        [&] {
            f.pane->selall(nullptr, false);
            wrong = wrong || f.canvas()->selViewLst().size() != kNotes
                || f.outline()->indexPathsForSelectedRows().size() != kNotes;
        },
        [&] {
            DigestTableView *outline = f.outline();
            const int rows = outline->numberOfRowsInSection(0);
            for (int row = 0; row < rows; ++row)
                outline->selectRowAtIndexPath(
                    ui::IndexPath::forRow(row, 0), false, ui::TableView::ScrollPosition::None);
        },
        "outline_ms", [&] { f.clearSelection(); });
    if (wrong)
        state.SkipWithError("select all did not select every note in both views");
}

} // namespace

BENCHMARK(BM_HybridSelectAll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char **argv)
{
    return notebookbench::runPaneBenchmarks(argc, argv, [] { g_fixture.reset(); });
}
