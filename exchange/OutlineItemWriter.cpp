/*
 * Turns the note table into the items of an outline, walking it depth first from each root. Every
 * note becomes an item with its values, its comments and, nested inside, its child notes. Media
 * met on the way is saved to the document folder and entered in a second XML stream, and the items
 * refer to it by its key. The first failure is remembered in shared state, which stops the walk
 * and makes the final answer false.
 */
#include "exchange/OutlineItemWriter.h"

#include "base/RgbaColor.h"
#include "exchange/ExcerptStretches.h"
#include "exchange/ExportFiles.h"
#include "exchange/ExportIds.h"
#include "exchange/ExportTemplate.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/xml/XmlWriter.h"

#include <QRegularExpression>

namespace {

// Fixed six decimals: 0.5 becomes "0.500000".
QString channel(double value)
{
    return QString::asprintf("%f", value);
}

} // namespace

OutlineItemWriter::OutlineItemWriter(
    const ExportNoteTable &table, xml::XmlWriter &items, xml::XmlWriter &attachments, const QString &folder)
    : m_table(table)
    , m_items(items)
    , m_attachments(attachments)
    , m_folder(folder)
{
}

// Keeps the first reason only, so later failures do not hide the one that started them.
void OutlineItemWriter::fail(const QString &why)
{
    if (m_failure.isEmpty())
        m_failure = why;
}

// The failure is tested before each root, and the state of the two XML streams once at the end, so
// a stream error is reported even if every media file was written.
bool OutlineItemWriter::writeAll()
{
    for (int root : m_table.roots()) {
        if (!m_failure.isEmpty())
            break;
        writeItem(root);
    }
    if (m_failure.isEmpty() && !(m_items.ok() && m_attachments.ok()))
        fail(QStringLiteral("the outline text could not be written"));
    return m_failure.isEmpty();
}

// Gives the page as shown to the reader, in one of two forms chosen by the shape of the start
// position. An empty position or comma-separated numbers such as "12.5,300" give the plain start
// page. A position split by "|" into three or more parts gives the start page and a percentage.
// Whatever fits neither form gives an empty text.
QString OutlineItemWriter::pageText(const CvBookNote &note)
{
    static const QRegularExpression pdfPosition(QStringLiteral("^[.0-9]+(,[.0-9]+)+$"));
    const QString pos = note.startpos();
    if ((pos.isEmpty() || pdfPosition.match(pos).hasMatch()) && note.startpage().isValid())
        return note.startpage().toString();
    const QStringList parts = pos.split(QLatin1Char('|'));
    // The third part is a fraction, cut to a whole percentage and padded to two digits: start page
    // 4 with "a|b|0.056" gives 5.6, then 5, so "4:05".
    if (parts.size() >= 3)
        return QString::asprintf(
            "%s:%02d", qPrintable(note.startpage().toString()), int(parts[2].toDouble() * 100));
    return {};
}

// Writes one run with a single style value followed by its text. The caller must have a paragraph
// open.
void OutlineItemWriter::writeStyledLit(const QString &key, const QString &value, const QString &text)
{
    m_items.startElement(QStringLiteral("run"));
    m_items.startElement(QStringLiteral("style"));
    m_items.startElement(QStringLiteral("value"));
    m_items.writeAttribute(QStringLiteral("key"), key);
    m_items.writeString(value);
    m_items.endElement();
    // This closes the style; the run stays open because the text belongs beside the style, not
    // inside it.
    m_items.endElement();
    m_items.writeElement(QStringLiteral("lit"), text);
    m_items.endElement();
}

// Must be called inside an open style value. Only red, green and blue are written.
void OutlineItemWriter::writeColor(const RgbaColor &color)
{
    m_items.startElement(QStringLiteral("color"));
    m_items.writeAttribute(QStringLiteral("r"), channel(color.red));
    m_items.writeAttribute(QStringLiteral("g"), channel(color.green));
    m_items.writeAttribute(QStringLiteral("b"), channel(color.blue));
    m_items.endElement();
}

