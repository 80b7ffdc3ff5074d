// The MindManager export read back: the map passes unzip and xmllint, imports back through the mind
// map's own MindManager import into the same tree of titles, pictures and links, and reads in
// Freeplane's import sheet (xsltproc) with the title and question texts in order and note links
// only when asked; OIds are 24 characters and unique, and notes with one part get no notes.
#include "ExportFixture.h"
#include "support/PngBytes.h"

#include "exchange/MindMapExportOperation.h"
#include "mindmap/MindMapImportTool.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"

#include <QRegularExpression>
#include <QSet>

namespace {

using namespace exporttest;

// An absolute path outside the sources: where the sheet is not installed, xsltproc fails and
// freeplaneNodes() reports it.
const QString kSheet = QStringLiteral("/usr/local/share/vellorance-tests/mindmanager2mm.xsl");

class MindMapExport : public ExportTest
{
protected:
    // Runs the export and saves the map into Downloads; answers its "Document.xml".
    QString exportAndRead(bool links)
    {
        auto operation = std::make_shared<MindMapExportOperation>(kTopic, QVariantMap());
        // Checked before the setter below overwrites the default.
        EXPECT_TRUE(operation->exportLinks()) << "links are on unless the user says no";
        operation->setExportLinks(links);
        run(operation);
        EXPECT_TRUE(panel.isOpen());
        // An ASSERT cannot be used in a function that returns a value, so a closed panel gives an
        // empty string, and the callers assert that the result is not empty.
        if (!panel.isOpen())
            return {};
        EXPECT_EQ(panel.requests().last().fileType, QStringLiteral("mmap"));
        QDir().mkpath(downloads());
        // The panel suggests the name without its extension, so ".mmap" is added before the length
        // is measured.
        map = downloads() + QLatin1Char('/') + panel.requests().last().fileName + QStringLiteral(".mmap");
        // Common file systems limit a name to 255 bytes, not characters, so the length is taken in
        // UTF-8.
        EXPECT_LE(QFileInfo(map).fileName().toUtf8().size(), 255);
        // The map exists at the chosen path only after this, so the tools have to run later.
        panel.complete(map);
        const vltest::ToolRun test = outside(QStringLiteral("unzip"), { QStringLiteral("-t"), map });
        EXPECT_TRUE(test.ok()) << test.out.toStdString();
        // A fresh folder for each export: unzip finds nothing to overwrite, and no file of an
        // earlier map can be taken for one of this map.
        const QString out = QString::fromStdString(vltest::makeTempDir("mmap"));
        EXPECT_TRUE(
            outside(QStringLiteral("unzip"), { QStringLiteral("-q"), map, QStringLiteral("-d"), out }).ok());
        document = out + QStringLiteral("/Document.xml");
        // With --noout xmllint prints no document, and its exit status tells whether the XML is
        // well formed.
        const vltest::ToolRun lint
            = outside(QStringLiteral("xmllint"), { QStringLiteral("--noout"), document });
        EXPECT_TRUE(lint.ok()) << lint.err.toStdString();
        return QString::fromUtf8(readFile(document));
    }
    // Freeplane's reading of the map: "TEXT<TAB>LINK" per node in document order.
    QStringList freeplaneNodes()
    {
        const vltest::ToolRun run = outside(QStringLiteral("xsltproc"), { kSheet, document });
        EXPECT_TRUE(run.ok()) << run.err.toStdString();
        QStringList nodes;
        // Matches opening tags only, which come in document order, a parent before its children.
        const QRegularExpression node(QStringLiteral("<node ([^>]*)>"));
        const QRegularExpression text(QStringLiteral("TEXT=\"([^\"]*)\""));
        const QRegularExpression link(QStringLiteral("LINK=\"([^\"]*)\""));
        for (auto m = node.globalMatch(run.out); m.hasNext();) {
            const QString attributes = m.next().captured(1);
            // A missing attribute captures as an empty string, so the tab is there in every case:
            // a title without a link gives "Empty" and a tab. The values keep their XML escapes.
            nodes.append(
                text.match(attributes).captured(1) + QLatin1Char('\t') + link.match(attributes).captured(1));
        }
        return nodes;
    }
    QString map;
    QString document;
};

} // namespace

