// Note URLs and the pasteboard items of a note.
#include "model/CvBookNote.h"

#include "platform/pasteboard/PasteboardTypes.h"

namespace {

QString urlOf(const char *kind, const QString &noteId)
{
    return QStringLiteral("revuvivudivud://%1/%2").arg(QLatin1String(kind), noteId);
}

} // namespace

QString CvBookNote::noteUrl(const QString &noteId)
{
    return urlOf("note", noteId);
}

QString CvBookNote::noteCopyUrl(const QString &noteId)
{
    return urlOf("notecopy", noteId);
}

QString CvBookNote::noteCutUrl(const QString &noteId)
{
    return urlOf("notecut", noteId);
}

// Offers the link alone, with neither text nor RTFD, and its "notecut" kind tells a cut from a
// copy. A note without an id gives an empty map.
QVariantMap CvBookNote::pasteboardItemForCut() const
{
    if (noteid().isEmpty())
        return {};
    return { { ui::PasteboardType::kNoteLink, noteCutUrl(noteid()).toUtf8() } };
}

QVariantMap CvBookNote::pasteboardItemForCopy() const
{
    return pasteboardItemRtf(RichText::Include, LinkForm::CopyUrl);
}

QVariantMap CvBookNote::pasteboardItemRtf(RichText rich) const
{
    return pasteboardItemRtf(rich, LinkForm::NoteUrl);
}

// The copy and the plain form differ only in the link. Text and RTFD are added only when they hold
// something, while a note without an id offers nothing at all, not even its text.
QVariantMap CvBookNote::pasteboardItemRtf(RichText rich, LinkForm link) const
{
    if (noteid().isEmpty())
        return {};
    QVariantMap item;
    const QString url = link == LinkForm::NoteUrl ? noteUrl(noteid()) : noteCopyUrl(noteid());
    item.insert(ui::PasteboardType::kNoteLink, url.toUtf8());
    const QString text = pasteboardText();
    if (!text.isEmpty())
        item.insert(ui::PasteboardType::kUTF8PlainText, text.toUtf8());
    if (rich == RichText::Include) {
        // Without a private folder to render in there is no rich text to offer.
        const QByteArray rich = rtfData();
        if (!rich.isEmpty())
            item.insert(ui::PasteboardType::kFlatRTFD, rich);
    }
    return item;
}

QVariantMap CvBookNote::pasteboardItemUrl() const
{
    return { { ui::PasteboardType::kUTF8PlainText, noteUrl(noteid()).toUtf8() } };
}

// Empty pieces are dropped so that they leave no extra blank lines: title "A", no highlight and a
// link entry with q_htext "B" give "A", a blank line, "B". Entries of other types add nothing.
QString CvBookNote::pasteboardText() const
{
    QStringList pieces;
    const auto add = [&pieces](const QString &piece) {
        if (!piece.isEmpty())
            pieces.append(piece);
    };
    add(notetitle());
    add(highlight_text());
    for (const QVariant &entry : notes()) {
        const QVariantMap item = entry.toMap();
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type == kTextNote || type == kHtmlNote)
            add(itemText(item));
        else if (type == kLinkNote)
            add(item.value(QStringLiteral("q_htext")).toString());
    }
    return pieces.join(QStringLiteral("\n\n"));
}
