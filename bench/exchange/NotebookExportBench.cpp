// The notebook exports a user waits for, against LibreOffice writing the same document, in the
// same run, over a generated notebook of 2,000 notes (titles of 2-12 words, excerpts of 20-60
// words, trees of 1-25 notes) with 200 pictures and a comment on every fifth note.
//   Reference R: `soffice --headless --convert-to docx` of one HTML file (opened as a text
//             document) holding the same titles
//             (headings by depth), excerpts, comments and pictures (PNG files beside it), with a
//             LibreOffice profile of its own made before the timing.
//   WordExport: the ".docx" export run on an operation queue from its start to the finished file.
//             Goal: at most 0.5 x R (counter "ratio").
//   OutlineExport, MindMapExport: the ".oo3" and ".mmap" exports the same way, timed alone.
//   AnkiExport: the deck package of the 2,000 notes as cards (each picture a card's media), run on
//             an operation queue from its start to the finished package, against the `sqlite3`
//             shell running the same statements (the collection's `.dump`: schema, rows,
//             statistics and indexes in one transaction) into a copy of the package's folder and
//             `zip -6` of that folder. Goal: at most 1.5 x the reference (counter "ratio").
#include "base/MD5Additions.h"
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "bench/mindmap/RandomWords.h"
#include "bench/notebook/NotebookTrees.h"
#include "exchange/AnkiExportOperation.h"
#include "exchange/ExportNoteTable.h"
#include "exchange/MindMapExportOperation.h"
#include "exchange/OutlineExportOperation.h"
#include "exchange/WordExportOperation.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/services/FakeSavePanel.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <random>

