/*
 * Assembles a Word package in a folder and zips it. The fixed parts are copied from templates
 * first; then WordNoteWriter fills three open XML writers side by side, because a note adds to the
 * document text, the numbering and, for pictures, the relationships at once. These are written to
 * disk only after all notes succeeded and the writers report no error. A step that fails returns
 * an empty path with a reason, and success returns the zip path with an empty reason.
 */
#include "exchange/WordExportOperation.h"

#include "base/ZipWriter.h"
#include "exchange/ExportFiles.h"
#include "exchange/ExportTemplate.h"
#include "exchange/WordNoteWriter.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/xml/XmlWriter.h"

namespace {

// Prefix of the relationship types; "/styles", "/numbering" and the like are appended to it.
const QString kRelationships
    = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kPackageRelationships
    = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

struct Namespace
{
    const char *prefix;
    const char *uri;
};
// Declared once on w:document, so the elements below it and the raw picture markup can use the
// prefixes without declaring them again.
const Namespace kDocumentNamespaces[] = {
    { "xmlns:mv", "urn:schemas-microsoft-com:mac:vml" },
    { "xmlns:mo", "http://schemas.microsoft.com/office/mac/office/2008/main" },
    { "xmlns:ve", "http://schemas.openxmlformats.org/markup-compatibility/2006" },
    { "xmlns:o", "urn:schemas-microsoft-com:office:office" },
    { "xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships" },
    { "xmlns:m", "http://schemas.openxmlformats.org/officeDocument/2006/math" },
    { "xmlns:v", "urn:schemas-microsoft-com:vml" },
    { "xmlns:w10", "urn:schemas-microsoft-com:office:word" },
    { "xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main" },
    { "xmlns:wne", "http://schemas.microsoft.com/office/word/2006/wordml" },
    { "xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" },
};

// The templates copied as they are: name in the resources, place in the document folder.
const std::pair<const char *, const char *> kCopies[] = {
    { "word/app.xml", "docProps/app.xml" },
    { "word/core.xml", "docProps/core.xml" },
    { "word/settings.xml", "word/settings.xml" },
    { "word/styles.xml", "word/styles.xml" },
    { "word/[Content_Types].xml", "[Content_Types].xml" },
};

// Ids must be unique within one relationship part. The target is relative to the folder of the
// part it belongs to, so "styles.xml" means word/styles.xml.
void relationship(xml::XmlWriter &w, const QString &id, const QString &type, const QString &target)
{
    w.startElement(QStringLiteral("Relationship"));
    w.writeAttribute(QStringLiteral("Id"), id);
    w.writeAttribute(QStringLiteral("Type"), type);
    w.writeAttribute(QStringLiteral("Target"), target);
    w.endElement();
}

} // namespace

WordExportOperation::WordExportOperation(const QString &topicid, const QVariantMap &config)
    : NotebookExportOperation(topicid, config)
{
}

