// What a node shows, measured from its note: the title, the excerpt text or picture, the comment
// items stacked below them with their layout records, the link colours and bands, the page badge
// and the node's height. Measuring text is the expensive step of a build, so a node of an earlier
// build for the same unchanged note hands its content over whole (the cache node). The page badge,
// the frames and the render shapes are in MindMapNoteBadge.cpp.
#include "mindmap/MindMapNote.h"

#include "base/HighlightText.h"
#include "base/InterfaceTheme.h"
#include "base/media/PaintClipImages.h"
#include "base/views/STTweetText.h"
#include "base/views/TextHelpers.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/rtf/RtfReader.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/TextFormats.h"
#include "platform/uikit/TextMeasure.h"

#include <QFontMetricsF>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

namespace {

constexpr qreal kMargin = 35;
constexpr qreal kAudioMargin = 35;
constexpr qreal kItemGap = 17.5;
constexpr qreal kBottomMargin = 10;
constexpr qreal kPictureCap = 400;
constexpr qreal kRichDefault = 300;
constexpr qreal kTooTall = 1200;
constexpr int kShortExcerpt = 63;
constexpr int kShortQuestion = 32;

const QString kType = QStringLiteral("type");
const QString kSize = QStringLiteral("size");
const QString kRtf = QStringLiteral("rtf");

QSizeF sizeValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QSizeF || value.typeId() == QMetaType::QSize)
        return value.toSizeF();
    return {};
}

// The text with its emphasis markup applied in `font`: the marked runs bold. Nothing when the
// text has no emphasis.
std::optional<ui::AttributedString> emphasised(const QString &text, const QFont &font)
{
    const HighlightText::Stripped stripped = HighlightText::emphasisRuns(text);
    if (stripped.runs.isEmpty())
        return std::nullopt;
    ui::TextAttributes base;
    base.font = font;
    ui::AttributedString out(stripped.text, base);
    QFont bold = font;
    bold.setBold(true);
    ui::TextAttributes strong;
    strong.font = bold;
    for (const auto &[start, length] : stripped.runs)
        out.setAttributes(strong, int(start), int(length));
    return out;
}

// Rich comment data read as RTF, its fonts scaled by `factor`; nothing when it cannot be read.
std::optional<ui::AttributedString> richText(const QVariant &rtf, const QFont &base, qreal factor)
{
    const QByteArray data = rtf.toByteArray();
    if (data.isEmpty())
        return std::nullopt;
    QTextDocument document;
    if (!rtf::RtfReader::read(data, &document))
        return std::nullopt;
    return attributedStringWithFontScale(ui::TextFormats::read(document, base), factor);
}

