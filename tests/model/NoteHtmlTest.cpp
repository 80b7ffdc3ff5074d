// Note URLs, pasteboard items, the HTML rendering of a note and rich-comment media resolution.
#include "ModelTestSupport.h"

#include "base/MD5Additions.h"
#include "model/CvBookNote.h"
#include "model/ResolveNoteHtmlMedia.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/pasteboard/PasteboardTypes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

namespace {

using modeltest::StoreTest;
namespace PT = ui::PasteboardType;

// Encodes a small one-colour picture in memory, so each test can store real image data without a
// fixture file. PNG and JPG give different bytes, hence different MD5 keys in addMedia.
QByteArray imageBytes(const char *format)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Hidden entries are listed too, so a leftover dot file also breaks an exact comparison. A folder
// that does not exist gives the same empty list as an empty one. The result is sorted, and
// expected lists have to match that order.
QStringList folderEntries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    names.sort();
    return names;
}

// Each test gets a store from the base fixture and a fresh output folder. The usual order is
// addMedia for the bytes, then note() with items that refer to the returned keys, then a rendering
// into m_folder whose HTML and files are compared.
class NoteHtmlTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        m_folder = QString::fromStdString(vltest::makeTempDir("render"));
    }
    void TearDown() override
    {
        // A test may install a lambda that captures its own locals by reference. Resetting the
        // function here keeps a later rendering from calling into a test that has ended.
        SetNoteAudioDurationFunction({});
        StoreTest::TearDown();
    }
    // The key is computed from the data, so the returned string is what a note's "paint", "audio"
    // or "hash" value must hold to find this medium. This helper does not save; when note() is
    // called afterwards, its save follows the insert.
    QString addMedia(const QByteArray &data)
    {
        const QString md5 = DataMD5Hex(data);
        insert(QStringLiteral("Media"), { { QStringLiteral("md5"), md5 }, { QStringLiteral("data"), data } });
        return md5;
    }
    // Saves after inserting, so media have to be added before the note that uses them if they are
    // to be in the same save. A failed save marks the test as failed but still returns the record.
    std::shared_ptr<CvBookNote> note(const QVariantMap &values)
    {
        auto n = store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"), values));
        EXPECT_TRUE(tool()->savedb());
        return n;
    }
    // The size is the full size of the drawing; the rendering tests expect the img tag to show
    // half of it.
    static QVariantMap paintItem(const QString &md5, QSizeF size)
    {
        return { { QStringLiteral("type"), QStringLiteral("PaintNote") }, { QStringLiteral("paint"), md5 },
            { QStringLiteral("size"), size } };
    }

    QString m_folder;
};

