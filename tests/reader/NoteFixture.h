#pragma once
// Notes over a small PDF for the selection list and hit test tests: a store of their own (the
// notes are records, the composed pictures media items), a document of six 600 x 800 pages each
// with five lines of text near the top (x 72..~300, y ~664..754) and a red square (100..300 on
// both axes) without text, opened both by the engine (whose pictures are PageBitmaps, as the
// reader's are) and as a platform document.
#include "model/ModelTestSupport.h"

#include "base/media/MediaImageSources.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "pdf/view/BridgeFixture.h"
#include "pdf/view/PageBitmap.h"
#include "platform/pdfkit/PdfDocument.h"
#include "reader/NoteSelectionList.h"
#include "support/PdfBuilder.h"
#include "support/TestHome.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace vltest {

// Pages 600 x 800 (or w x h) with five text lines and a red square; `extra` joins each page.
inline std::string notePagesDocument(int pages, int w = 600, int h = 800, const std::string &extra = {})
{
    PdfBuilder pdf;
    const int tree = pdf.reserve();
    const int font
        = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    std::string kids;
    for (int p = 1; p <= pages; ++p) {
        std::string content = "1 0 0 rg 100 100 200 200 re f\n0 0 0 rg BT /F1 14 Tf 72 740 Td 18 TL\n";
        for (int line = 1; line <= 5; ++line)
            content += "(Line " + std::to_string(line) + " of page " + std::to_string(p)
                + " says hello.) Tj T*\n";
        content += "ET";
        const int contents = pdf.add(PdfBuilder::stream("", content));
        kids += PdfBuilder::ref(pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(tree) + " /MediaBox [0 0 "
                    + std::to_string(w) + " " + std::to_string(h) + "] " + extra
                    + " /Resources << /Font << /F1 " + PdfBuilder::ref(font) + " >> >> /Contents "
                    + PdfBuilder::ref(contents) + " >>"))
            + " ";
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    return pdf.build(pdf.add("<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + " >>"));
}

// The reader's render callbacks as far as pictures of selections go: PageBitmap handles.
inline PdfViewCallbacks pageBitmapCallbacks()
{
    PdfViewCallbacks table;
    table.takeRenderedPixels = [](void *, const unsigned char *samples, int w, int h, void *) -> void * {
        return new PageBitmap(samples, w, h);
    };
    table.releasePixels = [](void *, void *bitmap) { delete static_cast<PageBitmap *>(bitmap); };
    return table;
}

// A document opened by the engine and as a platform document.
struct OpenDocument
{
    explicit OpenDocument(const std::string &bytes)
        : path(writeDocument(bytes))
        , callbacks(pageBitmapCallbacks())
        , bridge(path.toStdString(), &callbacks)
        , document(pdfkit::PdfDocument::open(path))
    {
    }
    NoteSelectionList::Context context(CvModelTool *tool = nullptr, bool withDocument = true) const
    {
        return { bridge.handle, bridge.handle, withDocument ? document.get() : nullptr, tool };
    }

    QString path;
    PdfViewCallbacks callbacks;
    Bridge bridge;
    std::unique_ptr<pdfkit::PdfDocument> document;

private:
    static QString writeDocument(const std::string &bytes)
    {
        const std::string path = makeTempDir("notes") + "/notes.pdf";
        PdfBuilder::writeFile(path, bytes);
        return QString::fromStdString(path);
    }
};

// Notes are records of a private store; media pictures load from it.
class NoteStoreTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        MediaImageSources::setMediaData(
            [](const QString &md5) { return CvModelTool::sharedInstance()->getMediaFromHash(md5); });
    }
    void TearDown() override
    {
        MediaImageSources::setMediaData({});
        StoreTest::TearDown();
    }

    // A note from (startPage, startpos) to (endPage, endpos).
    std::shared_ptr<CvBookNote> note(
        const QString &noteid, int startPage, const QString &startpos, int endPage, const QString &endpos)
    {
        auto n = store::recordCast<CvBookNote>(main()->insertNewObject(QStringLiteral("BookNote")));
        n->setNoteid(noteid);
        n->setStartpage(startPage);
        n->setEndpage(endPage);
        n->setStartpos(startpos);
        n->setEndpos(endpos);
        return n;
    }
};

} // namespace vltest