// Whether `text` is certainly taller than `limit` in `font` at `width`, told from a lower bound of
// its height without shaping it. Plain Latin-1 text is filled into lines greedily, as the layout
// fills them, from its characters' advances less a tenth (for kerning and ligatures): narrower
// pieces never take more lines. Every character other than a letter or digit may break on either
// side of it, more breaks than the layout allows, which again never takes more lines. Each line
// is at least 99% of the font's height. Any other text (other scripts, combining marks, tabs, a
// piece wider than a line) says no, and is measured.
bool certainlyTaller(const QString &text, const QFont &font, qreal width, qreal limit)
{
    struct Metrics
    {
        QFont font;
        std::array<qreal, 256> advance {};
        qreal lineHeight = 0;
    };
    // A few fonts per thread (the title, excerpt and comment faces at their sizes); a font made
    // by createWithFontName shares its data, so the comparison is quick.
    thread_local std::vector<Metrics> metricsByFont;
    auto found = std::find_if(
        metricsByFont.begin(), metricsByFont.end(), [&](const Metrics &m) { return m.font == font; });
    if (found == metricsByFont.end()) {
        const QFontMetricsF fm(font);
        Metrics m;
        m.font = font;
        for (int c = 32; c < 256; ++c)
            m.advance[size_t(c)] = 0.9 * fm.horizontalAdvance(QChar(c));
        m.lineHeight = fm.height();
        if (metricsByFont.size() >= 16)
            metricsByFont.erase(metricsByFont.begin());
        metricsByFont.push_back(m);
        found = metricsByFont.end() - 1;
    }
    const Metrics &m = *found;
    qreal lines = 1, x = 0, piece = 0, gap = 0;
    // Ends the piece so far: on this line after the gap when both fit, else on a new line.
    const auto place = [&]() {
        if (piece > width)
            return false;
        if (x > 0 && x + gap + piece > width) {
            ++lines;
            x = piece;
        } else {
            x += (x > 0 ? gap : 0) + piece;
        }
        piece = gap = 0;
        return true;
    };
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\n') {
            if (!place())
                return false;
            ++lines;
            x = 0;
            continue;
        }
        if (c < 32 || c > 255 || (c >= 0x7f && c < 0xa0))
            return false;
        if (c == u' ') {
            if (piece > 0 && !place())
                return false;
            gap += m.advance[c];
        } else if (ch.isLetterOrNumber()) {
            piece += m.advance[c];
        } else {
            // A break may come before and after it.
            if (piece > 0 && !place())
                return false;
            piece = m.advance[c];
            if (!place())
                return false;
        }
    }
    if (piece > 0 && !place())
        return false;
    return lines * 0.99 * m.lineHeight + 20 > limit;
}

// The map's measure of a text (heightFromString) when it is at most `limit` high; nothing when it
// is taller, found without laying out the lines past the limit (a long excerpt is measured again
// in a smaller size, so the rest of the first measure would be wasted).
std::optional<qreal> heightWithin(const QString &text, const QFont &font, qreal width, qreal limit)
{
    if (text.isEmpty())
        return 0.0;
    if (certainlyTaller(text, font, width, limit))
        return std::nullopt;
    ui::TextAttributes a;
    a.font = font;
    const std::optional<QSizeF> size
        = ui::TextMeasure::boundingSizeWithin(width, ui::AttributedString(text.trimmed(), a), limit - 20);
    if (!size)
        return std::nullopt;
    const qreal h = size->height() - 4 + 20;
    if (h > limit)
        return std::nullopt;
    return h;
}

} // namespace

std::optional<ui::AttributedString> MindMapNote::richTextOfItem(
    const QVariant &rtf, const QFont &base, qreal factor)
{
    return richText(rtf, base, factor);
}

QSizeF MindMapNote::sizeOfValue(const QVariant &value)
{
    return sizeValue(value);
}

namespace {

// A picture of `size` at the content width, kept to its aspect and at most 400 high.
qreal pictureHeight(const QSizeF &size, qreal width)
{
    if (size.width() <= 0)
        return 0;
    return std::min(width * size.height() / size.width(), kPictureCap);
}

// The settings a thread read last, with their stamp (0 before the first read).
struct LastSettings
{
    QString titleFont;
    QString excerptFont;
    bool upperCaseTitles = true;
};

struct ScopedSettings
{
    int depth = 0;
    quint32 stamp = 0;
    LastSettings last;
    std::optional<std::tuple<QString, QString, bool>> values;
    std::optional<RgbaColor> tint;
    QHash<QString, std::pair<QFont, QSizeF>> badges;
};

ScopedSettings &scopedSettings()
{
    thread_local ScopedSettings settings;
    return settings;
}

} // namespace

MindMapNote::SettingsScope::SettingsScope()
{
    ScopedSettings &scoped = scopedSettings();
    if (scoped.depth++ == 0) {
        scoped.values.reset();
        scoped.tint.reset();
        scoped.badges.clear();
    }
}

MindMapNote::SettingsScope::~SettingsScope()
{
    ScopedSettings &scoped = scopedSettings();
    if (--scoped.depth == 0) {
        scoped.values.reset();
        scoped.tint.reset();
        scoped.badges.clear();
    }
}

