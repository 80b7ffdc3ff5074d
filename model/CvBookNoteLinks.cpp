// The comment items of a note as small dictionaries for page scripts (CvBookNote::getNoteLinks).
//
// Everything here ends up as markup in a page that other writers' comments reach through sync and
// imports, so nothing from an item is spliced in raw: plain comment text is escaped segment by
// segment around its hot words, file names come only from media keys, and rich HTML goes through
// the shared cleaner after its media are resolved.
#include "model/CvBookNote.h"

#include "base/BookIdentity.h"
#include "base/HighlightText.h"
#include "base/HotWordScanner.h"
#include "base/MD5Additions.h"
#include "base/MediaCacheFile.h"
#include "base/media/PaintClipImages.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvMedia.h"
#include "model/CvModelTool.h"
#include "model/ResolveNoteHtmlMedia.h"
#include "platform/xml/HtmlCleaner.h"

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

const QString kNoteUrlPrefix = QStringLiteral("revuvivudivud://note/");

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Plain text as markup: escaped, line feeds as breaks.
QString textMarkup(QStringView text)
{
    return HighlightText::escapeHtml(text.toString()).replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
}

// The comment text with carriage returns gone, line feeds as "<br/>" and every hashtag, handle
// and http(s) link as a hot-link span carrying its word (escaped) in data-href and as content.
QString hotWordMarkup(const QString &source)
{
    QString text = source;
    text.remove(QLatin1Char('\r'));
    QList<HotWordRecord> words
        = HotWordScanner::scanHotWords(text, { QStringLiteral("http"), QStringLiteral("https") });
    std::sort(words.begin(), words.end(),
        [](const HotWordRecord &a, const HotWordRecord &b) { return a.location < b.location; });
    QString out;
    int at = 0;
    for (const HotWordRecord &w : words) {
        if (w.location < at || w.length <= 0)
            continue; // a sign inside a link already taken
        out += textMarkup(QStringView(text).mid(at, w.location - at));
        const QString word = HighlightText::escapeHtml(text.mid(w.location, w.length));
        out += QStringLiteral("<span data-href='%1' class='hotlink'>%1</span>").arg(word);
        at = w.location + w.length;
    }
    out += textMarkup(QStringView(text).mid(at));
    return out;
}

QString lineBreaksAsMarkup(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.replace(QLatin1Char('\n'), QStringLiteral("<br />"));
}

// The first note URL of the markup made a link labelled with the linked note's question part
// (text or picture); left as text when the note or its part is gone.
QString withFirstNoteLink(const QString &markup, const QString &resPath)
{
    static const QRegularExpression kNoteUrl(QStringLiteral("\\brevuvivudivud://note/[a-zA-Z0-9\\-]+\\b"));
    const QRegularExpressionMatch m = kNoteUrl.match(markup);
    if (!m.hasMatch())
        return markup;
    const QString url = m.captured(0);
    const auto linked = CvModelTool::sharedInstance()->getNoteFromId(url.mid(kNoteUrlPrefix.size()));
    if (!linked)
        return markup;
    const QVariant part = linked->questionPart();
    QString replacement;
    if (part.typeId() == QMetaType::QString) {
        replacement = QStringLiteral("<span class='hotlink'><a href = \"%1\">%2</a></span>")
                          .arg(url, lineBreaksAsMarkup(HighlightText::escapeHtml(part.toString())));
    } else if (part.typeId() == QMetaType::QVariantMap && part.toMap().contains(QStringLiteral("paint"))) {
        const QString name
            = CvMedia::pngFileNameFromHash(part.toMap().value(QStringLiteral("paint")).toString(), resPath);
        if (name.isEmpty())
            return markup;
        replacement = QStringLiteral("<span class='hotlink'><a href = \"%1\"><img src= '%2'/></a></span>")
                          .arg(url, name);
    } else {
        return markup;
    }
    QString out = markup;
    return out.replace(m.capturedStart(), m.capturedLength(), replacement);
}

// Whether the item holds `name` as text: a missing or wrongly typed key gives no entry key, so a
// page never shows a number or a list where it expects words or a file name.
bool hasText(const QVariantMap &item, const char *name)
{
    return item.value(key(name)).typeId() == QMetaType::QString;
}

// Rich HTML with its media in the folder, cleaned of anything active or outside.
QString resolvedHtml(const QVariantMap &item, const QString &resPath)
{
    QString html = item.value(key("html")).toString();
    ResolveNoteHtmlMedia(item.value(key("medialst")).toList(), html, resPath);
    return ui::HtmlCleaner::clean(html);
}

int truncated(double v)
{
    return std::isfinite(v) && std::abs(v) < 1e9 ? int(v) : 0;
}

QVariantMap sizeEntry(const QSizeF &size)
{
    return { { key("_width"), truncated(size.width()) }, { key("_height"), truncated(size.height()) } };
}

