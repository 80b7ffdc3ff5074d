// A note as its service note and back: every body the encoder writes validates against the ENML
// DTD, each comment kind comes back as the item it was, texts, page labels, titles and tags read
// as a person wrote them, and what arrives from outside (broken bodies, scripts, giant pictures,
// other notebooks' archives) loses nothing and brings nothing unsafe into the store.
#include "sync/evernote/NoteEnmlDecoder.h"
#include "sync/evernote/NoteEnmlEncoder.h"
#include "sync/evernote/NoteMerge.h"

#include "base/MD5Additions.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvBookNoteSync.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/store/Context.h"
#include "support/PngBytes.h"
#include "support/TestHome.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The fixture topic, every note from note() and the adopted merged notes share this notebook id,
// so a merged note counts as belonging to the same notebook unless a test changes its topic.
const QString kTopic = QStringLiteral("T-ENML");
// Joins the topic, the book record and the notes by MD5. The excerpt heading finds the name
// "Physics & Co" through it.
const QString kEnmlBook = QStringLiteral("0123456789abcdef0123456789abcdef");

// Encodes a plain picture in memory and returns the JPEG bytes. The giant-picture test patches the
// frame header of such a file, so it relies on finding that marker in this output.
QByteArray jpegOf(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return jpeg;
}

// Decoding with the media already in the store; merged notes adopted into the fixture notebook.
class StoreHost : public NoteEnmlDecoder::Host
{
public:
    // Keeps its own copy of the service note, so a test may pass a temporary. An empty note is
    // enough where the body names no merged note.
    StoreHost(const edam::Note &enote, QString leader)
        : m_note(enote)
        , m_leader(std::move(leader))
    {
    }
    // Nothing to fetch: the tests put their pictures and recordings into the store with media()
    // before they decode.
    void fetchMedia(const QList<NoteEnmlDecoder::MediaRef> &) override { }
    // Finds the merged note's archive among the note's resources by MIME type and by the MD5 of
    // its bytes, then has it adopted under the leader note. The type is tested first, so pictures
    // and recordings are not hashed.
    std::optional<QVariantMap> mergedNoteItem(const QString &hash) override
    {
        for (const edam::Resource &r : m_note.resources) {
            const QByteArray body = QByteArray::fromStdString(r.data.body);
            if (r.mime == "application/vellorance" && DataMD5Hex(body) == hash)
                return NoteMerge::adoptMergedNote(body, kTopic, m_leader);
        }
        // No resource matched, so there is no item to give; a host built on an empty note always
        // ends here.
        return std::nullopt;
    }

private:
    edam::Note m_note;
    QString m_leader;
};

} // namespace