QHash<QString, std::pair<QFont, QSizeF>> *MindMapNote::scopedBadges()
{
    ScopedSettings &scoped = scopedSettings();
    return scoped.depth > 0 ? &scoped.badges : nullptr;
}

RgbaColor MindMapNote::defaultPathColor()
{
    ScopedSettings &scoped = scopedSettings();
    if (scoped.depth == 0)
        return InterfaceTheme::defaultTintColorForDarkBackground();
    if (!scoped.tint)
        scoped.tint = InterfaceTheme::defaultTintColorForDarkBackground();
    return *scoped.tint;
}

MindMapNote::Settings MindMapNote::readSettings()
{
    ScopedSettings &scoped = scopedSettings();
    if (scoped.depth > 0 && scoped.values) {
        const auto &[title, excerpt, upper] = *scoped.values;
        return Settings { title, excerpt, upper };
    }
    // A name that is not installed resolves to a substitute when the font is made
    // (createWithFontName); the user's choice is never reset, from any thread.
    const fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    Settings s;
    s.titleFont = defaults.stringForKey(kNoteFontKey);
    if (s.titleFont.isEmpty())
        s.titleFont = QStringLiteral("Helvetica");
    s.excerptFont = defaults.stringForKey(kHighlightFontKey);
    if (s.excerptFont.isEmpty())
        s.excerptFont = QStringLiteral("Georgia");
    s.upperCaseTitles = !defaults.boolForKey(kNoUpperCaseTitleKey);
    // A new stamp whenever this thread reads other settings than it read last.
    if (!scoped.stamp || s.titleFont != scoped.last.titleFont || s.excerptFont != scoped.last.excerptFont
        || s.upperCaseTitles != scoped.last.upperCaseTitles) {
        static std::atomic<quint32> stamps { 0 };
        scoped.stamp = ++stamps;
        scoped.last = { s.titleFont, s.excerptFont, s.upperCaseTitles };
    }
    if (scoped.depth > 0)
        scoped.values = std::make_tuple(s.titleFont, s.excerptFont, s.upperCaseTitles);
    return s;
}

quint32 MindMapNote::settingsStamp()
{
    readSettings();
    return scopedSettings().stamp;
}

bool MindMapNote::madeWithSettingsOfNow()
{
    const quint32 now = settingsStamp();
    if (m_settingsStamp == now)
        return true;
    const ScopedSettings &scoped = scopedSettings();
    const MindMapContent &c = *m_content;
    if (c.upperCaseTitles != scoped.last.upperCaseTitles || c.titleFontName != scoped.last.titleFont
        || c.excerptFontName != scoped.last.excerptFont)
        return false;
    m_settingsStamp = now;
    return true;
}

QString MindMapNote::getNoteTitleText(const CvBookNote &note) const
{
    return m_questionMode ? QString() : note.notetitle();
}

QString MindMapNote::getNoteHighlightText(const CvBookNote &note) const
{
    if (!m_questionMode)
        return note.highlight_text();
    const QVariant part = note.questionPart();
    return part.typeId() == QMetaType::QString ? part.toString() : QString();
}

QVariantMap MindMapNote::getNoteHighlightPic(const CvBookNote &note) const
{
    if (!m_questionMode)
        return note.highlight_pic();
    const QVariant part = note.questionPart();
    return part.typeId() == QMetaType::QVariantMap ? part.toMap() : QVariantMap();
}

QSizeF MindMapNote::heightFromString(const QString &text, const std::optional<QFont> &font, qreal width)
{
    if (text.isEmpty())
        return { width, 0 };
    QFont f = font ? *font : ui::Font::systemFont(14);
    if (f.pointSizeF() <= 0)
        f.setPointSizeF(14);
    ui::TextAttributes a;
    a.font = f;
    return boundingHeightForWidth(width, ui::AttributedString(text.trimmed(), a));
}

