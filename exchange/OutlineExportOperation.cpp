/*
 * Builds the outline document folder from a template and the notebook's notes. The item writer
 * fills two XML streams side by side, the items and the attachment list, and puts the media files
 * into the folder as it goes. Both texts are then set into the template, compressed and written as
 * the folder's main file. Each step that fails returns an empty path with a reason, which the base
 * class treats as a failed export.
 */
#include "exchange/OutlineExportOperation.h"

#include "base/GzipData.h"
#include "exchange/ExportFiles.h"
#include "exchange/ExportTemplate.h"
#include "exchange/OutlineItemWriter.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/xml/XmlWriter.h"

#include <QDir>

OutlineExportOperation::OutlineExportOperation(const QString &topicid, const QVariantMap &config)
    : NotebookExportOperation(topicid, config)
{
}

NotebookExportOperation::Written OutlineExportOperation::writeExport(
    const QString &work, const ExportNoteTable &table)
{
    const std::shared_ptr<CvTopic> topic = CvModelTool::sharedInstance()->getTopicFromId(topicid());
    const QString name = exportName(topic ? topic->topicExportName() : QString(), QStringLiteral(".oo3"));
    const QString folder = work + QLatin1Char('/') + name + QStringLiteral(".oo3");
    QDir(folder).removeRecursively();
    if (!ExportFiles::makeFolders(folder))
        return { {}, QStringLiteral("cannot make the document folder") };
    // Read before the notes are walked, so a missing template ends the run before media is
    // written.
    const std::optional<QByteArray> outline = resource(QStringLiteral("omni/outlinertemplate.xml"));
    if (!outline)
        return { {}, QStringLiteral("the outline template is missing") };

    // Two streams are needed because attachments are only discovered while the items are being
    // written.
    xml::XmlWriter items, attachments;
    items.startDocument();
    attachments.startDocument();
    OutlineItemWriter writer(table, items, attachments, folder);
    if (!writer.writeAll())
        return { {}, writer.failure() };
    items.endDocument();
    attachments.endDocument();
    if (!items.ok() || !attachments.ok())
        return { {}, QStringLiteral("the outline text could not be written") };

    // The order of the list matters: attachments first, items second.
    QString text = ExportTemplate::fill(QString::fromUtf8(*outline), { attachments.text(), items.text() });
    // U+0001 is not allowed in XML 1.0. Removing it after the fill covers the note text as well as
    // the template.
    text.remove(QChar(1));
    bool zipped = false;
    // The file holds gzip data although its name ends in ".xml".
    const QByteArray contents = GzipData::compress(text.toUtf8(), &zipped);
    if (!zipped)
        return { {}, QStringLiteral("cannot gzip the outline") };
    if (!ExportFiles::write(folder + QStringLiteral("/contents.xml"), contents))
        return { {}, QStringLiteral("cannot write contents.xml") };
    return { folder, {} };
}
