// The MindManager map import against a plain libxml2 parse of the same map document, in the same
// run, over a generated map of 5,001 topics (a central topic, 50 topics under it, 99 under each;
// titles of a few words, topic notes on one topic in ten, a relationship per 50 topics):
//   Import:    MindMapImportTool::importFromFile into a notebook: the document read by name from
//              the package, the guarded XML read, one note per topic with its comments and child
//              order, the links, the root appended and the edit stored.
//   Reference: xmlReadMemory of the same "Document.xml" bytes and xmlFreeDoc.
// Goal: the import within 20x of the reference (counter "ratio").
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "mindmap/MindMapImportTool.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <minizip/zip.h>

#include <cstdlib>

namespace {

const QString kBook = QString(32, QLatin1Char('a'));

QByteArray mapDocument()
{
    QByteArray relationships;
    int count = 0;
    auto topic = [&](const QByteArray &inner) {
        const QByteArray id = "t" + QByteArray::number(count);
        QByteArray out = "<ap:Topic OId=\"" + id + "\"><ap:Text PlainText=\"Topic "
            + QByteArray::number(count) + " reading notes&#10;map\"/>";
        if (count % 10 == 0)
            out += "<ap:NotesGroup><ap:NotesXhtmlData><html xmlns=\"http://www.w3.org/1999/xhtml\"><p>One "
                   "line</p><p>Two<br/>Three</p></html></ap:NotesXhtmlData></ap:NotesGroup>";
        if (count % 50 == 1 && count > 1) {
            relationships
                += "<ap:Relationship><ap:ConnectionGroup><ap:Connection><ap:ObjectReference OIdRef=\"" + id
                + "\"/></ap:Connection></"
                  "ap:ConnectionGroup><ap:ConnectionGroup><ap:Connection><ap:ObjectReference "
                  "OIdRef=\"t1\"/></ap:Connection></ap:ConnectionGroup></ap:Relationship>";
        }
        ++count;
        return out + inner + "</ap:Topic>";
    };
    QByteArray central;
    const QByteArray head = topic({}).chopped(int(strlen("</ap:Topic>")));
    QByteArray subs = "<ap:SubTopics>";
    for (int i = 0; i < 50; ++i) {
        QByteArray children = "<ap:SubTopics>";
        const QByteArray parentHead = topic({}).chopped(int(strlen("</ap:Topic>")));
        for (int j = 0; j < 99; ++j)
            children += topic({});
        subs += parentHead + children + "</ap:SubTopics></ap:Topic>";
    }
    central = head + subs + "</ap:SubTopics></ap:Topic>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ap:Map xmlns:ap=\"http://schemas.example.com/ap\" "
           "xmlns:cor=\"http://schemas.example.com/cor\"><ap:OneTopic>"
        + central + "</ap:OneTopic><ap:Relationships>" + relationships + "</ap:Relationships></ap:Map>";
}

void writePackage(const QString &path, const QByteArray &document)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    zip_fileinfo info {};
    if (!zf
        || zipOpenNewFileInZip(
               zf, "Document.xml", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION)
            != ZIP_OK
        || zipWriteInFileInZip(zf, document.constData(), unsigned(document.size())) != ZIP_OK
        || zipCloseFileInZip(zf) != ZIP_OK || zipClose(zf, nullptr) != ZIP_OK)
        std::abort();
}

void BM_ImportMap(benchmark::State &state)
{
    vlbench::guiApplicationInTemporaryHome("bench_mindmap_import");
    QTemporaryDir dir;
    AppStoreServices services(dir.path());
    AppStoreServices::setCurrent(&services);
    auto context = services.managedObjectContext();
    context->insertNewObject("Book")->setValue("md5", kBook);
    auto topic = context->insertNewObject("Topic");
    topic->setValue("topicid", QStringLiteral("T"));
    topic->setValue("localbookmd5", kBook);
    if (!CvModelTool::sharedInstance()->savedb())
        std::abort();

    const QByteArray document = mapDocument();
    const QString package = dir.path() + "/map.mmap";
    writePackage(package, document);
    vlbench::againstReference(
        state,
        [&] {
            if (MindMapImportTool().importFromFile(package, QStringLiteral("T")).isEmpty())
                std::abort();
        },
        [&] {
            xmlDoc *doc = xmlReadMemory(document.constData(), int(document.size()), nullptr, nullptr,
                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
            if (!doc)
                std::abort();
            xmlFreeDoc(doc);
        },
        "libxml2_parse_ms");
    state.counters["topics"] = 5001;
    AppStoreServices::setCurrent(nullptr);
}

} // namespace

BENCHMARK(BM_ImportMap)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