QSizeF MindMapNote::boundingHeightForWidth(qreal width, const ui::AttributedString &text)
{
    // The measure answers the even height plus the 4-point frame inset; the map adds 20 instead,
    // so any string, even blanks alone, measures at least 20.
    const qreal even = ui::TextMeasure::boundingSizeForWidth(width, text).height() - 4;
    return { width, even + 20 };
}

void MindMapNote::refreshFromNote(const MindMapNote *cache)
{
    if (!m_note)
        return;
    if (cache && cache->m_questionMode != m_questionMode)
        cache = nullptr;
    const CvBookNote &note = *m_note;
    const Settings settings = readSettings();
    m_pathColor = RgbaColor::mix(m_backgroundColor, RgbaColor::black(), 0.8);

    if (cache) {
        // The cached content was measured for this same, unchanged note: it is taken over whole
        // with the node's size, and shared as it is when the title shows as it did.
        // Read without the cache node's lock: it belongs to an earlier build on this thread, the
        // only thread that replaces its content.
        const std::shared_ptr<const MindMapContent> cached = cache->m_content;
        const QSizeF size = cache->frame().size();
        m_frame.setSize(m_nullMode ? QSizeF(m_frame.width(), cached->highlightH0) : size);
        if (cache->m_nullMode == m_nullMode && cached->upperCaseTitles == settings.upperCaseTitles
            && cached->titleFontName == settings.titleFont
            && cached->excerptFontName == settings.excerptFont) {
            setContent(cached, settingsStamp());
            return;
        }
        MindMapContent c = *cached;
        QString title = m_nullMode ? QString() : getNoteTitleText(note);
        c.noteString = settings.upperCaseTitles ? title.toUpper() : title;
        c.upperCaseTitles = settings.upperCaseTitles;
        c.titleFontName = settings.titleFont;
        c.excerptFontName = settings.excerptFont;
        setContent(std::make_shared<const MindMapContent>(std::move(c)), settingsStamp());
        return;
    }

    MindMapContent c;
    c.refreshDate = note.note_date();
    c.titleFontName = settings.titleFont;
    c.excerptFontName = settings.excerptFont;
    c.upperCaseTitles = settings.upperCaseTitles;
    c.notetitle = note.notetitle();
    c.highlightText = note.highlight_text();
    c.noteEmpty = c.notetitle.isEmpty() && c.highlightText.isEmpty() && note.highlight_pic().isEmpty()
        && note.notes().isEmpty() && note.mindlinks().isEmpty();
    const qreal s = fontScale();
    QString title = m_nullMode ? QString() : getNoteTitleText(note);
    if (settings.upperCaseTitles)
        title = title.toUpper();
    c.noteString = title;

    const qreal width = m_frame.width();
    const qreal contentWidth = width - 2 * kMargin;
    c.audioList = note.getAudioLst();
    c.bookmd5 = note.bookmd5();
    const qreal titleWidth = contentWidth - (c.audioList.isEmpty() ? 0 : kAudioMargin);
    const QFont titleFont = createWithFontName(settings.titleFont, m_noteFontSize * s);
    const float titleHeight = float(heightFromString(title, titleFont, titleWidth).height());
    c.labelFrame = QRectF(kMargin, kMargin, titleWidth, titleHeight);
    c.noteTextHeight = titleHeight;
    c.highlightString.clear();
    c.highlightAttributed.reset();
    c.highlightPic.clear();
    c.highlightTextHeight = 0;

    qreal height;
    const QVariantMap pic = getNoteHighlightPic(note);
    const QSizeF picSize = sizeValue(pic.value(kSize));
    if (!pic.isEmpty() && picSize.width() != 0 && picSize.height() != 0 && !m_nullMode) {
        c.highlightPic = pic;
        height = titleHeight + (picSize.height() * contentWidth / picSize.width() + 70) + 35;
    } else {
        QString text = m_nullMode ? QString() : getNoteHighlightText(note);
        if (m_questionMode && settings.upperCaseTitles)
            text = text.toUpper();
        const QString fontName = m_questionMode ? settings.titleFont : settings.excerptFont;
        qreal size = title.isEmpty() && text.size() <= kShortExcerpt ? m_noteFontSize : m_highlightFontSize;
        if (m_questionMode)
            size *= text.size() <= kShortQuestion ? 1.4 : 1.2;
        QFont font = createWithFontName(fontName, size * s);
        std::optional<qreal> fits = heightWithin(text, font, contentWidth, kTooTall * s);
        if (!fits) {
            size = m_minHighlightFontSize;
            font = createWithFontName(fontName, size * s);
            fits = heightFromString(text, font, contentWidth).height();
        }
        qreal h = *fits;
        c.highlightFontSize0 = float(size);
        c.highlightString = text;
        if (std::optional<ui::AttributedString> styled = emphasised(text, font)) {
            c.highlightString = styled->string();
            h = boundingHeightForWidth(contentWidth, *styled).height();
            c.highlightAttributed = std::move(styled);
        }
        c.highlightTextHeight = float(h);
        if (m_nullMode)
            height = titleHeight + 35;
        else
            height = c.highlightTextHeight == 0 ? titleHeight + 70 : titleHeight + h + 70 + 35;
    }
    c.highlightH0 = float(height);
    m_frame.setHeight(height);
    if (m_nullMode) {
        c.links = note.linkNotes();
        setContent(std::make_shared<const MindMapContent>(std::move(c)), settingsStamp());
        return;
    }
    c.links = note.linkNotes();
    c.subRectArr.clear();
    c.items.clear();
    c.itemsWithOwnNoteid.clear();
    for (const QVariant &item : note.notes()) {
        const QVariantMap stored = item.toMap();
        c.itemsWithOwnNoteid.append(stored.contains(QStringLiteral("noteid")));
        c.items.append(CvBookNote::transLinkNote(stored));
    }
    if (!m_questionMode)
        layOutComments(c, settings, height);
    c.badgeText = pageNoString();
    computeBadge(c);
    setContent(std::make_shared<const MindMapContent>(std::move(c)), settingsStamp());
}