// Gives each test a store of its own, holding one topic and one book that share an MD5. The
// helpers then form a round trip: media() and note() fill the store, encode() makes the service
// note, validates() checks its body, and decode() reads it back through StoreHost.
class NoteEnmlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString home = QString::fromStdString(vltest::makeTempDir("noteservice-enml"));
        m_services = std::make_unique<AppStoreServices>(home + "/data");
        m_services->setErrorPresenter([](const AppStoreServices::PresentedError &) { return false; });
        // The services have to be current before the shared tool is asked for its context. The
        // tool pointer is fetched again for every test because TearDown destroys the services of
        // the one before.
        AppStoreServices::setCurrent(m_services.get());
        m_tool = CvModelTool::sharedInstance();
        auto topic = store::recordCast<CvTopic>(context().insertNewObject(entity::kTopic));
        topic->setTopicid(kTopic);
        topic->setLocalbookmd5(kEnmlBook);
        auto book = store::recordCast<CvBook>(context().insertNewObject(entity::kBook));
        book->setString(attr::kMd5, kEnmlBook);
        book->setFile(QStringLiteral("Physics & Co.pdf"));
    }
    void TearDown() override
    {
        // The current services are held as a plain pointer, so it is cleared before the object
        // behind it is destroyed.
        AppStoreServices::setCurrent(nullptr);
        m_services.reset();
    }
    store::Context &context() { return *m_tool->managedObjectContext(); }
    // Stores the bytes under their MD5 and returns that key. Items name their media by the same
    // key, which is why the tests can compare keys instead of pictures.
    QString media(const QByteArray &bytes)
    {
        const QString key = DataMD5Hex(bytes);
        m_tool->setMedia(bytes, key);
        return key;
    }
    // Makes a note in the fixture notebook. With an excerpt it gets page 12, a position and a
    // highlighted text; without one startpage() stays invalid, and decode() hands that difference
    // to the decoder. The record lives in the context only, as nothing here saves it.
    std::shared_ptr<CvBookNote> note(const QString &id, const QVariantList &items, bool excerpt = true)
    {
        auto n = store::recordCast<CvBookNote>(context().insertNewObject(entity::kBookNote));
        n->setNoteid(id);
        n->setTopicid(kTopic);
        n->setBookmd5(kEnmlBook);
        n->setNotetitle(QStringLiteral("Title of ") + id);
        if (excerpt) {
            n->setStartpage(12);
            n->setStartpos(QStringLiteral("10.5,20.25"));
            n->setHighlight_text(QStringLiteral("Light bends."));
        }
        n->setNotesAndUpdateMediaList(items);
        return n;
    }
    // Every encoded note also carries one child link. Its title has angle brackets, so each
    // validated body also proves that link titles are escaped, and the guid is what cleanBody()
    // must later hand back.
    edam::Note encode(const CvBookNote &n)
    {
        edam::Note enote;
        NoteEnmlEncoder::encode(n, enote, { { QStringLiteral("child-guid"), QStringLiteral("Child <1>") } },
            { 42, QStringLiteral("s1") });
        return enote;
    }
    // Cleans the body first, then decodes it with the note's own application data and with whether
    // it has a start page. The note is its own leader, so a merged note found in the body joins
    // its group.
    NoteEnmlDecoder::Body decode(const edam::Note &enote, const CvBookNote &n)
    {
        StoreHost host(enote, n.noteid());
        return NoteEnmlDecoder::decodeBody(NoteEnmlDecoder::cleanBody(QString::fromStdString(enote.content)),
            n.startpage().isValid(), n.appData(), host);
    }
    // xmllint's verdict on the body, against the DTD kept with the tests.
    bool validates(const edam::Note &enote)
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("note.xml")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(enote.content));
        // Closed before xmllint starts, so that no buffered bytes are missing from the file it
        // reads.
        file.close();
        QProcess lint;
        // The --dtdvalid option checks against the given DTD whatever the body's own DOCTYPE
        // names, and --nonet keeps the check independent of the network.
        lint.start(QStringLiteral("xmllint"),
            { QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--dtdvalid"),
                QStringLiteral(VL_ENML_DTD), file.fileName() });
        // This is also false when xmllint cannot be started, so a machine without it fails the
        // test instead of passing unchecked.
        EXPECT_TRUE(lint.waitForFinished(20000));
        const QByteArray errors = lint.readAllStandardError();
        // The exit code means something only after a normal exit, so a crash of xmllint is ruled
        // out as well.
        const bool ok = lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0;
        if (!ok)
            ADD_FAILURE() << errors.constData() << "\n" << enote.content;
        return ok;
    }

    std::unique_ptr<AppStoreServices> m_services;
    CvModelTool *m_tool = nullptr;
};

