// Importing a PDF's own annotations as notes, on books made by a `mutool run` script: a yellow
// highlight becomes a note whose drawing is the highlight at 30 % opacity, a sticky note a note with
// its text as the one comment, a file attachment (and a highlight over it) a note with the file's
// bytes as a voice comment; each note is one undo step; a book without annotations makes none but
// still announces the refresh; annotations with an empty rectangle are passed over. The key search
// of annotation dictionaries on its own.
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/TestHome.h"

#include "base/MD5Additions.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvUndoManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Record.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"

#include <QFile>
#include <QProcess>

namespace {

// Four 600 x 800 pages with a line of text each. "annotated" adds a yellow highlight over page 1's
// line, a sticky note on page 2, and on page 3 a file attachment with a highlight over it, plus a
// sticky note on page 4 whose rectangle is empty. The script's rectangles have y downwards.
const char *const kScript = R"(
var doc = new PDFDocument();
var font = doc.addSimpleFont(new Font("Helvetica"), "Latin");
var texts = ["Marked words on the first page", "A sticky note", "An attached file", "Nothing here"];
for (var i = 0; i < texts.length; ++i) {
  var res = doc.addObject({ Font: { F1: font } });
  doc.insertPage(-1, doc.addPage([0, 0, 600, 800], 0, res, "BT /F1 24 Tf 72 700 Td (" + texts[i] + ") Tj ET"));
}
if (scriptArgs[1] == "annotated") {
  var mark = doc.loadPage(0).createAnnotation("Highlight");
  mark.setColor([1, 1, 0]);
  mark.setQuadPoints([[72, 80, 400, 80, 72, 110, 400, 110]]);
  mark.update();
  var sticky = doc.loadPage(1).createAnnotation("Text");
  sticky.setRect([100, 100, 120, 120]);
  sticky.setContents("Read this twice");
  sticky.update();
  var three = doc.loadPage(2);
  var file = doc.addStream("attached bytes\n", { Type: doc.newName("EmbeddedFile") });
  var spec = doc.addObject({ Type: doc.newName("Filespec"), F: doc.newString("notes.txt"), EF: { F: file } });
  var clip = three.createAnnotation("FileAttachment");
  clip.setRect([300, 300, 320, 320]);
  clip.getObject().put("FS", spec);
  clip.update();
  var over = three.createAnnotation("Highlight");
  over.setColor([1, 1, 0]);
  over.setQuadPoints([[290, 290, 340, 290, 290, 330, 340, 330]]);
  over.update();
  var flat = doc.loadPage(3).createAnnotation("Square");
  flat.setRect([200, 200, 300, 300]);
  flat.update();
  flat.getObject().put("Rect", [200, 500, 200, 500]);
}
doc.save(scriptArgs[0]);
)";

class AnnotationImportTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        window = std::make_shared<ui::Window>(QRectF(0, 0, 600, 800));
        reader = std::make_shared<BookViewController>();
        window->setRootViewController(reader);
        reader->view()->setFrame(QRectF(0, 0, 600, 800));
        ActiveReader::setReader(reader);
        insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T1") } });
        m_ids << fnd::NotificationCenter::defaultCenter().addHandler(
            QStringLiteral("RefreshAfterDBChange"), nullptr, [this](const fnd::Notification &n) {
                if (n.sender() == reader.get())
                    refreshes << n.userInfo();
            });
        m_ids << fnd::NotificationCenter::defaultCenter().addHandler(QStringLiteral("RefreshAfterUndoRedo"),
            nullptr,
            [this](const fnd::Notification &n) { undone << n.value(QStringLiteral("action")).toString(); });
    }
    void TearDown() override
    {
        for (auto id : m_ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        reader->closeBook();
        ActiveReader::setReader(nullptr);
        window->setRootViewController(nullptr);
        reader.reset();
        window.reset();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // Writes the book with mutool ("annotated" or "plain") and opens it in notebook T1.
    void openBook(const char *kind)
    {
        const QString script = QString::fromStdString(vltest::makeTempDir("annots")) + "/annots.js";
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kScript);
        file.close();
        const QString name = QStringLiteral("%1.pdf").arg(QLatin1String(kind));
        QProcess mutool;
        mutool.start("mutool", { "run", script, fnd::StandardFolders::documentsFolder() + "/" + name, kind });
        ASSERT_TRUE(mutool.waitForFinished(30000));
        ASSERT_EQ(mutool.exitCode(), 0) << mutool.readAllStandardError().toStdString();
        auto book = store::recordCast<CvBook>(insert(entity::kBook,
            { { attr::kMd5, QStringLiteral("0123456789abcdef0123456789abcdef") }, { attr::kFile, name } }));
        ASSERT_TRUE(reader->openBook(book, QStringLiteral("T1"), {}, std::nullopt));
    }
    // The imported notes by the page they start on.
    QMultiMap<int, std::shared_ptr<CvBookNote>> notesByPage()
    {
        QMultiMap<int, std::shared_ptr<CvBookNote>> out;
        for (const auto &note : tool()->getTopicNotes(QStringLiteral("T1")))
            out.insert(note->startpage().toInt(), note);
        return out;
    }

    vltest::FakeAppServices services;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<BookViewController> reader;
    QList<QVariantMap> refreshes;
    QStringList undone;

private:
    QList<fnd::NotificationCenter::ObserverId> m_ids;
};

