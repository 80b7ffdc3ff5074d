/*
 * Splits the filter text at white space and turns each word into either a flag or one bracketed
 * condition. A word's "|" pieces go one by one to a helper that extends the format and the
 * argument list together, so each %@ keeps its place beside its argument. The book lookup happens
 * during parsing, so the result holds book identities, not book numbers.
 */
#include "model/NoteListFilter.h"

#include "model/CvTopic.h"

#include <QStringList>

#include <algorithm>
#include <climits>

namespace {

const QString kQA = QStringLiteral("#QA#");
const QString kOnlyDue = QStringLiteral("#OnlyDue#");
const QString kOnlyQueue = QStringLiteral("#OnlyQueue#");
const QString kBookPrefix = QStringLiteral("###BOOK");
const QString kColorPrefix = QStringLiteral("###COLOR");

// The words of the filter: runs of non-space characters.
QStringList words(const QString &text)
{
    QStringList out;
    QString word;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                out.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        out.append(word);
    return out;
}

// The leading integer of a text as a book number is read: white space, a sign, digits; 0 when
// there is none, clamped to int.
int leadingInt(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    // Capping each step at INT_MAX + 1 keeps the product far below qint64 overflow however many
    // digits follow, and still lets "-2147483648" reach INT_MIN exactly.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<qint64>(value * 10 + (text[i].unicode() - u'0'), qint64(INT_MAX) + 1);
    value = negative ? -value : value;
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

void appendAlternative(const QString &alternative, const CvTopic *topic, QString &format, QVariantList &args)
{
    // The prefix has 7 characters, so size 8 means at least one follows: "###BOOK2" asks for book
    // 2, while "###BOOKx" has no digits and asks for book 0.
    if (alternative.size() >= 8 && alternative.startsWith(kBookPrefix) && topic) {
        const QString md5 = topic->bookmd5FromIndex(leadingInt(QStringView(alternative).sliced(7)));
        if (md5.isEmpty()) {
            // Binding a null identity would match the notes without a book instead.
            format += QStringLiteral("FALSEPREDICATE");
            return;
        }
        format += QStringLiteral("(bookmd5 = %@ or bookmd5 = %@)");
        // The second argument also finds notes stored with just the first 32 characters of the
        // identity.
        args << md5 << md5.left(32);
        return;
    }
    // "###COLOR3" has nine characters and binds "3"; "###COLOR12" has ten and falls through to the
    // text search.
    if (alternative.size() == 9 && alternative.startsWith(kColorPrefix)) {
        format += QStringLiteral("highlight_style endswith[cd] %@");
        args << alternative.right(1);
        return;
    }
    format += QStringLiteral("notetitle contains[cd] %@ or highlight_text contains[cd] %@ or "
                             "notes_text contains[cd] %@ or recognize_text contains[cd] %@");
    args << alternative << alternative << alternative << alternative;
}

} // namespace

NoteListFilter::Conditions NoteListFilter::parse(const QString &filter, const CvTopic *topic)
{
    Conditions out;
    QString text = filter;
    text.replace(QLatin1Char('"'), QLatin1Char('\''));
    for (const QString &word : words(text)) {
        // Flags are compared with the whole word, so "#QA#|x" sets none and both its pieces are
        // searched as text.
        if (word == kQA) {
            out.onlyQA = true;
        } else if (word == kOnlyDue) {
            out.onlyDue = true;
        } else if (word == kOnlyQueue) {
            out.onlyQueue = true;
        } else {
            // The leading " and " needs a condition before it in the caller's format. The word
            // "a|b" adds one bracket holding two text alternatives and eight arguments.
            out.format += QStringLiteral(" and (");
            const QStringList alternatives = word.split(QLatin1Char('|'));
            for (qsizetype i = 0; i < alternatives.size(); ++i) {
                if (i > 0)
                    out.format += QStringLiteral(" or ");
                appendAlternative(alternatives[i], topic, out.format, out.arguments);
            }
            out.format += QLatin1Char(')');
        }
    }
    return out;
}
