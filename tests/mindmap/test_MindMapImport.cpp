/*
 * Builds small map packages in memory from XML and PNG bytes, zips them into a temporary folder,
 * runs MindMapImportTool on them and compares the notes, pictures and notebook record with what
 * the store holds afterwards. The XML helpers nest: topic fragments take pictures, notes and
 * subtopics as inner markup, and documentXml joins the finished tree and its relationships into
 * one document. The tests start from notebook T1 saved with the single root R1, so results are
 * measured as additions to that note. Records are read from disk straight after the import, with
 * no save by the test in between, so the importer has to save its own work.
 */
#include "MindMapFixture.h"

#include "base/MD5Additions.h"
#include "mindmap/MindMapImportTool.h"
#include "model/CvModelTool.h"
#include "model/CvUndoManager.h"
#include "platform/store/Context.h"
#include "support/TestHome.h"
#include "support/TestZip.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

using namespace mindmaptest;

namespace {

using Entry = vltest::ZipEntry;

// The best compression, so a small file can unpack into an oversized entry.
void writePackage(const QString &path, const std::vector<Entry> &entries)
{
    vltest::writeZip(path, entries, Z_BEST_COMPRESSION);
}

// The default size is wider than it is high, so a width and height swapped during import would
// show in the 3 x 2 size checked later.
QByteArray pngOf(const QColor &colour, QSize size = QSize(3, 2))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A PNG whose header claims width x height (the data behind it stays tiny).
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // Starts from a valid 1 x 1 image and overwrites header fields in place. After the 8-byte
    // signature and the 4-byte chunk length, the chunk type stands at 12, the width at 16, the
    // height at 20 and the checksum at 29.
    QByteArray png = pngOf(Qt::red, QSize(1, 1));
    // PNG integers are big-endian, so the highest byte goes first: 100000 is 0x000186A0 and is
    // written as 00 01 86 A0.
    auto put = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    put(16, width);
    put(20, height);
    // Has to come after both sizes are written, since the checksum covers them: 17 bytes from
    // offset 12, the 4 of the chunk type and the 13 of header data. With the old checksum a
    // decoder could reject the file as damaged before the claimed size mattered.
    put(29, quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + 12), 17)));
    return png;
}

// An empty oid leaves the OId attribute out altogether instead of writing an empty one. The text
// is escaped here, but inner goes in as it is and must already be well-formed markup.
QByteArray topicXml(const QString &oid, const QString &text, const QByteArray &inner = {})
{
    QByteArray out = "<ap:Topic";
    if (!oid.isEmpty())
        out += " OId=\"" + oid.toUtf8() + "\"";
    // Line breaks as character references, as written by map editors (a literal one would be read
    // as a space by attribute-value normalisation).
    QString escaped = text.toHtmlEscaped();
    // Must follow toHtmlEscaped, which would otherwise turn the ampersand of a reference into
    // &amp;. "Central\r\ntopic" ends up as Central&#13;&#10;topic.
    escaped.replace("\r", "&#13;").replace("\n", "&#10;");
    out += "><ap:Text PlainText=\"" + escaped.toUtf8() + "\"/>" + inner + "</ap:Topic>";
    return out;
}

// The URI is not escaped, so callers pass only text that can stand in XML as it is.
QByteArray pictureXml(const QByteArray &uri)
{
    return "<ap:OneImage><ap:Image><ap:ImageData><cor:Uri>" + uri
        + "</cor:Uri></ap:ImageData></ap:Image></ap:OneImage>";
}

// The two ends have the same markup and are told apart only by their order, from first and to
// second.
QByteArray relationshipXml(const QByteArray &from, const QByteArray &to)
{
    auto group = [](const QByteArray &ref) {
        return "<ap:ConnectionGroup><ap:Connection><ap:ObjectReference OIdRef=\"" + ref
            + "\"/></ap:Connection></ap:ConnectionGroup>";
    };
    return "<ap:Relationship>" + group(from) + group(to) + "</ap:Relationship>";
}