// The one drawing an import appends to a note: the annotation's picture over its rectangle.
QVariantMap drawingOf(const CvBookNote &note)
{
    return note.highlights().isEmpty() ? QVariantMap() : note.highlights().last().toMap();
}

} // namespace

TEST_F(AnnotationImportTest, EachAnnotationBecomesANoteWithItsPictureTextAndAttachedFile)
{
    openBook("annotated");
    EXPECT_EQ(reader->importPdfAnnots(), 4) << "the empty rectangle is passed over";
    const auto notes = notesByPage();
    ASSERT_EQ(notes.size(), 4);
    ASSERT_EQ(notes.count(1), 1);
    ASSERT_EQ(notes.count(2), 1);
    ASSERT_EQ(notes.count(3), 2);
    EXPECT_EQ(notes.count(4), 0);
    for (const auto &note : notes) {
        SCOPED_TRACE(note->startpage().toInt());
        EXPECT_EQ(note->note_date(), fnd::Clock::now());
        EXPECT_TRUE(note->mindpos().isEmpty());
        EXPECT_FALSE(note->highlight_pic().value("paint").toString().isEmpty()) << "the page excerpt";
        const QVariantMap drawing = drawingOf(*note);
        EXPECT_EQ(drawing.value("pdf_page").toInt(), note->startpage().toInt());
        EXPECT_TRUE(tool()->hasMedia(drawing.value("paint").toString()));
    }

    const auto highlight = notes.value(1);
    EXPECT_EQ(highlight->highlight_style(), "tarnel-annotation1c");
    EXPECT_TRUE(highlight->notes().isEmpty()) << "no comments";
    const QVariantMap drawing = drawingOf(*highlight);
    const QRectF rect = drawing.value("pdf_rect").toRectF();
    EXPECT_TRUE(rect.contains(QPointF(200, 705))) << "over the line of text (y up)";
    const QImage picture = tool()->getImageFromHash(drawing.value("paint").toString());
    ASSERT_FALSE(picture.isNull());
    int strongest = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            strongest = std::max(strongest, qAlpha(picture.pixel(x, y)));
    EXPECT_NEAR(strongest, 0.3 * 255, 3) << "drawn at 30 % opacity";

    const auto sticky = notes.value(2);
    EXPECT_EQ(sticky->highlight_style(), "tarnel-annotation1c");
    ASSERT_EQ(sticky->notes().size(), 1);
    EXPECT_EQ(sticky->notes()[0].toMap().value("text").toString(), "Read this twice");
    EXPECT_EQ(sticky->notes()[0].toMap().value("type").toString(), "TextNote");

    const QByteArray bytes("attached bytes\n");
    for (const auto &attached : notes.values(3)) {
        SCOPED_TRACE(attached->highlights().size());
        EXPECT_EQ(attached->highlight_style(), "tarnel-annotation0");
        ASSERT_EQ(attached->notes().size(), 1);
        const QVariantMap voice = attached->notes()[0].toMap();
        EXPECT_EQ(voice.value("type").toString(), "AudioNote");
        EXPECT_EQ(voice.value("mp3"), QVariant(true));
        EXPECT_EQ(voice.value("audio").toString(), DataMD5Hex(bytes));
        EXPECT_EQ(tool()->getMediaFromHash(DataMD5Hex(bytes)), bytes);
    }

    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes[0].value("topicid").toString(), "T1");
    CvUndoManager::sharedInstance()->undo();
    ASSERT_TRUE(tool()->savedb());
    EXPECT_EQ(notesByPage().size(), 3) << "one undo takes one note away";
    EXPECT_TRUE(undone.contains("importPdfAnnotations"))
        << "the step of the import, around the new note's own";
}

TEST_F(AnnotationImportTest, ABookWithoutAnnotationsMakesNoNoteButStillAnnouncesTheRefresh)
{
    openBook("plain");
    EXPECT_EQ(reader->importPdfAnnots(), 0);
    EXPECT_TRUE(notesByPage().isEmpty());
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes[0].value("topicid").toString(), "T1");
}

TEST(FindKey, AnswersEveryValueUnderTheKeyAndAMapHoldingItAnswersItAlone)
{
    const QVariantMap inner { { "Rect", QVariantList { 1, 2, 3, 4 } },
        { "A", QVariantMap { { "Rect", 9 } } } };
    const struct
    {
        const char *why;
        QVariant tree;
        QVariantList found;
    } cases[] = {
        { "a map holding the key: its value alone, though later keys hold more", inner,
            { QVariantList { 1, 2, 3, 4 } } },
        { "maps and lists are searched in key order",
            QVariantMap { { "b", QVariantList { inner } }, { "a", QVariantMap { { "Rect", 7 } } } },
            { 7, QVariantList { 1, 2, 3, 4 } } },
        { "a list of maps", QVariantList { QVariantMap { { "Rect", 5 } }, 3, QVariantMap { { "Rect", 6 } } },
            { 5, 6 } },
        { "nothing under the key", QVariantMap { { "x", QVariantList { 1, QVariantMap { { "y", 2 } } } } },
            {} },
        { "not a container", QStringLiteral("Rect"), {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(BookViewController::findKey(QStringLiteral("Rect"), c.tree), c.found);
    }
}