TEST_F(MindMapExport, TheMapImportsBackAndReadsInFreeplane)
{
    const QByteArray png = vltest::solidPng(QSize(40, 20), Qt::red);
    const QString p = addMedia(png);
    // Only notes 1 and 2 are roots in the notebook's list. Note 3 is reached through Alpha's child
    // list, which puts it between them in the map.
    addTopic(QStringLiteral("Map Book"), uuid(1) + QLatin1Char('|') + uuid(2));
    // Alpha: its question is the title; its excerpt, a comment and two links go to the notes.
    addNote(uuid(1),
        { { attr::kNotetitle, "Alpha" }, { attr::kHighlightText, "alpha excerpt" },
            { attr::kMindlinks, uuid(3) },
            { attr::kNotes,
                QVariantList { QVariantMap { { "type", "TextNote" }, { "text", "a comment" } },
                    QVariantMap { { "type", "TextNote" }, { "text", CvBookNote::noteUrl(uuid(2)) } },
                    QVariantMap {
                        { "type", "TextNote" }, { "text", "again " + CvBookNote::noteUrl(uuid(3)) } } } } });
    addNote(uuid(3), { { attr::kNotetitle, "Child" } });
    // This note has neither title nor excerpt, so the picture has to serve as its question.
    addNote(uuid(2), { { attr::kHighlightPic, QVariantMap { { "paint", p }, { "size", QSizeF(40, 20) } } } });
    save();

    const QString xml = exportAndRead(true);
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_TRUE(
        xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>")));
    QStringList oids;
    // Takes the ids from the raw text of the whole document, so those of pictures and
    // relationships count along with those of topics.
    for (auto m = QRegularExpression(QStringLiteral(" OId=\"([^\"]*)\"")).globalMatch(xml); m.hasNext();)
        oids.append(m.next().captured(1));
    EXPECT_EQ(oids.size(), 4 + 1 + 2) << "the central topic, three notes, one picture, two relationships";
    EXPECT_EQ(QSet<QString>(oids.begin(), oids.end()).size(), oids.size()) << "every OId is unique";
    for (const QString &oid : oids)
        EXPECT_EQ(oid.size(), 24) << oid.toStdString();
    EXPECT_EQ(xml.count(QStringLiteral("<ap:NotesGroup>")), 1) << "only Alpha has more than one part";
    EXPECT_TRUE(xml.contains(QStringLiteral("<p>alpha excerpt</p>")));

    // Outline order, not the order of insertion by number: Alpha, its child, then the second root.
    const QStringList nodes = freeplaneNodes();
    ASSERT_EQ(nodes.size(), 4);
    EXPECT_EQ(nodes[0], QStringLiteral("Map Book\trevuvivudivud://notebook/") + kTopic);
    EXPECT_EQ(nodes[1], QStringLiteral("Alpha\trevuvivudivud://note/") + uuid(1));
    EXPECT_EQ(nodes[2], QStringLiteral("Child\trevuvivudivud://note/") + uuid(3));
    EXPECT_EQ(nodes[3], QStringLiteral("\trevuvivudivud://note/") + uuid(2))
        << "a picture question has no text";

    // The mind map's import reads the same tree into another notebook.
    insert(entity::kTopic, { { attr::kTopicid, "BACK" }, { attr::kTitle, "Back" } });
    // The target notebook has to be in the store before the import is given its id.
    save();
    const QString rootId = MindMapImportTool().importFromFile(map, QStringLiteral("BACK"));
    ASSERT_FALSE(rootId.isEmpty());
    const auto root = tool()->getNoteFromId(rootId);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->notetitle(), QStringLiteral("Map Book"));
    // The book's title came back as a single root note, with the two former roots as its children.
    const QStringList top = root->mindlinks().split(QLatin1Char('|'), Qt::SkipEmptyParts);
    ASSERT_EQ(top.size(), 2);
    const auto alpha = tool()->getNoteFromId(top[0]);
    const auto picture = tool()->getNoteFromId(top[1]);
    ASSERT_TRUE(alpha && picture);
    EXPECT_EQ(alpha->notetitle(), QStringLiteral("Alpha"));
    // The child list is used as an id as it stands, which works only because Alpha has exactly one
    // child.
    const auto child = tool()->getNoteFromId(alpha->mindlinks());
    ASSERT_TRUE(child);
    EXPECT_EQ(child->notetitle(), QStringLiteral("Child"));
    // The picture must be found under the same media key that it had before the export.
    EXPECT_TRUE(picture->mediaSet().contains(p)) << "the picture comes back";
    QStringList linked;
    for (const QVariantMap &link : alpha->linkNotes())
        linked.append(link.value(QStringLiteral("noteid")).toString());
    // Compared with the ids of the imported notes, so the links must lead into the new notebook.
    // Their order is that of Alpha's comments: the picture note first, then the child.
    EXPECT_EQ(linked, QStringList({ picture->noteid(), child->noteid() })) << "both relationships come back";
}