// The ap and cor prefixes are declared here, so fragments from the other helpers can be parsed
// only inside this envelope. An empty central leaves the topic element's wrapper empty, which the
// "no central topic" case uses.
QByteArray documentXml(const QByteArray &central, const QByteArray &relationships = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ap:Map xmlns:ap=\"http://schemas.example.com/ap\" xmlns:cor=\"http://schemas.example.com/cor\">"
           "<ap:OneTopic>"
        + central + "</ap:OneTopic><ap:Relationships>" + relationships + "</ap:Relationships></ap:Map>";
}

// Hidden and system entries are listed too, so a leftover dot file or a dangling link counts as a
// file left behind.
QStringList filesUnder(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

class MindMapImportTest : public MindMapTest
{
protected:
    // The base set-up comes first because topic, note and tool rely on it. Saving here means that
    // an import starts with R1 and the root list already on disk.
    void SetUp() override
    {
        MindMapTest::SetUp();
        m_sandbox = QString::fromStdString(vltest::makeTempDir("mmap"));
        topic("T1", { { "mindlinks", "R1" } });
        note("R1");
        ASSERT_TRUE(tool()->savedb());
    }
    // Holds the packages, and also the places just outside a case's folder where a climbing entry
    // name would land.
    QString m_sandbox;
};

} // namespace