// Recurses once per level of the tree and keeps no record of visited notes, so it relies on the
// table holding no cycles. After a failure the loop stops but the open elements are still closed,
// which keeps the XML balanced.
void OutlineItemWriter::writeItem(int index)
{
    const auto &entry = m_table.entries()[index];
    const CvBookNote &note = *entry->note;
    m_items.startElement(QStringLiteral("item"));
    m_items.writeAttribute(QStringLiteral("id"), ExportIds::shortId(note.noteid()));
    m_items.writeAttribute(QStringLiteral("expanded"), QStringLiteral("yes"));
    writeValues(note);
    if (!note.notes().isEmpty())
        writeComments(note);
    // The note's own links decide whether there is a children element, while the table decides
    // what goes into it; if the table lists no child, the element stays empty.
    if (!note.mindlinks().isEmpty()) {
        m_items.startElement(QStringLiteral("children"));
        for (int child : m_table.children(index)) {
            if (!m_failure.isEmpty())
                break;
            writeItem(child);
        }
        m_items.endElement();
    }
    m_items.endElement();
}

// Writes the text elements in a fixed order: title with excerpt, tags, book title, page with link.
// The last two are left out together when the note has no place in a book, which does not shift
// the ones before them.
void OutlineItemWriter::writeValues(const CvBookNote &note)
{
    m_items.startElement(QStringLiteral("values"));
    m_items.startElement(QStringLiteral("text"));
    if (!note.notetitle().isEmpty()) {
        m_items.startElement(QStringLiteral("p"));
        writeStyledLit(
            QStringLiteral("paragraph-line-height-multiple"), QStringLiteral("1.1"), note.notetitle());
        m_items.endElement();
    }
    const RgbaColor color = ExportIds::exportColor(note);
    const QVariantMap pic = note.highlight_pic();
    // A picture takes precedence over the excerpt text. The text is used only when the note has no
    // picture data at all, not when the picture could not be attached.
    if (!pic.isEmpty()) {
        const QString md5 = pic.value(QStringLiteral("paint")).toString();
        // Attached before the paragraph is opened, so a missing picture leaves no empty paragraph
        // behind.
        if (attach(md5, QStringLiteral("png"))) {
            m_items.startElement(QStringLiteral("p"));
            m_items.startElement(QStringLiteral("run"));
            m_items.startElement(QStringLiteral("style"));
            // Written out by hand because this style value holds a color element, whereas
            // writeStyledLit() can only put text there.
            m_items.startElement(QStringLiteral("value"));
            m_items.writeAttribute(QStringLiteral("key"), QStringLiteral("text-background-color"));
            writeColor(color);
            m_items.endElement();
            m_items.endElement();
            m_items.startElement(QStringLiteral("lit"));
            writeCell(md5);
            m_items.endElement();
            m_items.endElement();
            m_items.endElement();
        }
    } else if (!note.highlight_text().isEmpty()) {
        m_items.startElement(QStringLiteral("p"));
        writeExcerptRuns(note.highlight_text(), color);
        m_items.endElement();
    }
    m_items.endElement(); // text

    QString tags;
    for (const QString &tag : note.hashtags()) {
        // Each tag gets a space in front, so "a", "" and "b" give " a b". With no tags the text
        // element is still written, empty, so the book title keeps its position.
        if (!tag.isEmpty())
            tags += QLatin1Char(' ') + tag;
    }
    m_items.startElement(QStringLiteral("text"));
    m_items.startElement(QStringLiteral("p"));
    writeStyledLit(QStringLiteral("font-size"), QStringLiteral("14"), tags);
    m_items.endElement();
    m_items.endElement();

    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString onBook = note.noteidOnBook();
    // The note's counterpart in the book supplies the book and the page; an empty id is not looked
    // up.
    const std::shared_ptr<CvBookNote> placed = onBook.isEmpty() ? nullptr : tool->getNoteFromId(onBook);
    if (placed) {
        const std::shared_ptr<CvBookConfig> config = tool->getBookConfigFromMd5(placed->bookmd5(), false);
        QString title = config ? config->title() : QString();
        // The title from the book's configuration wins; the lookup by md5 serves when there is no
        // configuration or its title is empty.
        if (title.isEmpty())
            title = tool->getBookMd5Title(placed->bookmd5());
        m_items.startElement(QStringLiteral("text"));
        m_items.startElement(QStringLiteral("p"));
        writeStyledLit(QStringLiteral("font-size"), QStringLiteral("14"), title);
        m_items.endElement();
        m_items.endElement();

        m_items.startElement(QStringLiteral("text"));
        m_items.startElement(QStringLiteral("p"));
        writeStyledLit(QStringLiteral("font-size"), QStringLiteral("14"), pageText(*placed));
        m_items.endElement();
        // A second paragraph under the page number carries the link.
        m_items.startElement(QStringLiteral("p"));
        m_items.startElement(QStringLiteral("run"));
        m_items.startElement(QStringLiteral("style"));
        m_items.startElement(QStringLiteral("value"));
        m_items.writeAttribute(QStringLiteral("key"), QStringLiteral("font-size"));
        m_items.writeString(QStringLiteral("14"));
        m_items.endElement();
        m_items.endElement();
        m_items.startElement(QStringLiteral("lit"));
        m_items.startElement(QStringLiteral("cell"));
        m_items.writeAttribute(QStringLiteral("type"), QStringLiteral("link"));
        m_items.writeAttribute(QStringLiteral("name"), QStringLiteral(">>"));
        // The link leads to the exported note itself, not to its counterpart in the book used for
        // the page.
        m_items.writeAttribute(QStringLiteral("href"), CvBookNote::noteUrl(note.noteid()));
        m_items.endElement();
        m_items.endElement();
        m_items.endElement();
        m_items.endElement();
        m_items.endElement();
    }
    m_items.endElement(); // values
}

