/*
 * Turns a note into service content in one pass: encode() feeds a BodyBuilder, which grows the
 * ENML text and the resource list side by side, so that an en-media element and its resource come
 * from the same bytes. Pictures and recordings are looked up by hash in the calling thread's
 * CvModelTool, and a hash that yields no bytes adds nothing. Plain text reaches the body through
 * escapeText() and rich HTML through enmlFromHtml(); both are appended as finished markup.
 * header() opens the en-note tag that footer() closes, so whatever goes between them must be
 * balanced.
 */
#include "sync/evernote/NoteEnmlEncoder.h"

#include "base/Localized.h"
#include "base/MD5Additions.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/xml/XhtmlFragment.h"
#include "platform/xml/XmlWriter.h"

#include <QCryptographicHash>
#include <QRegularExpression>

const QString NoteEnmlEncoder::kSeparator = QStringLiteral("<div><hr/></div>");
// The two types differ by a single letter, and resource() compares the whole string to choose the
// file name, so neither may be matched by prefix.
const QString NoteEnmlEncoder::kNoteMetadataMime = QStringLiteral("application/vellorance");
const QString NoteEnmlEncoder::kNotebookMetadataMime = QStringLiteral("application/vellorances");

namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Decides by the eight signature bytes alone: bytes that do not start with them are labelled JPEG,
// whatever they hold.
QString pictureMime(const QByteArray &bytes)
{
    return bytes.startsWith(kPngSignature) ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
}

// Gives an empty array for an empty key and when the thread has no store tool, so callers need
// just one isEmpty() test to leave a medium out.
QByteArray mediaBytes(const QVariant &key)
{
    const QString md5 = key.toString();
    CvModelTool *tool = CvModelTool::sharedInstance();
    return md5.isEmpty() || !tool ? QByteArray() : tool->getMediaFromHash(md5);
}

// Stored sizes are written at half scale: 640 by 480 becomes 320 by 240.
QSizeF halved(const QVariant &size)
{
    return size.toSizeF() / 2.0;
}

// Collects the body and the resources of one note.
class BodyBuilder
{
public:
    void media(const QByteArray &bytes, const QString &mime, const std::optional<QSizeF> &size)
    {
        m_body += NoteEnmlEncoder::mediaElement(bytes, mime, size);
        resourceOnly(bytes, mime);
    }
    // For bytes whose element comes with the markup itself, as in a rich comment; media() would
    // show them a second time.
    void resourceOnly(const QByteArray &bytes, const QString &mime)
    {
        m_resources.push_back(NoteEnmlEncoder::resource(bytes, mime));
    }
    void markup(const QString &text) { m_body += text; }
    void separator() { m_body += NoteEnmlEncoder::kSeparator; }
    // The excerpt pictures and text of `note` (its own or a merged one's).
    void excerpt(const CvBookNote &note)
    {
        const QVariantMap pic = note.highlight_pic();
        const QByteArray picture = mediaBytes(pic.value(QStringLiteral("paint")));
        if (!picture.isEmpty())
            media(picture, QStringLiteral("image/png"), halved(pic.value(QStringLiteral("size"))));
        // The pictures placed on pages follow at a nominal 1 by 1 pixel, so they travel with the
        // note without taking room in its layout.
        for (const QVariant &entry : note.highlights()) {
            const QByteArray bytes = mediaBytes(entry.toMap().value(QStringLiteral("paint")));
            if (!bytes.isEmpty())
                media(bytes, QStringLiteral("image/png"), QSizeF(1, 1));
        }
        // No separator is written here: encode() closes the section for the note itself, and
        // item() does so for a merged one.
        markup(NoteEnmlEncoder::escapeText(note.highlight_text()));
    }
    void item(const QVariantMap &item)
    {
        // A known kind reaches the separator at the end even when its media are missing, so it
        // still takes up one section; an unknown kind returns before it and takes none.
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type == CvBookNote::kTextNote) {
            markup(NoteEnmlEncoder::escapeText(CvBookNote::itemText(item)));
        } else if (type == CvBookNote::kHtmlNote) {
            // Only resources are added for the media list. The elements that show them are part of
            // the HTML, where enmlFromHtml() lets en-media with its type and hash through.
            for (const QVariant &entry : item.value(QStringLiteral("medialst")).toList()) {
                const QVariantMap media = entry.toMap();
                const QByteArray bytes = mediaBytes(media.value(QStringLiteral("hash")));
                if (!bytes.isEmpty())
                    resourceOnly(bytes, media.value(QStringLiteral("type")).toString());
            }
            markup(NoteEnmlEncoder::enmlFromHtml(item.value(QStringLiteral("html")).toString()));
        } else if (type == CvBookNote::kPaintNote) {
            const QByteArray drawing = mediaBytes(item.value(QStringLiteral("paint")));
            // With a page picture the drawing shrinks to 1 by 1 pixel and the page picture gets
            // the visible size: a sizePdfAll of 800 by 600 is shown at 400 by 300.
            const bool withPage = item.contains(QStringLiteral("paintPdfAll"));
            if (!drawing.isEmpty())
                media(drawing, pictureMime(drawing),
                    withPage ? QSizeF(1, 1) : halved(item.value(QStringLiteral("size"))));
            const QByteArray page = mediaBytes(item.value(QStringLiteral("paintPdfAll")));
            if (!page.isEmpty())
                media(page, pictureMime(page), halved(item.value(QStringLiteral("sizePdfAll"))));
        } else if (type == CvBookNote::kAudioNote) {
            const QByteArray audio = mediaBytes(item.value(QStringLiteral("audio")));
            if (!audio.isEmpty()) {
                // The mp3 flag is tested first and wins over compressed; with neither set the
                // recording is labelled WAV.
                const QString mime = item.value(QStringLiteral("mp3")).toBool() ? QStringLiteral("audio/mpeg")
                    : item.value(QStringLiteral("compressed")).toBool()         ? QStringLiteral("audio/mp4")
                                                                                : QStringLiteral("audio/wav");
                media(audio, mime, std::nullopt);
            }
        } else if (type == CvBookNote::kLinkNote) {
            CvModelTool *tool = CvModelTool::sharedInstance();
            const auto merged
                = tool ? tool->getNoteFromId(item.value(QStringLiteral("noteid")).toString()) : nullptr;
            if (merged) {
                // The record travels as a metadata resource. Its excerpt is also written as
                // markup, in the same section, when the merged note has a start page.
                media(merged->jsonData(), NoteEnmlEncoder::kNoteMetadataMime, std::nullopt);
                if (merged->startpage().isValid())
                    excerpt(*merged);
            }
        } else {
            return; // an item of any other kind leaves no trace
        }
        separator();
    }
    QString m_body;
    std::vector<edam::Resource> m_resources;
};

} // namespace

