// The reader pane's import of the notes two other notebooks hold on the open book (2,000 notes
// each) into the reader's notebook, against copying the same notes with the store's own clone
// call and one save, in the same run.
//
// Ours: the notebook list, in import mode, offers both notebooks with both chosen; the pane's
// import copies their notes in one undo step and stores them. Reference: the store's cloneNotes
// over the same two note lists into another notebook, then one save. Before each pair (untimed)
// both sides get a new, empty notebook to copy into. "clone_ms" is the reference and "ratio" ours
// over it. Goal: ratio within 1.2.
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "support/FakeAppServices.h"

#include "library/CvUIUserSwitchController.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "reader/ActiveReader.h"
#include "study/CvUIDetailViewController.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kNotesPerNotebook = 2000;
const QString kBook = QStringLiteral("0123456789abcdef0123456789abcdef");
const QStringList kSources { QStringLiteral("SOURCE_A"), QStringLiteral("SOURCE_B") };

struct Workspace
{
    vltest::FakeAppServices services;
    std::unique_ptr<AppStoreServices> store;
    std::shared_ptr<CvUIDetailViewController> pane = std::make_shared<CvUIDetailViewController>();
    std::shared_ptr<CvUIUserSwitchController> list = std::make_shared<CvUIUserSwitchController>();
    int targets = 0;
    QString ours, reference;

    Workspace()
    {
        store = std::make_unique<AppStoreServices>(fnd::StandardFolders::dataFolder());
        AppStoreServices::setCurrent(store.get());
        store->applicationDidFinishLaunching();
        pane->fUserSwitchController = list;
        for (const QString &source : kSources) {
            addTopic(source);
            for (int i = 0; i < kNotesPerNotebook; ++i) {
                auto note
                    = store::recordCast<CvBookNote>(context().insertNewObject(QStringLiteral("BookNote")));
                note->setNoteid(QStringLiteral("%1-%2").arg(source).arg(i));
                note->setTopicid(source);
                note->setBookmd5(kBook);
                note->setNotetitle(QStringLiteral("Note %1 of %2").arg(i).arg(source));
            }
        }
        CvModelTool::sharedInstance()->savedb();
    }
    ~Workspace()
    {
        pane.reset();
        ActiveReader::setReader(nullptr);
        AppStoreServices::setCurrent(nullptr);
    }
    store::Context &context() { return *store->managedObjectContext(); }
    void addTopic(const QString &id)
    {
        auto topic = store::recordCast<CvTopic>(context().insertNewObject(QStringLiteral("Topic")));
        topic->setTopicid(id);
        topic->setString(attr::kLocalbookmd5, kBook);
    }
    // A new empty notebook for each side, the list set up as the import dialog leaves it with both
    // sources chosen.
    void prepare()
    {
        ours = QStringLiteral("OURS_%1").arg(++targets);
        reference = QStringLiteral("REFERENCE_%1").arg(targets);
        addTopic(ours);
        addTopic(reference);
        CvModelTool::sharedInstance()->savedb();
        list->setImportNotesMode(true);
        list->setCurrTopic(ours);
        list->updateDBFromBookList({ kBook });
        list->setSelectedTopics(kSources);
    }
    void importNotes() { pane->importNotesFromBoards(); }
    void cloneAndSave()
    {
        CvModelTool *tool = CvModelTool::sharedInstance();
        for (const QString &source : kSources)
            tool->cloneNotes(tool->getTopicNotes(source, { kBook }), reference);
        tool->savedb();
    }
    int notesIn(const QString &topicid)
    {
        return CvModelTool::sharedInstance()->getTopicNotes(topicid).size();
    }
};

void BM_ImportNotesFromTwoNotebooks(benchmark::State &state)
{
    auto workspace = std::make_unique<Workspace>();
    bool failed = false;
    vlbench::againstReference(
        state,
        [&] {
            workspace->importNotes();
            failed |= workspace->notesIn(workspace->ours) != 2 * kNotesPerNotebook;
        },
        [&] {
            workspace->cloneAndSave();
            failed |= workspace->notesIn(workspace->reference) != 2 * kNotesPerNotebook;
        },
        "clone_ms", [&] { workspace->prepare(); });
    if (failed)
        state.SkipWithError("a pass did not copy every note");
    workspace.reset();
}

} // namespace

BENCHMARK(BM_ImportNotesFromTwoNotebooks)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

// The web engine is linked: the application lives in main (see WebBenchRun.h).
int main(int argc, char **argv)
{
    return vlbench::runWebBenchmarksInTemporaryHome(argc, argv);
}
