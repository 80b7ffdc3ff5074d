/*
 * Finds a tag's occurrences and replaces them in plain text, in the RTF of a rich comment and
 * across a comment list. matches() alone decides what counts as an occurrence, and both replacing
 * methods walk its ranges from the end. replaceInComments picks the method by item type and
 * collects the items in a new list, which takes the place of the old one only if something
 * changed.
 */
#include "model/HashtagEdit.h"

#include "model/CvBookNote.h"

#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

QList<HashtagEdit::Range> HashtagEdit::matches(const QString &tag, const QString &text)
{
    // An empty tag would match at every word boundary and spread a replacement all over the text.
    if (tag.isEmpty())
        return {};
    // With Unicode properties on, accented letters count as word characters, so "#caf" is not
    // found in "#café"; plain ASCII rules would see a boundary before the é.
    const QRegularExpression pattern(QRegularExpression::escape(tag) + QStringLiteral("\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QList<Range> out;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out.append({ m.capturedStart(), m.capturedLength() });
    }
    return out;
}

bool HashtagEdit::replaceInText(QString &text, const QString &tag, const QString &replacement)
{
    // Take "#a #a", with ranges at 0 and 3, and the replacement "#long": replacing the first one
    // first would move the second to 6.
    const QList<Range> found = matches(tag, text);
    // Last first, so the earlier ranges stay valid.
    for (auto it = found.crbegin(); it != found.crend(); ++it)
        text.replace(it->start, it->length, replacement);
    return !found.isEmpty();
}

bool HashtagEdit::replaceInRichItem(QVariantMap &item, const QString &tag, const QString &replacement)
{
    const QVariant rtfValue = item.value(QStringLiteral("rtf"));
    if (!rtfValue.isValid() || tag.isEmpty())
        return false;
    QTextDocument doc;
    if (!rtf::RtfReader::read(rtfValue.toByteArray(), &doc))
        return false;

    // Matched block by block: a tag never spans paragraphs, and block positions are document
    // positions for the cursor below.
    QList<Range> found;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // For the paragraphs "Hi" and "#idea" the second block starts at 3, as the paragraph break
        // takes up a position, so its match at 0 is recorded as 3.
        for (const Range &r : matches(tag, block.text()))
            found.append({ block.position() + r.start, r.length });
    }
    if (found.isEmpty())
        return false;

    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        QTextCursor cursor(&doc);
        // The format of the occurrence's first character (a cursor reports the character before it).
        cursor.setPosition(int(it->start + 1));
        // Fetched before the removal, which deletes the character that carries it.
        const QTextCharFormat format = cursor.charFormat();
        cursor.setPosition(int(it->start));
        cursor.setPosition(int(it->start + it->length), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (!replacement.isEmpty())
            cursor.insertText(replacement, format);
    }
    item.insert(QStringLiteral("rtf"), rtf::RtfWriter::write(doc));
    item.insert(QStringLiteral("html"), doc.toHtml());
    item.insert(QStringLiteral("text"), doc.toPlainText());
    return true;
}

bool HashtagEdit::replaceInComments(
    QVariantList &items, const QString &tag, const QString &replacement, BlankComments blank)
{
    QVariantList out;
    out.reserve(items.size());
    bool changed = false;
    for (const QVariant &value : std::as_const(items)) {
        QVariantMap item = value.toMap();
        const QString type = item.value(QStringLiteral("type")).toString();
        bool edited = false;
        if (type == CvBookNote::kTextNote) {
            QString text = CvBookNote::itemText(item);
            edited = replaceInText(text, tag, replacement);
            if (edited)
                item.insert(QStringLiteral("text"), text);
        } else if (type == CvBookNote::kHtmlNote) {
            edited = replaceInRichItem(item, tag, replacement);
        }
        if (!edited) {
            out.append(value);
            continue;
        }
        changed = true;
        // Reached only by edited items, so a comment that was blank beforehand stays even with
        // Drop. A comment holding just "#idea" becomes blank with an empty replacement and is left
        // out, which still counts as a change.
        if (blank == BlankComments::Drop && CvBookNote::itemText(item).trimmed().isEmpty())
            continue;
        out.append(item);
    }
    if (changed)
        items = out;
    return changed;
}
