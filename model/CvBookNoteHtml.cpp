// The HTML rendering of a note and its flat rich text for the pasteboard.
//
// Text of the note (title, excerpt, plain comments) is escaped by the XML writer. The markup of rich
// comments is only re-serialised as well-formed XML, not cleaned: <script>, event handler
// attributes and javascript: links in it pass through this rendering and the pasteboard
// unchanged. Nothing here loads or runs the result; a web view that shows it must first pass it
// through the shared HTML cleaner.
#include "model/CvBookNote.h"

#include "base/MediaCacheFile.h"
#include "model/CvModelTool.h"
#include "model/NoteHtmlBody.h"
#include "model/NoteMediaFileName.h"
#include "model/NoteMediaStore.h"
#include "model/ResolveNoteHtmlMedia.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/xml/XmlWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

QSizeF sizeOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QSizeF || v.typeId() == QMetaType::QSize)
        return v.toSizeF();
    return {};
}

// Half the picture's size, truncated; sizes outside any screen read as 0.
int half(double v)
{
    return std::isfinite(v) && std::abs(v) < 1e9 ? int(v / 2) : 0;
}

QString imageMarkup(const QVariantMap &sized, const QString &name)
{
    const QSizeF size = sizeOf(sized.value(QStringLiteral("size")));
    // `name` comes from NoteMediaFileName only: no quote or markup can be in it.
    return QStringLiteral("<img width = %1 height = %2 src='%3' />")
        .arg(half(size.width()))
        .arg(half(size.height()))
        .arg(name);
}

// A picture excerpt (or a link's copied picture): always the ".png" name, written only when the
// folder lacks it. Nothing is rendered for a picture that has no file in the end.
QString excerptPictureMarkup(const QVariantMap &pic, const QString &folder)
{
    const QString name = NoteMediaFileName::fileName(
        QStringLiteral("hnote_"), pic.value(QStringLiteral("paint")).toString(), QStringLiteral("png"));
    if (name.isEmpty())
        return {};
    if (!QFileInfo::exists(folder + u'/' + name)) {
        const QByteArray data
            = CvModelTool::sharedInstance()->getMediaFromHash(pic.value(QStringLiteral("paint")).toString());
        if (!NoteMediaStore::writeInto(folder, name, data, NoteMediaStore::Existing::Keep))
            return {};
    }
    return imageMarkup(pic, name);
}

// A picture comment: named by its own signature, replacing any file. Data that is missing or
// shorter than the signature cannot be a picture and renders nothing.
QString paintMarkup(const QVariantMap &item, const QString &folder)
{
    const QString md5 = item.value(QStringLiteral("paint")).toString();
    if (!MediaCacheFile::isMediaKey(md5))
        return {};
    const QByteArray data = CvModelTool::sharedInstance()->getMediaFromHash(md5);
    if (data.size() < kPngSignature.size())
        return {};
    const QString name = NoteMediaFileName::fileName(QStringLiteral("hnote_"), md5,
        data.startsWith(kPngSignature) ? QStringLiteral("png") : QStringLiteral("jpg"));
    if (!NoteMediaStore::writeInto(folder, name, data, NoteMediaStore::Existing::Replace))
        return {};
    return imageMarkup(item, name);
}

// The body of a rich comment with its media in the folder; empty when it does not parse (raw
// unparsed markup would break the rendering's structure).
QString richMarkup(const QVariantMap &item, const QString &folder)
{
    QString html = item.value(QStringLiteral("html")).toString();
    ResolveNoteHtmlMedia(item.value(QStringLiteral("medialst")).toList(), html, folder);
    return NoteHtmlBody::innerXml(html);
}

void writeStyledDiv(xml::XmlWriter &w, const QString &style)
{
    w.startElement(QStringLiteral("div"));
    w.writeAttribute(QStringLiteral("style"), style);
}

void writeRawDiv(xml::XmlWriter &w, const QString &markup)
{
    if (markup.isEmpty())
        return;
    w.startElement(QStringLiteral("div"));
    w.writeRaw(markup);
    w.endElement();
}

void writeComment(xml::XmlWriter &w, const QVariantMap &item, const QString &folder)
{
    const QString type = item.value(QStringLiteral("type")).toString();
    if (type == CvBookNote::kTextNote) {
        w.writeElement(QStringLiteral("div"), CvBookNote::itemText(item));
    } else if (type == CvBookNote::kHtmlNote) {
        writeRawDiv(w, richMarkup(item, folder));
    } else if (type == CvBookNote::kPaintNote) {
        const QString markup = paintMarkup(item, folder);
        if (!markup.isEmpty())
            w.writeRaw(markup);
    } else if (type == CvBookNote::kLinkNote) {
        w.startElement(QStringLiteral("div"));
        const QVariantMap pic = item.value(QStringLiteral("q_hpic")).toMap();
        if (!pic.isEmpty()) {
            w.writeRaw(excerptPictureMarkup(pic, folder));
        } else {
            const QString text = item.value(QStringLiteral("q_htext")).toString();
            if (!text.isEmpty()) {
                if (!item.value(QStringLiteral("html")).toString().isEmpty())
                    w.writeRaw(richMarkup(item, folder));
                else
                    w.writeString(text);
            }
        }
        w.endElement();
    }
    // Sound comments have no place in the rendering.
}