NotebookExportOperation::Written WordExportOperation::writeExport(
    const QString &work, const ExportNoteTable &table)
{
    const std::shared_ptr<CvTopic> topic = CvModelTool::sharedInstance()->getTopicFromId(topicid());
    // name has no extension: it names the folder, and ".docx" is added only for the zip.
    const QString name = exportName(topic ? topic->topicExportName() : QString(), QStringLiteral(".docx"));
    const QString folder = work + QLatin1Char('/') + name;
    // WordNoteWriter opens picture files under word/media without making the folder, so it has to
    // exist before the notes are written.
    if (!ExportFiles::makeFolders(folder, { "word/media", "word/_rels", "docProps", "_rels" }))
        return { {}, QStringLiteral("cannot make the document folder") };
    // The place in the package can differ from the place in the resources: "word/app.xml" goes to
    // "docProps/app.xml".
    for (const auto &[from, to] : kCopies) {
        const std::optional<QByteArray> data = resource(QLatin1String(from));
        if (!data)
            return { {}, QStringLiteral("the template %1 is missing").arg(QLatin1String(from)) };
        if (!ExportFiles::write(folder + QLatin1Char('/') + QLatin1String(to), *data))
            return { {}, QStringLiteral("cannot write %1").arg(QLatin1String(to)) };
    }
    const std::optional<QByteArray> numberingTemplate = resource(QStringLiteral("word/numbering.xml"));
    const std::optional<QByteArray> imageTemplate = resource(QStringLiteral("word/imagetemplate.xml"));
    if (!numberingTemplate || !imageTemplate)
        return { {}, QStringLiteral("the numbering or picture template is missing") };

    xml::XmlWriter document, relationships, numbering;
    document.startDocument();
    document.startElement(QStringLiteral("w:document"));
    for (const Namespace &ns : kDocumentNamespaces)
        document.writeAttribute(QLatin1String(ns.prefix), QLatin1String(ns.uri));
    document.startElement(QStringLiteral("w:body"));
    relationships.startDocument();
    relationships.startElement(QStringLiteral("Relationships"));
    relationships.writeAttribute(QStringLiteral("xmlns"), kPackageRelationships);
    // rId1 to rId3 are taken here, and WordNoteWriter numbers its pictures from rId4; a further
    // fixed relationship would need that start moved too.
    relationship(relationships, QStringLiteral("rId1"), kRelationships + QStringLiteral("/styles"),
        QStringLiteral("styles.xml"));
    relationship(relationships, QStringLiteral("rId2"), kRelationships + QStringLiteral("/numbering"),
        QStringLiteral("numbering.xml"));
    relationship(relationships, QStringLiteral("rId3"), kRelationships + QStringLiteral("/settings"),
        QStringLiteral("settings.xml"));
    numbering.startDocument();

    WordNoteWriter notes(
        table, { document, relationships, numbering }, folder, QString::fromUtf8(*imageTemplate));
    if (!notes.writeAll())
        return { {}, notes.failure() };
    // w:body, w:document and Relationships are still open at this point; closing them is left to
    // endDocument().
    numbering.endDocument();
    document.endDocument();
    relationships.endDocument();
    if (!document.ok() || !relationships.ok() || !numbering.ok())
        return { {}, QStringLiteral("the document text could not be written") };

    const QByteArray declaration = ExportFiles::declaration();
    // The w:num elements are filled into the template, so the markup around them comes from there
    // and no declaration is put in front when the part is written.
    const QString numberingText
        = ExportTemplate::fill(QString::fromUtf8(*numberingTemplate), { numbering.text() });
    // The package's own relationships lead a reader to the main document and the two property
    // parts. Ids count per part, so rId1 here does not clash with rId1 in document.xml.rels.
    const QString packageRelationships = QStringLiteral("<Relationships xmlns=\"") + kPackageRelationships
        + QStringLiteral("\"><Relationship Id=\"rId3\" Type=\"") + kRelationships
        + QStringLiteral("/extended-properties\" Target=\"docProps/app.xml\"/><Relationship Id=\"rId2\" "
                         "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                         "core-properties\" Target=\"docProps/core.xml\"/><Relationship Id=\"rId1\" Type=\"")
        + kRelationships + QStringLiteral("/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    if (!ExportFiles::write(folder + QStringLiteral("/word/numbering.xml"), numberingText.toUtf8())
        || !ExportFiles::write(folder + QStringLiteral("/word/document.xml"), declaration + document.bytes())
        || !ExportFiles::write(
            folder + QStringLiteral("/word/_rels/document.xml.rels"), declaration + relationships.bytes())
        || !ExportFiles::write(folder + QStringLiteral("/_rels/.rels"),
            ExportFiles::declaration(true) + packageRelationships.toUtf8()))
        return { {}, QStringLiteral("cannot write the document parts") };

    // The zip lies beside the folder, not in it, so addFolder() does not pick up the file being
    // written. finish() has to succeed too before the path is handed back.
    const QString zipPath = work + QLatin1Char('/') + name + QStringLiteral(".docx");
    ZipWriter zip(zipPath);
    if (!zip.addFolder(folder) || !zip.finish())
        return { {}, QStringLiteral("cannot zip the document") };
    return { zipPath, {} };
}
