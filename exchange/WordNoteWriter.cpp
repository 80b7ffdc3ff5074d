/*
 * Turns the notes of an export table into WordprocessingML. The constructor gives each note a
 * bookmark name; writeAll() then writes the notes in table order, each as a heading paragraph, an
 * optional comment paragraph and a spacer. The small run writers add to whatever paragraph is
 * open, so their callers must have started one. Numbers and picture ids written to the numbering
 * and relationship parts must agree with those used in the document. The first failure is kept and
 * ends the loop.
 */
#include "exchange/WordNoteWriter.h"

#include "base/RgbaColor.h"
#include "exchange/ExcerptStretches.h"
#include "exchange/ExportIds.h"
#include "exchange/ExportTemplate.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/xml/XmlWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSet>
#include <QUrl>

namespace {

const QString kNoteFill = QStringLiteral("FFEEBF");
const QString kLinkFont = QStringLiteral("Georgia");
// Highest heading style number written; levels 13 and deeper all get Heading14.
constexpr int kMaxHeadingStyle = 14;
constexpr int kBookmarkIdChars = 8;

// Builds a name from the last eight characters of the id, with all but ASCII letters, digits and
// underscores replaced: "3F2A-9C41-77B0" gives "_RefC41_77B0". A shorter id is used whole. Two ids
// can give the same name, which the constructor sorts out.
QString bookmarkBase(const QString &noteId)
{
    QString tail = noteId.right(kBookmarkIdChars);
    for (QChar &c : tail) {
        const char16_t u = c.unicode();
        const bool plain
            = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!plain)
            c = QLatin1Char('_');
    }
    return QStringLiteral("_Ref") + tail;
}

// Encoding the id also keeps a quotation mark in it from ending the quoted address in the
// HYPERLINK field.
QString noteUrl(const QString &noteId)
{
    return QStringLiteral("revuvivudivud://note/") + QString::fromLatin1(QUrl::toPercentEncoding(noteId));
}

} // namespace

WordNoteWriter::WordNoteWriter(
    const ExportNoteTable &table, Writers writers, const QString &folder, QString imageTemplate)
    : m_table(table)
    , m_w(writers)
    , m_folder(folder)
    , m_imageTemplate(std::move(imageTemplate))
{
    // Every name is fixed before the first note is written, so a REF field may point forward.
    QSet<QString> taken;
    for (const auto &entry : table.entries()) {
        const QString id = entry->note->noteid();
        const QString base = bookmarkBase(id);
        QString name = base;
        // Names that collide get a suffix from 2 up, so three ids with the same ending become
        // _RefX, _RefX_2 and _RefX_3. Without it, a REF field could lead to the wrong note.
        for (int n = 2; taken.contains(name); ++n)
            name = base + QLatin1Char('_') + QString::number(n);
        taken.insert(name);
        m_bookmarks.insert(id, name);
    }
}

void WordNoteWriter::fail(const QString &why)
{
    if (m_failure.isEmpty())
        m_failure = why;
}

bool WordNoteWriter::writeAll()
{
    for (qsizetype i = 0; i < m_table.entries().size() && ok(); ++i)
        writeNote(int(i));
    if (ok() && !(m_w.document.ok() && m_w.relationships.ok() && m_w.numbering.ok()))
        fail(QStringLiteral("the document text could not be written"));
    return ok();
}

// Ties the heading to its number and outline level. level counts from 0, style names and list
// numbers from 1: index 4 at level 2 gives Heading3, w:numId 5, w:ilvl 2 and outline level 2. The
// children of w:pPr stand in the order the schema demands, so a new one cannot simply be appended.
void WordNoteWriter::writeHeadingProperties(int index, int level)
{
    xml::XmlWriter &d = m_w.document;
    d.startElement(QStringLiteral("w:pPr"));
    d.startElement(QStringLiteral("w:pStyle"));
    d.writeAttribute(
        QStringLiteral("w:val"), QStringLiteral("Heading%1").arg(qMin(level + 1, kMaxHeadingStyle)));
    d.endElement();
    d.startElement(QStringLiteral("w:numPr"));
    d.startElement(QStringLiteral("w:ilvl"));
    d.writeAttribute(QStringLiteral("w:val"), QString::number(level));
    d.endElement();
    d.startElement(QStringLiteral("w:numId"));
    d.writeAttribute(QStringLiteral("w:val"), QString::number(index + 1));
    d.endElement();
    d.endElement();
    d.startElement(QStringLiteral("w:spacing"));
    d.writeAttribute(QStringLiteral("w:line"), QStringLiteral("264"));
    d.writeAttribute(QStringLiteral("w:lineRule"), QStringLiteral("auto"));
    d.endElement();
    d.startElement(QStringLiteral("w:jc"));
    d.writeAttribute(QStringLiteral("w:val"), QStringLiteral("left"));
    d.endElement();
    d.startElement(QStringLiteral("w:outlineLvl"));
    d.writeAttribute(QStringLiteral("w:val"), QString::number(level));
    d.endElement();
    d.startElement(QStringLiteral("w:rPr"));
    d.endElement();
    d.endElement();
}

