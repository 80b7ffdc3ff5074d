/*
 * Turns a note's stored attributes into the values shown or searched elsewhere: packed flags,
 * media and text summaries, flashcard parts and highlight colours. updateMediaList() is the hub
 * for the summaries: it stores the results of buildMediaList() and getNoteText() and passes the
 * text on to the notebook's hashtags. mediaSet() and allNoteText() read those stored summaries, so
 * they lag behind an edit of the comments until it has run. The flashcard methods share one
 * numbering of title, excerpt and comments, in which autoQuestionIndex() picks a part and
 * subnotePartFromIndex() fetches it. Style lookups are handed to HighlightStyle.
 */
#include "model/CvBookNote.h"

#include "base/HighlightText.h"
#include "base/HotWordScanner.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/HighlightStyle.h"
#include "model/NotePosition.h"
#include "platform/store/Context.h"

#include <QCoreApplication>
#include <QRegularExpression>

const QString CvBookNote::kTextNote = QStringLiteral("TextNote");
const QString CvBookNote::kHtmlNote = QStringLiteral("HtmlNote");
const QString CvBookNote::kLinkNote = QStringLiteral("LinkNote");
const QString CvBookNote::kPaintNote = QStringLiteral("PaintNote");
const QString CvBookNote::kAudioNote = QStringLiteral("AudioNote");
const QString CvBookNote::kMultiQuestionKey = QStringLiteral("multiquestionindices");

namespace {

// The two field masks are right-aligned and get shifted into place by their users, while the two
// bit constants already stand at their final position and must not be shifted again.
constexpr quint32 kLevelMask = 0xFFFF;
constexpr quint32 kQuestionMask = 0x3FFF;
constexpr int kQuestionShift = 16;
constexpr quint32 kNotWholeWordBit = 1u << 30;
constexpr quint32 kHiddenBit = 1u << 31;

QString typeOf(const QVariantMap &item)
{
    return item.value(QStringLiteral("type")).toString();
}

// A string value of the item; anything else (missing, number, map) is null.
QString stringOf(const QVariantMap &item, const char *key)
{
    // The type is checked first because toString() alone would turn a number such as 5 into the
    // text "5".
    const QVariant v = item.value(QLatin1String(key));
    return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
}

const QString kAudioTypes[]
    = { QStringLiteral("audio/wav"), QStringLiteral("audio/mp3"), QStringLiteral("audio/mp4") };

} // namespace

// ---- Attribute helpers ---------------------------------------------------------------------------

void CvBookNote::setMapOrNil(const QString &key, const QVariantMap &map)
{
    // An empty map is stored as nil, so "no value" has one stored form and tests for validity
    // agree with tests for emptiness.
    setValue(key, map.isEmpty() ? QVariant() : QVariant(map));
}

void CvBookNote::setListOrNil(const QString &key, const QVariantList &list)
{
    setValue(key, list.isEmpty() ? QVariant() : QVariant(list));
}

// ---- The packed zindex word ----------------------------------------------------------------------

void CvBookNote::setZindexField(quint32 mask, int shift, quint32 value)
{
    // The work is done unsigned because bit 31 is the sign of the stored word. The old field is
    // cleared before the new one is put in: with z-level 5 and question 3 the word is 196613, and
    // setting question 7 gives 458757 with the level still 5. The value is masked too, so one that
    // is too large loses its high bits instead of spilling into the next field: question index
    // 16384 is stored as 0, the automatic choice.
    const quint32 word = quint32(zindex());
    const quint32 next = (word & ~(mask << shift)) | ((value & mask) << shift);
    setZindex(qint32(next));
}

int CvBookNote::zLevel() const
{
    return int(quint32(zindex()) & kLevelMask);
}

void CvBookNote::setZLevel(int level)
{
    setZindexField(kLevelMask, 0, quint32(level));
}

int CvBookNote::questionIndex() const
{
    return int((quint32(zindex()) >> kQuestionShift) & kQuestionMask);
}

void CvBookNote::setQuestionIndex(int index)
{
    setZindexField(kQuestionMask, kQuestionShift, quint32(index));
}