namespace {

constexpr int kNotes = 2000;
constexpr int kPictures = 200;
const QString kBook = QString(32, QLatin1Char('b'));
const QString kTopic = QStringLiteral("T");

// A picture of its own for each index: a gradient with a disc, as a photo-sized PNG.
QByteArray picture(int index)
{
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 480, 320);
    g.setColorAt(0, QColor::fromHsv(index * 7 % 360, 160, 230));
    g.setColorAt(1, QColor::fromHsv(index * 13 % 360, 200, 90));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor::fromHsv(index * 29 % 360, 255, 255));
    p.drawEllipse(QPointF(80 + index % 320, 160), 60, 60);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> services;
    services::FakeSavePanel panel;
    QString htmlFile; // the reference's input, its pictures beside it
    QString officeProfile;
    QString officeOut;
    QList<std::shared_ptr<CvBookNote>> notes; // every note, in id order
    QString ankiFolder; // the reference's package folder: its media and media map
    QString ankiStatements; // the collection as SQL statements
    QString ankiArchive; // the reference's package

    Fixture()
    {
        services = std::make_unique<AppStoreServices>(dir.filePath(QStringLiteral("store")));
        AppStoreServices::setCurrent(services.get());
        store::Context &context = *services->managedObjectContext();
        notebookbench::seedNotebookTrees(context, kBook, kNotes, 23, true);
        CvModelTool *tool = CvModelTool::sharedInstance();
        std::mt19937 random(5);
        for (int i = 0; i < kNotes; ++i) {
            const auto note = tool->getNoteFromId(QStringLiteral("n%1").arg(i));
            if (i % 10 == 0 && i / 10 < kPictures) {
                const QByteArray png = picture(i / 10);
                const QString md5 = DataMD5Hex(png);
                auto media = context.insertNewObject(QStringLiteral("Media"));
                media->setValue(QStringLiteral("md5"), md5);
                media->setValue(QStringLiteral("data"), png);
                note->setHighlight_pic({ { QStringLiteral("paint"), md5 } });
            }
            if (i % 5 == 0)
                note->setNotes({ QVariantMap { { QStringLiteral("type"), QStringLiteral("TextNote") },
                    { QStringLiteral("text"), mindmapbench::words(random, 12) } } });
        }
        tool->savedb();
        for (int i = 0; i < kNotes; ++i)
            notes << tool->getNoteFromId(QStringLiteral("n%1").arg(i));
        services::SavePanel::setCurrent(&panel);
    }
    ~Fixture()
    {
        services::SavePanel::setCurrent(nullptr);
        AppStoreServices::setCurrent(nullptr);
    }

    // The same notes as the export writes them: in outline order, each title a heading of its
    // depth, then its excerpt, its picture and its comments.
    void writeReferenceInput()
    {
        const QString folder = dir.filePath(QStringLiteral("html"));
        QDir().mkpath(folder);
        QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>T</title></head><body>\n");
        const ExportNoteTable table = ExportNoteTable::build(kTopic);
        for (const auto &entry : table.entries()) {
            const CvBookNote &note = *entry->note;
            const int level = std::min(entry->level + 1, 6);
            html += QStringLiteral("<h%1>%2</h%1>\n").arg(level).arg(escaped(note.notetitle()));
            html += QStringLiteral("<p>%1</p>\n").arg(escaped(note.highlight_text()));
            const QString paint = note.highlight_pic().value(QStringLiteral("paint")).toString();
            if (!paint.isEmpty()) {
                const QString file = paint + QStringLiteral(".png");
                QFile out(folder + QLatin1Char('/') + file);
                if (out.open(QIODevice::WriteOnly))
                    out.write(CvModelTool::sharedInstance()->getMediaFromHash(paint));
                html += QStringLiteral("<p><img src=\"%1\"></p>\n").arg(file);
            }
            for (const QVariant &item : note.notes())
                html += QStringLiteral("<p><i>%1</i></p>\n")
                            .arg(escaped(item.toMap().value(QStringLiteral("text")).toString()));
        }
        html += QStringLiteral("</body></html>\n");
        htmlFile = folder + QStringLiteral("/notebook.html");
        QFile out(htmlFile);
        if (out.open(QIODevice::WriteOnly))
            out.write(html.toUtf8());
    }

    // The office reference's input and profile, made on first use, untimed.
    void prepareOffice()
    {
        if (!officeProfile.isEmpty())
            return;
        writeReferenceInput();
        officeProfile = dir.filePath(QStringLiteral("office-profile"));
        officeOut = dir.filePath(QStringLiteral("office-out"));
        convertWithOffice();
    }

    void convertWithOffice()
    {
        QDir(officeOut).removeRecursively();
        QProcess office;
        office.start(QStringLiteral("soffice"),
            { QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(officeProfile).toString(),
                QStringLiteral("--headless"), QStringLiteral("--infilter=HTML (StarWriter)"),
                QStringLiteral("--convert-to"), QStringLiteral("docx:MS Word 2007 XML"),
                QStringLiteral("--outdir"), officeOut, htmlFile });
        office.waitForFinished(600000);
        if (!QFileInfo::exists(officeOut + QStringLiteral("/notebook.docx")))
            qFatal("soffice wrote no document: %s", office.readAllStandardError().constData());
    }

    // Runs one export until its file is written and offered; the panel is then answered with
    // `saveAs` (empty: cancelled).
    void runExport(const std::shared_ptr<fnd::Operation> &operation, const std::function<QString()> &written,
        const QString &saveAs = {})
    {
        fnd::OperationQueue queue(QStringLiteral("export bench"));
        queue.addOperation(operation);
        // The main thread sleeps between events (a tick wakes it to look again), as an application
        // waiting on an export does, and leaves the cores to the export.
        QTimer tick;
        tick.start(5);
        while (!operation->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (written().isEmpty())
            qFatal("the export wrote nothing");
        QCoreApplication::processEvents(); // the hand-over opens the panel
        if (!panel.isOpen())
            qFatal("the export offered nothing");
        panel.complete(saveAs);
    }
    void runExport(const std::shared_ptr<NotebookExportOperation> &operation)
    {
        runExport(operation, [&] { return operation->exportFilePath(); });
    }
    void runAnki(const QString &saveAs = {})
    {
        const auto operation = std::make_shared<AnkiExportOperation>(notes, QStringLiteral("T"));
        runExport(
            operation, [&] { return operation->archivePath(); }, saveAs);
    }

    // The Anki reference's input, made from one package of ours, untimed: its folder without the
    // collection, and the collection as the statements that make it.
    void prepareAnki()
    {
        if (!ankiFolder.isEmpty())
            return;
        const QString package = dir.filePath(QStringLiteral("first.apkg"));
        runAnki(package);
        ankiFolder = dir.filePath(QStringLiteral("anki"));
        ankiStatements = dir.filePath(QStringLiteral("collection.sql"));
        ankiArchive = dir.filePath(QStringLiteral("reference.apkg"));
        tool(QStringLiteral("unzip"), { QStringLiteral("-q"), package, QStringLiteral("-d"), ankiFolder });
        const QString collection = ankiFolder + QStringLiteral("/collection.anki2");
        QProcess dump;
        dump.setStandardOutputFile(ankiStatements);
        dump.start(QStringLiteral("sqlite3"), { collection, QStringLiteral(".dump") });
        if (!dump.waitForFinished(600000) || dump.exitCode() != 0)
            qFatal("sqlite3 did not dump the collection");
        QFile::remove(collection);
    }
    // The reference's pass: the collection made by the shell, then the folder zipped.
    void ankiReference()
    {
        QProcess shell;
        shell.setStandardInputFile(ankiStatements);
        shell.start(QStringLiteral("sqlite3"), { ankiFolder + QStringLiteral("/collection.anki2") });
        if (!shell.waitForFinished(600000) || shell.exitCode() != 0)
            qFatal("sqlite3 failed: %s", shell.readAllStandardError().constData());
        tool(QStringLiteral("zip"),
            { QStringLiteral("-6"), QStringLiteral("-q"), QStringLiteral("-r"), ankiArchive,
                QStringLiteral(".") },
            ankiFolder);
    }
    // Untimed before each pass: neither pass finds the other's output.
    void clearAnkiReference()
    {
        QFile::remove(ankiFolder + QStringLiteral("/collection.anki2"));
        QFile::remove(ankiArchive);
    }

    static void tool(const QString &program, const QStringList &arguments, const QString &folder = {})
    {
        QProcess process;
        process.setWorkingDirectory(folder);
        process.start(program, arguments);
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_WordExport(benchmark::State &state)
{
    Fixture &f = fixture();
    f.prepareOffice();
    vlbench::againstReference(
        state, [&] { f.runExport(std::make_shared<WordExportOperation>(kTopic, QVariantMap())); },
        [&] { f.convertWithOffice(); }, "soffice_ms");
}
BENCHMARK(BM_WordExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OutlineExport(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        f.runExport(std::make_shared<OutlineExportOperation>(kTopic, QVariantMap()));
}
BENCHMARK(BM_OutlineExport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MindMapExport(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        f.runExport(std::make_shared<MindMapExportOperation>(kTopic, QVariantMap()));
}
BENCHMARK(BM_MindMapExport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AnkiExport(benchmark::State &state)
{
    Fixture &f = fixture();
    f.prepareAnki();
    vlbench::againstReference(
        state, [&] { f.runAnki(); }, [&] { f.ankiReference(); }, "sqlite3_zip_ms",
        [&] { f.clearAnkiReference(); });
}
BENCHMARK(BM_AnkiExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    vlbench::useTemporaryHome();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