TEST_F(MindMapImportTest, TopicsBecomeNotesWithTitlesCommentsPicturesAndLinksInOneUndoStep)
{
    const QByteArray png = pngOf(Qt::blue);
    // An emoji takes two UTF-16 units, here the 250th and 251st. A plain cut at 250 would keep
    // half of it, so the expected title stops after the 249 x's.
    const QString longText = QString(249, QLatin1Char('x')) + QString::fromUtf8("😀") + "tail";
    const QByteArray notes = "<ap:NotesGroup><ap:NotesXhtmlData><html xmlns=\"http://www.w3.org/1999/xhtml\">"
                             "<p>One</p><p>Two<br/>Three</p></html></ap:NotesXhtmlData></ap:NotesGroup>";
    const QByteArray subB = topicXml("B", QString(300, QLatin1Char('b')),
        "<ap:SubTopics>" + topicXml("B1", "B one", pictureXml("mmarch://bin/p.png"))
            + topicXml("B2", longText) + "</ap:SubTopics>");
    // A's title is padded with spaces and is expected back as "A". A and B1 name the same picture
    // entry, which lets the test check that it is stored once.
    const QByteArray central = topicXml("C", "Central\r\ntopic",
        "<ap:SubTopics>" + topicXml("A", "  A  ", pictureXml("mmarch://bin/p.png") + notes) + subB
            + topicXml("", "No id") + "</ap:SubTopics>");
    const QString path = m_sandbox + "/map.mmap";
    writePackage(path,
        { { "Document.xml", documentXml(central, relationshipXml("A", "B2") + relationshipXml("A", "gone")) },
            { "bin/p.png", png } });
    // Set before the import and compared afterwards, to show that the user's clipboard is neither
    // used nor cleared on the way.
    QGuiApplication::clipboard()->setText("kept on the clipboard");

    MindMapImportTool importer;
    const QString rootId = importer.importFromFile(path, "T1");
    ASSERT_FALSE(rootId.isEmpty());

    // What reached the disk.
    const auto topicRec = topicOnDisk("T1");
    ASSERT_TRUE(topicRec);
    EXPECT_EQ(topicRec->value("mindlinks").toString(), "R1|" + rootId) << "after the existing roots";
    // Reads the record from disk rather than the tool's copy in memory, so a note that was created
    // but not saved would be missed here.
    auto stored = [&](const QString &id) { return store::recordCast<CvBookNote>(noteOnDisk(id)); };
    const auto root = stored(rootId);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->notetitle(), "Centraltopic") << "lines run together";
    EXPECT_EQ(root->highlight_style(), "tarnel-annotation0");
    // The package names no book; the new notes take the one that belongs to the notebook.
    EXPECT_EQ(root->bookmd5(), kBook);
    const QStringList children = CvModelTool::mindlinksToArray(root->mindlinks());
    ASSERT_EQ(children.size(), 3);
    QStringList titles;
    for (const QString &id : children)
        titles << stored(id)->notetitle();
    EXPECT_EQ(titles, QStringList({ "A", QString(250, QLatin1Char('b')), "No id" })) << "document order";
    const auto a = stored(children[0]);
    const auto b = stored(children[1]);
    const QStringList bChildren = CvModelTool::mindlinksToArray(b->mindlinks());
    ASSERT_EQ(bChildren.size(), 2);
    const auto b1 = stored(bChildren[0]);
    const auto b2 = stored(bChildren[1]);
    EXPECT_EQ(b2->notetitle(), QString(249, QLatin1Char('x'))) << "a surrogate pair is never halved";
    EXPECT_TRUE(stored(children[2])->mindlinks().isEmpty());
    // The six are C, A, B, B1, B2 and the topic without an id; R1 makes seven.
    EXPECT_EQ(tool()->getNoteIds("T1", {}).size(), 7) << "six topics and the note that was there";

    // Picture first, then the notes' text, then the relationship's link.
    const QString md5
        = DataMD5Hex(tool()->getMediaFromHash(a->notes().value(0).toMap().value("paint").toString()));
    const QVariantList aComments = a->notes();
    // Exactly three, so the second relationship, whose other end "gone" matches no topic, has
    // added nothing to A.
    ASSERT_EQ(aComments.size(), 3);
    EXPECT_EQ(aComments[0].toMap().value("type"), "PaintNote");
    EXPECT_EQ(aComments[0].toMap().value("paint").toString(), md5) << "the key is the MD5 of the PNG data";
    EXPECT_EQ(aComments[0].toMap().value("size").toSizeF(), QSizeF(3, 2));
    EXPECT_EQ(aComments[1].toMap().value("type"), "TextNote");
    EXPECT_EQ(aComments[1].toMap().value("text"), "One\nTwo\nThree");
    EXPECT_EQ(aComments[2].toMap().value("text"), CvBookNote::noteUrl(b2->noteid()));
    // B2 has no picture or notes of its own, so the link back is its first comment.
    EXPECT_EQ(b2->notes().value(0).toMap().value("text"), CvBookNote::noteUrl(a->noteid())) << "linked back";
    EXPECT_EQ(b1->notes().value(0).toMap().value("paint").toString(), md5) << "one picture, one media row";
    const auto media = reopened()->fetchObjects(store::FetchRequest(QStringLiteral("Media")));
    EXPECT_EQ(media.size(), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept on the clipboard");

    // One undo removes the whole import.
    ASSERT_TRUE(CvUndoManager::sharedInstance()->canUndo());
    CvUndoManager::sharedInstance()->undo();
    // Saves the undone state, so that the root list read from disk below is the one after the
    // undo.
    ASSERT_TRUE(tool()->savedb());
    EXPECT_EQ(tool()->getNoteIds("T1", {}), QStringList({ "R1" }));
    EXPECT_EQ(topicOnDisk("T1")->value("mindlinks").toString(), "R1");
}

TEST_F(MindMapImportTest, ANotebookWithAFocusNoteGetsTheNewRootAmongItsChildren)
{
    note("F", 0, { { "mindlinks", "R1" } });
    // F becomes the focus note while T1's own root list still names R1, so the test can tell which
    // of the two lists receives the new root.
    ASSERT_TRUE(tool()->getTopicFromId("T1")->setOptions({ { "FocusNoteId", "F" } }));
    ASSERT_TRUE(tool()->savedb());
    const QString path = m_sandbox + "/focus.mmap";
    writePackage(path, { { "Document.xml", documentXml(topicXml("C", "Central")) } });
    const QString rootId = MindMapImportTool().importFromFile(path, "T1");
    ASSERT_FALSE(rootId.isEmpty());
    EXPECT_EQ(noteOnDisk("F")->value("mindlinks").toString(), "R1|" + rootId);
}

