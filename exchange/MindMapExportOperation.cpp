/*
 * Streams a notebook into one XML text, stores it beside its pictures in a map folder and zips
 * that folder. The order of the elements follows the order of the calls: the topic tree goes first
 * because writing it also gathers the links that the relationships are made from, and the template
 * text comes last inside the root. The topic writer shares the XML writer and the set of ids used
 * so far. Each step that fails returns at once with an empty path and a reason.
 */
#include "exchange/MindMapExportOperation.h"

#include "base/Localized.h"
#include "base/ZipWriter.h"
#include "exchange/ExportFiles.h"
#include "exchange/ExportIds.h"
#include "exchange/MindMapTopicWriter.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/xml/XmlWriter.h"

namespace {

const QString kApplication = QStringLiteral("http://schemas.mindjet.com/MindManager/Application/2003");
const QString kCore = QStringLiteral("http://schemas.mindjet.com/MindManager/Core/2003");
const QString kDelta = QStringLiteral("http://schemas.mindjet.com/MindManager/Delta/2003");
const QString kPrimitive = QStringLiteral("http://schemas.mindjet.com/MindManager/Primitive/2003");
const QString kUpdateCompatibility
    = QStringLiteral("http://schemas.mindjet.com/MindManager/UpdateCompatibility/2004");
const QString kSchemaInstance = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// The relationship id of a link: from the long form of the source id with its first ten
// characters moved to the end, and from the target's, so two links of one note differ.
QByteArray relationshipBytes(const MindMapTopicWriter::Link &link)
{
    // With a source id of "0123456789abcdefghijklmn" the hashed text starts
    // "abcdefghijklmn0123456789|", followed by the target's id. Source and target are treated
    // differently, so a link from A to B and one from B to A give different texts.
    const QString source = ExportIds::longId(link.source);
    return ExportIds::idBytes(
        source.mid(10) + source.left(10) + QLatin1Char('|') + ExportIds::longId(link.target));
}

// Writes one end of a relationship: index 0 is the source, 1 the target. The id must come out
// equal to the OId the note's topic was given, or the end points at nothing.
void reference(xml::XmlWriter &w, int index, const QString &id)
{
    w.startElement(QStringLiteral("ap:ConnectionGroup"));
    w.writeAttribute(QStringLiteral("Index"), QString::number(index));
    w.startElement(QStringLiteral("ap:Connection"));
    w.startElement(QStringLiteral("ap:ObjectReference"));
    w.writeAttribute(QStringLiteral("OIdRef"), ExportIds::longId(id));
    w.endElement();
    w.endElement();
    w.endElement();
}

} // namespace

MindMapExportOperation::MindMapExportOperation(const QString &topicid, const QVariantMap &config)
    : NotebookExportOperation(topicid, config)
    , m_openNotebook(localized("OpenInVellorance"))
    , m_openNote(localized("OpenNoteInVellorance"))
{
}

NotebookExportOperation::Written MindMapExportOperation::writeExport(
    const QString &work, const ExportNoteTable &table)
{
    const std::shared_ptr<CvTopic> topic = CvModelTool::sharedInstance()->getTopicFromId(topicid());
    if (!topic)
        return { {}, QStringLiteral("no such notebook") };
    const QString name = exportName(topic->topicExportName(), QStringLiteral(".mmap"));
    const QString folder = work + QStringLiteral("/map");
    // "bin" has to exist before the topics are written, since pictures are stored there as they
    // are met.
    if (!ExportFiles::makeFolders(folder, { QStringLiteral("bin") }))
        return { {}, QStringLiteral("cannot make the map folder") };
    const std::optional<QByteArray> tail = resource(QStringLiteral("mindmanager/mmaptemplate.xml"));
    if (!tail)
        return { {}, QStringLiteral("the map template is missing") };

    xml::XmlWriter w;
    w.startDocument();
    w.startElement(QStringLiteral("ap:Map"));
    w.writeAttribute(QStringLiteral("xmlns:ap"), kApplication);
    w.writeAttribute(QStringLiteral("xmlns:cor"), kCore);
    w.writeAttribute(QStringLiteral("xmlns:pri"), kPrimitive);
    w.writeAttribute(QStringLiteral("xmlns:xsi"), kSchemaInstance);
    // The attribute holds pairs of namespace and location; each of the four namespaces stands as
    // its own location, which makes eight entries.
    w.writeAttribute(QStringLiteral("xsi:schemaLocation"),
        QStringList({ kApplication, kApplication, kCore, kCore, kDelta, kDelta, kPrimitive, kPrimitive })
            .join(QLatin1Char(' ')));
    w.writeAttribute(QStringLiteral("Dirty"), QStringLiteral("0000000000000001"));
    w.startElement(QStringLiteral("cor:Custom"));
    w.writeAttribute(QStringLiteral("Uri"), kUpdateCompatibility);
    w.writeAttribute(QStringLiteral("xmlns:cst0"), kUpdateCompatibility);
    w.writeAttribute(QStringLiteral("Index"), QStringLiteral("0"));
    w.writeAttribute(QStringLiteral("cst0:UpdatedCategories"), QStringLiteral("true"));
    w.writeAttribute(QStringLiteral("cst0:UpdatedVisibilityStyle"), QStringLiteral("true"));
    w.endElement();
    w.startElement(QStringLiteral("ap:OneTopic"));
    // `topics` writes into the same `w`, so its elements land inside ap:OneTopic. It must stay
    // alive past writeCentral, as its links and its used ids are needed below.
    MindMapTopicWriter topics(
        table, w, folder + QStringLiteral("/bin"), m_exportLinks, { m_openNotebook, m_openNote });
    if (!topics.writeCentral(*topic))
        return { {}, topics.failure() };
    w.endElement();
    w.startElement(QStringLiteral("ap:Relationships"));
    for (const MindMapTopicWriter::Link &link : topics.links()) {
        w.startElement(QStringLiteral("ap:Relationship"));
        // Taking the id from `topics` keeps it apart from those of topics and pictures as well as
        // from other relationships.
        w.writeAttribute(QStringLiteral("OId"), topics.uniqueOId(relationshipBytes(link)));
        reference(w, 0, link.source);
        reference(w, 1, link.target);
        w.startElement(QStringLiteral("ap:RelationshipViewGroup"));
        w.writeAttribute(QStringLiteral("ViewIndex"), QStringLiteral("0"));
        w.endElement();
        w.startElement(QStringLiteral("ap:AutoRoute"));
        w.writeAttribute(QStringLiteral("AutoRouting"), QStringLiteral("true"));
        w.endElement();
        w.endElement();
    }
    w.endElement();
    // ap:Map is still open here, so the template follows the relationships as its content. The
    // text goes in unescaped: it must be well formed and may use the prefixes declared on the
    // root.
    w.writeRaw(QString::fromUtf8(*tail));
    w.endDocument();
    if (!w.ok())
        return { {}, QStringLiteral("the map text could not be written: %1").arg(w.errorString()) };
    // XML allows one declaration, at the very start, so the writer's own bytes must not begin with
    // another.
    const QByteArray declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)";
    if (!ExportFiles::write(folder + QStringLiteral("/Document.xml"), declaration + w.bytes()))
        return { {}, QStringLiteral("cannot write Document.xml") };

    // The archive stands next to the "map" folder, not in it, so it can't become part of what is
    // being packed.
    const QString zipPath = work + QLatin1Char('/') + name + QStringLiteral(".mmap");
    ZipWriter zip(zipPath);
    if (!zip.addFolder(folder) || !zip.finish())
        return { {}, QStringLiteral("cannot zip the map") };
    return { zipPath, {} };
}