TEST_F(NoteEnmlTest, EveryCommentKindValidatesAndComesBackAsItsItem)
{
    const QString png = media(vltest::solidPng(QSize(40, 30), Qt::red));
    const QString page = media(vltest::solidPng(QSize(60, 80), Qt::blue));
    // The length is 3 for the tag, 1 for the escape and 14 for the words, 18 in all. The escape
    // ends at "r", which is not a hex digit.
    const QString audio = media(QByteArray("ID3\x03recorded voice", 18));
    const QString pic = media(vltest::solidPng(QSize(20, 10), Qt::green));
    // The note that the link case refers to. It belongs to the same notebook, so adopting it must
    // keep its id "merged", unlike the foreign archive in a later test.
    auto merged = note(QStringLiteral("merged"), {});
    merged->setHighlight_pic({ { "paint", pic }, { "size", QSizeF(20, 10) } });
    merged->setGroupnoteid(QStringLiteral("N-link"));
    const QVariantMap rect { { "paint", png }, { "type", CvBookNote::kPaintNote }, { "size", QSizeF(40, 30) },
        { "pdf_rect", QRectF(1, 2, 30, 40) }, { "pdf_page", 3 } };
    struct Case
    {
        const char *why;
        QVariantMap item;
    };
    // The three recordings share the same bytes, so the bytes alone cannot tell the decoder which
    // kind it has: mp3, compressed or neither flag must survive the trip.
    const Case cases[] = {
        { "text with markup characters",
            { { "type", CvBookNote::kTextNote }, { "text", "a < b & \"c\"\nline" } } },
        { "rich HTML with style",
            { { "type", CvBookNote::kHtmlNote }, { "text", "Bold words" },
                { "html",
                    "<p style=\"color:red\" onclick=\"x()\" class=\"k\"><b>Bold</b> "
                    "words</p><script>bad()</script>" },
                { "medialst", QVariantList() } } },
        { "drawing alone",
            { { "type", CvBookNote::kPaintNote }, { "paint", png }, { "size", QSizeF(40, 30) } } },
        { "drawing placed on a page (rectmap)", rect },
        { "drawing with its page picture",
            { { "type", CvBookNote::kPaintNote }, { "paint", png }, { "size", QSizeF(40, 30) },
                { "pdf_rect", QRectF(1, 2, 30, 40) }, { "pdf_page", 3 }, { "paintPdfAll", page },
                { "sizePdfAll", QSizeF(60, 80) } } },
        { "mp3 recording", { { "type", CvBookNote::kAudioNote }, { "audio", audio }, { "mp3", true } } },
        { "mp4 recording",
            { { "type", CvBookNote::kAudioNote }, { "audio", audio }, { "compressed", true } } },
        { "wav recording", { { "type", CvBookNote::kAudioNote }, { "audio", audio } } },
        { "merged note", { { "type", CvBookNote::kLinkNote }, { "noteid", "merged" } } },
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The link case needs the id that the merged note already names as its group. The others
        // are numbered N0 to N7, because the counter advances only in that branch.
        const QString id = c.item.value("type") == CvBookNote::kLinkNote ? QStringLiteral("N-link")
                                                                         : QStringLiteral("N%1").arg(i++);
        auto n = note(id, { c.item });
        const edam::Note enote = encode(*n);
        EXPECT_TRUE(validates(enote));
        const NoteEnmlDecoder::Body body = decode(enote, *n);
        EXPECT_EQ(body.excerptText, QStringLiteral("Light bends."));
        // Stops the test here, since first() below must not be called on an empty list.
        ASSERT_EQ(body.items.size(), 1);
        const QVariantMap back = body.items.first().toMap();
        EXPECT_EQ(back.value("type"), c.item.value("type"));
        // A key the original lacks gives an invalid value, and the decoded item must give the
        // same. So this loop also proves that nothing is added: a plain text item must come back
        // without a "paint" or "audio" key.
        for (const char *key : { "text", "paint", "pdf_rect", "pdf_page", "paintPdfAll", "audio", "mp3",
                 "compressed", "noteid" }) {
            if (QString(key) == "text" && c.item.value("type") == CvBookNote::kHtmlNote)
                continue;
            EXPECT_EQ(back.value(key), c.item.value(key)) << key;
        }
        // HTML is cleaned on the way, so it is not compared as a whole: the bold element must
        // survive while the event attribute, the class and the script must be gone.
        if (c.item.value("type") == CvBookNote::kHtmlNote) {
            EXPECT_EQ(back.value("text").toString(), QStringLiteral("Bold words"));
            const QString html = back.value("html").toString();
            EXPECT_TRUE(html.contains("<b>Bold</b>")) << qPrintable(html);
            EXPECT_FALSE(html.contains("onclick") || html.contains("script") || html.contains("class="))
                << qPrintable(html);
        }
        // The adopted note's highlight picture has to travel in the link item, under the same
        // media key.
        if (c.item.value("type") == CvBookNote::kLinkNote)
            EXPECT_EQ(back.value("q_hpic").toMap().value("paint"), pic);
        // Compared as QSizeF, and only for items that have a size, so the way the variant holds it
        // does not matter.
        if (c.item.contains("size"))
            EXPECT_EQ(back.value("size").toSizeF(), c.item.value("size").toSizeF());
    }
}