QString NoteEnmlEncoder::header()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE en-note SYSTEM \"http://xml.evernote.com/pub/enml2.dtd\">\n"
                          "<en-note>");
}

QString NoteEnmlEncoder::escapeText(const QString &text)
{
    // The order of the replacements matters. Line breaks become line feeds first, so that their
    // angle brackets are not escaped, and "&" goes before the others, or "&lt;" would turn into
    // "&amp;lt;". For example "a<br/>b & c" passes through "a\nb &amp; c" and ends as "a<br/>b
    // &amp; c".
    QString out = text;
    out.replace(QStringLiteral("<br/>"), QStringLiteral("\n"));
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    out.remove(QLatin1Char('\r'));
    out.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    // Characters XML does not allow would make the body unreadable; the writer's rule drops them.
    xml::XmlWriter writer;
    writer.writeRaw(out);
    writer.endDocument();
    return writer.text();
}

QString NoteEnmlEncoder::pageLabel(const CvBookNote &note)
{
    static const QRegularExpression pdfPosition(QStringLiteral("^[.0-9]+(,[.0-9]+)+$"));
    const QString pos = note.startpos();
    const QVariant page = note.startpage();
    // A PDF place is two or more numbers joined by commas, such as "10.5,20"; a lone number does
    // not match and falls through to the split below.
    if (pdfPosition.match(pos).hasMatch() && page.isValid())
        return QString::number(page.toInt());
    const QStringList parts = pos.split(QLatin1Char('|'));
    if (parts.size() < 3)
        return {};
    // The third part is a fraction of the whole, printed with at least two digits: page 3 with 0.5
    // gives "3:50", and with 0.05 gives "3:05".
    return QStringLiteral("%1:%2")
        .arg(page.toInt())
        .arg(int(parts.at(2).toDouble() * 100.0), 2, 10, QLatin1Char('0'));
}

QString NoteEnmlEncoder::linkElement(const ChildLink &child, const LinkBase &links)
{
    xml::XmlWriter writer;
    writer.startElement(QStringLiteral("div"));
    writer.startElement(QStringLiteral("a"));
    writer.writeAttribute(QStringLiteral("href"),
        QStringLiteral("evernote:///view/%1/%2/%3/%3/").arg(links.userId).arg(links.shard, child.guid));
    writer.writeAttribute(QStringLiteral("style"), QStringLiteral("color:#69aa35"));
    // The title is already escaped at this point, hence the raw write; escaping it again would
    // show the entities as text.
    writer.writeRaw(escapeText(child.title));
    writer.endElement();
    writer.endElement();
    writer.endDocument();
    return writer.text().trimmed();
}