// An item maps pasteboard types to data, so its keys are the types it offers. The notes differ in
// what they lack: one has an id and a title, one has no text at all and one has no noteid.
TEST_F(NoteHtmlTest, PasteboardItemsFollowTheirFlags)
{
    const auto full = note({ { QStringLiteral("noteid"), QStringLiteral("N1") },
        { QStringLiteral("notetitle"), QStringLiteral("T") } });
    const auto empty = note({ { QStringLiteral("noteid"), QStringLiteral("N2") } });
    const auto noId = note({ { QStringLiteral("notetitle"), QStringLiteral("T") } });
    struct Case
    {
        QVariantMap item;
        QStringList types;
        QString link;
        const char *why;
    };
    // The copy, plain and cut items share the scheme and id but differ in the URL's host part:
    // notecopy, note and notecut. Without a noteid the copy and cut items must be completely
    // empty, while the URL item still has its plain text entry.
    const Case cases[] = {
        { full->pasteboardItemForCopy(), { PT::kNoteLink, PT::kUTF8PlainText, PT::kFlatRTFD },
            QStringLiteral("revuvivudivud://notecopy/N1"), "copy: copy URL, text and rich text" },
        { full->pasteboardItemRtf(CvBookNote::RichText::Omit), { PT::kNoteLink, PT::kUTF8PlainText },
            QStringLiteral("revuvivudivud://note/N1"), "plain link item: note URL, no rich text" },
        { full->pasteboardItemForCut(), { PT::kNoteLink }, QStringLiteral("revuvivudivud://notecut/N1"),
            "cut" },
        { empty->pasteboardItemForCopy(), { PT::kNoteLink, PT::kFlatRTFD },
            QStringLiteral("revuvivudivud://notecopy/N2"), "nothing to say: no plain text" },
        { noId->pasteboardItemForCopy(), {}, QString(), "no noteid: no copy item" },
        { noId->pasteboardItemForCut(), {}, QString(), "no noteid: no cut item" },
        { noId->pasteboardItemUrl(), { PT::kUTF8PlainText }, QString(), "the URL item needs no noteid" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Both lists are sorted because the map returns its keys in key order while the table
        // lists them in reading order.
        QStringList keys = c.item.keys(), types = c.types;
        keys.sort();
        types.sort();
        EXPECT_EQ(keys, types);
        // An item without a link gives an empty byte array here, which compares equal to the empty
        // QString in the table.
        EXPECT_EQ(QString::fromUtf8(c.item.value(PT::kNoteLink).toByteArray()), c.link);
    }
    // The URL item carries its URL as plain text and not under the link type, so the loop's link
    // check cannot see it.
    EXPECT_EQ(full->pasteboardItemUrl().value(PT::kUTF8PlainText).toByteArray(), "revuvivudivud://note/N1");
}

// The note has no title, so the text begins with the excerpt. The audio item and the empty text
// item must add no separator of their own: "ex", "c1", "h" and "l" are joined by exactly one blank
// line each. A link comment contributes its q_htext.
TEST_F(NoteHtmlTest, PlainTextJoinsTitleExcerptAndTextsWithBlankLines)
{
    const QVariantList items = {
        QVariantMap { { QStringLiteral("type"), QStringLiteral("TextNote") },
            { QStringLiteral("text"), QStringLiteral("c1") } },
        QVariantMap { { QStringLiteral("type"), QStringLiteral("AudioNote") },
            { QStringLiteral("audio"), QString(32, u'a') } },
        QVariantMap { { QStringLiteral("type"), QStringLiteral("HtmlNote") },
            { QStringLiteral("text"), QStringLiteral("h") } },
        QVariantMap {
            { QStringLiteral("type"), QStringLiteral("TextNote") }, { QStringLiteral("text"), QString() } },
        QVariantMap { { QStringLiteral("type"), QStringLiteral("LinkNote") },
            { QStringLiteral("q_htext"), QStringLiteral("l") } },
    };
    const auto n = note({ { QStringLiteral("noteid"), QStringLiteral("N") },
        { QStringLiteral("highlight_text"), QStringLiteral("ex") }, { QStringLiteral("notes"), items } });
    EXPECT_EQ(n->pasteboardText(), QStringLiteral("ex\n\nc1\n\nh\n\nl"));
}

TEST_F(NoteHtmlTest, RenderingHasThePartsSizesAndFileNames)
{
    const QString png = addMedia(imageBytes("PNG"));
    const QString jpg = addMedia(imageBytes("JPG"));
    // Four bytes are just the start of the eight-byte PNG signature, so the format check has to
    // cope with data that ends too early. The length is passed explicitly to fix the size at four.
    const QString shortData = addMedia(QByteArray("\x89PNG", 4));
    // The good pictures come first, followed by items that must leave no trace in the HTML. The
    // audio item refers to a medium that does exist, so its absence from the output comes from its
    // type and not from a failed lookup.
    const QVariantList items = {
        paintItem(jpg, { 30, 21 }),
        paintItem(png, { 10, 10 }),
        paintItem(shortData, { 10, 10 }),
        paintItem(QString(32, u'f'), { 10, 10 }), // missing from the store
        paintItem(QStringLiteral("../../escape"), { 10, 10 }),
        QVariantMap {
            { QStringLiteral("type"), QStringLiteral("AudioNote") }, { QStringLiteral("audio"), png } },
        QVariantMap { { QStringLiteral("type"), QStringLiteral("TextNote") },
            { QStringLiteral("text"), QStringLiteral("a < b & c") } },
    };
    const auto n = note({ { QStringLiteral("noteid"), QStringLiteral("N") },
        { QStringLiteral("notetitle"), QStringLiteral("Title") },
        { QStringLiteral("highlight_pic"),
            QVariantMap { { QStringLiteral("paint"), png }, { QStringLiteral("size"), QSizeF(400, 301) } } },
        { QStringLiteral("notes"), items } });
    // This call returns the HTML and also writes the pictures it refers to into m_folder; both
    // results are checked below.
    const QString html = n->generateHtml(m_folder);

    struct Expect
    {
        QString text;
        bool present;
        const char *why;
    };
    // Sizes are halved and the fraction is dropped: 400 by 301 becomes 200 by 150, and 30 by 21
    // becomes 15 by 10. The file extension follows the stored data, since the paint items name no
    // format. Entries marked false are searched for by a piece of text that would appear if the
    // item were rendered.
    const Expect expects[] = {
        { QStringLiteral("<img width = 200 height = 150 src='hnote_%1.png' />").arg(png), true,
            "excerpt at half size, truncated" },
        { QStringLiteral("<img width = 15 height = 10 src='hnote_%1.jpg' />").arg(jpg), true,
            "JPEG comment named .jpg" },
        { QStringLiteral("<img width = 5 height = 5 src='hnote_%1.png' />").arg(png), true,
            "PNG comment named .png" },
        { shortData, false, "data shorter than the signature renders nothing" },
        { QString(32, u'f'), false, "missing media renders nothing" },
        { QStringLiteral("escape"), false, "a key that is not hex names no file" },
        { QStringLiteral("<a href=\"revuvivudivud://note/N\">Title</a>"), true, "title links to the note" },
        { QStringLiteral("a &lt; b &amp; c"), true, "text escaped" },
        { QStringLiteral("audio"), false, "no audio" },
    };
    for (const Expect &e : expects) {
        SCOPED_TRACE(e.why);
        EXPECT_EQ(html.contains(e.text), e.present) << qPrintable(html);
    }
    // The excerpt and one comment use the same PNG and share one file, so two names are expected
    // for three rendered pictures. The three unusable keys must leave no file behind.
    EXPECT_EQ(folderEntries(m_folder),
        QStringList({ QStringLiteral("hnote_%1.jpg").arg(jpg), QStringLiteral("hnote_%1.png").arg(png) }));
    // Finding the output folder in its parent's listing confirms that the parent can be read,
    // which gives the next check its meaning: no escape.png was written beside the folder.
    EXPECT_TRUE(folderEntries(m_folder + QStringLiteral("/..")).contains(QFileInfo(m_folder).fileName()));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(m_folder).absolutePath() + QStringLiteral("/escape.png")));

    // The checks above have already run at this point, so a machine without xmllint loses just the
    // parser check, and an earlier failure still counts as a failure.
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed";
    // Written after the folder listing was compared, because note.html would otherwise be an extra
    // entry there.
    const QString file = m_folder + QStringLiteral("/note.html");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(html.toUtf8());
    // Closing flushes the text to disk before the other process reads it.
    out.close();
    QProcess lint;
    lint.start(xmllint, { QStringLiteral("--html"), QStringLiteral("--noout"), file });
    ASSERT_TRUE(lint.waitForFinished());
    EXPECT_EQ(lint.exitCode(), 0);
    // An HTML parser can recover from bad markup and still end normally, so anything printed on
    // the error stream counts as a failure as well.
    EXPECT_EQ(lint.readAllStandardError(), QByteArray());
}

