// The synced-folder passes over one notebook of 1,000 notes, each against the plainest way to do
// the same file or store work in the same run:
//   FirstPass:  the first pass into an empty folder, against the same archives written by the same
//               temporary-and-rename writer (SyncedFolder::write) in a loop. Goal: within 2x.
//   Unchanged:  a pass with nothing to do, against 1,000 QFileInfo looks and one SQL read of the
//               notes' sync fields. Goal: within 3x.
//   TakeIn:     a pass taking in 1,000 notes changed elsewhere, against reading and decoding the
//               same files with ArchiveCodec. Goal: within 3x.
//   BookFiles:  a book-file pass over 500 books of a synced folder, all recorded and in the
//               library, against QDirIterator with QFileInfo over the same tree. Goal: within 2x.
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/StoreQuery.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "sync/dropbox/BookFilePass.h"
#include "sync/dropbox/BookFileTables.h"
#include "sync/dropbox/LibraryPass.h"
#include "sync/dropbox/PassState.h"
#include "sync/dropbox/SyncFiles.h"
#include "sync/dropbox/SyncedFolder.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

constexpr int kNotes = 1000;
const QString kTopic = QStringLiteral("T1");
const QString kBook = QStringLiteral("0123456789abcdef0123456789abcdef");

QString noteId(int i)
{
    return QStringLiteral("N%1").arg(i, 5, 10, QLatin1Char('0'));
}

// One computer: a store with the notebook's notes, its defaults and pass state, over `linked`.
struct Side
{
    // Declared first so that it is destroyed last: the store and defaults inside it are gone
    // before the directory is removed.
    QTemporaryDir home;
    std::unique_ptr<AppStoreServices> services;
    std::unique_ptr<fnd::UserDefaults> defaults;
    std::unique_ptr<dropbox::SyncedFolder> folder;
    // The state and the modes live here and not in pass(), so that what one pass leaves in them is
    // there for the next.
    dropbox::PassState state;
    QHash<QString, int> modes;

    // Makes this side's store the current one, so the side built last is the one in use until
    // pass() or forget() switches. Without notes the store stays empty, as on a computer that has
    // yet to receive the notebook.
    Side(const QString &linked, bool withNotes)
    {
        services = std::make_unique<AppStoreServices>(home.path() + "/data");
        AppStoreServices::setCurrent(services.get());
        defaults = std::make_unique<fnd::UserDefaults>(home.path() + "/defaults.plist");
        folder = std::make_unique<dropbox::SyncedFolder>(linked);
        folder->makeFolder(folder->rootPath());
        // The notebook named by the argument is not needed: the hook commits whatever is pending
        // in the current store.
        state.saveAndRefresh = [](const QString &) { EditCommit::save(EditCommit::Notice::ByCaller); };
        if (!withNotes)
            return;
        CvModelTool &tool = *CvModelTool::sharedInstance();
        auto topic = store::recordCast<CvTopic>(tool.managedObjectContext()->insertNewObject(entity::kTopic));
        topic->setTopicid(kTopic);
        topic->setTitle(QStringLiteral("Notebook"));
        topic->setLocalbookmd5(kBook);
        for (int i = 0; i < kNotes; ++i)
            tool.makeNote(noteId(i), kTopic, kBook)
                ->setValue(
                    attr::kHighlightText, QStringLiteral("passage %1 of the book, a sentence long").arg(i));
        EditCommit::save(EditCommit::Notice::ByCaller);
    }
    // Switches to this side's store first, since another Side may have been current. The pass
    // object is made anew for each call over the kept folder, state, defaults and modes. The
    // result is syncNotebook's count, which BM_TakeIn compares with the number of notes.
    qint64 pass()
    {
        AppStoreServices::setCurrent(services.get());
        dropbox::LibraryPass::Hooks hooks;
        hooks.save = [] { EditCommit::save(EditCommit::Notice::ByCaller); };
        dropbox::LibraryPass library(*folder, state, *CvModelTool::sharedInstance(), *defaults, modes, hooks);
        return library.syncNotebook(kTopic);
    }
    // Marks every note synced nowhere, so the next pass writes them all again.
    void forget()
    {
        AppStoreServices::setCurrent(services.get());
        CvModelTool &tool = *CvModelTool::sharedInstance();
        const auto context = tool.managedObjectContext();
        // The sync marks sit in two places, the usn on the note and the separate sync rows, and
        // both are cleared before one save. The pass state, modes and defaults are left as they
        // are.
        for (const auto &note : StoreQuery(context, entity::kBookNote).objects())
            note->setValue(attr::kUsn, QVariant());
        for (const auto &copy : StoreQuery(context, entity::kBookNoteSync).objects())
            context->deleteObject(copy);
        EditCommit::save(EditCommit::Notice::ByCaller);
    }
};

