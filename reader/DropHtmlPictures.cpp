/*
 * Swaps the img tags of dropped HTML for en-media elements that name stored pictures. dataPictures
 * collects the inline data: sources as resources; a caller can join further resources to that list
 * and pass it to apply. apply works in two passes: it decodes and stores every usable resource
 * first, then walks the HTML once and asks tagMatches which stored address each tag names. Both
 * entry points find tags with the same pattern and attribute parser, so a data: address collected
 * by one equals the trimmed src seen by the other. A picture is stored and listed even when no tag
 * ends up naming it.
 */
#include "reader/DropHtmlPictures.h"

#include "platform/xml/HtmlTag.h"
#include "platform/xml/XmlWriter.h"
#include "reader/NoteSelectionList.h"

#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace {

const QRegularExpression &imgTagPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("<\\s*img[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString attributeOf(const xml::HtmlTag::Attributes &attributes, const QString &name)
{
    // The name is compared exactly, case included, and the first of repeated attributes wins. A
    // missing attribute and an empty one look the same to the callers.
    for (const auto &[key, value] : attributes)
        if (key == name)
            return value;
    return {};
}

// The bytes and media type of a data: URL; false when it is not one or is too big to be a picture
// we keep.
bool decodeDataUrl(const QString &url, QString *mimeType, QByteArray *data)
{
    if (!url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return false;
    const qsizetype comma = url.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    // Base64 takes 4 characters for 3 bytes: longer text cannot decode within the limit.
    if (url.size() - comma - 1 > DropHtmlPictures::kMaxPictureBytes / 3 * 4 + 4)
        return false;
    // The header lies between the 5 characters of "data:" and the comma. In
    // "data:image/png;base64,AAAA" the comma is at 21, so mid(5, 16) gives "image/png;base64",
    // which splits into the type and the marker.
    const QStringList header = url.mid(5, comma - 5).split(QLatin1Char(';'));
    *mimeType = header.value(0).trimmed().toLower();
    // Escapes go before base64 is decoded: "%2B" and "%3D" stand for + and =, and the strict
    // decoder below would stop at the percent sign.
    const QByteArray payload = QByteArray::fromPercentEncoding(url.mid(comma + 1).toLatin1());
    // Only the last part counts as the marker, so parameters such as a charset may stand between
    // the type and it.
    const bool base64 = header.size() > 1
        && header.last().trimmed().compare(QLatin1String("base64"), Qt::CaseInsensitive) == 0;
    // Plain text shrinks less than base64, so this data can still exceed kMaxPictureBytes; apply
    // checks the byte count again.
    if (!base64) {
        *data = payload;
        return true;
    }
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    *data = *decoded;
    return true;
}

// The last component of a URL's path, percent escapes removed; empty when the path has none.
QString lastPathComponent(const QString &url)
{
    // The path leaves out query and fragment: "/a/b%20c.png?x=1" gives "b c.png", and a path
    // ending in a slash gives an empty name.
    const QString path = QUrl(url).path(QUrl::FullyDecoded);
    return path.section(QLatin1Char('/'), -1);
}

} // namespace

QList<DropHtmlPictures::Resource> DropHtmlPictures::dataPictures(const QString &html)
{
    QList<Resource> out;
    QSet<QString> seen;
    auto it = imgTagPattern().globalMatch(html);
    while (it.hasNext()) {
        const QString src
            = attributeOf(xml::HtmlTag::attributes(it.next().captured()), QStringLiteral("src")).trimmed();
        if (!src.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive) || seen.contains(src))
            continue;
        // Marked before decoding, so a source that fails is not decoded again for the next tag
        // that repeats it.
        seen.insert(src);
        Resource resource;
        resource.url = src;
        if (decodeDataUrl(src, &resource.mimeType, &resource.data))
            out.append(resource);
    }
    return out;
}

bool DropHtmlPictures::tagMatches(const QString &src, const QString &srcset, const QString &resourceUrl)
{
    // A data: address is its picture: it names exactly the tag that carries it.
    if (resourceUrl.startsWith(QLatin1String("data:image"), Qt::CaseInsensitive))
        return src.trimmed() == resourceUrl;
    const QString name = lastPathComponent(resourceUrl);
    if (name.isEmpty())
        return false;
    // The resource's name has lost its escapes, so src must lose them too: "pics/b%20c.png"
    // matches "b c.png" only after this.
    const QString decodedSrc = QUrl::fromPercentEncoding(src.toUtf8());
    if (!decodedSrc.isEmpty())
        return decodedSrc.contains(name);
    return QUrl::fromPercentEncoding(srcset.toUtf8()).contains(name);
}

DropHtmlPictures::Result DropHtmlPictures::apply(const QString &html, const QList<Resource> &resources)
{
    QList<QPair<QString, QString>> remembered; // resource URL -> md5
    Result result;
    QSet<QString> listed;
    for (const Resource &resource : resources) {
        // A resource whose type could not be told has an empty mimeType and ends here, before any
        // decoding.
        if (!resource.mimeType.startsWith(QLatin1String("image/")) || resource.data.size() > kMaxPictureBytes)
            continue;
        const QImage picture = QImage::fromData(resource.data);
        if (picture.isNull())
            continue;
        const QString md5 = NoteSelectionList::storeMediaImage(picture);
        // Two addresses of the same picture both stay here, so tags naming either one find it,
        // while the hash enters medialst once.
        remembered.append({ resource.url, md5 });
        if (!listed.contains(md5)) {
            listed.insert(md5);
            result.medialst.append(QVariantMap {
                { QStringLiteral("hash"), md5 }, { QStringLiteral("type"), QStringLiteral("image/png") } });
        }
    }

    QString out;
    qsizetype from = 0;
    auto it = imgTagPattern().globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // The text before the tag is copied unchanged. from then stands just behind the tag, so
        // the copy after the loop only has to add the tail.
        out += html.mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        const xml::HtmlTag::Attributes attributes = xml::HtmlTag::attributes(match.captured());
        const QString src = attributeOf(attributes, QStringLiteral("src"));
        const QString srcset = attributeOf(attributes, QStringLiteral("srcset"));
        // The first match in resource order wins, so one tag yields at most one element.
        for (const auto &[url, md5] : remembered) {
            if (!tagMatches(src, srcset, url))
                continue;
            // Our type and hash are set first and the tag's own are skipped below, so a page
            // cannot choose the hash. Names XML does not allow are skipped as well, since they
            // would make the element ill-formed.
            xml::HtmlTag::Attributes media { { QStringLiteral("type"), QStringLiteral("image/png") },
                { QStringLiteral("hash"), md5 } };
            for (const auto &[key, value] : attributes) {
                if (key != QLatin1String("src") && key != QLatin1String("srcset")
                    && key != QLatin1String("type") && key != QLatin1String("hash")
                    && xml::XmlWriter::isValidName(key))
                    media.append({ key, value });
            }
            out += xml::HtmlTag::element(QStringLiteral("en-media"), media);
            break;
        }
        // A tag no picture of the drop matched is left out: its source is never loaded.
    }
    out += html.mid(from);
    result.html = out;
    return result;
}