QString mimeTypeOfPicture(const QString &name)
{
    const QString ext = QFileInfo(name).suffix();
    if (ext == QLatin1String("jpg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("png") || ext == QLatin1String("gif") || ext == QLatin1String("bmp")
        || ext == QLatin1String("webp") || ext == QLatin1String("tiff"))
        return QStringLiteral("image/") + ext;
    return {};
}

// Replaces references to the rendering's own picture files by data URLs, so the text is whole
// once the folder is gone. Only bare media file names in the folder are read: a reference to
// anything else (another folder, a remote address) is left as it is and never loaded.
QString inlinePictures(const QString &html, const QString &folder)
{
    static const QRegularExpression kSrc(QStringLiteral("src=(['\"])([A-Za-z0-9_.\\-]+)\\1"));
    QString out;
    qsizetype last = 0;
    for (auto it = kSrc.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(2);
        const QString mime = mimeTypeOfPicture(name);
        QFile file(folder + u'/' + name);
        if (!NoteMediaFileName::isMediaFileName(name) || mime.isEmpty() || !file.open(QIODevice::ReadOnly))
            continue;
        out += QStringView(html).mid(last, m.capturedStart() - last);
        out += QStringLiteral("src=\"data:%1;base64,%2\"")
                   .arg(mime, QString::fromLatin1(file.readAll().toBase64()));
        last = m.capturedEnd();
    }
    out += QStringView(html).mid(last);
    return out;
}

} // namespace

QString CvBookNote::generateHtml(const QString &folder) const
{
    xml::XmlWriter w(xml::XmlWriter::Mode::Html);
    w.startDocument();
    writeStyledDiv(w, QStringLiteral("margin-left:%1px;").arg(0));
    w.startElement(QStringLiteral("div"));
    w.startElement(QStringLiteral("hr"));
    w.endElement();
    w.endElement();

    if (!notetitle().isEmpty()) {
        writeStyledDiv(w, QStringLiteral("font-size: 16px;margin-top:10px;margin-bottom:10px;"));
        w.startElement(QStringLiteral("a"));
        w.writeAttribute(QStringLiteral("href"), noteUrl(noteid()));
        w.writeString(notetitle());
        w.endElement();
        w.endElement();
    }

    writeStyledDiv(w,
        QStringLiteral("border-color: %1;border-width:3px;border-style:solid;")
            .arg(highlightColorOfNote(*this)));
    w.startElement(QStringLiteral("table"));
    w.writeAttribute(QStringLiteral("style"),
        QStringLiteral("margin-top:10px;margin-left:10px;margin-right:10px;margin-bottom:10px;"));
    w.startElement(QStringLiteral("tbody"));
    w.startElement(QStringLiteral("tr"));
    w.startElement(QStringLiteral("td"));
    w.writeAttribute(QStringLiteral("style"), QStringLiteral("padding-top:10px;padding-bottom:10px;"));
    const QVariantMap pic = highlight_pic();
    if (!pic.isEmpty())
        w.writeRaw(excerptPictureMarkup(pic, folder));
    else if (!highlight_text().isEmpty())
        w.writeString(highlight_text());
    for (int i = 0; i < 5; ++i) // td, tr, tbody, table, border div
        w.endElement();

    const QVariantList items = notes();
    if (!items.isEmpty()) {
        w.startElement(QStringLiteral("div"));
        for (const QVariant &entry : items)
            writeComment(w, shownItem(entry.toMap()), folder);
        w.endElement();
    }
    w.endElement();
    w.endDocument();
    return w.text();
}

QByteArray CvBookNote::rtfData() const
{
    // A folder of our own for this rendering only (mode 0700), removed with everything in it
    // when the rendering is done: no fixed names in a shared folder.
    const QString base = fnd::StandardFolders::temporaryFolder();
    if (base.isEmpty())
        return {};
    QTemporaryDir dir(base + QStringLiteral("/note-XXXXXX"));
    if (!dir.isValid())
        return {};
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString body = inlinePictures(generateHtml(dir.path()), dir.path());
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>%1</body></html>")
        .arg(body)
        .toUtf8();
}