void WordNoteWriter::writeNote(int index)
{
    const auto &entry = m_table.entries()[index];
    const CvBookNote &note = *entry->note;
    const int level = entry->level;
    xml::XmlWriter &d = m_w.document;

    // Each note gets its own w:num, whose id must be the index + 1 that writeHeadingProperties()
    // refers to. All point at abstract definition 1, which the numbering template has to supply.
    m_w.numbering.startElement(QStringLiteral("w:num"));
    m_w.numbering.writeAttribute(QStringLiteral("w:numId"), QString::number(index + 1));
    m_w.numbering.startElement(QStringLiteral("w:abstractNumId"));
    m_w.numbering.writeAttribute(QStringLiteral("w:val"), QStringLiteral("1"));
    m_w.numbering.endElement();
    m_w.numbering.endElement();

    d.startElement(QStringLiteral("w:p"));
    writeHeadingProperties(index, level);
    // The bookmark encloses the heading's content. Start and end are matched by w:id, so both use
    // the index, which is unique in the table.
    d.startElement(QStringLiteral("w:bookmarkStart"));
    d.writeAttribute(QStringLiteral("w:id"), QString::number(index));
    d.writeAttribute(QStringLiteral("w:name"), m_bookmarks.value(note.noteid()));
    d.endElement();

    const QString title = note.notetitle();
    if (!title.isEmpty()) {
        writeTextRun(title, false);
        writeNoteLink(note);
    }
    const QVariantMap pic = note.highlight_pic();
    // A non-empty highlight_pic decides for the picture, and the excerpt text is then not written.
    // writePicture() makes its own break after a title, while the text branch needs one here.
    if (!pic.isEmpty()) {
        writePicture(pic.value(QStringLiteral("paint")).toString(), note, level);
    } else if (!note.highlight_text().isEmpty()) {
        if (!title.isEmpty())
            writeBreak();
        writeExcerptRuns(note.highlight_text(), ExportIds::exportColor(note), false);
    }
    if (title.isEmpty())
        writeNoteLink(note);
    d.startElement(QStringLiteral("w:bookmarkEnd"));
    d.writeAttribute(QStringLiteral("w:id"), QString::number(index));
    d.endElement();
    d.endElement(); // w:p

    if (!note.notes().isEmpty())
        writeComments(note, level);

    // The spacer paragraph.
    startNoteParagraph(level);
    d.startElement(QStringLiteral("w:r"));
    d.endElement();
    d.endElement();
}

// Opens a paragraph in the note style, indented to the note's level.
void WordNoteWriter::startNoteParagraph(int level)
{
    // Leaves w:p open for the caller to fill and end; only the properties are closed. The indent
    // is in twentieths of a point: level 2 gives 240 * 2 + 320 = 800, or 40 points.
    xml::XmlWriter &d = m_w.document;
    d.startElement(QStringLiteral("w:p"));
    d.startElement(QStringLiteral("w:pPr"));
    d.startElement(QStringLiteral("w:pStyle"));
    d.writeAttribute(QStringLiteral("w:val"), QStringLiteral("NoteStyle"));
    d.endElement();
    d.startElement(QStringLiteral("w:ind"));
    d.writeAttribute(QStringLiteral("w:left"), QString::number(240 * level + 320));
    d.endElement();
    d.endElement();
}