// The drawing's picture file in the folder: a page clip under its own name (drawn only when
// missing), else the media picture. Empty when the paint is not a media key.
QString paintFileName(const QVariantMap &item, const QString &bookMd5, const QString &resPath)
{
    const QString paint = item.value(key("paint")).toString();
    if (!item.contains(key("pdf_rect")))
        return CvMedia::pngFileNameFromHash(paint, resPath);
    if (!MediaCacheFile::isMediaKey(paint))
        return {};
    const QString name = QStringLiteral("hnote_%1_01.png").arg(paint);
    const QString path = resPath + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path)) {
        const QImage clip = LoadPaintClipImage(item, bookMd5);
        if (!clip.isNull())
            clip.save(path, "PNG");
    }
    return name;
}

QString bookTitle(const QString &md5)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (const auto config = tool->getBookConfigFromMd5(md5, false); config && !config->title().isEmpty())
        return config->title();
    if (const auto book = tool->getBookFromMd5(md5))
        return QFileInfo(book->file()).completeBaseName();
    return {};
}

} // namespace

QVariantList CvBookNote::getNoteLinks(
    const QString &resPath, bool includingCloze, const QVariantMap &participants) const
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString ownAuthor = author();
    auto applyAuthor = [&](const QVariantMap &item, QVariantMap &entry) {
        const QString writer = item.value(key("author")).toString();
        if (writer.isEmpty() || writer == ownAuthor)
            return;
        const QString name = participants.value(writer).toMap().value(key("name")).toString();
        if (!name.isEmpty())
            entry.insert(key("_author"), name + QLatin1Char(':'));
    };

    QVariantList out;
    for (const QVariant &v : notes()) {
        const QVariantMap item = v.toMap();
        const QString type = item.value(key("type")).toString();
        QVariantMap entry;
        if (type == kTextNote || type == kHtmlNote) {
            if (hasText(item, "text"))
                entry.insert(key("_text"), withFirstNoteLink(hotWordMarkup(itemText(item)), resPath));
            entry.insert(key("_type"), key("text"));
            applyAuthor(item, entry);
            if (type == kHtmlNote) {
                if (hasText(item, "html")) {
                    const QString html = resolvedHtml(item, resPath);
                    entry.insert(key("_html"), html);
                    entry.insert(key("_hash"), DataMD5Hex(html.toUtf8()));
                }
                entry.insert(key("_type"), key("html"));
            }
        } else if (type == kPaintNote) {
            if (!includingCloze && item.contains(kMultiQuestionKey))
                continue;
            if (hasText(item, "paint"))
                entry.insert(key("_href"), paintFileName(item, bookmd5(), resPath));
            entry.insert(key("_type"), key("paint"));
            applyAuthor(item, entry);
            const bool clip = item.contains(key("pdf_rect"));
            entry.insert(key("_painttype"), clip ? key("picture") : key("paintbrush"));
            if (item.value(key("size")).canConvert<QSizeF>()) {
                QSizeF size = item.value(key("size")).toSizeF();
                if (clip)
                    size = PaintClipPaddedSize(size.width(), size.height());
                entry.insert(key("_size"), sizeEntry(size));
            }
        } else if (type == kAudioNote) {
            entry.insert(key("_type"), key("audio"));
            if (hasText(item, "audio")) {
                const QString audio = item.value(key("audio")).toString();
                entry.insert(key("_href"), audio);
                const int seconds = NoteAudioDurationSeconds(tool->getMediaFromHash(audio));
                entry.insert(
                    key("_duration"), QString::asprintf("%02d:%02d", (seconds / 60) % 60, seconds % 60));
            }
            applyAuthor(item, entry);
        } else if (type == kLinkNote) {
            const QString linkedId
                = hasText(item, "noteid") ? item.value(key("noteid")).toString() : QString();
            if (hasText(item, "noteid"))
                entry.insert(key("_noteid"), linkedId);
            if (hasText(item, "q_notetext")) {
                QString text = item.value(key("q_notetext")).toString();
                entry.insert(key("_notetext"), textMarkup(text.remove(QLatin1Char('\r'))));
            }
            if (hasText(item, "q_htext")) {
                entry.insert(
                    key("_htext"), HighlightText::highlight_text_html(item.value(key("q_htext")).toString()));
                if (hasText(item, "html"))
                    entry.insert(key("_html"), resolvedHtml(item, resPath));
            }
            if (item.value(key("q_hpic")).toMap().value(key("paint")).typeId() == QMetaType::QString) {
                entry.insert(key("_hpic"),
                    CvMedia::pngFileNameFromHash(
                        item.value(key("q_hpic")).toMap().value(key("paint")).toString(), resPath));
                entry.remove(key("_htext"));
            }
            const auto linked = linkedId.isEmpty() ? nullptr : tool->getNoteFromId(linkedId);
            if (linked && !linked->highlight_style().isEmpty())
                entry.insert(key("_hstyle"),
                    QStringLiteral("tarnel-annotation%1")
                        .arg(qMax(0, linked->highStyleColorType()) & 0xf, 0, 16));
            const QString itemBook
                = hasText(item, "bookmd5") ? item.value(key("bookmd5")).toString() : QString();
            if (!itemBook.isEmpty() && !isEqualToMd5(itemBook, bookmd5())) {
                const QString title = bookTitle(itemBook);
                if (!title.isEmpty())
                    entry.insert(key("_booktitle"), title);
            }
            entry.insert(key("_type"), key("reference"));
            applyAuthor(item, entry);
        } else {
            continue;
        }
        out.append(entry);
    }
    return out;
}
