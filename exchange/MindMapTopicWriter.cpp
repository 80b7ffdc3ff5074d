/*
 * Walks the note tree depth first and writes each topic straight to the XML writer, so the order
 * of calls is the order of elements. Subtopics are written before the topic's own picture, text,
 * colour, notes, layout and link. Pictures are stored in the "bin" folder at the moment they are
 * first referred to. The sets of used ids and stored names span the whole map, and links pile up
 * for the caller to read after writeCentral. The first failure is kept and stops further topics,
 * while the elements already open are still closed.
 */
#include "exchange/MindMapTopicWriter.h"

#include "base/HighlightText.h"
#include "base/MD5Additions.h"
#include "base/RgbaColor.h"
#include "exchange/ExportFiles.h"
#include "exchange/ExportIds.h"
#include "exchange/ExportTemplate.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/xml/XmlWriter.h"

#include <QBuffer>
#include <QImageReader>
#include <QUrl>

#include <cmath>

namespace {

const QString kXhtml = QStringLiteral("http://www.w3.org/1999/xhtml");

// Six decimals with a point whatever the locale, so 25 becomes "25.000000".
QString number(double value)
{
    return QString::asprintf("%f", value);
}

// Alpha is fixed at "ff" and the colour's own alpha is dropped, so a half-transparent colour is
// exported opaque.
QString argb(const RgbaColor &c)
{
    return QString::asprintf("ff%02x%02x%02x", RgbaColor::truncated255(c.red),
        RgbaColor::truncated255(c.green), RgbaColor::truncated255(c.blue));
}

// Asks the reader for the size without decoding the pixels. QImageReader opens the buffer itself;
// data it does not recognise gives an invalid size.
QSize imageSize(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    return reader.size();
}

// A slash or question mark in an id would otherwise change the structure of the link. Letters,
// digits and hyphens pass unchanged.
QString escapedId(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace

// The table and the XML writer are held by reference and must outlive this object.
MindMapTopicWriter::MindMapTopicWriter(const ExportNoteTable &table, xml::XmlWriter &writer,
    const QString &binFolder, bool exportLinks, Texts texts)
    : m_table(table)
    , m_w(writer)
    , m_bin(binFolder)
    , m_exportLinks(exportLinks)
    , m_texts(std::move(texts))
{
}

// Later reasons are ignored, so the caller sees the cause and not its consequences. A non-empty
// m_failure is also the signal that stops the topic loops.
void MindMapTopicWriter::fail(const QString &why)
{
    if (m_failure.isEmpty())
        m_failure = why;
}

// The key is checked before the lookup because the same string later becomes a file name and part
// of a picture address. Callers treat an empty result as "no picture", not as a failure.
QByteArray MindMapTopicWriter::mediaData(const QString &md5)
{
    return ExportTemplate::isMediaKey(md5) ? CvModelTool::sharedInstance()->getMediaFromHash(md5)
                                           : QByteArray();
}

// A name already stored counts as success without comparing the data, so a name must stand for one
// content. It is recorded only after the write has succeeded.
bool MindMapTopicWriter::store(const QString &name, const QByteArray &data)
{
    if (m_stored.contains(name))
        return true;
    if (!ExportFiles::write(m_bin + QLatin1Char('/') + name + QStringLiteral(".png"), data)) {
        fail(QStringLiteral("cannot write the picture %1").arg(name));
        return false;
    }
    m_stored.insert(name);
    return true;
}

// The first use of some bytes gives their plain id. A second use hashes the bytes with "2"
// appended; a third finds that taken too and goes on to "3". The result depends on the order of
// calls, so the element that others refer to must ask first.
QString MindMapTopicWriter::uniqueOId(const QByteArray &bytes)
{
    QString id = ExportIds::longIdOfBytes(bytes);
    for (int n = 2; m_oids.contains(id); ++n)
        id = ExportIds::longIdOfBytes(dataMD5(bytes + QByteArray::number(n)));
    m_oids.insert(id);
    return id;
}

// The picture must already be in "bin" under `name`, since only its address is written here. The
// OId comes from the content, so a picture shown in two topics gets two different ids for one
// file.
void MindMapTopicWriter::writeImage(const QString &name, const QByteArray &data, double width, double height)
{
    m_w.startElement(QStringLiteral("ap:OneImage"));
    m_w.startElement(QStringLiteral("ap:Image"));
    m_w.writeAttribute(QStringLiteral("OId"), uniqueOId(dataMD5(data)));
    m_w.startElement(QStringLiteral("ap:ImageData"));
    m_w.writeAttribute(QStringLiteral("ImageType"), QStringLiteral("urn:mindjet:PngImage"));
    m_w.startElement(QStringLiteral("cor:Uri"));
    m_w.writeAttribute(QStringLiteral("xsi:nil"), QStringLiteral("false"));
    m_w.writeString(QStringLiteral("mmarch://bin/") + name + QStringLiteral(".png"));
    m_w.endElement();
    m_w.endElement();
    m_w.startElement(QStringLiteral("ap:ImageSize"));
    m_w.writeAttribute(QStringLiteral("Width"), number(width));
    m_w.writeAttribute(QStringLiteral("Height"), number(height));
    m_w.endElement();
    m_w.endElement();
    m_w.endElement();
}

// Shared by both kinds of topic; only the shape differs, oval for the centre and rounded rectangle
// for notes.
void MindMapTopicWriter::writeLayout(const QString &shape)
{
    m_w.startElement(QStringLiteral("ap:SubTopicShape"));
    m_w.writeAttribute(QStringLiteral("SubTopicShape"), shape);
    m_w.endElement();
    m_w.startElement(QStringLiteral("ap:TopicLayout"));
    m_w.writeAttribute(QStringLiteral("TopicLayoutHorizontalAlignment"), QStringLiteral("urn:mindjet:Left"));
    m_w.writeAttribute(
        QStringLiteral("TopicTextAndImagePosition"), QStringLiteral("urn:mindjet:TextTopImageBottom"));
    m_w.writeAttribute(QStringLiteral("TopicWidthControl"), QStringLiteral("urn:mindjet:AutoWidth"));
    m_w.endElement();
}

// `url` must arrive with its id already percent-encoded; only the XML writer handles it after
// this.
void MindMapTopicWriter::writeHyperlink(const QString &url, const QString &name)
{
    m_w.startElement(QStringLiteral("ap:Hyperlink"));
    m_w.writeAttribute(QStringLiteral("Url"), url);
    m_w.writeAttribute(QStringLiteral("Name"), name);
    m_w.writeAttribute(QStringLiteral("CachedName"), name);
    m_w.endElement();
}

// The flag is written as "false", so topics open with their branches unfolded.
static void writeCollapsed(xml::XmlWriter &w)
{
    w.startElement(QStringLiteral("ap:TopicViewGroup"));
    w.writeAttribute(QStringLiteral("ViewIndex"), QStringLiteral("0"));
    w.startElement(QStringLiteral("ap:Collapsed"));
    w.writeAttribute(QStringLiteral("Collapsed"), QStringLiteral("false"));
    w.endElement();
    w.endElement();
}

static void writeText(xml::XmlWriter &w, const QString &text)
{
    w.startElement(QStringLiteral("ap:Text"));
    w.writeAttribute(QStringLiteral("PlainText"), text);
    w.startElement(QStringLiteral("ap:Font"));
    w.writeAttribute(QStringLiteral("Size"), QStringLiteral("20"));
    w.endElement();
    w.endElement();
}

bool MindMapTopicWriter::writeCentral(const CvTopic &topic)
{
    m_w.startElement(QStringLiteral("ap:Topic"));
    // The id is claimed before any child is written, so the topic itself gets the plain form.
    m_w.writeAttribute(QStringLiteral("OId"), uniqueOId(ExportIds::idBytes(topic.topicid())));
    m_w.startElement(QStringLiteral("ap:SubTopics"));
    for (int root : m_table.roots()) {
        // Leaving the loop instead of returning lets the end elements below run, which keeps the
        // nesting balanced after a failure.
        if (!m_failure.isEmpty())
            break;
        writeTopic(root);
    }
    m_w.endElement();
    // Of the thumbnails only the first is used.
    const QVariantList thumbnails = topic.listValue(attr::kThumbnails);
    const QByteArray picture = thumbnails.isEmpty() ? QByteArray() : thumbnails.first().toByteArray();
    const QSize size = picture.isEmpty() ? QSize() : imageSize(picture);
    // A picture whose size can't be read, or with a zero side, is left out without failing the
    // export.
    if (size.isValid() && !size.isEmpty()) {
        const QString name = DataMD5Hex(picture);
        // Shown at a fifth of its pixel size, rounded down: 512 by 300 becomes 102 by 60. The
        // stored file keeps its full size.
        if (store(name, picture))
            writeImage(name, picture, std::floor(size.width() / 5.0), std::floor(size.height() / 5.0));
    }
    writeCollapsed(m_w);
    writeText(m_w, topic.title());
    writeLayout(QStringLiteral("urn:mindjet:Oval"));
    if (m_exportLinks)
        writeHyperlink(
            QStringLiteral("revuvivudivud://notebook/") + escapedId(topic.topicid()), m_texts.openNotebook);
    m_w.endElement();
    // An error of the XML writer is reported only when nothing failed earlier, so a more specific
    // reason is not lost.
    if (m_failure.isEmpty() && !m_w.ok())
        fail(QStringLiteral("the map text could not be written"));
    return m_failure.isEmpty();
}

// Calls itself for each child, so the call depth follows the depth of the note tree. `index` is a
// position in the table's entries, which must hold a note there.
void MindMapTopicWriter::writeTopic(int index)
{
    const CvBookNote &note = *m_table.entries()[index]->note;
    m_w.startElement(QStringLiteral("ap:Topic"));
    // Relationships name a note by the plain form of its id, which goes to the first topic asking
    // for it. Should a note appear twice in the tree, the second topic gets a digest and the links
    // reach the first.
    m_w.writeAttribute(QStringLiteral("OId"), uniqueOId(ExportIds::idBytes(note.noteid())));
    // The note's mindlinks decide whether the element is opened; the table decides which children
    // stand in it.
    if (!note.mindlinks().isEmpty()) {
        m_w.startElement(QStringLiteral("ap:SubTopics"));
        for (int child : m_table.children(index)) {
            if (!m_failure.isEmpty())
                break;
            writeTopic(child);
        }
        m_w.endElement();
    }
    // The question part is a map for a picture and a string for text. With another type, or an
    // empty string, the topic shows neither.
    const QVariant question = note.questionPart();
    if (question.typeId() == QMetaType::QVariantMap) {
        const QVariantMap part = question.toMap();
        const QString md5 = part.value(QStringLiteral("paint")).toString();
        const QByteArray data = mediaData(md5);
        if (!data.isEmpty() && store(md5, data)) {
            // Shown at a quarter of the size kept with the part, rounded down: 400 by 250 becomes
            // 100 by 62.
            const QSizeF size = part.value(QStringLiteral("size")).toSizeF();
            writeImage(md5, data, std::floor(size.width() * 0.25), std::floor(size.height() * 0.25));
        }
    }
    writeCollapsed(m_w);
    if (question.typeId() == QMetaType::QString && !question.toString().isEmpty())
        writeText(m_w, HighlightText::highlight_text_plain(question.toString()));

    RgbaColor raw = note.highlightColorForExport(RgbaColor::clear());
    RgbaColor fill = raw;
    // Pure black, which is also what a note without a colour may give, is filled white so that the
    // text stays readable. `raw` is left alone, so such a topic has a white fill and a black line.
    if (fill.red == 0 && fill.green == 0 && fill.blue == 0)
        fill.red = fill.green = fill.blue = 1;
    // Half of each channel gives a darker shade of the same hue for the border, for example red
    // 0.8 becomes 0.4.
    const RgbaColor line { raw.red / 2, raw.green / 2, raw.blue / 2, raw.alpha / 2 };
    m_w.startElement(QStringLiteral("ap:Color"));
    m_w.writeAttribute(QStringLiteral("FillColor"), argb(fill));
    m_w.writeAttribute(QStringLiteral("LineColor"), argb(line));
    m_w.endElement();

    // With a single part there is nothing left for the notes once the topic shows it. An index of
    // 0 means no part was chosen, so the automatic choice is tried; if that is missing too, 0
    // stays and writeNotes leaves no part out.
    if (note.qaPartCount() > 1) {
        int questionIndex = note.questionIndex();
        if (questionIndex == 0)
            questionIndex = note.autoQuestionIndex().value_or(0);
        writeNotes(note, questionIndex);
    }
    m_w.startElement(QStringLiteral("ap:Offset"));
    m_w.writeAttribute(QStringLiteral("CX"), QStringLiteral("180.0"));
    m_w.writeAttribute(QStringLiteral("CY"), QStringLiteral("0"));
    m_w.endElement();
    writeLayout(QStringLiteral("urn:mindjet:RoundedRectangle"));
    if (m_exportLinks)
        writeHyperlink(CvBookNote::noteUrl(escapedId(note.noteid())), m_texts.openNote);
    m_w.endElement();
}

// Parts are numbered 1 for the title, 2 for the excerpt and from 3 on for the comments; the one
// equal to `questionIndex` is skipped because the topic already shows it. This is also where
// m_links is filled.
void MindMapTopicWriter::writeNotes(const CvBookNote &note, int questionIndex)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    QStringList images;
    // The picture's number is the length of `images` before it is added, so it equals its later
    // position in the list. A picture that is left out uses up no number, which keeps the two in
    // step.
    const auto picture = [&](const QString &md5) {
        const QByteArray data = mediaData(md5);
        if (data.isEmpty() || !store(md5, data))
            return;
        m_w.startElement(QStringLiteral("img"));
        m_w.writeAttribute(QStringLiteral("src"), QStringLiteral("mmnotes://%1.png").arg(images.size()));
        m_w.endElement();
        images.append(md5);
    };
    const auto paragraph = [&](const QString &text) { m_w.writeElement(QStringLiteral("p"), text); };

    m_w.startElement(QStringLiteral("ap:NotesGroup"));
    m_w.startElement(QStringLiteral("ap:NotesXhtmlData"));
    m_w.startElement(QStringLiteral("html"));
    m_w.writeAttribute(QStringLiteral("xmlns"), kXhtml);
    m_w.startElement(QStringLiteral("head"));
    m_w.writeRaw(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/>"));
    m_w.endElement();
    m_w.startElement(QStringLiteral("body"));
    if (questionIndex != 1 && !note.notetitle().isEmpty())
        paragraph(note.notetitle());
    if (questionIndex != 2) {
        if (!note.highlight_text().isEmpty())
            paragraph(HighlightText::highlight_text_plain(note.highlight_text()));
        const QVariantMap pic = note.highlight_pic();
        if (!pic.isEmpty())
            picture(pic.value(QStringLiteral("paint")).toString());
    }
    const QVariantList items = note.notes();
    for (qsizetype k = 0; k < items.size(); ++k) {
        // With index 4 the comment at k = 1 is skipped, as 3 + 1 = 4.
        if (3 + k == questionIndex)
            continue;
        const QVariantMap stored = items[k].toMap();
        const QVariantMap shown = CvBookNote::transLinkNote(stored);
        const QString storedType = stored.value(QStringLiteral("type")).toString();
        // A comment that the translation changed into a LinkNote is a link to another note. It
        // becomes a relationship and leaves no text in the notes.
        if (shown != stored && shown.value(QStringLiteral("type")) == QLatin1String("LinkNote")) {
            const auto target = tool->getNoteFromId(shown.value(QStringLiteral("noteid")).toString());
            // A note of another notebook has no topic in this map, so a relationship to it would
            // have no end to point at.
            if (target && target->topicid() == note.topicid())
                m_links.append({ note.noteid(), target->noteid() });
            continue;
        }
        if (storedType == QLatin1String("TextNote") || storedType == QLatin1String("HtmlNote")) {
            paragraph(CvBookNote::itemText(stored));
        } else if (storedType == QLatin1String("PaintNote")) {
            if (!stored.contains(QStringLiteral("multiquestionindices")))
                picture(stored.value(QStringLiteral("paint")).toString());
        } else if (storedType == QLatin1String("LinkNote")) {
            // These LinkNotes were not turned into links above, so their quoted content is shown.
            // A picture wins over text, and its own key falls back to that of the comment when
            // empty.
            const QVariant hpic = stored.value(QStringLiteral("q_hpic"));
            if (hpic.isValid()) {
                QString md5 = hpic.toMap().value(QStringLiteral("paint")).toString();
                picture(md5.isEmpty() ? stored.value(QStringLiteral("paint")).toString() : md5);
            } else if (stored.contains(QStringLiteral("q_htext"))) {
                paragraph(stored.value(QStringLiteral("q_htext")).toString());
            }
        }
    }
    m_w.endElement(); // body
    m_w.endElement(); // html
    m_w.endElement(); // ap:NotesXhtmlData
    for (qsizetype j = 0; j < images.size(); ++j) {
        m_w.startElement(QStringLiteral("ap:NotesData"));
        m_w.writeAttribute(QStringLiteral("Index"), QString::number(j));
        m_w.writeAttribute(QStringLiteral("ImageUri"), QStringLiteral("mmnotes://%1.png").arg(j));
        m_w.startElement(QStringLiteral("cor:Uri"));
        m_w.writeAttribute(QStringLiteral("xsi:nil"), QStringLiteral("false"));
        m_w.writeString(QStringLiteral("mmarch://bin/") + images[j] + QStringLiteral(".png"));
        m_w.endElement();
        m_w.endElement();
    }
    m_w.endElement(); // ap:NotesGroup
}
