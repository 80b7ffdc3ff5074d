// Writing a notebook package with its books (the reader pane's package command after "YesButton")
// for a notebook of 5,000 notes whose three books are 50 MB each, against Info-ZIP's
// `zip -6 -j` of the same files (the notebook's store and the three books) in the same run.
//
// Ours: NotebookPackageWriter::write, which exports the store, copies the books into its folder
// and zips them. Reference: the store exported once beforehand and the three library files zipped
// by `zip -6 -j`. The books are made once, before the timed passes, in the temporary home (removed
// at exit): half of each book deflates well, half not at all, as PDF files with text and images
// do. Before each pair (untimed) the outputs of the last pair are removed. "zip_ms" is the
// reference and "ratio" ours over it. Goal: ratio within 1.3.
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "support/FakeAppServices.h"

#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "study/NotebookPackageWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kNotes = 5000;
constexpr qint64 kBookBytes = 50ll * 1024 * 1024;
const QString kTopic = QStringLiteral("PACKAGE_TOPIC");

QString bookId(int n)
{
    return QStringLiteral("%1").arg(n, 32, 10, QLatin1Char('0'));
}

// 64 KB blocks, alternating text that deflates well and noise that does not.
bool writeBook(const QString &path, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text
        = QByteArray("BT /F1 11 Tf 72 712 Td (Cells divide and grow.) Tj ET\n").repeated(1200).left(65536);
    QByteArray noise(65536, Qt::Uninitialized);
    for (qint64 written = 0, block = 0; written < kBookBytes; written += 65536, ++block) {
        if (block % 2) {
            for (char &c : noise) {
                seed = seed * 1664525u + 1013904223u;
                c = char(seed >> 24);
            }
            if (file.write(noise) != noise.size())
                return false;
        } else if (file.write(text) != text.size()) {
            return false;
        }
    }
    return true;
}

struct Library
{
    vltest::FakeAppServices services;
    std::unique_ptr<AppStoreServices> store;
    QStringList bookPaths;
    QString referenceStore;
    QString referenceZip;
    NotebookPackageWriter::Result last;

    Library()
    {
        store = std::make_unique<AppStoreServices>(fnd::StandardFolders::dataFolder());
        AppStoreServices::setCurrent(store.get());
        store->applicationDidFinishLaunching();
        store::Context &context = *store->managedObjectContext();
        const QString docs = fnd::StandardFolders::documentsFolder();
        QStringList ids;
        for (int n = 0; n < 3; ++n) {
            const QString path = docs + QStringLiteral("/book%1.pdf").arg(n);
            if (!writeBook(path, 7 + n))
                qFatal("the bench's books cannot be written");
            bookPaths << path;
            auto book = context.insertNewObject(QStringLiteral("Book"));
            book->setValue(attr::kMd5, bookId(n));
            book->setValue(attr::kFile, QStringLiteral("book%1.pdf").arg(n));
            book->setValue(attr::kBookurl, path);
            ids << bookId(n);
        }
        auto topic = store::recordCast<CvTopic>(context.insertNewObject(QStringLiteral("Topic")));
        topic->setTopicid(kTopic);
        topic->setString(attr::kTitle, QStringLiteral("Cell Biology"));
        topic->setString(attr::kLocalbookmd5, ids.first());
        topic->setString(attr::kBooklist, ids.mid(1).join(QLatin1Char('|')));
        for (int i = 0; i < kNotes; ++i) {
            auto note = store::recordCast<CvBookNote>(context.insertNewObject(QStringLiteral("BookNote")));
            note->setNoteid(QStringLiteral("NOTE-%1").arg(i));
            note->setTopicid(kTopic);
            note->setBookmd5(ids.at(i % 3));
            note->setNotetitle(QStringLiteral("Note %1: how cells divide and grow").arg(i));
        }
        CvModelTool::sharedInstance()->savedb();
        const QString reference = fnd::StandardFolders::cacheFolder() + QStringLiteral("/package-reference");
        QDir().mkpath(reference);
        referenceStore = reference + QStringLiteral("/Cell Biology.vellorances");
        referenceZip = reference + QStringLiteral("/reference.zip");
        if (!CvModelTool::sharedInstance()->exportNotebook(kTopic, referenceStore, false))
            qFatal("the reference store cannot be exported");
    }
    ~Library() { AppStoreServices::setCurrent(nullptr); }

    void clean()
    {
        NotebookPackageWriter::discard(last);
        last = {};
        QFile::remove(referenceZip);
    }
    bool writePackage()
    {
        last = NotebookPackageWriter::write(kTopic, true);
        return !last.path.isEmpty();
    }
    bool zipReference()
    {
        QProcess zip;
        zip.start(QStringLiteral("zip"),
            QStringList { QStringLiteral("-6"), QStringLiteral("-j"), QStringLiteral("-q"), referenceZip,
                referenceStore }
                + bookPaths);
        return zip.waitForFinished(-1) && zip.exitCode() == 0;
    }
};

void BM_NotebookPackageWithBooks(benchmark::State &state)
{
    vlbench::guiApplicationInTemporaryHome("bench_notebookpackage");
    auto library = std::make_unique<Library>();
    bool failed = false;
    vlbench::againstReference(
        state, [&] { failed |= !library->writePackage(); }, [&] { failed |= !library->zipReference(); },
        "zip_ms", [&] { library->clean(); });
    library->clean();
    if (failed)
        state.SkipWithError("a pass did not write its archive");
    library.reset();
}

} // namespace

BENCHMARK(BM_NotebookPackageWithBooks)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