// Writes the note's comments, in their stored order, as paragraphs of one note element. Items of a
// type not handled below add nothing.
void OutlineItemWriter::writeComments(const CvBookNote &note)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    m_items.startElement(QStringLiteral("note"));
    m_items.writeAttribute(QStringLiteral("expanded"), QStringLiteral("yes"));
    m_items.startElement(QStringLiteral("text"));
    // Call only after attach() has answered true for the key, since the cell refers to an
    // attachment entry.
    const auto cellParagraph = [this](const QString &md5) {
        m_items.startElement(QStringLiteral("p"));
        m_items.startElement(QStringLiteral("run"));
        m_items.startElement(QStringLiteral("lit"));
        writeCell(md5);
        m_items.endElement();
        m_items.endElement();
        m_items.endElement();
    };
    for (const QVariant &value : note.notes()) {
        // The type is read from the translated item, so translation has to come first.
        const QVariantMap item = CvBookNote::transLinkNote(value.toMap());
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("TextNote") || type == QLatin1String("HtmlNote")) {
            m_items.startElement(QStringLiteral("p"));
            m_items.startElement(QStringLiteral("run"));
            m_items.writeElement(QStringLiteral("lit"), CvBookNote::itemText(item));
            m_items.endElement();
            m_items.endElement();
        } else if (type == QLatin1String("PaintNote")) {
            const QString md5 = item.value(QStringLiteral("paint")).toString();
            // The marker is tested first, so a skipped picture is neither written to the folder
            // nor listed as an attachment.
            if (!item.contains(QStringLiteral("multiquestionindices")) && attach(md5, QStringLiteral("png")))
                cellParagraph(md5);
        } else if (type == QLatin1String("LinkNote")) {
            // A linked note shows its picture if it has one and otherwise its excerpt text. The
            // picture's key comes from the picture data, or from the item itself when that is
            // empty.
            const QVariant hpic = item.value(QStringLiteral("q_hpic"));
            if (hpic.isValid()) {
                QString md5 = hpic.toMap().value(QStringLiteral("paint")).toString();
                if (md5.isEmpty())
                    md5 = item.value(QStringLiteral("paint")).toString();
                if (attach(md5, QStringLiteral("png")))
                    cellParagraph(md5);
            } else if (item.contains(QStringLiteral("q_htext"))) {
                // The excerpt takes the color of the linked note; if that note can no longer be
                // found, the text is kept on a middle grey.
                const auto target = tool->getNoteFromId(item.value(QStringLiteral("noteid")).toString());
                m_items.startElement(QStringLiteral("p"));
                writeExcerptRuns(item.value(QStringLiteral("q_htext")).toString(),
                    target ? ExportIds::exportColor(*target) : RgbaColor::grey(0.5));
                m_items.endElement();
            }
        } else if (type == QLatin1String("AudioNote")) {
            const QString md5 = item.value(QStringLiteral("audio")).toString();
            // An item without the flag reads as false and gets the extension "m4a".
            const bool mp3 = item.value(QStringLiteral("mp3")).toBool();
            if (attach(md5, mp3 ? QStringLiteral("mp3") : QStringLiteral("m4a")))
                cellParagraph(md5);
        }
    }
    m_items.endElement();
    m_items.endElement();
}