void MindMapNote::layOutComments(MindMapContent &c, const Settings &settings, qreal y)
{
    const qreal width = m_frame.width();
    const qreal contentWidth = width - 2 * kMargin;
    const qreal s = fontScale();
    const QFont commentFont = createWithFontName(settings.titleFont, m_subnoteFontSize * s);
    CvModelTool *tool = CvModelTool::sharedInstance();
    c.heightMap.clear();
    c.lnkMap.clear();
    c.linkNotesMap.clear();
    c.mergedLinkTargets.clear();
    bool tookRoom = false;
    auto place = [&](qreal h) {
        const QRectF r(kMargin, y, contentWidth, h);
        y += h + kItemGap;
        tookRoom = true;
        return r;
    };
    for (const QVariantMap &item : std::as_const(c.items)) {
        const QString type = item.value(kType).toString();
        QRectF r;
        if (type == CvBookNote::kTextNote || type == CvBookNote::kHtmlNote) {
            const QString text = CvBookNote::itemText(item);
            MindMapLayoutRecord record;
            record.fontSize = float(m_subnoteFontSize * s);
            record.font = settings.titleFont;
            if (!text.contains(QLatin1Char('#')) || type == CvBookNote::kHtmlNote) {
                qreal h = heightFromString(text, commentFont, contentWidth).height();
                if (type == CvBookNote::kHtmlNote) {
                    if (item.contains(kRtf)) {
                        const auto rich = richText(item.value(kRtf), commentFont, 2 * s);
                        h = rich ? boundingHeightForWidth(contentWidth, *rich).height() : kRichDefault * s;
                    } else if (const QSizeF html = sizeValue(item.value(QStringLiteral("htmlSize")));
                               html.width() > 0) {
                        h = contentWidth * html.height() / html.width();
                    } else {
                        h = kRichDefault * s;
                    }
                }
                record.height = float(h);
            } else {
                STTweetText tweet;
                ui::TextAttributes plain;
                plain.font = commentFont;
                plain.foregroundColor = QColor(Qt::black);
                ui::TextAttributes hashtag;
                hashtag.font = createWithFontName(QStringLiteral("Helvetica"), m_highlightFontSize * s);
                hashtag.foregroundColor = QColor(Qt::blue);
                tweet.setAttributes(plain);
                tweet.setAttributes(plain, HotWordHandle);
                tweet.setAttributes(plain, HotWordLink);
                tweet.setAttributes(hashtag, HotWordHashtag);
                tweet.setText(text);
                const ui::AttributedString shown = tweet.getAttributedString();
                record.height = shown.isEmpty() ? 0
                                                : float(ui::TextMeasure::boundingHeightWithLeading(
                                                    shown, QSizeF(contentWidth, kRichDefault * s)));
                record.attrString = shown;
                record.rangesOfHotWords = tweet.rangesOfHotWords();
            }
            c.heightMap.insert(text, record);
            r = place(record.height);
        } else if (type == CvBookNote::kLinkNote) {
            const QString id = item.value(QStringLiteral("noteid")).toString();
            if (const auto target = tool->getNoteFromId(id)) {
                c.lnkMap.insert(id,
                    RgbaColor::mix(InterfaceTheme::defaultHighlightBlendColor(),
                        target->highlightColor(RgbaColor::clear()), 0.7));
                if (!target->groupnoteid().isEmpty())
                    c.mergedLinkTargets.insert(id);
            }
            if (item.contains(QStringLiteral("q_hpic"))) {
                const qreal h = pictureHeight(
                    sizeValue(item.value(QStringLiteral("q_hpic")).toMap().value(kSize)), contentWidth);
                c.linkNotesMap.insert(id, QRectF(0, y, width, h));
                r = place(h);
            } else if (item.contains(QStringLiteral("q_htext"))) {
                const QString text = item.value(QStringLiteral("q_htext")).toString();
                MindMapLayoutRecord record;
                record.font = settings.excerptFont;
                qreal size = m_highlightFontSize;
                std::optional<ui::AttributedString> rich;
                if (item.contains(kRtf))
                    rich = richText(
                        item.value(kRtf), createWithFontName(settings.excerptFont, size * s), 2 * s);
                qreal h;
                if (rich) {
                    h = boundingHeightForWidth(contentWidth, *rich).height();
                } else {
                    QFont font = createWithFontName(settings.excerptFont, size * s);
                    std::optional<qreal> fits = heightWithin(text, font, contentWidth, kTooTall * s);
                    if (!fits) {
                        size = m_minHighlightFontSize;
                        font = createWithFontName(settings.excerptFont, size * s);
                        fits = heightFromString(text, font, contentWidth).height();
                    }
                    h = *fits;
                    if (auto styled = emphasised(text, font)) {
                        h = boundingHeightForWidth(contentWidth, *styled).height();
                        record.attrStr = std::move(styled);
                    }
                }
                record.height = float(h);
                record.fontSize = float(size * s);
                c.heightMap.insert(text, record);
                c.linkNotesMap.insert(id, QRectF(0, y, width, h));
                r = place(h);
            }
        } else if (type == CvBookNote::kPaintNote) {
            if (!item.contains(CvBookNote::kMultiQuestionKey)) {
                QSizeF size = sizeValue(item.value(kSize));
                if (item.contains(QStringLiteral("pdf_rect")))
                    size = PaintClipPaddedSize(size.width(), size.height());
                r = place(pictureHeight(size, contentWidth));
            }
        }
        c.subRectArr.append(r);
    }
    if (tookRoom)
        m_frame.setHeight(y + kBottomMargin);
}
