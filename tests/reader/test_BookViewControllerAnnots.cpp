// Importing a PDF's own annotations as notes, on books made by a `mutool run` script: a yellow
// highlight becomes a note whose drawing is the highlight at 30 % opacity, a sticky note a note with
// its text as the one comment, an attached MP3 made with LAME (and a highlight over it) a note with
// the file's bytes as a voice comment, and so does an attached text file, which the note audio
// player then refuses with a message; each note is one undo step; a book without annotations makes
// none but still announces the refresh; annotations with an empty rectangle are passed over.
#include "reader/AnnotationImportFixture.h"

#include "base/MD5Additions.h"
#include "model/CvUndoManager.h"
#include "notes/comments/CvAudioPlayer.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/media/FakeAudioPlayback.h"
#include "support/Mp3Bytes.h"
#include "support/MutoolScript.h"
#include "support/TestHome.h"

#include <QFile>

namespace {

// Five 600 x 800 pages with a line of text each. "annotated" adds a yellow highlight over page 1's
// line, a sticky note on page 2, on page 3 an attached MP3 (the file named by the third argument)
// with a highlight over it, a square on page 4 whose rectangle is then emptied, and on page 5 an
// attached text file. The script's rectangles have y downwards.
const char *const kScript = R"(
var doc = new PDFDocument();
var font = doc.addSimpleFont(new Font("Helvetica"), "Latin");
var texts = ["Marked words on the first page", "A sticky note", "An attached sound", "Nothing here",
  "An attached text"];
for (var i = 0; i < texts.length; ++i) {
  var res = doc.addObject({ Font: { F1: font } });
  doc.insertPage(-1, doc.addPage([0, 0, 600, 800], 0, res, "BT /F1 24 Tf 72 700 Td (" + texts[i] + ") Tj ET"));
}
function attach(page, name, bytes) {
  var file = doc.addStream(bytes, { Type: doc.newName("EmbeddedFile") });
  var spec = doc.addObject({ Type: doc.newName("Filespec"), F: doc.newString(name), EF: { F: file } });
  var clip = page.createAnnotation("FileAttachment");
  clip.setRect([300, 300, 320, 320]);
  clip.getObject().put("FS", spec);
  clip.update();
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
  attach(three, "tone.mp3", readFile(scriptArgs[2]));
  var over = three.createAnnotation("Highlight");
  over.setColor([1, 1, 0]);
  over.setQuadPoints([[290, 290, 340, 290, 290, 330, 340, 330]]);
  over.update();
  var flat = doc.loadPage(3).createAnnotation("Square");
  flat.setRect([200, 200, 300, 300]);
  flat.update();
  flat.getObject().put("Rect", [200, 500, 200, 500]);
  attach(doc.loadPage(4), "notes.txt", "attached bytes\n");
}
doc.save(scriptArgs[0]);
)";

const QByteArray kAttachedText("attached bytes\n");

class AnnotationImportTest : public vltest::AnnotationImportFixture
{
protected:
    // Writes the book with mutool ("annotated" or "plain") and opens it in notebook T1.
    void openBook(const char *kind)
    {
        const QString folder = QString::fromStdString(vltest::makeTempDir("annots"));
        QFile sound(folder + "/tone.mp3");
        ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
        sound.write(mp3);
        sound.close();
        const QString name = QStringLiteral("%1.pdf").arg(QLatin1String(kind));
        ASSERT_NO_FATAL_FAILURE(vltest::runMutoolScript(folder + "/annots.js", kScript,
            { fnd::StandardFolders::documentsFolder() + "/" + name, kind, sound.fileName() }));
        openBookFile(name);
    }

    // Two seconds of a tone.
    const QByteArray mp3 = vltest::mp3Bytes(2000);
};

// The one drawing an import appends to a note: the annotation's picture over its rectangle.
QVariantMap drawingOf(const CvBookNote &note)
{
    return note.highlights().isEmpty() ? QVariantMap() : note.highlights().last().toMap();
}