bool CvBookNote::wholeWord() const
{
    return (quint32(zindex()) & kNotWholeWordBit) == 0;
}

// The stored bit is the negation of the argument, so a word of 0, as in a note whose zindex was
// never set, reads as snapping to whole words.
void CvBookNote::setWholeWord(bool wholeWord)
{
    setZindexField(1, 30, wholeWord ? 0 : 1);
}

bool CvBookNote::hidden() const
{
    return (quint32(zindex()) & kHiddenBit) != 0;
}

void CvBookNote::setHidden(bool hidden)
{
    setZindexField(1, 31, hidden ? 1 : 0);
}

// ---- Derived fields ------------------------------------------------------------------------------

QString CvBookNote::buildMediaList() const
{
    // Each md5 is followed by "-", the last one included, so two media give "a-b-". Empty values
    // are skipped, which keeps empty pieces out of the middle of the list; duplicates stay. The
    // result is still null when nothing was added.
    QString out;
    const auto add = [&out](const QString &md5) {
        if (!md5.isEmpty())
            out += md5 + QLatin1Char('-');
    };
    for (const QVariant &h : highlights())
        add(h.toMap().value(QStringLiteral("paint")).toString());
    for (const QVariant &v : notes()) {
        const QVariantMap item = v.toMap();
        const QString type = typeOf(item);
        if (type == kHtmlNote) {
            for (const QVariant &m : item.value(QStringLiteral("medialst")).toList())
                add(m.toMap().value(QStringLiteral("hash")).toString());
        } else if (type == kPaintNote) {
            add(item.value(QStringLiteral("paint")).toString());
            add(item.value(QStringLiteral("paintPdfAll")).toString());
        } else if (type == kAudioNote) {
            add(item.value(QStringLiteral("audio")).toString());
            add(item.value(QStringLiteral("actions")).toString());
        } else if (type == kLinkNote) {
            add(item.value(QStringLiteral("q_hpic")).toMap().value(QStringLiteral("paint")).toString());
        }
    }
    add(highlight_pic().value(QStringLiteral("paint")).toString());
    add(recognize_media());
    return out;
}

void CvBookNote::updateMediaList()
{
    const QString media = buildMediaList();
    // setNotes() can leave an empty list behind. The validity check keeps an attribute that is
    // already nil from being written again.
    const QVariant items = value(attr::kNotes);
    if (items.isValid() && items.toList().isEmpty())
        clear(attr::kNotes);
    // The empty text, not nil, for a note without media.
    setValue(attr::kMediaList, media.isNull() ? QStringLiteral("") : media);
    const QString text = getNoteText();
    setValue(attr::kNotesText, text.isNull() ? QStringLiteral("") : text);
    addNewHashtagsToTopic(text);
}

void CvBookNote::addNewHashtagsToTopic(const QString &text)
{
    const auto topic = CvModelTool::sharedInstance()->getTopicFromId(topicid());
    if (!topic)
        return;
    // Split at every whitespace character; empty pieces stay, so the stored spacing survives.
    const QString stored = topic->hashtags();
    static const QRegularExpression space(QStringLiteral("\\s"));
    // A null text is not split, since that would give one empty piece and put a space in front of
    // the first tag added.
    QStringList tags = stored.isNull() ? QStringList() : stored.split(space);
    bool added = false;
    for (const QString &tag : HotWordScanner::hashtags(text)) {
        // Checking the growing list also drops repeats within the text: with "#a #b" stored, a
        // text holding "#b #c #c" gives "#a #b #c". Tags are compared with case.
        if (!tags.contains(tag)) {
            tags.append(tag);
            added = true;
        }
    }
    // The notebook is written only when it gained a tag, so recomputing an unchanged note does not
    // modify it.
    if (added)
        topic->setHashtags(tags.join(QLatin1Char(' ')));
}