// The cases share one notebook and run in order, so what one import adds stays there for the next.
// A refused package must add nothing, while one with a bad picture or entry still brings in its
// topics.
TEST_F(MindMapImportTest, HostilePackagesAreRefusedOrImportedSafely)
{
    // A recognisable text kept outside the packages. If it turns up in the store, the import has
    // read a file it was only pointed at.
    const QByteArray canaryBytes = "CANARY-7f3a9c-secret-bytes";
    const QString canary = m_sandbox + "/canary.png";
    {
        // The inner scope closes the file, so its bytes are on disk before an import could follow
        // a path to it.
        QFile f(canary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(canaryBytes);
    }
    // Opens 10,000 levels and closes none, so a parser meets the depth before it reaches the
    // mismatched end tag.
    QByteArray deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<ap:SubTopics><ap:Topic>";
    // Each entity is ten of the one before: l1 is ten times "lol", l2 a hundred, and l9 a thousand
    // million, about 3 GB of text from a few hundred bytes. The topic's title refers to l9.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE ap:Map [<!ENTITY l \"lol\">";
    for (int i = 1; i < 10; ++i)
        laughs
            += QStringLiteral("<!ENTITY l%1 \"%2\">")
                   .arg(i)
                   .arg(QStringLiteral("&l%1;").arg(i == 1 ? QString() : QString::number(i - 1)).repeated(10))
                   .toUtf8();
    laughs += "]><ap:Map xmlns:ap=\"a\"><ap:OneTopic><ap:Topic><ap:Text "
              "PlainText=\"&l9;\"/></ap:Topic></ap:OneTopic></ap:Map>";
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE ap:Map [<!ENTITY x SYSTEM \"file://"
        + QFile::encodeName(canary)
        + "\">]><ap:Map xmlns:ap=\"a\"><ap:OneTopic><ap:Topic><ap:Text "
          "PlainText=\"&x;\"/></ap:Topic></ap:OneTopic></ap:Map>";
    const QByteArray plainDoc = documentXml(topicXml("C", "Central"));

    struct Case
    {
        const char *why;
        std::vector<Entry> entries; // empty: the raw bytes below are the file
        QByteArray raw;
        int notes; // notes the import adds
    };
    // Mode 0120777 marks a zip entry as a symbolic link, whose data is the path it points to. The
    // oversized document is a valid one followed by 80 MiB of spaces, which XML allows after the
    // root element, so its size is the only reason to refuse it. In the OIdRef case C and S are
    // both imported and the two relationships are dropped.
    const std::vector<Case> cases = {
        { "entry names that climb, are absolute or are links",
            { { "Document.xml", plainDoc }, { "../x", canaryBytes },
                { QFile::encodeName(m_sandbox + "/abs"), canaryBytes },
                { "bin/link.png", QFile::encodeName(canary), 0120777 } },
            {}, 1 },
        { "a picture URI that climbs out of the package",
            { { "Document.xml", documentXml(topicXml("C", "C", pictureXml("mmarch://../../canary.png"))) } },
            {}, 1 },
        { "an absolute picture path",
            { { "Document.xml",
                documentXml(topicXml("C", "C", pictureXml("mmarch://" + QFile::encodeName(canary)))) } },
            {}, 1 },
        { "a picture link entry",
            { { "Document.xml", documentXml(topicXml("C", "C", pictureXml("mmarch://bin/link.png"))) },
                { "bin/link.png", QFile::encodeName(canary), 0120777 } },
            {}, 1 },
        { "a picture URI with nothing after the scheme",
            { { "Document.xml", documentXml(topicXml("C", "C", pictureXml("mmarch://"))) } }, {}, 1 },
        { "a DTD with an external entity", { { "Document.xml", external } }, {}, 0 },
        { "a billion laughs set", { { "Document.xml", laughs } }, {}, 0 },
        { "topics nested 10,000 deep", { { "Document.xml", documentXml("<ap:Topic>" + deep) } }, {}, 0 },
        { "a highly compressed oversized document",
            { { "Document.xml", plainDoc + QByteArray(80 << 20, ' ') } }, {}, 0 },
        { "a picture claiming 100,000 x 100,000 pixels",
            { { "Document.xml", documentXml(topicXml("C", "C", pictureXml("mmarch://bin/huge.png"))) },
                { "bin/huge.png", pngClaiming(100000, 100000) } },
            {}, 1 },
        { "no Document.xml", { { "Other.xml", plainDoc } }, {}, 0 },
        { "no central topic", { { "Document.xml", documentXml({}) } }, {}, 0 },
        { "a topic without OId and a relationship to an unknown OIdRef",
            { { "Document.xml",
                documentXml(topicXml("", "C", "<ap:SubTopics>" + topicXml("S", "S") + "</ap:SubTopics>"),
                    relationshipXml("S", "nowhere") + relationshipXml("", "S")) } },
            {}, 2 },
        { "a zero-byte file", {}, "", 0 },
        { "a file that is not a zip", {}, "plain text, not a package", 0 },
    };
    int n = 0;
    // Starts at 1 for R1 and grows by each case's notes, so a refused package that left a note
    // behind fails at once. The cases add eight, which ends the count at 9.
    int expectedNotes = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A folder for each case, so that the listing below shows only this package and whatever
        // its import put beside it.
        const QString folder = m_sandbox + QStringLiteral("/case%1").arg(n++);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + "/map.mmap";
        if (c.entries.empty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.raw);
        } else {
            writePackage(path, c.entries);
        }
        const QString rootId = MindMapImportTool().importFromFile(path, "T1");
        // The returned id is the only sign of refusal: it is empty exactly when no note is
        // expected.
        EXPECT_EQ(rootId.isEmpty(), c.notes == 0);
        expectedNotes += c.notes;
        EXPECT_EQ(tool()->getNoteIds("T1", {}).size(), expectedNotes);
        EXPECT_EQ(filesUnder(folder), QStringList({ path })) << "nothing of the package on disk";
        // "../x" taken from the case's folder would be this path, and the next one is the absolute
        // entry name.
        EXPECT_FALSE(QFileInfo::exists(m_sandbox + "/x"));
        EXPECT_FALSE(QFileInfo::exists(m_sandbox + "/abs"));
        // Read again after each case, since an entry written through the link would change the
        // target and leave no new file.
        QFile check(canary);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), canaryBytes);
    }
    // Saves first, so that anything still pending is in the file when its raw bytes are searched.
    ASSERT_TRUE(tool()->savedb());
    QFile storeFile(m_services->storePath());
    ASSERT_TRUE(storeFile.open(QIODevice::ReadOnly));
    EXPECT_FALSE(storeFile.readAll().contains(canaryBytes)) << "the canary's bytes are nowhere in the store";
    const auto media = reopened()->fetchObjects(store::FetchRequest(QStringLiteral("Media")));
    EXPECT_TRUE(media.isEmpty()) << "no picture was taken in";
}

TEST_F(MindMapImportTest, ANotebookWithoutARootListGetsItRebuiltWithTheNewRootLast)
{
    // Empties the list although R1 is still in the notebook, so neither R1 nor R0 is named by it
    // when the import begins. The rebuilt list must hold both and end with the new root; the order
    // of the older two is left open.
    tool()->getTopicFromId("T1")->setMindlinks(QString());
    note("R0", 5);
    ASSERT_TRUE(tool()->savedb());
    const QString path = m_sandbox + "/nolist.mmap";
    writePackage(path, { { "Document.xml", documentXml(topicXml("C", "Central")) } });
    const QString rootId = MindMapImportTool().importFromFile(path, "T1");
    ASSERT_FALSE(rootId.isEmpty());
    EXPECT_EQ(CvModelTool::mindlinksToArray(topicOnDisk("T1")->value("mindlinks").toString()).last(), rootId);
    EXPECT_EQ(CvModelTool::mindlinksToArray(topicOnDisk("T1")->value("mindlinks").toString()).size(), 3);
}