TEST_F(NoteHtmlTest, RenderingOfHostileTextIsWellFormed)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed";
    // Every character XML forbids, the markup characters and the edges of the allowed ranges,
    // with the NUL last: the text after it must be kept too.
    QString hostile = QStringLiteral("h");
    // Starts at 1 because the NUL is appended separately below. The range includes tab, line feed
    // and carriage return, the three control characters XML allows, so the rendering has to tell
    // them from the rest.
    for (char16_t u = 1; u < 0x20; ++u)
        hostile += QChar(u);
    // 0xFFFE and 0xFFFF lie outside XML's character range, while 0xFFFD, 0xE000 and 0xD7FF are
    // allowed values at its edges.
    for (char16_t u : { 0xD800, 0xDFFF, 0xFFFE, 0xFFFF, 0xFFFD, 0xE000, 0xD7FF })
        hostile += QChar(u);
    // Besides the markup characters this holds the sequences that end a CDATA section and a
    // comment, in case the text is placed inside either.
    hostile += QStringLiteral("<&>\"']]>-->");
    hostile += QChar(u'\0');
    hostile += QStringLiteral("tail");
    // The key is a parameter because each comment type keeps its text under another name.
    const auto text = [](const QString &type, const QString &key, const QString &value) {
        return QVariantMap { { QStringLiteral("type"), type }, { key, value } };
    };
    // The HtmlNote gets the characters inside real markup and has no "text" value, so its share of
    // the output must come from cleaning the HTML, not from escaping plain text.
    const QVariantList items = {
        text(QStringLiteral("TextNote"), QStringLiteral("text"), hostile),
        text(QStringLiteral("HtmlNote"), QStringLiteral("html"), QStringLiteral("<p>") + hostile + "</p>"),
        text(QStringLiteral("LinkNote"), QStringLiteral("q_htext"), hostile),
    };
    const auto n
        = note({ { QStringLiteral("noteid"), QStringLiteral("N") }, { QStringLiteral("notetitle"), hostile },
            { QStringLiteral("highlight_text"), hostile }, { QStringLiteral("notes"), items } });

    // The same note goes through both outputs. The rendering is parsed as XML, the stricter
    // reading, and the pasteboard data with the HTML parser.
    struct Case
    {
        QByteArray document;
        QStringList options;
        const char *why;
    } const kCases[] = {
        { n->generateHtml(m_folder).toUtf8(), {}, "the rendering is well-formed XML" },
        { n->rtfData(), { QStringLiteral("--html") }, "the pasteboard's HTML reads without a complaint" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // The text is "h", then characters 1 to 8, then tab and line feed. Finding "h\t\n" shows
        // that the eight forbidden ones were dropped and the two allowed ones kept in place.
        EXPECT_TRUE(c.document.contains("h\t\n")) << "text after a forbidden character is kept";
        // Five is one for the title, one for the excerpt and one for each of the three comments,
        // so adding a comment item above changes this number.
        EXPECT_EQ(c.document.count("tail"), 5)
            << "title, excerpt and three comments keep the text after a NUL";
        const QString file = m_folder + QStringLiteral("/hostile.html");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.document);
        out.close();
        QProcess lint;
        lint.start(xmllint, c.options + QStringList { QStringLiteral("--noout"), file });
        ASSERT_TRUE(lint.waitForFinished());
        EXPECT_EQ(lint.exitCode(), 0);
        EXPECT_EQ(lint.readAllStandardError(), QByteArray()) << c.document.toStdString();
    }
}