QString CvBookNote::getNoteText() const
{
    QString out;
    // Skipping empty pieces keeps blank lines from piling up where a comment has no text.
    const auto append = [&out](const QString &piece) {
        if (piece.isEmpty())
            return;
        if (!out.isEmpty())
            out += QLatin1String("\n\n");
        out += piece;
    };
    for (const QVariant &v : notes()) {
        const QVariantMap item = v.toMap();
        const QString type = typeOf(item);
        if (type == kTextNote || type == kHtmlNote) {
            append(itemText(item));
        } else if (type == kLinkNote) {
            // The excerpt copied into the item is used, so no other note is looked up and the text
            // can be older than the linked note's excerpt until refreshNotelinks() runs.
            append(stringOf(item, "q_htext"));
        } else if (type == kAudioNote) {
            append(QStringLiteral("#vellorance_voice"));
        } else if (type == kPaintNote) {
            append(QStringLiteral("#vellorance_picture"));
            if (item.value(QStringLiteral("hand")).toBool())
                append(QStringLiteral("#vellorance_handwriting"));
        }
    }
    out.replace(QLatin1String("<br/>"), QLatin1String("\n"));
    return out;
}

// Works on the stored `notes_text`, where voice and picture comments appear as "#" markers;
// removing hashtags therefore removes these too. The white space after a tag goes with it, so "see
// #bio cell" becomes "see cell". A title T, excerpt E and comment C give three lines.
QString CvBookNote::allNoteText() const
{
    static const QRegularExpression hashtag(QStringLiteral("#\\S+\\s*"));
    static const QRegularExpression noteUrl(QStringLiteral("revuvivudivud://note/[a-zA-Z0-9\\-]+"));
    QString out;
    const QString title = notetitle();
    if (!title.isEmpty())
        out += title;
    if (!out.isEmpty())
        out += QLatin1Char('\n');
    const QString excerpt = highlight_text();
    if (!excerpt.isEmpty())
        out += excerpt;
    if (!out.isEmpty())
        out += QLatin1Char('\n');
    QString comments = notes_text();
    comments.remove(hashtag);
    comments.remove(noteUrl);
    return out + comments;
}

QString CvBookNote::getNoteTitle() const
{
    const QString title = notetitle();
    return title.isEmpty() ? QCoreApplication::translate("Localizable", "DefaultNoteTitle") : title;
}

QString CvBookNote::noteidOnBook() const
{
    if (startpage().isValid())
        return noteid();
    // The first link decides, even when it carries no "noteid"; later links are not tried, and the
    // target is not checked for existence or for a place of its own.
    for (const QVariant &v : notes()) {
        const QVariantMap item = v.toMap();
        if (typeOf(item) == kLinkNote)
            return item.value(QStringLiteral("noteid")).toString();
    }
    return {};
}

int CvBookNote::bookIndexfromTopic(const CvTopic &topic) const
{
    return topic.bookIndex(bookmd5());
}

QDateTime CvBookNote::dueDate() const
{
    // A record that has left its store has no context to ask, so the answer is an invalid date.
    store::Context *const own = context();
    return own ? CvModelTool::boundTo(*own)->getDueDateOfNote(noteid()) : QDateTime();
}

int CvBookNote::bookIndex() const
{
    const auto topic = CvModelTool::sharedInstance()->getTopicFromId(topicid());
    return topic ? bookIndexfromTopic(*topic) : -1;
}

QString CvBookNote::startposPostFix() const
{
    return NotePosition::fieldsAfterPoint(startpos());
}

QSet<QString> CvBookNote::mediaSet() const
{
    QSet<QString> out;
    if (!recognize_media().isNull())
        out.insert(recognize_media());
    const QVariant paint = highlight_pic().value(QStringLiteral("paint"));
    if (paint.isValid())
        out.insert(paint.toString());
    // The list ends in "-", so splitting "a-b-" gives "a", "b" and an empty piece, which marks the
    // end. Stopping there relies on buildMediaList() never writing an empty entry in between.
    for (const QString &md5 : media_list().split(QLatin1Char('-'))) {
        if (md5.isEmpty())
            break;
        out.insert(md5);
    }
    return out;
}