void clearFolder(const QString &folder)
{
    // Removes the folder itself along with its contents, so it has to be made again before
    // anything is written into it.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

void BM_FirstPass(benchmark::State &state)
{
    vlbench::guiApplicationInTemporaryHome("bench_synced_folder");
    QTemporaryDir linked;
    Side side(linked.path(), true);
    // Lies under the synced root, so clearing the root between pairs removes the reference
    // archives as well, and the folder must then be made again.
    const QString reference = side.folder->rootPath() + "/reference";
    QList<QByteArray> archives;
    AppStoreServices::setCurrent(side.services.get());
    // Encoded before the timing, so the reference pays for writing alone, while the pass also has
    // to work out what to write.
    for (int i = 0; i < kNotes; ++i)
        archives.append(CvModelTool::sharedInstance()->getNoteFromId(noteId(i))->jsonData());
    vlbench::againstReference(
        state, [&] { side.pass(); },
        [&] {
            for (int i = 0; i < kNotes; ++i)
                side.folder->write(
                    reference + "/" + dropbox::SyncFiles::noteFileName(noteId(i)), archives[i], {});
        },
        "writer_ms",
        [&] {
            // The folder and the store are put back together: an empty folder beside notes still
            // marked as synced would not be a first pass.
            clearFolder(side.folder->rootPath());
            QDir().mkpath(reference);
            side.forget();
        });
}
BENCHMARK(BM_FirstPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_Unchanged(benchmark::State &state)
{
    vlbench::guiApplicationInTemporaryHome("bench_synced_folder");
    QTemporaryDir linked;
    Side side(linked.path(), true);
    // This untimed pass writes the notebook's files, so the timed ones find nothing to do. They
    // leave folder and notes as they were, which is why no step between pairs is given.
    side.pass();
    const QString notebook = side.folder->rootPath() + "/" + kTopic;
    const QString storePath = side.services->storePath();
    vlbench::againstReference(
        state, [&] { side.pass(); },
        [&] {
            qint64 sum = 0;
            for (int i = 0; i < kNotes; ++i) {
                QFileInfo info(notebook + "/" + dropbox::SyncFiles::noteFileName(noteId(i)));
                // Without caching, size and time are asked of the file system and not taken from
                // values kept in the object.
                info.setCaching(false);
                sum += info.size() + info.lastModified().toMSecsSinceEpoch();
            }
            AppStoreServices::setCurrent(side.services.get());
            const auto rows
                = StoreQuery(CvModelTool::sharedInstance()->managedObjectContext(), entity::kBookNote,
                    QStringLiteral("topicid = %@"), { kTopic })
                      .properties({ attr::kNoteid, attr::kUsn, attr::kSynchash, attr::kSyncapphash })
                      .dictionaries();
            // Uses both results, so the compiler cannot drop the looks or the query as dead code.
            benchmark::DoNotOptimize(sum + rows.size());
        },
        "looks_ms");
}
BENCHMARK(BM_Unchanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TakeIn(benchmark::State &state)
{
    vlbench::guiApplicationInTemporaryHome("bench_synced_folder");
    QTemporaryDir linked;
    // The writer fills the linked folder once; its files then serve every reader and the decoding
    // reference.
    Side writer(linked.path(), true);
    writer.pass();
    const QString notebook = writer.folder->rootPath() + "/" + kTopic;
    // Stays null until the step between pairs makes it, so that step has to run before the first
    // timed pass.
    std::unique_ptr<Side> reader;
    vlbench::againstReference(
        state,
        [&] {
            // A fresh store lacks all the notes, so a full pass takes in exactly 1,000. Any other
            // count means less or different work was timed, and the run is marked as failed.
            const qint64 taken = reader->pass();
            if (taken != kNotes)
                state.SkipWithError("not every note was taken in");
        },
        [&] {
            for (int i = 0; i < kNotes; ++i) {
                QFile file(notebook + "/" + dropbox::SyncFiles::noteFileName(noteId(i)));
                file.open(QIODevice::ReadOnly);
                benchmark::DoNotOptimize(fnd::ArchiveCodec::decode(file.readAll()));
            }
        },
        "decode_ms",
        [&] {
            // A reader that has taken the notes in has nothing left to do, so each pair needs a
            // new one. The old one is destroyed first, which removes its store and home before the
            // next store becomes current.
            reader.reset();
            reader = std::make_unique<Side>(linked.path(), false);
            reader->services->managedObjectContext(); // the new store opens outside the timing
            // The files count as settled: they were written more than two seconds ago.
            fnd::Clock::setManual(QDateTime::currentDateTimeUtc().addSecs(5));
        });
    // The clock is shared by the whole process, so the manual time must not reach the benchmarks
    // that run after this one.
    fnd::Clock::setSystem();
}
BENCHMARK(BM_TakeIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_BookFiles(benchmark::State &state)
{
    constexpr int kBooks = 500;
    vlbench::guiApplicationInTemporaryHome("bench_synced_folder");
    QTemporaryDir linked;
    Side side(linked.path(), false);
    QTemporaryDir documents;
    dropbox::BookFileTables tables(*side.defaults);
    tables.addSyncPath(QStringLiteral("/Books"));
    CvModelTool &tool = *CvModelTool::sharedInstance();
    for (int i = 0; i < kBooks; ++i) {
        // Fifty books to a shelf make ten folders: book 137 lies in "Shelf 2".
        const QString folder = linked.path() + QStringLiteral("/Books/Shelf %1").arg(i / 50);
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/Book %1.pdf").arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray("%PDF-1.4 book ") + QByteArray::number(i));
        file.close();
        const QString identity = QStringLiteral("%1").arg(i, 64, 10, QLatin1Char('0'));
        auto book = tool.managedObjectContext()->insertNewObject(entity::kBook);
        book->setValue(attr::kMd5, identity.left(32));
        book->setValue(attr::kMd5long, identity);
        // The key is the path from the synced root, such as "/Books/Shelf 2/Book 137.pdf". The
        // time is read back from the closed file, so the record agrees with what a pass sees on
        // disk.
        tables.record(
            dropbox::BookFileTables::keyOf(QStringLiteral("/Books/Shelf %1/Book %2.pdf").arg(i / 50).arg(i)),
            identity, QFileInfo(path).lastModified().toMSecsSinceEpoch());
    }
    EditCommit::save(EditCommit::Notice::ByCaller);
    dropbox::BookFilePass::Setup setup;
    // Both folders point at one empty directory, so a file left by a copy, finished or not, shows
    // up in the check after the pass.
    setup.documentsFolder = documents.path();
    setup.temporaryFolder = documents.path();
    vlbench::againstReference(
        state,
        [&] {
            dropbox::BookFilePass(*side.folder, tables, tool, *side.defaults, setup).run();
            if (!QDir(documents.path()).isEmpty())
                state.SkipWithError("a recorded book was copied");
        },
        [&] {
            // Size and time of each file are read as well as its name, so the plain walk also pays
            // for looking at the 500 files.
            qint64 sum = 0;
            QDirIterator it(
                linked.path() + QStringLiteral("/Books"), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFileInfo info(it.next());
                sum += info.size() + info.lastModified().toMSecsSinceEpoch();
            }
            benchmark::DoNotOptimize(sum);
        },
        "iterator_ms");
}
BENCHMARK(BM_BookFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