TEST_F(NoteHtmlTest, RichTextRendersInAPrivateFolderRemovedAfterwardsAndLoadsNothingElse)
{
    // The server never answers; it just listens on a free local port, so that a fetch of the http
    // picture would show up as a pending connection.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // A readable PNG outside the rendering's folder. If the file reference were followed, it would
    // load without trouble and raise the count of inlined pictures below.
    const QString secret
        = QString::fromStdString(vltest::makeTempDir("outside")) + QStringLiteral("/secret.png");
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(imageBytes("PNG"));
    f.close();
    const QString png = addMedia(imageBytes("PNG"));
    const QString sound = addMedia(QByteArray("sound bytes"));
    // Four references, of which just the en-media one names the note's own medium. The port fills
    // %1 first; the path and the hash are then filled in together, so a percent sign in the path
    // cannot be taken for a marker.
    const QString rich
        = QStringLiteral("<p>hi<img src=\"http://127.0.0.1:%1/x.png\"/><img src=\"file://%2\"/>"
                         "<img src=\"../hnote_%3.png\"/><en-media hash=\"%3\" type=\"image/png\"/></p>")
              .arg(server.serverPort())
              .arg(secret, png);
    const QVariantList media = { QVariantMap { { QStringLiteral("type"), QStringLiteral("image/png") },
                                     { QStringLiteral("hash"), png } },
        QVariantMap {
            { QStringLiteral("type"), QStringLiteral("audio/mp3") }, { QStringLiteral("hash"), sound } } };
    const auto n = note({ { QStringLiteral("noteid"), QStringLiteral("N") },
        { QStringLiteral("notes"),
            QVariantList { QVariantMap { { QStringLiteral("type"), QStringLiteral("HtmlNote") },
                { QStringLiteral("html"), rich }, { QStringLiteral("medialst"), media } } } } });
    // The sound's duration is asked while the rendering runs: look at its folder then.
    const QString tmp = fnd::StandardFolders::temporaryFolder();
    QStringList during;
    QFile::Permissions mode;
    // The callback is the one moment at which the test can look at the private folder, since it is
    // gone once rtfData returns. It records the listing and the permissions in locals of this
    // test, and returns 75 seconds, which must appear as 01:15.
    SetNoteAudioDurationFunction([&](const QByteArray &) {
        during = folderEntries(tmp);
        if (!during.isEmpty())
            mode = QFileInfo(tmp + u'/' + during.first()).permissions();
        return 75.0;
    });
    const QString out = QString::fromUtf8(n->rtfData());
    // Also proves that the callback ran. Without it the permissions would still be empty and the
    // next check would pass for nothing. Exactly one entry means that nothing else may use this
    // temporary folder during the test.
    ASSERT_EQ(during.size(), 1);
    // None of the group or other bits may be set, so other users cannot open the folder while it
    // exists.
    EXPECT_EQ(mode
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                | QFile::ExeOther),
        QFile::Permissions());
    EXPECT_TRUE(folderEntries(tmp).isEmpty()) << "the rendering's folder is gone";
    EXPECT_TRUE(out.contains(QStringLiteral("src=\"data:image/png;base64,"))) << "own picture inlined";
    // One inlined picture in total: the http, file and parent-folder references must not have been
    // turned into data.
    EXPECT_EQ(out.count(QStringLiteral("data:image")), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("../hnote_"))) << "reference outside the folder left unread";
    EXPECT_TRUE(out.contains(QStringLiteral("00:00 / 01:15")));
    // The server notices a connection through the event loop, so events have to be processed
    // before its pending connections mean anything.
    QCoreApplication::processEvents();
    EXPECT_FALSE(server.hasPendingConnections()) << "nothing fetched from the network";
}

