// The note service on the loopback test service, each against the same Thrift calls made by the
// generated client alone:
//   - a sync check of an account with 1,000 notebooks in the application's stack and 50 linked
//     notebooks (the sync chunk, the notebooks, the linked notebooks and each linked notebook's
//     sync state on a connection of its own): within 1.5x of the wire;
//   - a note pass sending 1,000 new notes, against the same 1,000 bodies sent by createNote:
//     within 3x;
//   - a note pass over 1,000 notes in step, against one findNotesMetadata page and one getNote:
//     within 3x.
#include "base/Localized.h"
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/StoreQuery.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/store/Context.h"
#include "support/FakeNoteService.h"
#include "support/NoteServiceFakes.h"
#include "support/WaitUntil.h"
#include "sync/evernote/Evernote.h"
#include "sync/evernote/NoteEnmlEncoder.h"
#include "sync/evernote/NoteSyncOperation.h"
#include "sync/evernote/SyncCheckOperation.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Both sides talk to the same service with the same account, so the ratio shows what the operation
// adds to the bare calls. The service is filled once, before any timing, and neither side adds
// notebooks to it here.
void BM_SyncCheck(benchmark::State &state)
{
    vltest::FakeNoteService service;
    const std::string stack = localized("AppName").toStdString();
    for (int i = 0; i < 1000; ++i)
        service.addNotebook("Notebook " + std::to_string(i), stack);
    // A share and the linked notebook pointing to it are joined by the key alone: "key-7" leads to
    // notebook "shared-7" with token "share-token-7". Distinct keys give the 50 linked notebooks
    // separate sync states to ask for.
    for (int i = 0; i < 50; ++i) {
        const std::string key = "key-" + std::to_string(i);
        vltest::FakeNoteService::Share share;
        share.notebookGuid = "shared-" + std::to_string(i);
        share.shareToken = "share-token-" + std::to_string(i);
        service.addShare(key, share);
        service.addLinkedNotebook("Shared " + std::to_string(i), key);
    }
    NoteServiceAccount account;
    account.config.host = service.host();
    account.config.consumerKey = vltest::FakeNoteService::kConsumerKey;
    account.config.consumerSecret = vltest::FakeNoteService::kConsumerSecret;
    account.token = vltest::FakeNoteService::kToken;
    account.noteStoreUrl = QUrl(QString::fromStdString(service.noteStoreUrl()));
    vltest::RecordedReports host;
    // A first check fills the link map, as the first check of an account does.
    SyncCheckOperation(QVariantMap { { "lastsyncusn", 0 } }, host, account).start();

    const auto ours = [&] {
        // Starting from 0 again makes this the same full check on each run, instead of one that
        // continues from the run before. The result is read straight after start(), so the check
        // must have ended by the time start() returns.
        auto check
            = std::make_shared<SyncCheckOperation>(QVariantMap { { "lastsyncusn", 0 } }, host, account);
        check->start();
        // A missing result becomes an empty map and counts as 0 notebooks, so it fails here like a
        // short list does. The 1000 is the stack's notebooks; the 50 linked ones must not appear
        // in this list.
        if (host.result.value_or(QVariantMap()).value("notebooks").toList().size() != 1000)
            state.SkipWithError("the check did not list every notebook");
    };
    const auto reference = [&] {
        Evernote wire(account);
        edam::SyncChunkFilter filter;
        filter.__set_includeNotes(true);
        filter.__set_includeNotebooks(true);
        filter.__set_includeResources(true);
        // Starts at 0 as the check's lastsyncusn does, so both sides ask from the same point.
        wire.getFilteredSyncChunk(0, 100, filter);
        wire.listNotebooks();
        for (const edam::LinkedNotebook &linked : wire.listLinkedNotebooks())
            wire.getLinkedSyncState(linked);
    };
    vlbench::againstReference(state, ours, reference, "wire_ms");
}
BENCHMARK(BM_SyncCheck)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kPassNotes = 1000;