// The md5 of a note's voice comment; empty when it has none.
QString voiceOf(const CvBookNote &note)
{
    for (const QVariant &comment : note.notes())
        if (comment.toMap().value("type").toString() == "AudioNote")
            return comment.toMap().value("audio").toString();
    return {};
}

} // namespace

TEST_F(AnnotationImportTest, EachAnnotationBecomesANoteWithItsPictureTextAndAttachedFile)
{
    openBook("annotated");
    ASSERT_EQ(media::AudioFormat::sniff(mp3), media::AudioFormat::Kind::Mp3) << "LAME made an MP3";
    EXPECT_EQ(reader->annotationImport().importPdfAnnots(), 5) << "the empty rectangle is passed over";
    const auto notes = notesByPage();
    ASSERT_EQ(notes.size(), 5);
    ASSERT_EQ(notes.count(1), 1);
    ASSERT_EQ(notes.count(2), 1);
    ASSERT_EQ(notes.count(3), 2);
    EXPECT_EQ(notes.count(4), 0);
    ASSERT_EQ(notes.count(5), 1);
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

    // The sound's own note and the highlight's over it; then the text file's, stored the same way.
    const struct
    {
        std::shared_ptr<CvBookNote> note;
        QByteArray bytes;
    } attachments[] = { { notes.values(3).first(), mp3 }, { notes.values(3).last(), mp3 },
        { notes.value(5), kAttachedText } };
    for (const auto &[attached, bytes] : attachments) {
        SCOPED_TRACE(attached->startpage().toInt());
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
    EXPECT_EQ(notesByPage().size(), 4) << "one undo takes one note away, from the disk at once";
    EXPECT_TRUE(undone.contains("importPdfAnnotations"))
        << "the step of the import, around the new note's own";
}

TEST_F(AnnotationImportTest, ABookWithoutAnnotationsMakesNoNoteButStillAnnouncesTheRefresh)
{
    openBook("plain");
    EXPECT_EQ(reader->annotationImport().importPdfAnnots(), 0);
    EXPECT_TRUE(notesByPage().isEmpty());
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes[0].value("topicid").toString(), "T1");
}

TEST_F(AnnotationImportTest, TheNoteAudioPlayerRefusesAnAttachedTextFileWithAMessage)
{
    openBook("annotated");
    ASSERT_EQ(reader->annotationImport().importPdfAnnots(), 5);
    const QString sound = voiceOf(*notesByPage().value(3));
    const QString text = voiceOf(*notesByPage().value(5));
    ASSERT_FALSE(text.isEmpty());

    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { messages << message; });
    media::FakeAudioPlayback *playback = nullptr;
    CvAudioPlayer player(
        [&playback] {
            auto fake = std::make_unique<media::FakeAudioPlayback>();
            playback = fake.get();
            return fake;
        },
        [this](const QString &md5) { return tool()->getMediaFromHash(md5); });
    EXPECT_FALSE(player.playStopAudioList({ text }, notesByPage().value(5))) << "a text file does not play";
    EXPECT_FALSE(player.finished());
    EXPECT_TRUE(player.currentPlay().isEmpty());
    EXPECT_TRUE(player.currentAudio().isEmpty()) << "nothing stays loaded after a refused load";
    ASSERT_NE(playback, nullptr);
    EXPECT_EQ(playback->backendLoads(), 0) << "refused before it reaches a decoder";
    EXPECT_EQ(messages.filter(text).filter("no readable sound").size(), 1) << qPrintable(messages.join('\n'));

    EXPECT_FALSE(player.playStopAudioList({ text, sound }, notesByPage().value(3)))
        << "a list whose first item cannot play does not start";
    EXPECT_TRUE(player.currentPlay().isEmpty());
    EXPECT_TRUE(player.playStopAudio(sound, notesByPage().value(3)));
    EXPECT_EQ(player.currentPlay(), sound) << "the MP3 beside it plays";
    EXPECT_EQ(playback->backendLoads(), 1);
    EXPECT_EQ(playback->format(), media::AudioFormat::Kind::Mp3);
    player.stopPlay();
    qInstallMessageHandler(previous);
}