TEST_F(NoteHtmlTest, ResolveWritesEachMediumOnceAndRewritesReferences)
{
    const QString jpg = addMedia(imageBytes("JPG"));
    const QString png = addMedia(imageBytes("PNG"));
    const QString s1 = addMedia("one"), s2 = addMedia("two");
    // The second value lies just under an hour to pin the rounding: 3599.9 seconds must become
    // 59:59, not 60:00.
    SetNoteAudioDurationFunction([](const QByteArray &data) { return data == "one" ? 75.0 : 3599.9; });
    // The first four entries are usable. The others have a type without a slash, an unsupported
    // image type, a hash that is not hex and a type containing path parts; each must be skipped
    // without writing a file.
    const QVariantList media = {
        QVariantMap {
            { QStringLiteral("type"), QStringLiteral("image/jpeg") }, { QStringLiteral("hash"), jpg } },
        QVariantMap {
            { QStringLiteral("type"), QStringLiteral("audio/wav") }, { QStringLiteral("hash"), s1 } },
        QVariantMap {
            { QStringLiteral("type"), QStringLiteral("image/png") }, { QStringLiteral("hash"), png } },
        QVariantMap {
            { QStringLiteral("type"), QStringLiteral("audio/mp4") }, { QStringLiteral("hash"), s2 } },
        QVariantMap {
            { QStringLiteral("type"), QStringLiteral("imagepng") }, { QStringLiteral("hash"), png } },
        QVariantMap {
            { QStringLiteral("type"), QStringLiteral("image/svg+xml") }, { QStringLiteral("hash"), png } },
        QVariantMap { { QStringLiteral("type"), QStringLiteral("image/png") },
            { QStringLiteral("hash"), QStringLiteral("../../x") } },
        QVariantMap {
            { QStringLiteral("type"), QStringLiteral("image/../../png") }, { QStringLiteral("hash"), png } },
    };
    // The second reference has spaces around the equals sign and no type attribute, so the
    // matching has to work from the hash alone.
    QString html = QStringLiteral("<en-media hash=\"%1\" type=\"image/jpeg\"/><en-media hash = \"%2\"/>")
                       .arg(jpg, png);
    ResolveNoteHtmlMedia(media, html, m_folder);
    const QString block = QStringLiteral(
        "<div class='tarnel-audionote'  ><div class='tarnel-audioplayer sound-box' id='%1' >"
        "                                     00:00 / %2                                     </div></div> ");
    // Pictures are replaced where they stand and keep their other attributes. The sounds have no
    // reference in the HTML, so their blocks are appended at the end in the order of the media
    // list.
    EXPECT_EQ(html,
        QStringLiteral("<img src=\"hmedia_%1.jpg\" type=\"image/jpeg\"/><img src=\"hmedia_%2.png\"/>")
                .arg(jpg, png)
            + block.arg(s1, QStringLiteral("01:15")) + block.arg(s2, QStringLiteral("59:59")));
    const QStringList files
        = { QStringLiteral("hmedia_%1.jpg").arg(jpg), QStringLiteral("hmedia_%1.png").arg(png),
              QStringLiteral("hmedia_%1.mp4").arg(s2), QStringLiteral("hmedia_%1.wav").arg(s1) };
    // The names begin with hashes, so their order is not the order in which they are written
    // above.
    QStringList sorted = files;
    sorted.sort();
    EXPECT_EQ(folderEntries(m_folder), sorted) << "skipped entries wrote nothing";

    // A second call for the same folder leaves the files alone.
    QFile marker(m_folder + u'/' + files.first());
    // Opening for writing replaces the picture with a marker text. If the second call wrote the
    // file again, the marker would be gone.
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("kept");
    marker.close();
    QString again = QStringLiteral("<en-media hash=\"%1\"/>").arg(jpg);
    ResolveNoteHtmlMedia(media, again, m_folder);
    QFile check(m_folder + u'/' + files.first());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("kept"));
}

} // namespace