void WordNoteWriter::writeComments(const CvBookNote &note, int level)
{
    xml::XmlWriter &d = m_w.document;
    CvModelTool *tool = CvModelTool::sharedInstance();
    startNoteParagraph(level);
    const QVariantList items = note.notes();
    for (qsizetype k = 0; k < items.size() && ok(); ++k) {
        if (k > 0)
            writeBreak();
        const QVariantMap item = CvBookNote::transLinkNote(items[k].toMap());
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("TextNote") || type == QLatin1String("HtmlNote")) {
            writeTextRun(CvBookNote::itemText(item), true);
        } else if (type == QLatin1String("PaintNote")) {
            if (!item.contains(QStringLiteral("multiquestionindices")))
                writePicture(item.value(QStringLiteral("paint")).toString(), note, level);
        } else if (type == QLatin1String("LinkNote")) {
            const std::shared_ptr<CvBookNote> target
                = tool->getNoteFromId(item.value(QStringLiteral("noteid")).toString());
            // Only a note of this table has a bookmark to point at.
            const QString bookmark
                = target && target->topicid() == note.topicid() && target->groupnoteid().isEmpty()
                ? m_bookmarks.value(target->noteid())
                : QString();
            // The bookmark is empty for a target that is missing, belongs to another topic, has a
            // groupnoteid or is not in the table. The content is then written without a field,
            // since a REF to an unknown bookmark turns into an error text when Word updates it.
            const bool field = !bookmark.isEmpty();
            if (field) {
                // A field is a chain of runs: begin, instruction, separate, stored result, end.
                // What stands between separate and end is shown until Word updates the field, and
                // the end run below must be written whenever begin was. \h makes the field a link
                // and \n asks for the paragraph number of the target.
                writeFieldRun(QStringLiteral("w:fldChar"), QStringLiteral("begin"));
                writeFieldRun(QStringLiteral("w:instrText"),
                    QStringLiteral(" REF ") + bookmark + QStringLiteral(" \\n \\h "));
                writeFieldRun(QStringLiteral("w:fldChar"), QStringLiteral("separate"));
            }
            const QVariant hpic = item.value(QStringLiteral("q_hpic"));
            if (hpic.isValid()) {
                QString md5 = hpic.toMap().value(QStringLiteral("paint")).toString();
                if (md5.isEmpty())
                    md5 = item.value(QStringLiteral("paint")).toString();
                writePicture(md5, note, level);
            } else if (item.contains(QStringLiteral("q_htext"))) {
                const RgbaColor color = target ? ExportIds::exportColor(*target) : RgbaColor::grey(1);
                writeExcerptRuns(item.value(QStringLiteral("q_htext")).toString(), color, field);
            }
            if (field)
                writeFieldRun(QStringLiteral("w:fldChar"), QStringLiteral("end"));
        }
    }
    d.endElement();
}

void WordNoteWriter::writeFieldRun(const QString &element, const QString &value)
{
    xml::XmlWriter &d = m_w.document;
    d.startElement(QStringLiteral("w:r"));
    d.startElement(QStringLiteral("w:rPr"));
    d.startElement(QStringLiteral("w:shd"));
    d.writeAttribute(QStringLiteral("w:val"), QStringLiteral("clear"));
    d.writeAttribute(QStringLiteral("w:color"), QStringLiteral("auto"));
    d.writeAttribute(QStringLiteral("w:fill"), kNoteFill);
    d.endElement();
    d.endElement();
    d.startElement(element);
    // w:instrText carries the value as text, and its outer spaces need xml:space to survive;
    // w:fldChar carries it as the w:fldCharType attribute.
    if (element == QLatin1String("w:instrText")) {
        d.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        d.writeString(value);
    } else {
        d.writeAttribute(QStringLiteral("w:fldCharType"), value);
    }
    d.endElement();
    d.endElement();
}

void WordNoteWriter::writeNoteLink(const CvBookNote &note)
{
    writeFieldRun(QStringLiteral("w:fldChar"), QStringLiteral("begin"));
    writeFieldRun(QStringLiteral("w:instrText"),
        QStringLiteral(" HYPERLINK \"") + noteUrl(note.noteid()) + QStringLiteral("\" "));
    writeFieldRun(QStringLiteral("w:fldChar"), QStringLiteral("separate"));
    writeTextRun(QStringLiteral(" >>"), false);
    writeFieldRun(QStringLiteral("w:fldChar"), QStringLiteral("end"));
}

void WordNoteWriter::writeTextRun(const QString &text, bool shaded)
{
    xml::XmlWriter &d = m_w.document;
    d.startElement(QStringLiteral("w:r"));
    d.startElement(QStringLiteral("w:rPr"));
    if (shaded) {
        d.startElement(QStringLiteral("w:shd"));
        d.writeAttribute(QStringLiteral("w:val"), QStringLiteral("clear"));
        d.writeAttribute(QStringLiteral("w:color"), QStringLiteral("auto"));
        d.writeAttribute(QStringLiteral("w:fill"), kNoteFill);
        d.endElement();
    }
    d.endElement();
    // Without xml:space, Word would drop leading and trailing blanks, such as the one in " >>".
    d.startElement(QStringLiteral("w:t"));
    d.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    d.writeString(text);
    d.endElement();
    d.endElement();
}

