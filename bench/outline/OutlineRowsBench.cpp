// The outline's row build against raw SQLite, in the same run:
//   WarmRebuild: DigestTableView::loadBookNotes at an unchanged width over a notebook of 5,000
//             notes (titles, excerpts, comments; 500 parents of 9 children each, half of the
//             parents in the root order): the fetch through the store, the tree and its repair
//             check, levels, first excerpts, the outline sort, heights from the height cache, the
//             collapse filter and the table's reload.
//   Reference: the notebook's rows fetched by note_date with one SQL statement, every column read.
// Goal: the warm rebuild within 4x of the reference (counter "ratio"); "cold_ms" is the first
// build of a new outline, which measures every row. Further benchmarks time one indent and one
// reorder step against the warm rebuild and one fold step against a reload (below).
#include "base/views/NoteEditability.h"
#include "bench/AgainstReference.h"
#include "bench/SqliteRows.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "outline/DigestTableView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

constexpr int kNotes = 5000;
const QString kBook = QString(32, QLatin1Char('a'));

QString noteId(int i)
{
    return QStringLiteral("n%1").arg(i, 8, 10, QLatin1Char('0'));
}

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> services;
    Fixture()
    {
        services = std::make_unique<AppStoreServices>(dir.path());
        AppStoreServices::setCurrent(services.get());
        auto context = services->managedObjectContext();
        context->insertNewObject("Book")->setValue("md5", kBook);
        QStringList roots;
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
        for (int i = 0; i < kNotes; ++i) {
            auto n = context->insertNewObject("BookNote");
            n->setValue("noteid", noteId(i));
            n->setValue("topicid", QStringLiteral("T"));
            n->setValue("bookmd5", kBook);
            n->setValue("zindex", 0);
            n->setValue("startpage", 1 + (i * 7919) % 300);
            n->setValue("startpos", QStringLiteral("%1,%2").arg(i % 500).arg((i * 31) % 800));
            n->setValue("highlight_date", base.addSecs(i));
            n->setValue("note_date", base.addSecs(kNotes - i));
            if (i % 3 == 0)
                n->setValue("notetitle", QStringLiteral("A title of note %1").arg(i));
            n->setValue("highlight_text",
                QStringLiteral("An excerpt long enough to wrap over two or three lines of the row, number %1")
                    .arg(i));
            if (i % 4 == 0)
                n->setValue("notes",
                    QVariantList { QVariantMap { { "type", "TextNote" },
                        { "text", QStringLiteral("A comment on note %1").arg(i) } } });
            if (i % 10 == 0 && i + 90 < kNotes) {
                QStringList children;
                for (int c = 1; c < 10; ++c)
                    children.append(noteId(i + c));
                n->setValue("mindlinks", children.join(QLatin1Char('|')));
                if (i % 20 == 0)
                    roots.append(noteId(i));
            }
        }
        auto topic = context->insertNewObject("Topic");
        topic->setValue("topicid", QStringLiteral("T"));
        topic->setValue("localbookmd5", kBook);
        topic->setValue("mindlinks", roots.join(QLatin1Char('|')));
        CvModelTool::sharedInstance()->savedb();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_WarmRebuild(benchmark::State &state)
{
    const QString path = fixture().services->storePath();
    auto table = std::make_shared<DigestTableView>(QRectF(0, 0, 500, 800));
    table->setCurrTopic(QStringLiteral("T"));
    const double cold = vlbench::seconds([&] { table->initTemplate(); });

    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
        "SELECT * FROM \"e_BookNote\" WHERE \"topicid\" = ?1 AND \"groupnoteid\" IS NULL AND \"zindex\" >= 0 "
        "ORDER BY \"note_date\" DESC",
        -1, &stmt, nullptr);
    bool wrong = table->infoLstBack().size() != kNotes;
    const int measuredCold = table->rowsMeasured();
    const auto reference = [&] {
        sqlite3_bind_text(stmt, 1, "T", -1, SQLITE_STATIC);
        const QList<QVariantList> rows = vlbench::readRows(stmt);
        wrong = wrong || rows.size() != kNotes;
        benchmark::DoNotOptimize(rows);
    };
    const auto ours = [&] {
        table->loadBookNotes(nullptr);
        wrong = wrong || table->infoLstBack().size() != kNotes || table->rowsMeasured() != measuredCold;
    };
    vlbench::againstReference(state, ours, reference, "sqlite_ms");
    state.counters["cold_ms"] = 1000 * cold;
    if (wrong)
        state.SkipWithError("wrong result (or rows measured again at the same width)");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// One indent against a warm rebuild of the same 5,000-note outline, in the same run:
//   ours: increaseLineLevel of a child row (it goes under its previous sibling; its parent's and
//         the sibling's child lists are written and saved), the row undone untimed before each;
//   reference: loadBookNotes of the same outline at an unchanged width.
// Goal: the indent at least 10x cheaper than the rebuild (counter "ratio" at most 0.1).
// Every note may be changed (the reader pane answers this in the application).
class AllEditable : public NoteEditability
{
public:
    bool isNoteEditable(const CvBookNote *) const override { return true; }
};

void BM_IndentAgainstWarmRebuild(benchmark::State &state)
{
    fixture();
    AllEditable editable;
    NoteEditability::setCurrent(&editable);
    auto table = std::make_shared<DigestTableView>(QRectF(0, 0, 500, 800));
    table->setCurrTopic(QStringLiteral("T"));
    table->initTemplate();
    // The second child of the first parent: its previous sibling is the first child.
    const QString moved = noteId(2);
    bool wrong = table->getNoteLevel(moved) < 1;
    const int level = table->getNoteLevel(moved);
    const auto outdent = [&] {
        if (table->getNoteLevel(moved) != level)
            table->decreaseLineLevel(moved);
    };
    const auto ours = [&] {
        table->increaseLineLevel(moved);
        wrong = wrong || table->getNoteLevel(moved) != level + 1;
    };
    const auto reference = [&] { table->loadBookNotes(nullptr); };
    vlbench::againstReference(state, ours, reference, "rebuild_ms", outdent);
    // The notebook is shared by every case: the last indent is undone so the others meet it as built.
    outdent();
    wrong = wrong || table->getNoteLevel(moved) != level;
    NoteEditability::setCurrent(nullptr);
    if (wrong)
        state.SkipWithError("wrong result (the row did not move a level in, or back out)");
}

// One fold step against a plain reload of the same 5,000-row outline, in the same run:
//   ours: updateForPinchScale, as a pinch or the snippet switch gives it, around the row in the
//         middle (every row's height at the new scale, the table reloaded, the row kept in place);
//   reference: reloadData of the table at an unchanged scale.
// Goal: the fold step within 1.5x of the reload (counter "ratio"), with no row measured again.
void BM_FoldStepAgainstReload(benchmark::State &state)
{
    fixture();
    auto table = std::make_shared<DigestTableView>(QRectF(0, 0, 500, 800));
    table->setCurrTopic(QStringLiteral("T"));
    table->initTemplate();
    const int measured = table->rowsMeasured();
    // The snippet switch's first step sets the pinched row; its later steps are never run here.
    table->switchSnippet();
    const auto pinched = table->pinchedIndexPath();
    bool wrong = !pinched || table->infoLst().size() < 1000;
    double scale = 0.9;
    const auto ours = [&] {
        scale = scale == 0.9 ? 0.8 : 0.9;
        const qreal before = table->foldScale();
        table->updateForPinchScale(scale, pinched);
        wrong = wrong || table->foldScale() == before || table->rowsMeasured() != measured;
    };
    const auto reference = [&] { table->reloadData(); };
    vlbench::againstReference(state, ours, reference, "reload_ms");
    if (wrong)
        state.SkipWithError("wrong result (the scale did not change, or rows were measured again)");
}

// One reorder step against a warm rebuild of the same 5,000-row outline, in the same run:
//   ours: what one step of a dragged row does: the placeholder row deleted and inserted one row
//         higher in one table update, the row moved in the row model over its previous sibling
//         and the two changed lists written and saved; the row moved back untimed before each;
//   reference: loadBookNotes of the same outline at an unchanged width.
// Goal: the step at least 10x cheaper than the rebuild (counter "ratio" at most 0.1).
void BM_ReorderStepAgainstWarmRebuild(benchmark::State &state)
{
    fixture();
    AllEditable editable;
    NoteEditability::setCurrent(&editable);
    auto table = std::make_shared<DigestTableView>(QRectF(0, 0, 500, 800));
    table->setCurrTopic(QStringLiteral("T"));
    table->initTemplate();
    const QString moved = noteId(3), sibling = noteId(2);
    const auto indexOf = [&](const QString &id) {
        for (int i = 0; i < table->infoLst().size(); ++i) {
            if (table->infoLst()[i]->note->noteid() == id)
                return i;
        }
        return -1;
    };
    const int home = indexOf(moved);
    bool wrong = home < 1 || indexOf(sibling) != home - 1;
    const int level = table->getNoteLevel(moved);
    const auto step = [&](int from, int to) {
        table->beginUpdates();
        table->deleteRowsAtIndexPaths({ ui::IndexPath { 0, from } }, ui::TableView::RowAnimation::None);
        table->insertRowsAtIndexPaths({ ui::IndexPath { 0, to } }, ui::TableView::RowAnimation::None);
        table->needsMoveRowAtIndexPath(ui::IndexPath { 0, from }, ui::IndexPath { 0, to });
        if (!table->endUpdates())
            table->reloadData();
    };
    const auto back = [&] {
        if (indexOf(moved) != home)
            step(home - 1, home);
    };
    const auto ours = [&] {
        step(home, home - 1);
        wrong = wrong || indexOf(moved) != home - 1 || table->getNoteLevel(moved) != level;
    };
    const auto reference = [&] { table->loadBookNotes(nullptr); };
    vlbench::againstReference(state, ours, reference, "rebuild_ms", back);
    // The notebook is shared by every case: the last step is undone so the others meet it as built.
    back();
    wrong = wrong || indexOf(moved) != home || indexOf(sibling) != home - 1;
    NoteEditability::setCurrent(nullptr);
    if (wrong)
        state.SkipWithError("wrong result (the row did not move one place up at its level, or back)");
}

} // namespace

BENCHMARK(BM_WarmRebuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_IndentAgainstWarmRebuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_FoldStepAgainstReload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_ReorderStepAgainstWarmRebuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