QStringList CvBookNote::getAudioLst() const
{
    QStringList out;
    for (const QVariant &v : notes()) {
        const QVariantMap item = v.toMap();
        const QString type = typeOf(item);
        if (type == kHtmlNote) {
            for (const QVariant &m : item.value(QStringLiteral("medialst")).toList()) {
                const QVariantMap media = m.toMap();
                // A rich comment can hold other media as well, so only entries of the listed audio
                // types are taken, by exact type text.
                if (std::find(std::begin(kAudioTypes), std::end(kAudioTypes), typeOf(media))
                    != std::end(kAudioTypes))
                    out.append(media.value(QStringLiteral("hash")).toString());
            }
        } else if (type == kAudioNote && item.contains(QStringLiteral("audio"))) {
            out.append(item.value(QStringLiteral("audio")).toString());
        }
    }
    return out;
}

QString CvBookNote::highlight_text_html() const
{
    const QString text = highlight_text();
    return text.isNull() ? QString() : HighlightText::highlight_text_html(text);
}

QString CvBookNote::highlight_text_plain() const
{
    const QString text = highlight_text();
    return text.isNull() ? QString() : HighlightText::highlight_text_plain(text);
}

// ---- Comment items -------------------------------------------------------------------------------

QString CvBookNote::itemText(const QVariantMap &item)
{
    const QString text = stringOf(item, "text");
    return text.isNull() ? QStringLiteral("") : text;
}

bool CvBookNote::isComplexQuestionItem(const QVariantMap &item)
{
    return item.contains(kMultiQuestionKey);
}

// Inverse of innerIndexFromDisplayIndex() for shown items. With a text, the complex question and
// another text, inner index 2 gives display index 1, and inner index 1 gives -1.
int CvBookNote::displayIndexFromInnerIndex(int inner) const
{
    const QVariantList items = notes();
    if (inner < 0 || inner >= items.size() || isComplexQuestionItem(items[inner].toMap()))
        return -1;
    int display = 0;
    for (int i = 0; i < inner; ++i) {
        if (!isComplexQuestionItem(items[i].toMap()))
            ++display;
    }
    return display;
}

int CvBookNote::innerIndexFromDisplayIndex(int display) const
{
    const QVariantList items = notes();
    int seen = 0;
    for (int i = 0; i < items.size(); ++i) {
        if (isComplexQuestionItem(items[i].toMap()))
            continue;
        // The test comes before the increment because `seen` counts the shown items before this
        // one. A negative display index never matches and ends in -1.
        if (seen == display)
            return i;
        ++seen;
    }
    return -1;
}

QVariantList CvBookNote::notesRemovingComplexQuestion() const
{
    QVariantList out;
    for (const QVariant &v : notes()) {
        if (!isComplexQuestionItem(v.toMap()))
            out.append(v);
    }
    return out;
}

// ---- Flashcard parts -----------------------------------------------------------------------------

int CvBookNote::qaPartCount() const
{
    // This is a count, not the highest part number: a note without a title but with an excerpt and
    // two comments has 3 parts, numbered 2, 3 and 4. The complex-question item is counted, and so
    // is a child list, although subnotePartFromIndex() has no number for the latter.
    int count = notetitle().isEmpty() ? 0 : 1;
    if (!highlight_pic().isEmpty() || !highlight_text().isEmpty())
        ++count;
    count += int(notes().size());
    if (!mindlinks().isEmpty())
        ++count;
    return count;
}

QVariant CvBookNote::subnotePartFromIndex(int part, bool textFirst) const
{
    if (part < 1)
        return {};
    if (part == 1) {
        const QVariant title = value(attr::kNotetitle);
        return title;
    }
    if (part == 2) {
        const QString text = highlight_text();
        const QVariantMap pic = highlight_pic();
        // `textFirst` only sets the preference; the other form is the fallback when the preferred
        // one is empty.
        if (textFirst)
            return !text.isEmpty() ? QVariant(text) : (!pic.isEmpty() ? QVariant(pic) : QVariant());
        return !pic.isEmpty() ? QVariant(pic) : (!text.isEmpty() ? QVariant(text) : QVariant());
    }
    const QVariantList items = notes();
    // Comments start at part 3, so part 5 is the item at inner index 2. Parts below 3 have
    // returned by now, so the index cannot be negative.
    const int inner = part - 3;
    if (inner >= items.size())
        return {};
    const QVariantMap item = items[inner].toMap();
    const QString type = typeOf(item);
    if (type == kTextNote || type == kHtmlNote)
        return itemText(item);
    if (type == kPaintNote)
        return item;
    if (type == kLinkNote) {
        const QVariant text = item.value(QStringLiteral("q_htext"));
        const QVariant pic = item.value(QStringLiteral("q_hpic"));
        if (textFirst)
            return text.isValid() ? text : pic;
        return pic.isValid() ? pic : text;
    }
    return {};
}