// The break is a run of its own, so this may be called only between runs, not inside one.
void WordNoteWriter::writeBreak()
{
    m_w.document.startElement(QStringLiteral("w:r"));
    m_w.document.startElement(QStringLiteral("w:br"));
    m_w.document.endElement();
    m_w.document.endElement();
}

// Writes one run per stretch, since bold applies to a whole run. link adds the blue colour and
// dashed underline directly to the run, and a clear colour leaves out the shading element.
void WordNoteWriter::writeExcerptRuns(const QString &text, const RgbaColor &color, bool link)
{
    xml::XmlWriter &d = m_w.document;
    for (const ExcerptStretch &stretch : ExcerptStretches::of(text)) {
        d.startElement(QStringLiteral("w:r"));
        d.startElement(QStringLiteral("w:rPr"));
        d.startElement(QStringLiteral("w:rFonts"));
        d.writeAttribute(QStringLiteral("w:ascii"), kLinkFont);
        d.writeAttribute(QStringLiteral("w:hAnsi"), kLinkFont);
        d.endElement();
        if (stretch.emphasised) {
            d.startElement(QStringLiteral("w:b"));
            d.writeAttribute(QStringLiteral("w:val"), QStringLiteral("1"));
            d.endElement();
        }
        if (link) {
            d.startElement(QStringLiteral("w:color"));
            d.writeAttribute(QStringLiteral("w:val"), QStringLiteral("0000FF"));
            d.endElement();
            d.startElement(QStringLiteral("w:u"));
            d.writeAttribute(QStringLiteral("w:val"), QStringLiteral("dash"));
            d.endElement();
        }
        if (!(color == RgbaColor::clear())) {
            d.startElement(QStringLiteral("w:shd"));
            d.writeAttribute(QStringLiteral("w:val"), QStringLiteral("clear"));
            d.writeAttribute(QStringLiteral("w:color"), QStringLiteral("auto"));
            d.writeAttribute(QStringLiteral("w:fill"), color.hexText());
            d.endElement();
        }
        d.endElement();
        d.startElement(QStringLiteral("w:t"));
        d.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        d.writeString(stretch.text);
        d.endElement();
        d.endElement();
    }
}

// Adds the picture as a run to the open paragraph. A bad key, missing data or an unreadable size
// skips the picture and the export goes on; only a file that cannot be written calls fail(). The
// false result covers both cases, so ok() is what tells them apart.
bool WordNoteWriter::writePicture(const QString &md5, const CvBookNote &note, int level)
{
    if (!ExportTemplate::isMediaKey(md5))
        return false;
    const QByteArray data = CvModelTool::sharedInstance()->getMediaFromHash(md5);
    if (data.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // A zero width would mean a division by zero when the height is worked out below.
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0)
        return false;

    auto known = m_pictures.constFind(md5);
    int k = 0;
    if (known != m_pictures.cend()) {
        k = *known;
    } else {
        // rId1 to rId3 belong to the styles, numbering and settings, so the first picture gets 4
        // and the second 5. A key met again reuses its file and id.
        k = int(m_pictures.size()) + 4;
        const QString path = m_folder + QStringLiteral("/word/media/") + md5 + QStringLiteral(".png");
        QFile file(path);
        // flush() brings a write error, such as a full disk, to light here rather than when the
        // file closes.
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush()) {
            fail(QStringLiteral("cannot write %1").arg(path));
            return false;
        }
        m_pictures.insert(md5, k);
        xml::XmlWriter &r = m_w.relationships;
        r.startElement(QStringLiteral("Relationship"));
        r.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId%1").arg(k));
        r.writeAttribute(QStringLiteral("Type"),
            QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"));
        r.writeAttribute(QStringLiteral("Target"), QStringLiteral("media/") + md5 + QStringLiteral(".png"));
        r.endElement();
    }
    if (!note.notetitle().isEmpty())
        writeBreak();
    // The width shrinks by kLevelStep per level down to kMinPictureWidth, and the height follows
    // the picture's ratio: 800 by 400 pixels gives half of cx. Multiplying before dividing
    // matters, as 400 / 800 in integers is 0.
    const long long cx = qMax(kMinPictureWidth, kPictureWidth - kLevelStep * level);
    const long long cy = cx * size.height() / size.width();
    const QString run = ExportTemplate::fill(m_imageTemplate,
        { QString::number(cx), QString::number(cy), QString::number(k - 3), md5, md5,
            QStringLiteral("rId%1").arg(k), QString::number(cx), QString::number(cy) });
    m_w.document.startElement(QStringLiteral("w:r"));
    // run is finished markup, so it goes in raw; writeString() would turn its tags into text.
    m_w.document.writeRaw(run);
    m_w.document.endElement();
    return true;
}
