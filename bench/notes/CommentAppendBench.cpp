// Text comments appended one at a time through the comment editor against the same lists written
// through the store without undo, in the same run:
//   Ours: 1,000 appends with NotePopoverEditor::setCurrentNoteText (each its own undo step, the
//         notebook marked dirty, saved to disk, the refresh notifications posted).
//   Reference: the same 1,000 lists set on the note record and the context saved after each.
// Goal: ours within 3x of the reference (counter "ratio").
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "notes/comments/NotePopoverEditor.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

constexpr int kAppends = 1000;

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> services;
    std::shared_ptr<CvBookNote> ours;
    std::shared_ptr<CvBookNote> reference;

    Fixture()
    {
        services = std::make_unique<AppStoreServices>(dir.path());
        AppStoreServices::setCurrent(services.get());
        auto context = services->managedObjectContext();
        context->insertNewObject("Topic")->setValue("topicid", QStringLiteral("T"));
        ours = store::recordCast<CvBookNote>(context->insertNewObject("BookNote"));
        ours->setValue("noteid", QStringLiteral("ours"));
        ours->setValue("topicid", QStringLiteral("T"));
        reference = store::recordCast<CvBookNote>(context->insertNewObject("BookNote"));
        reference->setValue("noteid", QStringLiteral("reference"));
        reference->setValue("topicid", QStringLiteral("T"));
        context->save();
    }
    void reset()
    {
        ours->setValue("notes", QVariant());
        reference->setValue("notes", QVariant());
        services->managedObjectContext()->save();
    }
};

QString comment(int i)
{
    return QStringLiteral("Comment number %1 on the passage").arg(i);
}

void BM_AppendTextComments(benchmark::State &state)
{
    Fixture f;
    NotePopoverEditor &editor = NotePopoverEditor::shared();
    vlbench::againstReference(
        state,
        [&] {
            editor.setNote(f.ours);
            for (int i = 0; i < kAppends; ++i) {
                editor.setCurrentNoteLinkIndex(-1);
                editor.setCurrentNoteText(comment(i), QString(), QSizeF());
            }
        },
        [&] {
            auto context = f.services->managedObjectContext();
            QVariantList items;
            for (int i = 0; i < kAppends; ++i) {
                items.append(QVariantMap { { "type", "TextNote" }, { "text", comment(i) } });
                f.reference->setValue("notes", items);
                context->save();
            }
        },
        "store_ms", [&] { f.reset(); });
    if (f.ours->notes().size() != kAppends)
        state.SkipWithError("the appends did not all land");
    editor.setNote(nullptr);
}
BENCHMARK(BM_AppendTextComments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The web engine is linked: the application lives in main (see WebBenchRun.h).
int main(int argc, char **argv)
{
    return vlbench::runWebBenchmarksInTemporaryHome(argc, argv);
}