// Writes one run per stretch, since a style applies to a whole run. Three stretches with only the
// middle one emphasised give three runs, and only the second has a font weight. The caller opens
// and closes the paragraph.
void OutlineItemWriter::writeExcerptRuns(const QString &text, const RgbaColor &color)
{
    for (const ExcerptStretch &stretch : ExcerptStretches::of(text)) {
        m_items.startElement(QStringLiteral("run"));
        m_items.startElement(QStringLiteral("style"));
        const auto value = [this](const QString &key, const QString &content) {
            m_items.startElement(QStringLiteral("value"));
            m_items.writeAttribute(QStringLiteral("key"), key);
            m_items.writeString(content);
            m_items.endElement();
        };
        if (stretch.emphasised)
            value(QStringLiteral("font-weight"), QStringLiteral("9"));
        value(QStringLiteral("font-family"), QStringLiteral("Georgia"));
        value(QStringLiteral("paragraph-line-height-multiple"), QStringLiteral("1.1"));
        // The color is an element rather than text, so the helper above cannot write this value.
        m_items.startElement(QStringLiteral("value"));
        m_items.writeAttribute(QStringLiteral("key"), QStringLiteral("text-background-color"));
        writeColor(color);
        m_items.endElement();
        m_items.endElement();
        m_items.writeElement(QStringLiteral("lit"), stretch.text);
        m_items.endElement();
    }
}

// Makes the media available to the outline and answers whether a cell may refer to it. False is
// not always a failure: an unusable key or missing media just leaves the picture or sound out,
// whereas a file that cannot be written ends the export.
bool OutlineItemWriter::attach(const QString &md5, const QString &extension)
{
    // Checked first because the key becomes part of a file name below.
    if (!ExportTemplate::isMediaKey(md5))
        return false;
    // A key used by several notes is stored and listed once. The first call also settles the
    // extension.
    if (m_attached.contains(md5))
        return true;
    const QByteArray data = CvModelTool::sharedInstance()->getMediaFromHash(md5);
    if (data.isEmpty())
        return false;
    const QString name = md5 + QLatin1Char('.') + extension;
    if (!ExportFiles::write(m_folder + QLatin1Char('/') + name, data)) {
        fail(QStringLiteral("cannot write %1").arg(name));
        return false;
    }
    // Recorded and listed only after the file is written, so the attachment list names no file
    // that failed.
    m_attached.insert(md5);
    m_attachments.startElement(QStringLiteral("attachment"));
    m_attachments.writeAttribute(QStringLiteral("href"), name);
    m_attachments.writeAttribute(QStringLiteral("id"), md5);
    m_attachments.endElement();
    return true;
}

// The reference is the bare key, matching the id that attach() gives the entry, not the file name
// with its extension.
void OutlineItemWriter::writeCell(const QString &md5)
{
    m_items.startElement(QStringLiteral("cell"));
    m_items.writeAttribute(QStringLiteral("refid"), md5);
    m_items.writeAttribute(QStringLiteral("expanded"), QStringLiteral("yes"));
    m_items.endElement();
}
