// The mind map's tree build against measuring its texts, in the same run. A generated notebook of
// 10,000 notes (titles of 2-12 words, excerpts of 20-80 words, a comment on one note in five,
// trees 1-8 deep, some hundred links between notes); its records are fetched before any timing.
//   Reference R: the titles, excerpts and comments measured with QTextLayout alone, each once in
//             the font, size and width its node shows it in (a long excerpt in the smaller size it
//             ends up in; the build measures it in both).
//   ColdBuild: BuildMindMapTree without a cache: every node measured, placed and laid out.
//             Goal: at most 1.5 x R (counter "ratio").
//   EditRebuild: one title changed and saved, then BuildMindMapTree of the notebook's notes as the
//             map loads them (one column fetch, made before timing like the records) with the
//             previous build as the cache, so one node is measured again and one record read.
//             Goal: at most 0.05 x R and under 8 ms, half a 60 Hz frame; "propagate_ms" (the
//             edited node's layoutChildren rippling up to its root) under 1 ms.
// Printed beside: "layout_ms" (the layout pass alone over the built forest, deepest first),
// "fetch_ms" (the notebook's records fetched from the store), "columns_ms" (its column fetch),
// "records_ms" (the same one-edit rebuild over the fetched records) and "reload_ms" (a one-edit
// LoadMindMapTree: the column fetch and the build, as the map on screen reloads).
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "bench/mindmap/RandomWords.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapTree.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/StoreQuery.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/TextMeasure.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTextLayout>

#include <random>

namespace {

constexpr int kNotes = 10000;
constexpr int kLinks = 100;
constexpr qreal kContentWidth = 500 - 70;
const QString kBook = QString(32, QLatin1Char('a'));

using mindmapbench::words;

QString noteId(int i)
{
    return QStringLiteral("n%1").arg(i, 6, 10, QLatin1Char('0'));
}

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> services;
    QList<std::shared_ptr<CvBookNote>> notes;
    MindMapColumns columns;
    double fetchSeconds = 0;
    double columnSeconds = 0;
    // The texts a build measures, with the size each is set in.
    struct Text
    {
        QString text;
        QFont font;
    };
    QList<Text> texts;