TEST_F(NoteEnmlTest, TextsComeOutAsWritten)
{
    struct Case
    {
        const char *why;
        QString text;
        QString enml;
    };
    // A CR LF pair must give one break, not two. The typed break is the exception to escaping, for
    // the first case shows that other angle brackets become entities. U+0001 is dropped because
    // XML 1.0 does not allow it even as a character reference.
    const Case cases[] = {
        { "markup characters are escaped", "a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;" },
        { "a carriage return disappears, a line feed breaks", "one\r\ntwo", "one<br/>two" },
        { "a typed <br/> stays a line break", "one<br/>two", "one<br/>two" },
        { "characters XML refuses are dropped", QString("a") + QChar(0x01) + "b", "ab" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(NoteEnmlEncoder::escapeText(c.text), c.enml);
    }
    // The way back: breaks become line feeds and entities become characters. The escaped <three>
    // must stay as text and not be taken for a tag.
    EXPECT_EQ(
        NoteEnmlDecoder::plainText("one<br/>two &amp; &lt;three&gt;"), QStringLiteral("one\ntwo & <three>"));
}

TEST_F(NoteEnmlTest, ExcerptLinesOnlyForNotesWithAPlace)
{
    auto placed
        = note(QStringLiteral("P"), { QVariantMap { { "type", CvBookNote::kTextNote }, { "text", "c" } } });
    const QString withPlace = QString::fromStdString(encode(*placed).content);
    // The heading is built from the book's file name without its suffix, with the ampersand and
    // the brackets escaped, and from page 12.
    EXPECT_TRUE(withPlace.contains("[----&lt;Physics &amp; Co&gt; - 12----]<br/>")) << qPrintable(withPlace);
    EXPECT_TRUE(
        withPlace.contains("[----NotePrompt----]<br/>") || withPlace.contains("[----Notes----]<br/>"));

    // Without a start page no heading may appear at all, and the decoder must still find the
    // comment although nothing marks where it begins.
    auto free = note(
        QStringLiteral("F"), { QVariantMap { { "type", CvBookNote::kTextNote }, { "text", "c" } } }, false);
    const edam::Note enote = encode(*free);
    const QString body = QString::fromStdString(enote.content);
    EXPECT_FALSE(body.contains("[----")) << qPrintable(body);
    EXPECT_TRUE(validates(enote));
    const NoteEnmlDecoder::Body back = decode(enote, *free);
    ASSERT_EQ(back.items.size(), 1);
    EXPECT_EQ(back.items.first().toMap().value("text"), QStringLiteral("c"));

    // The page label depends on the form of the position. Here the last part, 0.5, becomes 50 and
    // follows start page 3, giving "3:50"; the coordinate pair of the placed note adds nothing, so
    // its label is just "12".
    auto epub = note(QStringLiteral("E"), {});
    epub->setStartpage(3);
    epub->setStartpos(QStringLiteral("chapter2.xhtml|12|0.5"));
    EXPECT_EQ(NoteEnmlEncoder::pageLabel(*placed), QStringLiteral("12"));
    EXPECT_EQ(NoteEnmlEncoder::pageLabel(*epub), QStringLiteral("3:50"));
}

TEST_F(NoteEnmlTest, TitlesTagsAndLinksReadAsAPersonWroteThem)
{
    // The bracketed mark in front goes together with the space after it.
    EXPECT_EQ(NoteEnmlDecoder::decodeTitle("[x] Chapter 1"), QStringLiteral("Chapter 1"));
    // Only "exam_2" becomes a hashtag. The tag with a hyphen and the empty one are left out, not
    // altered to fit.
    EXPECT_EQ(NoteEnmlDecoder::hashtags({ "exam_2", "a-b", "" }), QStringList { "#exam_2" });

    auto parent = note(QStringLiteral("L"), {});
    const edam::Note enote = encode(*parent);
    QStringList links;
    // The guids of linked notes go into the optional list while the links themselves leave the
    // body, so that a child's title is not read back as part of a comment.
    const QString body = NoteEnmlDecoder::cleanBody(QString::fromStdString(enote.content), &links);
    EXPECT_EQ(links, QStringList { "child-guid" });
    EXPECT_FALSE(body.contains("evernote:///")) << qPrintable(body);
    EXPECT_FALSE(body.contains("en-note")) << qPrintable(body);
}

TEST_F(NoteEnmlTest, WideJpegBecomesA1024PixelPng)
{
    const QString jpeg = media(jpegOf(QSize(2048, 512)));
    // The rule makes an empty section before the picture. The single item expected below shows
    // that empty sections give no comment.
    const QString body
        = QStringLiteral("<div><hr/></div><en-media type=\"image/jpeg\" hash=\"%1\"/>").arg(jpeg);
    StoreHost host { edam::Note {}, QString {} };
    const NoteEnmlDecoder::Body back = NoteEnmlDecoder::decodeBody(body, false, {}, host);
    ASSERT_EQ(back.items.size(), 1);
    const QVariantMap item = back.items.first().toMap();
    EXPECT_EQ(item.value("type"), CvBookNote::kPaintNote);
    // The stored picture is a new one with other bytes, so its key differs from the JPEG's.
    // Loading it by that key shows that the PNG really went into the store.
    EXPECT_NE(item.value("paint"), jpeg);
    const QImage png = m_tool->getImageFromHash(item.value("paint").toString());
    // Both sides are halved, 2048 to 1024 and 512 to 256, so the 4:1 shape stays. The item's size
    // must follow the scaled picture, not the JPEG.
    EXPECT_EQ(png.size(), QSize(1024, 256));
    EXPECT_EQ(item.value("size").toSizeF(), QSizeF(1024, 256));
}

TEST_F(NoteEnmlTest, BadInputLosesNothingAndBringsNothingUnsafe)
{
    StoreHost host { edam::Note {}, QString {} };
    // Not XML (an unclosed element): sections still come, without added tags.
    const QString broken
        = QStringLiteral("<en-note><div>first<div><hr/></div><b>second<div><hr/></div>third</en-note>");
    const NoteEnmlDecoder::Body back
        = NoteEnmlDecoder::decodeBody(NoteEnmlDecoder::cleanBody(broken), false, {}, host);
    QStringList texts;
    for (const QVariant &item : back.items)
        texts << item.toMap().value("text").toString();
    // Order counts as well as content, and no leftover markup may show in the texts.
    EXPECT_EQ(texts, (QStringList { "first", "second", "third" }));

    // Scripts, event attributes and javascript: URLs never reach a stored comment.
    const QString hostile = QStringLiteral("<en-note><div style=\"color:red\" onload=\"steal()\">Read "
                                           "<a href=\"javascript:steal()\">this</a><script>steal()</script>"
                                           "</div></en-note>");
    const NoteEnmlDecoder::Body rich
        = NoteEnmlDecoder::decodeBody(NoteEnmlDecoder::cleanBody(hostile), false, {}, host);
    ASSERT_EQ(rich.items.size(), 1);
    const QString html = rich.items.first().toMap().value("html").toString();
    // Without this check an empty result would satisfy the ones below.
    EXPECT_TRUE(html.contains("Read")) << qPrintable(html);
    for (const char *bad : { "script", "onload", "javascript:" })
        EXPECT_FALSE(html.contains(bad, Qt::CaseInsensitive)) << bad << " in " << qPrintable(html);

    // A JPEG header claiming an absurd size is never decoded.
    QByteArray giant = jpegOf(QSize(16, 16));
    // FF C0 opens the baseline frame header. After the 2-byte marker come a 2-byte length and a
    // 1-byte precision, so the height is at offset 5 and the width at offset 7.
    const int sof = giant.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    // Both sides become FF DC, which is 65500 pixels. At 4 bytes a pixel that would take about 17
    // GB, though the file itself stays tiny.
    giant[sof + 5] = char(0xFF), giant[sof + 6] = char(0xDC), giant[sof + 7] = char(0xFF),
                giant[sof + 8] = char(0xDC);
    // Stored after the patch, so the key is the MD5 of the altered bytes.
    const QString key = media(giant);
    EXPECT_TRUE(NoteEnmlDecoder::jpegAsPng(key).isEmpty());

    // Recognition that does not parse adds nothing; one that does gives its best candidates.
    edam::Resource bad, good;
    // Cut off inside an element. Even the readable "un" must not be used.
    bad.recognition.__set_body("<recoIndex><item><t>un");
    good.recognition.__set_body(
        "<?xml version=\"1.0\"?><recoIndex><item><t>Light</t><t>Ljght</t></item></recoIndex>");
    good.__set_updateSequenceNum(7);
    EXPECT_FALSE(NoteEnmlDecoder::recognition({ bad }).has_value());
    // A broken entry must not spoil the good one beside it. The candidates are joined without a
    // separator, and the largest update number is the good resource's 7.
    const auto recognised = NoteEnmlDecoder::recognition({ bad, good });
    ASSERT_TRUE(recognised.has_value());
    EXPECT_EQ(recognised->text, QStringLiteral("LightLjght"));
    EXPECT_EQ(recognised->largestUsn, 7);
}

TEST_F(NoteEnmlTest, AnArchiveNamingAnotherNotebooksNoteMakesANewNote)
{
    // The note to protect: it has the id the archive will claim, but lives in another notebook.
    auto elsewhere = note(QStringLiteral("mine"), {});
    elsewhere->setTopicid(QStringLiteral("OTHER"));
    elsewhere->setNotetitle(QStringLiteral("kept"));
    auto copy = note(QStringLiteral("copy-src"), {});
    copy->setNotetitle(QStringLiteral("from a share"));
    QByteArray archive = copy->jsonData();
    // The same archive, claiming the other notebook's note.
    auto forged = note(QStringLiteral("mine-forged"), {});
    forged->setNoteid(QStringLiteral("mine"));
    forged->setNotetitle(QStringLiteral("overwritten?"));
    archive = forged->jsonData();
    // Only the archive of the forged note is wanted. With its record gone, "mine" again names just
    // the other notebook's note, and the lookups below are unambiguous.
    context().deleteObject(forged);

    const auto item = NoteMerge::adoptMergedNote(archive, kTopic, QStringLiteral("leader"));
    ASSERT_TRUE(item.has_value());
    const QString id = item->value("noteid").toString();
    // The id is taken in a different notebook, so the adopted note gets a fresh one and the
    // existing note keeps its title.
    EXPECT_NE(id, QStringLiteral("mine"));
    EXPECT_EQ(m_tool->getNoteFromId(QStringLiteral("mine"))->notetitle(), QStringLiteral("kept"));
    const auto made = m_tool->getNoteFromId(id);
    ASSERT_TRUE(made);
    // The new note takes its notebook and leader from the arguments, and its title from the
    // archive.
    EXPECT_EQ(made->topicid(), kTopic);
    EXPECT_EQ(made->groupnoteid(), QStringLiteral("leader"));
    EXPECT_EQ(made->notetitle(), QStringLiteral("overwritten?"));
}

TEST_F(NoteEnmlTest, MergeTakesWhatOnlyTheServiceChanged)
{
    struct Case
    {
        const char *why;
        // When false, no record of the last synced state is passed, and the service's values win
        // even over a local title.
        bool base;
        QString baseTitle, localTitle, remoteTitle, wantTitle;
        QString baseStyle, localStyle, remoteStyle, wantStyle;
    };
    // The base tells who changed a value. With base "a", local "a" and remote "b" only the service
    // changed it, so "b" is taken; with local "x" and remote "b" both did, so "x" stays.
    const Case cases[] = {
        { "remote-only change is taken", true, "a", "a", "b", "b", "1", "1", "2", "2" },
        { "local-only change is kept", true, "a", "x", "a", "x", "1", "5", "1", "5" },
        { "both sides changed: local wins", true, "a", "x", "b", "x", "1", "5", "2", "5" },
        { "no base: the service's values", false, "", "x", "b", "b", "", "5", "2", "2" },
        { "empty titles on both sides take the remote title", true, "", "", "b", "b", "1", "1", "1", "1" },
        { "style absent on both sides takes the remote style", true, "a", "a", "a", "a", "", "", "7", "7" },
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto n = note(QStringLiteral("M%1").arg(i++), {});
        n->setNotetitle(c.localTitle);
        // An empty style in the table stands for an absent one, hence the null string here and in
        // the base below.
        n->setHighlight_style(c.localStyle.isEmpty() ? QString() : c.localStyle);
        std::shared_ptr<CvBookNoteSync> base;
        if (c.base) {
            base = store::recordCast<CvBookNoteSync>(context().insertNewObject(entity::kBookNoteSync));
            base->setNoteid(n->noteid());
            base->setString(attr::kNotetitle, c.baseTitle.isEmpty() ? QString() : c.baseTitle);
            base->setString(attr::kHighlightStyle, c.baseStyle.isEmpty() ? QString() : c.baseStyle);
            // Page, position and text repeat what note() set, so the title and the style are the
            // only values that can differ from the base.
            base->setValue(attr::kStartpage, 12);
            base->setString(attr::kStartpos, n->startpos());
            base->setString(attr::kHighlightText, n->highlight_text());
        }
        // The remote data starts as the note's own, so its place agrees with the local one and
        // only the style is varied.
        QVariantMap app = n->appData();
        app.insert("highlight_style", c.remoteStyle.isEmpty() ? QVariant() : QVariant(c.remoteStyle));
        // An absent remote style means no key at all, not a key with an empty value.
        if (c.remoteStyle.isEmpty())
            app.remove("highlight_style");
        // Both merge steps get the same base, which is null in the case without one.
        NoteMerge::applyLocation(*n, base.get(), app, kEnmlBook);
        NoteEnmlDecoder::Body body;
        body.excerptText = QStringLiteral("Light bends.");
        NoteMerge::applyContent(*n, base.get(), c.remoteTitle, body, app, { "#exam_2" });
        // Qt compares a null and an empty string as equal, so this check does not tell the two
        // apart.
        EXPECT_EQ(n->notetitle(), c.wantTitle.isEmpty() ? QString() : c.wantTitle);
        EXPECT_EQ(n->highlight_style(), c.wantStyle.isEmpty() ? QString() : c.wantStyle);
        // The remote tag has to arrive in every case, also where the local title and style win.
        EXPECT_TRUE(n->hashtags().contains("#exam_2"));
    }
}
