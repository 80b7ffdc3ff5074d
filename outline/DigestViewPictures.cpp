// The pictures the card's page gets from the view: formula comments rendered to pictures, and the
// mind-map picture of the note's children.
#include "outline/DigestView.h"

#include "base/InterfaceTheme.h"
#include "base/MD5Additions.h"
#include "mindmap/MindMapThumbnailRender.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "notes/comments/HtmlRenderOperation.h"
#include "notes/comments/RichNotePage.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/web/WebView.h"

#include <QFileInfo>
#include <QTimeZone>

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The text form of the key dictionary, keys in order: the same dictionary always names the same
// file.
QString keyText(const QVariantMap &dict)
{
    QString out = QStringLiteral("{");
    for (auto it = dict.cbegin(); it != dict.cend(); ++it) {
        QString value = it.value().toString();
        if (it.value().typeId() == QMetaType::QSizeF) {
            const QSizeF s = it.value().toSizeF();
            value = QStringLiteral("{%1, %2}").arg(s.width()).arg(s.height());
        }
        out += QStringLiteral("%1 = %2; ").arg(it.key(), value);
    }
    return out + QLatin1Char('}');
}

QString pictureName(const QVariantMap &keyDict)
{
    return DataMD5Hex(keyText(keyDict).toUtf8());
}

} // namespace

void DigestView::refreshHtmlSubNote()
{
    const auto note = firstNote();
    if (!note || !m_webView)
        return;
    const QString dir = resourceFolder();
    for (const QVariant &v : note->notes()) {
        const QVariantMap item = v.toMap();
        if (item.value(key("type")).toString() != CvBookNote::kHtmlNote)
            continue;
        const QString html = item.value(key("html")).toString();
        // Only formulas need a picture; the page draws every other rich comment itself.
        if (!RichNotePage::hasFormula(html))
            continue;
        qreal w = bounds().width();
        qreal h = 2 * w / 3;
        float f = 1;
        const QSizeF htmlSize = item.value(key("htmlSize")).toSizeF();
        if (htmlSize.width() > 0) {
            const qreal w1 = qMin(6 * htmlSize.width() / 7, w);
            h = htmlSize.height() * w1 / htmlSize.width();
            f = float(htmlSize.width() / w1);
            w = w1;
        }
        const QSizeF output(w * f, h * f);
        const QString hash = DataMD5Hex(html.toUtf8());
        const QVariantMap keyDict { { key("hash"), hash }, { key("noteid"), note->noteid() },
            { key("size"), output }, { key("theme"), InterfaceTheme::currentTheme() } };
        const QString name = pictureName(keyDict);
        if (QFileInfo::exists(dir + QLatin1Char('/') + name + key(".png"))) {
            m_webView->call(key("setInnerHtml"), { hash, QStringLiteral("<img src = '%1.png'/>").arg(name) });
            continue;
        }
        const std::weak_ptr<bool> alive = m_alive;
        auto operation = std::make_shared<HtmlRenderOperation>(
            item, output,
            [this, alive](const HtmlRenderOperation::Result &result) {
                if (!alive.expired())
                    didLoadHtml(result.image, result.param.toMap());
            },
            keyDict);
        m_queue->addOperation(operation);
    }
}

void DigestView::didLoadHtml(const QImage &image, const QVariantMap &param)
{
    if (!window() || image.isNull() || !m_webView)
        return;
    const QString dir = resourceFolder();
    const QString name = pictureName(param);
    if (dir.isEmpty() || !image.save(dir + QLatin1Char('/') + name + key(".png"), "PNG"))
        return;
    m_webView->call(key("setInnerHtml"),
        { param.value(key("hash")).toString(), QStringLiteral("<img src = '%1.png'/>").arg(name) });
}

QSizeF DigestView::getSizeOfNote(const CvBookNote &note, qreal width)
{
    auto record = std::static_pointer_cast<CvBookNote>(const_cast<CvBookNote &>(note).shared_from_this());
    return MindMapThumbnailRender::getSizeOfNote(record, width);
}

void DigestView::loadMindMap(const std::shared_ptr<CvBookNote> &note)
{
    const QString thumbKey = note->noteid()
        + getNewestDateOfNote(*note)
              .toTimeZone(QTimeZone::utc())
              .toString(key("yyyy-MM-dd'T'HH-mm-ss.zzz'Z'"));
    const QString file
        = QStringLiteral("%1_%2.png").arg(DataMD5Hex(thumbKey.toUtf8()), InterfaceTheme::currentTheme());
    if (thumbKey == m_thumbnailKey && !m_thumbnail.isNull()) {
        m_thumbnail.save(resourceFolder() + QLatin1Char('/') + file, "PNG");
        m_webView->call(key("setMindMap"), { note->noteid(), file });
        return;
    }
    const QSizeF size = getSizeOfNote(*note, 700);
    QList<std::shared_ptr<CvBookNote>> list { note };
    list += CvModelTool::sharedInstance()->getNotesFromIds(
        note->mindlinks().split(QLatin1Char('|'), Qt::SkipEmptyParts));
    // The render reads the notes from the store file. When the save fails the user is told and
    // nothing is drawn: a picture of the stored map would be kept under the changed note's key.
    if (!EditCommit::save().isStored())
        return;
    // The render answers on the main thread with SaveNoteImage, holder this card.
    auto render = std::make_shared<MindMapThumbnailRender>(
        list, note, true, QSizeF(1000, size.height() * 1000 / qMax<qreal>(1, size.width())), 0.5, this);
    ++m_thumbnailRenders;
    m_queue->addOperation(render);
}

void DigestView::saveNoteImage(const QVariantMap &info)
{
    // Renders of other views' maps come by too.
    if (info.value(key("holder")).value<void *>() != static_cast<void *>(this) || !m_webView)
        return;
    const auto note = info.value(key("mainNote")).value<std::shared_ptr<CvBookNote>>();
    const QImage image = info.value(key("image")).value<QImage>();
    if (!note || image.isNull())
        return;
    const QString thumbKey = note->noteid()
        + getNewestDateOfNote(*note)
              .toTimeZone(QTimeZone::utc())
              .toString(key("yyyy-MM-dd'T'HH-mm-ss.zzz'Z'"));
    // The key holds the note id, which names no file safely: the file is named by its digest.
    const QString file
        = QStringLiteral("%1_%2.png").arg(DataMD5Hex(thumbKey.toUtf8()), InterfaceTheme::currentTheme());
    if (!image.save(resourceFolder() + QLatin1Char('/') + file, "PNG"))
        return;
    m_webView->call(key("setMindMap"), { note->noteid(), file });
    m_thumbnailKey = thumbKey;
    m_thumbnail = image;
}