// Tries title, excerpt and then the comments in order. Audio items and links without a copied
// excerpt are passed over, so a note holding only an audio and then a text comment gives 4. No
// value, rather than 0, means there is nothing to ask.
std::optional<int> CvBookNote::autoQuestionIndex() const
{
    if (!notetitle().isEmpty())
        return 1;
    if (!highlight_pic().isEmpty() || !highlight_text().isEmpty())
        return 2;
    const QVariantList items = notes();
    for (int i = 0; i < items.size(); ++i) {
        const QVariantMap item = items[i].toMap();
        const QString type = typeOf(item);
        if (type == kTextNote || type == kHtmlNote || type == kPaintNote)
            return 3 + i;
        if (type == kLinkNote
            && (item.contains(QStringLiteral("q_hpic")) || item.contains(QStringLiteral("q_htext"))))
            return 3 + i;
    }
    return std::nullopt;
}

// A stored part number wins even when its part no longer exists; the answer is then invalid, with
// no fall back to the automatic choice.
QVariant CvBookNote::questionPart(bool textFirst) const
{
    const int stored = questionIndex();
    if (stored != 0)
        return subnotePartFromIndex(stored, textFirst);
    return autoQuestionPart(textFirst);
}

QVariant CvBookNote::autoQuestionPart(bool textFirst) const
{
    const std::optional<int> part = autoQuestionIndex();
    return part ? subnotePartFromIndex(*part, textFirst) : QVariant();
}

QVariantMap CvBookNote::complexQuestion() const
{
    const QVariant part = questionPart();
    // Text parts arrive as strings and end here; only a part returned as a whole map can still
    // carry the complex-question key.
    if (part.metaType().id() != QMetaType::QVariantMap)
        return {};
    const QVariantMap item = part.toMap();
    return isComplexQuestionItem(item) ? item : QVariantMap();
}

// ---- Highlight style -----------------------------------------------------------------------------

int CvBookNote::highStyleColorType() const
{
    return HighlightStyle::colorIndexOfStyle(highlight_style());
}

int CvBookNote::highStyleFillType() const
{
    return HighlightStyle::fillTypeOfStyle(highlight_style());
}

int CvBookNote::highStyleFillTypeForStyle(const QString &style)
{
    return HighlightStyle::fillTypeOfStyle(style);
}

RgbaColor CvBookNote::colorFromIndexInternal(int index)
{
    return HighlightStyle::colorFromIndexInternal(index);
}

RgbaColor CvBookNote::colorFromIndex(int index)
{
    return HighlightStyle::colorFromIndex(index);
}

RgbaColor CvBookNote::highlightColor(const RgbaColor &fallback) const
{
    const int index = highStyleColorType();
    // The range is checked before the lookup, so indexes such as -1 or 16 give the fallback and
    // never reach colorFromIndex().
    return index >= 0 && index < 16 ? HighlightStyle::colorFromIndex(index) : fallback;
}

RgbaColor CvBookNote::highlightColorForExport(const RgbaColor &fallback) const
{
    const int index = highStyleColorType();
    return index >= 0 && index < 16 ? HighlightStyle::colorFromIndexInternal(index) : fallback;
}

QString CvBookNote::highlightColorOfNote(const CvBookNote &note)
{
    return HighlightStyle::cssRgbOverWhite(note.highlightColor(RgbaColor::white()));
}

QString CvBookNote::cssStylePrint1()
{
    return HighlightStyle::cssStylePrint1();
}

QString CvBookNote::cssStylePrint2()
{
    return HighlightStyle::cssStylePrint2();
}

QString CvBookNote::cssStylePrint3()
{
    return HighlightStyle::cssStylePrint3();
}