edam::Resource NoteEnmlEncoder::resource(
    const QByteArray &bytes, const QString &mime, const std::optional<QVariantMap> &appData)
{
    edam::Resource resource;
    resource.__set_mime(mime.toStdString());
    edam::Data data;
    data.__set_body(bytes.toStdString());
    // The service takes the 16 raw MD5 bytes here, while mediaElement() writes the digest as hex
    // text. Both must be computed from the same bytes, or the element finds no resource.
    data.__set_bodyHash(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toStdString());
    data.__set_size(int32_t(bytes.size()));
    resource.__set_data(data);
    const bool noteMetadata = mime == kNoteMetadataMime;
    const bool notebookMetadata = mime == kNotebookMetadataMime;
    // Attributes are attached only when there is something to carry; a field that was not set
    // through its setter is left out of the Thrift message.
    if (appData || noteMetadata || notebookMetadata) {
        edam::ResourceAttributes attributes;
        if (appData) {
            edam::LazyMap map;
            std::map<std::string, std::string> full;
            // The service's map holds strings only, so each value is flattened with toString().
            for (auto it = appData->cbegin(); it != appData->cend(); ++it)
                full[it.key().toStdString()] = it.value().toString().toStdString();
            map.__set_fullMap(full);
            attributes.__set_applicationData(map);
        }
        if (noteMetadata)
            attributes.__set_fileName("Highlight.metadata");
        if (notebookMetadata)
            attributes.__set_fileName("Ridovezuze.metadata");
        resource.__set_attributes(attributes);
    }
    return resource;
}

QString NoteEnmlEncoder::mediaElement(
    const QByteArray &bytes, const QString &mime, const std::optional<QSizeF> &size)
{
    xml::XmlWriter writer;
    writer.startElement(QStringLiteral("en-media"));
    writer.writeAttribute(QStringLiteral("type"), mime);
    writer.writeAttribute(QStringLiteral("hash"), DataMD5Hex(bytes));
    // Fractions of a pixel are cut off: a stored 101 by 51, halved to 50.5 by 25.5, is written as
    // "width: 50px; height: 25px;". Recordings and metadata pass no size and get no style.
    if (size)
        writer.writeAttribute(QStringLiteral("style"),
            QStringLiteral("width: %1px; height: %2px;").arg(int(size->width())).arg(int(size->height())));
    writer.endElement();
    writer.endDocument();
    return writer.text().trimmed();
}

QString NoteEnmlEncoder::enmlFromHtml(const QString &html)
{
    // Built once, on the first call, and only read afterwards, so threads can share it.
    static const xml::XhtmlFragment::Rules rules = [] {
        xml::XhtmlFragment::Rules r;
        r.elements = { "a", "abbr", "acronym", "address", "area", "b", "bdo", "big", "blockquote", "br",
            "caption", "center", "cite", "code", "col", "colgroup", "dd", "del", "dfn", "div", "dl", "dt",
            "em", "font", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "i", "ins", "kbd", "li", "ol", "p", "pre",
            "q", "s", "samp", "small", "span", "strike", "strong", "sub", "sup", "table", "tbody", "td",
            "tfoot", "th", "thead", "tr", "tt", "u", "ul", "var", "en-media" };
        r.droppedWithContent = { "img" }; // ENML's img may only name outside pictures: left out
        // ENML forbids id, class and the event handler attributes, so they must stay off this
        // list.
        r.attributes = { "href", "title", "dir", "lang", "align", "valign", "style", "color", "face", "size",
            "colspan", "rowspan", "start", "type", "hash", "width", "height", "datetime", "cite" };
        r.emptyElements = { "br", "hr", "col", "en-media", "area" };
        return r;
    }();
    return xml::XhtmlFragment::fromHtml(html, rules);
}

void NoteEnmlEncoder::encode(
    const CvBookNote &note, edam::Note &enote, const std::vector<ChildLink> &children, const LinkBase &links)
{
    BodyBuilder body;
    if (note.startpage().isValid()) {
        body.excerpt(note);
        body.separator();
        CvModelTool *tool = CvModelTool::sharedInstance();
        const QString bookTitle
            = note.bookmd5().isEmpty() || !tool ? QString() : tool->getBookMd5Title(note.bookmd5());
        // The angle brackets around the book title are plain text and need escaping like the
        // title: book "Atlas" at page 12 gives "[----&lt;Atlas&gt; - 12----]". Without a title the
        // whole line is left out.
        if (!bookTitle.isEmpty())
            body.markup(QStringLiteral("[----%1----]<br/>")
                            .arg(escapeText(QStringLiteral("<%1> - %2").arg(bookTitle, pageLabel(note)))));
        // Written after the excerpt's separator and with none of its own, so the book line and the
        // prompt line open the section of the first comment.
        body.markup(QStringLiteral("[----%1----]<br/>").arg(escapeText(localized("NotePrompt"))));
    }
    enote.__set_title(note.getNoteTitle().toStdString());
    for (const QVariant &entry : note.notes())
        body.item(entry.toMap());
    // The links follow the last separator, so they belong to no comment's section.
    for (const ChildLink &child : children)
        body.markup(linkElement(child, links));
    enote.__set_content((header() + body.m_body + footer()).toStdString());
    enote.__set_resources(body.m_resources);
}
