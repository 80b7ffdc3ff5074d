/*
 * Turns the ENML body of a note into the items the application keeps. cleanBody() strips the
 * wrapper, gathers note links and gives the rules one spelling; decodeBody() cuts such a body into
 * sections at those rules and picks one kind of item for each from its text, its media and the
 * stored appData. Media travels by hash: the host is asked to fetch it first, then sizes and bytes
 * are looked up through the shared CvModelTool. Titles, tags and recognition data are decoded by
 * separate functions that keep no state.
 */
#include "sync/evernote/NoteEnmlDecoder.h"

#include "base/MD5Additions.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/foundation/ValueText.h"
#include "platform/xml/HtmlCleaner.h"
#include "platform/xml/HtmlText.h"
#include "platform/xml/XmlReader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRectF>
#include <QRegularExpression>

namespace {

constexpr auto kCi = QRegularExpression::CaseInsensitiveOption;
// Both limits apply before decoding. A picture of 9000 by 8000 has 72,000,000 pixels and is
// refused, as the limit is 67,108,864, although each side is below kMaxSide.
constexpr qint64 kMaxPixels = 64ll * 1024 * 1024;
constexpr int kMaxSide = 30000;
constexpr int kPngWidth = 1024;

// Group 1 is the address. The lazy match up to the closing tag stops at the first one; a greedy
// match would swallow everything between the first and the last link.
const QString kLinkPattern
    = QStringLiteral("<\\s*a\\s+href\\s*=\\s*[\"'](evernote:///view/[^\"']*)[\"'][^>]*>.*?</\\s*a\\s*>");

// Walks depth first, so out lists the rules in document order. path holds the open elements from
// the outermost inwards, and each push is undone after the recursion. A rule inside b inside div
// gives the list b, div.
void walkHr(const xml::XmlElement &element, QStringList &path, QList<QStringList> &out)
{
    for (const xml::XmlElement &child : element.children()) {
        if (child.name().compare(QLatin1String("hr"), Qt::CaseInsensitive) == 0) {
            QStringList innermostFirst(path.crbegin(), path.crend());
            out << innermostFirst;
        }
        path << child.name();
        walkHr(child, path, out);
        path.removeLast();
    }
}

// Builds the key under which htmlsizemap holds a section's size. It depends on the plain text
// alone, so a change in how that text is produced makes stored sizes unfindable.
QString hashTextOf(const QString &text)
{
    return fnd::ValueText::dataText(stringMD5(text));
}

bool isPngLike(const QString &type)
{
    return type.compare(QLatin1String("image/png"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Returns an empty string when there is no en-note tag. Links already in the caller's list are
// kept and not added twice.
QString NoteEnmlDecoder::cleanBody(const QString &enml, QStringList *links)
{
    static const QRegularExpression enNote(QStringLiteral("<\\s*/?\\s*en-note(|\\s[^>]*)>"), kCi);
    static const QRegularExpression hr(QStringLiteral("<\\s*hr\\s*/\\s*>"), kCi);
    static const QRegularExpression link(kLinkPattern, kCi | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression linkDiv(
        QStringLiteral("<\\s*div[^>]*>\\s*") + kLinkPattern + QStringLiteral(".*?</\\s*div\\s*>"),
        kCi | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch first = enNote.match(enml);
    if (!first.hasMatch())
        return {};
    // Drops everything before the first en-note tag, such as the XML declaration and the doctype.
    QString body = enml.mid(first.capturedStart());
    body.remove(enNote);
    // sections() splits on this exact spelling, so variants with spaces have to be rewritten
    // first.
    body.replace(hr, QStringLiteral("<hr/>"));
    if (links && !body.isEmpty()) {
        for (auto it = link.globalMatch(body); it.hasNext();) {
            const QString href = it.next().captured(1).mid(QStringLiteral("evernote:///view/").size());
            // The third part of the path is the note's guid: 12/s1/abc/abc/ gives abc. A shorter
            // path gives an empty string and is skipped.
            const QString guid = href.split(QLatin1Char('/')).value(2);
            if (!guid.isEmpty() && !links->contains(guid))
                links->append(guid);
        }
    }
    // Links must be collected before this point. The div form goes first, because once the link
    // alone is removed the div around it no longer matches and would stay behind empty.
    body.remove(linkDiv);
    body.remove(link);
    return body;
}

// Gives, for each rule, the elements open around it. The added root element is needed because a
// body may have several top-level elements and XML allows one; it does not appear in the lists. A
// body that does not parse gives no lists, and sections() then cuts without repairing tags.
QList<QStringList> NoteEnmlDecoder::hrParents(const QString &body)
{
    QList<QStringList> out;
    const xml::XmlReader::Result read
        = xml::XmlReader::read(QStringLiteral("<root>%1</root>").arg(body).toUtf8());
    if (read.status != xml::XmlReader::Status::Ok)
        return out;
    QStringList path;
    walkHr(read.root, path, out);
    return out;
}

// Cutting at a rule inside open elements leaves them unclosed before the cut and unopened after
// it. With n rules there are n + 1 parts, and rule i lies between parts i and i + 1. For a div
// holding a, a rule and b, part 0 gains a closing div and part 1 an opening one, so each can stand
// alone. An empty body gives one empty section.
QList<NoteEnmlDecoder::Section> NoteEnmlDecoder::sections(const QString &body)
{
    static const QRegularExpression lines(QStringLiteral("\\[----[^\\]]*----\\]"));
    const QStringList parts = body.split(QStringLiteral("<hr/>"));
    const QList<QStringList> parents = hrParents(body);
    QList<Section> out;
    for (int i = 0; i < parts.size(); ++i) {
        QString html = parts.at(i);
        // Removed before trimming, so that the white space around a marker goes too.
        html.remove(lines);
        html = html.trimmed();
        if (html.left(6).compare(QLatin1String("</div>"), Qt::CaseInsensitive) == 0)
            html = html.mid(6);
        if (html.right(5).compare(QLatin1String("<div>"), Qt::CaseInsensitive) == 0)
            html.chop(5);
        if (i + 1 < parts.size()) {
            // The innermost name comes first, which is the order closing tags need: b, then div.
            for (const QString &name : parents.value(i))
                html += QStringLiteral("</%1>").arg(name);
        }
        if (i > 0) {
            // Prepending in the same order leaves the outermost tag in front. Only names are known
            // here, so the reopened tags carry no attributes.
            for (const QString &name : parents.value(i - 1))
                html.prepend(QStringLiteral("<%1>").arg(name));
        }
        out << Section { html, plainText(html) };
    }
    return out;
}

// Cuts out each closed pair of square brackets with its content: "[a] Title [b]" becomes "Title".
// A bracket that is never closed stays.
QString NoteEnmlDecoder::decodeTitle(const QString &title)
{
    static const QRegularExpression bracketed(QStringLiteral("\\[[^\\]]*\\]"));
    QString out = title;
    out.remove(bracketed);
    return out.trimmed();
}

// Rewrites self-closed br and p tags as pairs and puts a break before each ol or ul without
// attributes, then leaves the conversion to HtmlText.
QString NoteEnmlDecoder::plainText(const QString &fragment)
{
    static const QRegularExpression br(QStringLiteral("<\\s*br\\s*\\/\\s*>"), kCi);
    static const QRegularExpression p(QStringLiteral("<\\s*\\/?p\\s*\\/\\s*>"), kCi);
    static const QRegularExpression ol(QStringLiteral("<\\s*ol\\s*>"), kCi);
    static const QRegularExpression ul(QStringLiteral("<\\s*ul\\s*>"), kCi);
    QString html = fragment;
    html.replace(br, QStringLiteral("<br></br>"));
    html.replace(p, QStringLiteral("<p></p>"));
    html.replace(ol, QStringLiteral("<br></br><ol>"));
    html.replace(ul, QStringLiteral("<br></br><ul>"));
    return xml::HtmlText::plainText(html);
}

// Type and hash are searched separately inside each tag, so their order does not matter. Closing
// tags match as well but have no attributes and add nothing. Both values are lowered because
// callers compare types with lower-case literals and use the hash as a key. Document order and
// repeats are kept.
QList<NoteEnmlDecoder::MediaRef> NoteEnmlDecoder::findMedia(const QString &fragment)
{
    static const QRegularExpression media(QStringLiteral("<\\s*/?\\s*en-media(|\\s[^>]*)>"), kCi);
    static const QRegularExpression type(QStringLiteral("type\\s*=\\s*[\"'](\\w+/\\w+)[\"']"), kCi);
    static const QRegularExpression hash(QStringLiteral("hash\\s*=\\s*[\"'](\\w+)[\"']"), kCi);
    QList<MediaRef> out;
    for (auto it = media.globalMatch(fragment); it.hasNext();) {
        const QString element = it.next().captured(0);
        const QRegularExpressionMatch t = type.match(element);
        const QRegularExpressionMatch h = hash.match(element);
        if (t.hasMatch() && h.hasMatch())
            out << MediaRef { t.captured(1).toLower(), h.captured(1).toLower() };
    }
    return out;
}

QStringList NoteEnmlDecoder::hashtags(const std::vector<std::string> &tagNames)
{
    QStringList out;
    for (const std::string &raw : tagNames) {
        const QString name = QString::fromStdString(raw);
        const bool plain = !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
            return c.isLetterOrNumber() || c == QLatin1Char('_');
        });
        if (plain)
            out << QLatin1Char('#') + name;
    }
    return out;
}

// Reads "x,y,width,height,page": "10,20,100,50,3" is a rectangle of 100 by 50 at 10,20 on page 3.
// Fewer than five parts give an empty rectangle and page 0, which callers take as no position. A
// part that is not a number counts as 0.
std::pair<QRectF, int> NoteEnmlDecoder::rectAndPage(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 5)
        return { QRectF(), 0 };
    return { QRectF(parts.at(0).toDouble(), parts.at(1).toDouble(), parts.at(2).toDouble(),
                 parts.at(3).toDouble()),
        parts.at(4).trimmed().toInt() };
}

// Asks the reader for the size without decoding the picture. A missing tool, an empty key or
// unreadable bytes all give 0 by 0, so callers need no check of their own.
QSizeF NoteEnmlDecoder::imageSize(const QString &key)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    QByteArray bytes = tool && !key.isEmpty() ? tool->getMediaFromHash(key) : QByteArray();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    return size.isValid() ? QSizeF(size) : QSizeF(0, 0);
}

// Stores a PNG copy of the picture and returns its key, or returns an empty string on failure, in
// which case nothing has been stored.
QString NoteEnmlDecoder::jpegAsPng(const QString &key)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    QByteArray bytes = tool && !key.isEmpty() ? tool->getMediaFromHash(key) : QByteArray();
    if (bytes.isEmpty())
        return {};
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // The header's size first: a picture claiming an absurd size is never decoded.
    const QSize claimed = reader.size();
    if (!claimed.isValid() || claimed.width() > kMaxSide || claimed.height() > kMaxSide
        || qint64(claimed.width()) * claimed.height() > kMaxPixels)
        return {};
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Only wider pictures are scaled: 3000 by 2000 becomes 1024 by 682. For 30000 by 10 the
    // integer division gives height 0, which qMax raises to 1 so that the picture does not vanish.
    if (image.width() > kPngWidth) {
        image = image.convertToFormat(QImage::Format_RGBA8888)
                    .scaled(kPngWidth, qMax(1, image.height() * kPngWidth / image.width()),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG"))
        return {};
    // The copy has other bytes than the source, so it gets a key of its own.
    const QString pngKey = DataMD5Hex(png);
    tool->setMedia(png, pngKey);
    return pngKey;
}

// Handles each section by the first rule that fits: the start page, plain text, an item the host
// already has, a single picture, a single sound, and otherwise html. A branch that cannot finish
// falls through to html instead of losing the section.
NoteEnmlDecoder::Body NoteEnmlDecoder::decodeBody(
    const QString &body, bool hasStartPage, const QVariantMap &appData, Host &host)
{
    static const QRegularExpression styled(QStringLiteral("<\\w+ +style *=[^>]+>"), kCi);
    // rectmap and handlist are keyed by the first eight characters of a media hash. Absent entries
    // become empty containers, so the lookups below need no checks.
    const QVariantMap rectmap = appData.value(QStringLiteral("rectmap")).toMap();
    const QVariantList handlist = appData.value(QStringLiteral("handlist")).toList();
    const QVariantMap htmlsizemap = appData.value(QStringLiteral("htmlsizemap")).toMap();
    Body out;
    const QList<Section> parts = sections(body);
    for (int i = 0; i < parts.size(); ++i) {
        const Section &section = parts.at(i);
        const QList<MediaRef> media = findMedia(section.html);
        // Must come before the branches below, which read sizes and bytes by hash.
        if (!media.isEmpty())
            host.fetchMedia(media);
        if (i == 0 && hasStartPage) {
            out.excerptText = section.text;
            for (const MediaRef &ref : media) {
                const auto [rect, page] = rectAndPage(rectmap.value(ref.hash.left(8)).toString());
                // Media with a rectangle and a page is a highlight. Of the rest, the first PNG
                // becomes the excerpt picture and the others are passed over.
                if (!rect.isEmpty() && page != 0) {
                    out.highlights << QVariantMap { { QStringLiteral("paint"), ref.hash },
                        { QStringLiteral("size"), imageSize(ref.hash) }, { QStringLiteral("pdf_rect"), rect },
                        { QStringLiteral("pdf_page"), page } };
                } else if (out.excerptPicture.isEmpty() && isPngLike(ref.type)) {
                    out.excerptPicture = { { QStringLiteral("paint"), ref.hash },
                        { QStringLiteral("size"), imageSize(ref.hash) } };
                }
            }
            continue;
        }
        // Any one sign is enough: a tag whose first attribute is style, a stored size for this
        // text, or media.
        const bool rich = styled.match(section.html).hasMatch()
            || htmlsizemap.contains(hashTextOf(section.text)) || !media.isEmpty();
        if (!rich) {
            if (!section.text.isEmpty())
                out.items << QVariantMap { { QStringLiteral("text"), section.text },
                    { QStringLiteral("type"), CvBookNote::kTextNote } };
            continue;
        }
        if (!media.isEmpty() && media.first().type == QLatin1String("application/vellorance")) {
            // Without an item from the host the section goes on to the html case; the picture and
            // sound tests belong to the other branch.
            if (std::optional<QVariantMap> item = host.mergedNoteItem(media.first().hash)) {
                out.items << *item;
                continue;
            }
        } else if (section.text.isEmpty() && !media.isEmpty()) {
            MediaRef first = media.first();
            // Picture items are made from PNG only. If the conversion fails, first keeps its JPEG
            // type, fails the next test and the section ends as html.
            if (first.type == QLatin1String("image/jpeg")) {
                const QString png = jpegAsPng(first.hash);
                if (!png.isEmpty())
                    first = { QStringLiteral("image/png"), png };
            }
            // Two media are accepted only when appData has a rectmap; the second then becomes
            // paintPdfAll. Two pictures without it are kept as html.
            if (isPngLike(first.type)
                && (media.size() == 1
                    || (media.size() == 2 && appData.contains(QStringLiteral("rectmap"))))) {
                QVariantMap item { { QStringLiteral("paint"), first.hash },
                    { QStringLiteral("type"), CvBookNote::kPaintNote },
                    { QStringLiteral("size"), imageSize(first.hash) } };
                const auto [rect, page] = rectAndPage(rectmap.value(first.hash.left(8)).toString());
                // Unlike on the start page, a rectangle without a page is still kept; only the
                // page entry is left out.
                if (!rect.isEmpty()) {
                    item.insert(QStringLiteral("pdf_rect"), rect);
                    if (page != 0)
                        item.insert(QStringLiteral("pdf_page"), page);
                }
                if (media.size() == 2) {
                    item.insert(QStringLiteral("paintPdfAll"), media.at(1).hash);
                    item.insert(QStringLiteral("sizePdfAll"), imageSize(media.at(1).hash));
                }
                if (handlist.contains(first.hash.left(8)))
                    item.insert(QStringLiteral("hand"), true);
                out.items << item;
                continue;
            }
            static const QStringList audio
                = { QStringLiteral("audio/mpeg"), QStringLiteral("audio/mp4"), QStringLiteral("audio/wav") };
            // A sound followed by other media is kept as html, where medialst can hold them all.
            if (audio.contains(first.type) && media.size() == 1) {
                QVariantMap item { { QStringLiteral("audio"), first.hash },
                    { QStringLiteral("type"), CvBookNote::kAudioNote } };
                if (first.type == QLatin1String("audio/mpeg"))
                    item.insert(QStringLiteral("mp3"), true);
                if (first.type == QLatin1String("audio/mp4"))
                    item.insert(QStringLiteral("compressed"), true);
                out.items << item;
                continue;
            }
        }
        // Reached by a section that has styling but no content, such as an empty styled div.
        if (section.text.isEmpty() && media.isEmpty())
            continue;
        QVariantList medialst;
        // Uses the references found in the section; first above is a copy, so a converted picture
        // does not change this list.
        for (const MediaRef &ref : media)
            medialst << QVariantMap { { QStringLiteral("type"), ref.type },
                { QStringLiteral("hash"), ref.hash } };
        QVariantMap item { { QStringLiteral("text"), section.text },
            { QStringLiteral("html"), ui::HtmlCleaner::clean(section.html) },
            { QStringLiteral("medialst"), medialst }, { QStringLiteral("type"), CvBookNote::kHtmlNote } };
        const QVariant size = htmlsizemap.value(hashTextOf(section.text));
        if (size.isValid()) {
            const QVariantList pair = size.toList();
            // A stored pair such as 300, 120 becomes a size of 300 by 120; a value of any other
            // shape is passed on unchanged.
            item.insert(QStringLiteral("htmlSize"),
                pair.size() == 2 ? QVariant(QSizeF(pair.at(0).toDouble(), pair.at(1).toDouble())) : size);
        }
        out.items << item;
    }
    return out;
}

// Joins the recognition indexes of all resources into one text and one XML string, or gives
// nullopt when none is usable.
std::optional<NoteEnmlDecoder::Recognition> NoteEnmlDecoder::recognition(
    const std::vector<edam::Resource> &resources)
{
    static const QRegularExpression declaration(QStringLiteral("<\\s*\\?xml [^>]+>"), kCi);
    static const QRegularExpression doctype(QStringLiteral("<\\s*!DOCTYPE [^>]+>"), kCi);
    Recognition out;
    bool any = false;
    for (const edam::Resource &resource : resources) {
        QString xml = QString::fromUtf8(
            resource.recognition.body.data(), qsizetype(resource.recognition.body.size()));
        if (xml.isEmpty())
            continue;
        // The indexes are joined one after another in out.xml, and an XML declaration may stand
        // only at the very start of a document.
        xml.remove(declaration);
        xml.remove(doctype);
        QString candidates[5];
        const xml::XmlReader::Result read = xml::XmlReader::read(xml.toUtf8());
        if (read.status != xml::XmlReader::Status::Ok)
            continue; // an index that does not parse adds nothing
        for (const xml::XmlElement &item : read.root.children()) {
            const QList<xml::XmlElement> alternatives = item.children();
            // Column k gathers the k-th alternative of every item, up to five. Items cat/cot and
            // dog/dig give catdog and cotdig, so each column reads as one run of guesses. An item
            // with fewer alternatives adds nothing to the later columns.
            for (int k = 0; k < qMin(5, int(alternatives.size())); ++k)
                candidates[k] += alternatives.at(k).text();
        }
        // any is set only at the end of a usable index, so the newline falls between two indexes
        // and skipped resources leave no blank lines.
        if (any) {
            out.text += QLatin1Char('\n');
            out.xml += '\n';
        }
        for (const QString &candidate : candidates)
            out.text += candidate;
        out.xml += xml.toUtf8();
        // Resources without a usable index do not count towards the largest number.
        out.largestUsn = qMax(out.largestUsn, int(resource.updateSequenceNum));
        any = true;
    }
    if (!any)
        return std::nullopt;
    return out;
}