    Fixture()
    {
        services = std::make_unique<AppStoreServices>(dir.path());
        AppStoreServices::setCurrent(services.get());
        auto context = services->managedObjectContext();
        context->insertNewObject("Book")->setValue("md5", kBook);
        auto topic = context->insertNewObject("Topic");
        topic->setValue("topicid", QStringLiteral("T"));
        topic->setValue("localbookmd5", kBook);
        std::mt19937 random(63);
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
        QList<store::RecordPtr> records;
        QHash<int, QStringList> children;
        int i = 0;
        // Trees of 1-8 levels: each note hangs under a random earlier note of its tree that is
        // not yet at the tree's deepest level.
        while (i < kNotes) {
            const int depth = std::uniform_int_distribution<int>(1, 8)(random);
            const int size = std::min(kNotes - i, std::uniform_int_distribution<int>(depth, 40)(random));
            QList<int> level { 1 };
            for (int k = 1; k < size; ++k) {
                int parent;
                do
                    parent = std::uniform_int_distribution<int>(0, k - 1)(random);
                while (level[parent] >= depth && depth > 1);
                if (depth == 1)
                    break;
                level.append(level[parent] + 1);
                children[i + parent].append(noteId(i + k));
            }
            i += level.size();
        }
        std::uniform_int_distribution<int> anyNote(0, kNotes - 1);
        QSet<int> linking;
        while (linking.size() < kLinks)
            linking.insert(anyNote(random));
        for (int n = 0; n < kNotes; ++n) {
            auto r = context->insertNewObject("BookNote");
            r->setValue("noteid", noteId(n));
            r->setValue("topicid", QStringLiteral("T"));
            r->setValue("bookmd5", kBook);
            r->setValue("zindex", 0);
            r->setValue("startpage", 1 + n % 300);
            r->setValue("startpos", QStringLiteral("%1,%2").arg(n % 500).arg((n * 31) % 800));
            r->setValue("highlight_date", base.addSecs(n));
            r->setValue("note_date", base.addSecs(n));
            r->setValue("notetitle", words(random, std::uniform_int_distribution<int>(2, 12)(random)));
            r->setValue("highlight_text", words(random, std::uniform_int_distribution<int>(20, 80)(random)));
            QVariantList items;
            if (n % 5 == 0)
                items.append(QVariantMap { { "type", "TextNote" }, { "text", words(random, 12) } });
            if (linking.contains(n))
                items.append(QVariantMap { { "type", "TextNote" },
                    { "text", QStringLiteral("see revuvivudivud://note/%1").arg(noteId(anyNote(random))) } });
            if (!items.isEmpty())
                r->setValue("notes", items);
            if (children.contains(n))
                r->setValue("mindlinks", children.value(n).join(QLatin1Char('|')));
        }
        CvModelTool::sharedInstance()->savedb();

        fetchSeconds = vlbench::seconds([&] {
            notes = StoreQuery(CvModelTool::sharedInstance()->managedObjectContext(), entity::kBookNote,
                QStringLiteral("topicid = %@ and groupnoteid = nil and zindex >= 0"), { QStringLiteral("T") })
                        .sortBy(attr::kHighlightDate, true)
                        .as<CvBookNote>();
        });
        columnSeconds
            = vlbench::seconds([&] { columns = FetchMindMapColumns({}, QStringLiteral("T"), false); });
        // The texts as the nodes show them, each in the font and size its node sets it in (a
        // long excerpt in the smaller size it ends up in), read from one build made untimed.
        const QFont title = ui::Font::fontWithNameOrSystem(QStringLiteral("Helvetica"), 48);
        const QFont excerpt = ui::Font::fontWithNameOrSystem(QStringLiteral("Georgia"), 34);
        const QFont comment = ui::Font::fontWithNameOrSystem(QStringLiteral("Helvetica"), 28);
        for (const auto &node : BuildMindMapTree(notes, true, 500, false, {}, false).notes) {
            const std::shared_ptr<const MindMapContent> c = node->sharedContent();
            texts.append({ c->noteString, title });
            texts.append({ c->highlightString, ui::Font::withSize(excerpt, c->highlightFontSize0) });
            for (const QVariantMap &item : c->items) {
                if (item.value("type").toString() == CvBookNote::kLinkNote)
                    texts.append({ item.value("q_htext").toString(), excerpt });
                else
                    texts.append({ CvBookNote::itemText(item), comment });
            }
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Every text wrapped at the content width with QTextLayout alone.
qreal measureReference(const Fixture &f)
{
    qreal total = 0;
    for (const Fixture::Text &t : f.texts) {
        QTextLayout layout(t.text, t.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(kContentWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        total += y;
    }
    return total;
}

MindMapNodeCache cacheOf(const MindMapTreeResult &tree)
{
    MindMapNodeCache cache;
    for (const auto &n : tree.notes)
        cache.insert(n);
    return cache;
}

void BM_ColdBuild(benchmark::State &state)
{
    Fixture &f = fixture();
    bool wrong = false;
    int measures = 0;
    vlbench::againstReference(
        state,
        [&] {
            const int before = ui::TextMeasure::measuresMade();
            const MindMapTreeResult tree = BuildMindMapTree(f.notes, false, 500, false, {}, false);
            measures = ui::TextMeasure::measuresMade() - before;
            wrong = wrong || tree.notes.size() != kNotes;
        },
        [&] { benchmark::DoNotOptimize(measureReference(f)); }, "qtextlayout_ms");
    state.counters["fetch_ms"] = 1000 * f.fetchSeconds;
    state.counters["measures"] = measures;
    state.counters["texts"] = f.texts.size();
    if (wrong)
        state.SkipWithError("wrong result");
}

// One title changed and saved, as an edit through the commit path leaves it.
void editTitle(const std::shared_ptr<CvBookNote> &note, int edit)
{
    note->setNotetitle(QStringLiteral("an edited title %1").arg(edit));
    note->setNote_date(note->note_date().addSecs(1));
    CvModelTool::sharedInstance()->savedb();
}

void BM_EditRebuild(benchmark::State &state)
{
    Fixture &f = fixture();
    MindMapTreeResult previous = BuildMindMapTreeFromColumns(f.columns, false, 500, false, {}, false);
    // The layout pass alone, over the forest just built, deepest first.
    QList<std::shared_ptr<MindMapNote>> deepestFirst;
    for (const auto &n : previous.notes) {
        if (!n->parentNote())
            deepestFirst.append(n->getAllNotes(false));
    }
    std::reverse(deepestFirst.begin(), deepestFirst.end());
    const double layout = vlbench::seconds([&] {
        for (const auto &n : deepestFirst)
            n->layoutChildren(false);
    });
    deepestFirst.clear();

    int edit = 0;
    bool wrong = false;
    int measuredAgain = 0;
    double propagate = 0;
    std::shared_ptr<CvBookNote> edited;
    MindMapNodeCache cache;
    vlbench::againstReference(
        state,
        [&] {
            const int before = ui::TextMeasure::measuresMade();
            previous = BuildMindMapTreeFromColumns(f.columns, false, 500, false, cache, false);
            measuredAgain = std::max(measuredAgain, ui::TextMeasure::measuresMade() - before);
            wrong = wrong || previous.notes.size() != kNotes;
        },
        [&] { benchmark::DoNotOptimize(measureReference(f)); }, "qtextlayout_ms",
        [&] {
            cache = cacheOf(previous);
            // A deep note, so that its layout ripples through its ancestors.
            edited = f.notes[(edit++ * 997) % kNotes];
            editTitle(edited, edit);
            f.columns = FetchMindMapColumns({}, QStringLiteral("T"), false);
        });
    for (const auto &n : previous.notes) {
        if (n->note() == edited)
            propagate = vlbench::seconds([&] { n->layoutChildren(true); });
    }

    // The same edit rebuilt over the fetched records, and loaded whole (fetch and build).
    cache = cacheOf(previous);
    ++edit;
    editTitle(f.notes[((edit - 1) * 997) % kNotes], edit);
    const double records
        = vlbench::seconds([&] { previous = BuildMindMapTree(f.notes, false, 500, false, cache, false); });
    cache = cacheOf(previous);
    ++edit;
    editTitle(f.notes[((edit - 1) * 997) % kNotes], edit);
    const double reload
        = vlbench::seconds([&] { previous = LoadMindMapTree({}, QStringLiteral("T"), false, false, cache); });
    wrong = wrong || previous.notes.size() != kNotes;

    state.counters["layout_ms"] = 1000 * layout;
    state.counters["propagate_ms"] = 1000 * propagate;
    state.counters["measured_again"] = measuredAgain;
    state.counters["columns_ms"] = 1000 * f.columnSeconds;
    state.counters["records_ms"] = 1000 * records;
    state.counters["reload_ms"] = 1000 * reload;
    if (wrong)
        state.SkipWithError("wrong result");
}

} // namespace

BENCHMARK(BM_ColdBuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_EditRebuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char **argv)
{
    vlbench::guiApplicationInTemporaryHome("bench_mindmap");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