TEST_F(MindMapExport, WithoutLinksOrNotesTheMapStaysPlain)
{
    // A notebook without any notes leaves the central topic as the only node.
    addTopic(QStringLiteral("Empty"));
    save();
    const QString xml = exportAndRead(false);
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_TRUE(xml.contains(QStringLiteral("<ap:SubTopics/>"))) << "no notes: an empty list";
    EXPECT_FALSE(xml.contains(QStringLiteral("ap:Hyperlink")));
    const QStringList nodes = freeplaneNodes();
    ASSERT_EQ(nodes.size(), 1);
    // With links off even the central topic loses its link, so nothing follows the tab.
    EXPECT_EQ(nodes[0], QStringLiteral("Empty\t"));
}

TEST_F(MindMapExport, IdsTitlesAndMediaKeysFromOutsideCannotBreakTheMap)
{
    // A media key that climbs out of its folder if it is used as a path unchanged.
    addMedia(vltest::solidPng(QSize(5, 5), Qt::blue), QStringLiteral("../../evil"));
    // This character takes three bytes in UTF-8, so the title is 900 bytes long and has to be
    // shortened to pass the 255-byte check in exportAndRead().
    const QString longTitle = QString(300, QChar(0x7B14));
    addTopic(longTitle);
    // Markup characters, a quote and a control character that XML 1.0 does not allow even when
    // escaped. The id also appears in the note's own link below.
    const QString odd = QStringLiteral("<a&\x02\"");
    addNote(odd,
        { { attr::kNotetitle, QStringLiteral("x\x01<y>&") }, { attr::kHighlightText, "two parts" },
            { attr::kNotes,
                QVariantList { QVariantMap { { "type", "PaintNote" }, { "paint", "../../evil" } },
                    QVariantMap { { "type", "TextNote" }, { "text", CvBookNote::noteUrl(odd) } } } } });
    save();
    const QString xml = exportAndRead(true);
    ASSERT_FALSE(xml.isEmpty());
    // Traced through: x stays, the control character U+0001 is dropped, and <y>& becomes
    // &lt;y&gt;&amp;.
    EXPECT_TRUE(xml.contains(QStringLiteral("PlainText=\"x&lt;y&gt;&amp;\"")));
    EXPECT_FALSE(xml.contains(QStringLiteral("evil")));
    // No picture was written for the odd key. A map without a "bin" folder passes as well, since
    // listing a missing folder gives an empty list.
    EXPECT_TRUE(QDir(QFileInfo(document).path() + QStringLiteral("/bin")).entryList(QDir::Files).isEmpty());
}