// A store with one notebook of 1,000 notes, on the test service.
struct PassSetup
{
    PassSetup()
        : services(home.path() + "/data")
    {
        AppStoreServices::setCurrent(&services);
        CvModelTool &tool = *CvModelTool::sharedInstance();
        auto topic = store::recordCast<CvTopic>(tool.managedObjectContext()->insertNewObject(entity::kTopic));
        topic->setTopicid("BENCH");
        topic->setTitle("Bench 0");
        topic->setLocalbookmd5("0123456789abcdef0123456789abcdef");
        for (int i = 0; i < kPassNotes; ++i) {
            auto note = store::recordCast<CvBookNote>(
                tool.managedObjectContext()->insertNewObject(entity::kBookNote));
            // Padded to four digits, N0000 to N0999, so the ids have one length and sort in the
            // order of i.
            note->setNoteid(QString("N%1").arg(i, 4, 10, QChar('0')));
            note->setTopicid("BENCH");
            // Pages run from 1 to 9 and wrap: i = 8 gives page 9, i = 9 gives page 1 again.
            note->setStartpage(i % 9 + 1);
            note->setStartpos("1.0,2.0");
            note->setNotetitle(QString("Note %1").arg(i));
            // Eight repeats make a passage of some length: for i = 7 the phrase has 30 characters,
            // so the text has 240.
            note->setHighlight_text(QString("passage %1 of a bench notebook ").arg(i).repeated(8));
            note->setNotesAndUpdateMediaList(
                { QVariantMap { { "type", CvBookNote::kTextNote }, { "text", "a comment #bench" } } });
        }
        EditCommit::save(EditCommit::Notice::ByCaller);
    }
    // Runs before the members are destroyed, so the current-services pointer is cleared while
    // services still exists and never dangles.
    ~PassSetup() { AppStoreServices::setCurrent(nullptr); }
    // One note pass of the notebook, run as the engine runs it.
    QVariantMap pass()
    {
        fnd::OperationQueue queue;
        auto operation = std::make_shared<NoteSyncOperation>("BENCH", reports, vltest::accountOf(service));
        queue.addOperation(operation);
        vltest::waitUntil([&] { return operation->isFinished(); }, 600000);
        queue.waitUntilAllOperationsAreFinished();
        // Delivers what is still queued for this thread, so that a report posted from the worker
        // has arrived before passes is read.
        QCoreApplication::processEvents();
        const QVariantMap last = reports.passes.value(reports.passes.size() - 1);
        // Keeps the mark and the notebook guid for the next pass, which is given the same reports.
        // A pass that reports no mark leaves the stored one as it was.
        if (last.contains("mark"))
            reports.marks.insert("BENCH",
                QVariantMap {
                    { "mark", last.value("mark") }, { "notebookGuid", last.value("notebookGuid") } });
        return last;
    }
    // The notebook unbound again, under a new name: the next pass sends every note anew.
    void unbind(int round)
    {
        // The service's notebook id, the title and the marks have to change together: an id or a
        // mark left behind would still tie the topic to the notebook of the last round.
        auto topic = CvModelTool::sharedInstance()->getTopicFromId("BENCH");
        topic->clear(attr::kEvernoteid);
        topic->setTitle(QString("Bench %1").arg(round));
        reports.marks.clear();
        EditCommit::save(EditCommit::Notice::ByCaller);
    }

    // The order of these members matters. The services open their store under home, so home is
    // built first; destruction runs the other way, closing the store before the directory is
    // removed.
    QTemporaryDir home;
    vltest::FakeNoteService service;
    AppStoreServices services;
    vltest::RecordedReports reports;
};

void BM_SendNewNotes(benchmark::State &state)
{
    PassSetup setup;
    // The reference's bodies: the same notes as the pass writes them.
    std::vector<edam::Note> bodies;
    {
        // Encoded once, ahead of the timing, so the reference pays for sending alone while the
        // pass also pays for reading and encoding its notes.
        CvModelTool &tool = *CvModelTool::sharedInstance();
        for (const auto &note :
            StoreQuery(tool.managedObjectContext(), entity::kBookNote, "topicid = %@", { "BENCH" })
                .as<CvBookNote>()) {
            edam::Note body;
            NoteEnmlEncoder::encode(*note, body, {}, {});
            bodies.push_back(body);
        }
    }
    // The reference writes to a notebook of its own, so its notes never mix with those of the
    // notebook the pass is bound to.
    edam::Notebook target;
    target.__set_name("Reference");
    const std::string notebook
        = Evernote(vltest::accountOf(setup.service))
              .createNotebook(Evernote(vltest::accountOf(setup.service)).ownTarget(), target)
              .guid;
    int round = 0;
    const auto ours = [&] {
        if (setup.pass().value("upload").toInt() < kPassNotes)
            state.SkipWithError("the pass did not send every note");
    };
    const auto reference = [&] {
        Evernote wire(vltest::accountOf(setup.service));
        const NoteStoreTarget own = wire.ownTarget();
        // Taken by value because the guid is set on the copy; the prepared bodies stay unchanged
        // for the next run.
        for (edam::Note body : bodies) {
            body.__set_notebookGuid(notebook);
            wire.createNote(own, body);
        }
    };
    // The increment comes first, so the first unbinding names the topic "Bench 1"; "Bench 0" is
    // already used by the constructor.
    vlbench::againstReference(state, ours, reference, "createNote_ms", [&] { setup.unbind(++round); });
}
// Each reference run leaves another 1,000 notes on the service, and they are not removed between
// runs; the fixed iteration count limits that growth.
BENCHMARK(BM_SendNewNotes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_UnchangedPass(benchmark::State &state)
{
    PassSetup setup;
    // Two passes before timing: the first sends the 1,000 notes and binds the notebook, the second
    // runs with the mark the first one left. The timed passes should then find nothing to move.
    setup.pass();
    setup.pass();
    // Read after the passes, since the topic has no service id until one has bound it.
    const std::string notebook
        = CvModelTool::sharedInstance()->getTopicFromId("BENCH")->string(attr::kEvernoteid).toStdString();
    const auto ours = [&] {
        const QVariantMap done = setup.pass();
        if (done.value("upload").toInt() + done.value("download").toInt() != 0)
            state.SkipWithError("the pass was not an unchanged one");
    };
    const auto reference = [&] {
        Evernote wire(vltest::accountOf(setup.service));
        const NoteStoreTarget own = wire.ownTarget();
        edam::NoteFilter filter;
        filter.__set_notebookGuid(notebook);
        filter.__set_order(4);
        filter.__set_ascending(false);
        // A page of 1,000 from offset 0 is enough for all kPassNotes notes; raising that constant
        // means raising this limit or fetching more pages.
        const edam::NotesMetadataList page = wire.findNotesMetadata(own, filter, 0, 1000);
        // front() needs a page that is not empty, which relies on the setup passes having sent the
        // notes.
        wire.getNote(own, page.notes.front().guid, true, true);
    };
    vlbench::againstReference(state, ours, reference, "wire_ms");
}
BENCHMARK(BM_UnchangedPass)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the application object and the benchmarks, so that paths derived from the
    // home directory resolve to the temporary one.
    vlbench::useTemporaryHome();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
