#pragma once
// Finding and rewriting one hashtag inside the text of a comment item and inside the RTF form of a
// rich comment. A tag occurs where its text appears, ignoring case, followed by a word boundary:
// "#idea" occurs in "#Idea." and "x#idea" but not in "#ideas". The tag is matched as written
// (characters special to patterns mean themselves) and a replacement is inserted as written (no
// back-references or other template syntax), so neither can widen or garble an edit.
//
// Rich comments: the RTF is read into a QTextDocument with rtf::RtfReader, each occurrence is
// replaced in the document, last first, with the character format of the occurrence's first
// character, and the item's "rtf", "html" and "text" are written again from the document. RTF
// that cannot be read has no occurrences: the item is left unchanged.
//
// Thread contract: reentrant, no state (QTextDocument needs a QGuiApplication in the process).
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class HashtagEdit
{
public:
    struct Range
    {
        qsizetype start = 0;
        qsizetype length = 0;
    };

    // Every occurrence of `tag` in `text`, left to right, without overlaps. An empty tag occurs
    // nowhere.
    static QList<Range> matches(const QString &tag, const QString &text);

    // Replaces every occurrence of `tag` in `text` by `replacement` (empty: removes it). Answers
    // whether anything was replaced.
    static bool replaceInText(QString &text, const QString &tag, const QString &replacement);

    // The same inside the "rtf" of a rich comment item; on success the item's "rtf" (RTF bytes),
    // "html" (HTML text) and "text" (plain text) are rewritten. Answers false, leaving the item
    // as it was, when the item has no readable "rtf" or the tag does not occur in it.
    static bool replaceInRichItem(QVariantMap &item, const QString &tag, const QString &replacement);

    // What becomes of a comment that holds nothing but white space after an edit.
    enum class BlankComments { Keep, Drop };

    // The same over a comment list: every text comment ("TextNote") and rich comment ("HtmlNote"
    // with "rtf") holding the tag gets a new item with the tag replaced; other items, and
    // comments without the tag, stay exactly as they were. Only text and rich comments can be
    // dropped, so link and merge items always survive. Answers whether any comment changed;
    // `items` is left as it was when none did.
    static bool replaceInComments(
        QVariantList &items, const QString &tag, const QString &replacement, BlankComments blank);
};
