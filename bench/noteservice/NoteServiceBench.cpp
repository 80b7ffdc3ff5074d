// A sync check of an account with 1,000 notebooks in the application's stack and 50 linked
// notebooks, on the loopback test service, against the same Thrift calls made by the generated
// client alone (the sync chunk, the notebooks, the linked notebooks and each linked notebook's
// sync state on a connection of its own): the check's own work must stay within 1.5x of the wire.
#include "base/Localized.h"
#include "bench/AgainstReference.h"
#include "support/FakeNoteService.h"
#include "support/NoteServiceFakes.h"
#include "sync/evernote/Evernote.h"
#include "sync/evernote/SyncCheckOperation.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_SyncCheck(benchmark::State &state)
{
    vltest::FakeNoteService service;
    const std::string stack = localized("AppName").toStdString();
    for (int i = 0; i < 1000; ++i)
        service.addNotebook("Notebook " + std::to_string(i), stack);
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
        auto check
            = std::make_shared<SyncCheckOperation>(QVariantMap { { "lastsyncusn", 0 } }, host, account);
        check->start();
        if (host.result.value_or(QVariantMap()).value("notebooks").toList().size() != 1000)
            state.SkipWithError("the check did not list every notebook");
    };
    const auto reference = [&] {
        Evernote wire(account);
        edam::SyncChunkFilter filter;
        filter.__set_includeNotes(true);
        filter.__set_includeNotebooks(true);
        filter.__set_includeResources(true);
        wire.getFilteredSyncChunk(0, 100, filter);
        wire.listNotebooks();
        for (const edam::LinkedNotebook &linked : wire.listLinkedNotebooks())
            wire.getLinkedSyncState(linked);
    };
    vlbench::againstReference(state, ours, reference, "wire_ms");
}
BENCHMARK(BM_SyncCheck)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
