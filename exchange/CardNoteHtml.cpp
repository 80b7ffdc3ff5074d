/*
 * Builds a card's HTML from a note and writes the pictures and sounds it refers to. build walks
 * the note's parts in a fixed order, puts the part picked by the question index into question and
 * appends what it shows of the rest to body; on Anki cards, text that belongs to a picture goes to
 * remarks. The picture, rich comment, voice and map helpers share m_media: they read its size as
 * the new file's number, write the file, then append the name, so nothing may be appended in
 * between. When a picture or voice helper returns no name, build leaves that part out.
 */
#include "exchange/CardNoteHtml.h"

#include "base/HighlightText.h"
#include "base/MD5Additions.h"
#include "exchange/ExportFiles.h"
#include "mindmap/MindMapThumbnailRender.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/xml/StyleInliner.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>

namespace {

constexpr qreal kMapMeasureWidth = 700;
constexpr qreal kMapPictureWidth = 1000;
constexpr qreal kMapZoom = 0.5;
constexpr int kJpegQuality = 50;
const QSizeF kRichFullScreen(800, 533);

// Markup characters escaped; control characters other than tab and line breaks dropped, since
// 0x1F separates the fields of an Anki note and no control character is allowed in XHTML.
QString escapeXml(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            kept += c;
    // toHtmlEscaped leaves the apostrophe alone, so it is replaced here. This must come second:
    // done first, the ampersand of the new entity would itself be escaped.
    return kept.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;"));
}

// A value of another type, such as a number or a null, reads as empty instead of being converted,
// so callers treat a missing field and a mistyped one alike.
QString str(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

// media is kept by reference, so the list must outlive this object. Numbering goes on from its
// current size: with 12 names entered, the next file is number 12.
CardNoteHtml::CardNoteHtml(const Options &options, const QString &workFolder, QStringList &media)
    : m_options(options)
    , m_work(workFolder)
    , m_media(media)
{
}

bool CardNoteHtml::isMediaKey(const QString &key)
{
    // \A and \z tie the pattern to the whole text; a plain $ would also accept a key followed by a
    // line break.
    static const QRegularExpression hex(QStringLiteral("\\A[0-9a-f]{32}\\z"));
    return hex.match(key).hasMatch();
}

// Number 7 with the name ab.jpg gives a path ending in /7 for Anki and in /ab.jpg for DEVONthink.
// A repeated DEVONthink name therefore finds its file already there, while a repeated Anki picture
// gets a new number and a file of its own.
QString CardNoteHtml::fileFor(int number, const QString &name) const
{
    return m_work + QLatin1Char('/') + (m_options.variant == Variant::Anki ? QString::number(number) : name);
}

// The key is checked first, so a refused one touches neither the store nor m_media.
QString CardNoteHtml::addPicture(const QString &md5, const QString &givenName)
{
    if (!isMediaKey(md5))
        return {};
    const QString name = givenName.isEmpty() ? md5 + QStringLiteral(".jpg") : givenName;
    const int number = int(m_media.size());
    const QString file = fileFor(number, name);
    if (!QFile::exists(file)) {
        const QImage image = QImage::fromData(CvModelTool::sharedInstance()->getMediaFromHash(md5));
        if (!image.isNull())
            addImage(image, file);
    }
    m_media << name;
    return name;
}

QString CardNoteHtml::addImage(const QImage &image, const QString &file)
{
    // The JPEG is encoded in memory first, so a failed encoding writes nothing to disk.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha: transparent parts go white, as they show on a card. An opaque picture is
    // taken as it is (no copy when it is already 32-bit RGB).
    QImage flat;
    if (image.hasAlphaChannel()) {
        flat = QImage(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        // The painter ends with this block, so flat is no longer being painted on when it is saved
        // below.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    } else {
        flat = image.convertToFormat(QImage::Format_RGB32);
    }
    if (flat.save(&buffer, "JPEG", kJpegQuality) && ExportFiles::write(file, jpeg))
        return file;
    qWarning("card export: picture %s not written", qPrintable(file));
    return {};
}

QString CardNoteHtml::sourceLabel(
    const QString &bookTitle, const QString &startpos, const QVariant &startpage)
{
    static const QRegularExpression pagePoints(QStringLiteral("\\A[.0-9]+(,[.0-9]+)+\\z"));
    const bool hasPage = startpage.isValid() && !startpage.isNull();
    // An empty position, or numbers joined by commas such as 120.5,88, yields the page alone: page
    // 12 gives the title in angle brackets, a dash and 12. Without a page the position is tried in
    // its fielded form below.
    if ((startpos.isEmpty() || pagePoints.match(startpos).hasMatch()) && hasPage)
        return QStringLiteral("<%1> - %2").arg(bookTitle, startpage.toString());
    const QStringList parts = startpos.split(QLatin1Char('|'));
    if (parts.size() >= 3) {
        // The third field is read as a fraction and cut to whole hundredths, padded to two digits:
        // 0.057 gives 5.7, then 5, then 05. Text that is no number counts as 0 and gives 00.
        const QString position
            = QStringLiteral("%1").arg(int(parts.at(2).toDouble() * 100), 2, 10, QLatin1Char('0'));
        return QStringLiteral("<%1> - %2:%3").arg(bookTitle, startpage.toString(), position);
    }
    return {};
}

QString CardNoteHtml::processMediaLst(const QVariantList &mediaList, QString html)
{
    static const QRegularExpression enMedia(QStringLiteral("\\ben-media\\b"));
    for (const QVariant &entry : mediaList) {
        const QVariantMap media = entry.toMap();
        const QStringList type = str(media, "type").split(QLatin1Char('/'));
        const QString md5 = str(media, "hash");
        if (type.size() < 2)
            continue;
        const QString name = addPicture(md5);
        if (name.isEmpty() || type.first() != QLatin1String("image"))
            continue;
        // The first accepted image renames every en-media in the text, so later passes find none
        // and just match their own hash attribute: for a key k, hash="k" becomes src="k.jpg".
        html.replace(enMedia, QStringLiteral("img"));
        // hash *= *"<md5>": the key is plain hex, matched literally around its spaces.
        const QRegularExpression attribute(QStringLiteral("hash *= *\"") + md5 + QLatin1Char('"'));
        html.replace(attribute, QStringLiteral("src=\"%1\"").arg(name));
    }
    return html;
}

QString CardNoteHtml::richBlock(const QVariantMap &item)
{
    static const QRegularExpression math(
        QStringLiteral("<\\s*span\\s+class\\s*=\\s*(\"math-tex\")|('math-tex')\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression declaration(
        QStringLiteral("< *\\?xml [^>]+>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression doctype(
        QStringLiteral("< *!DOCTYPE [^>]+>"), QRegularExpression::CaseInsensitiveOption);
    const QString html = str(item, "html");
    QString block = html;
    if (math.match(html).hasMatch()) {
        QSizeF size = kRichFullScreen;
        bool fullScreen = true;
        // A missing htmlSize turns into an invalid size with negative sides, fails the test below
        // and leaves 800 by 533 with fullScreen true.
        const QSizeF stored = item.value(QStringLiteral("htmlSize")).toSizeF();
        if (stored.width() > 0 && stored.height() > 0) {
            size = stored;
            fullScreen = false;
        }
        const QImage picture = m_richRender ? m_richRender(item, size, fullScreen) : QImage();
        // The name is the MD5 of the comment's HTML, so equal comments share a name and an edited
        // one gets a new name.
        const QString name
            = QString::fromLatin1(QCryptographicHash::hash(html.toUtf8(), QCryptographicHash::Md5).toHex())
            + QStringLiteral(".jpg");
        const int number = int(m_media.size());
        const QString file = fileFor(number, name);
        if (!picture.isNull() && !QFile::exists(file))
            addImage(picture, file);
        m_media << name;
        block = QStringLiteral("<img src='%1' />").arg(name);
    }
    // The comment is set inside the card's own markup, where an XML declaration or a doctype may
    // not stand, so both are cut out.
    block.remove(declaration);
    block.remove(doctype);
    return processMediaLst(item.value(QStringLiteral("medialst")).toList(), block);
}

// The file is named by its number without asking fileFor, since build calls this for the Anki
// variant only. A refused key, a failed write or a failed conversion returns nullopt with no name
// entered, and build then adds no sound tag.
std::optional<QString> CardNoteHtml::voice(const QVariantMap &item)
{
    const QString md5 = str(item, "audio");
    if (!isMediaKey(md5))
        return std::nullopt;
    const int number = int(m_media.size());
    const QString name = md5 + QStringLiteral(".mp3");
    const QString file = m_work + QLatin1Char('/') + QString::number(number);
    const QByteArray stored = CvModelTool::sharedInstance()->getMediaFromHash(md5);
    QByteArray mp3;
    // Bytes marked as MP3 are used as stored. The encoder reads from a path and not from memory,
    // so other sounds need a .caf file to be converted from.
    if (item.value(QStringLiteral("mp3")).toBool()) {
        mp3 = stored;
    } else {
        const QString source = m_work + QStringLiteral("/%1.caf").arg(number);
        if (!QFile::exists(source) && !ExportFiles::write(source, stored))
            return std::nullopt;
        const std::optional<QByteArray> encoded = m_voiceEncoder ? m_voiceEncoder(source) : std::nullopt;
        if (!encoded) {
            qWarning(
                "card export: voice comment %s left out: it could not be converted to MP3", qPrintable(md5));
            return std::nullopt;
        }
        mp3 = *encoded;
    }
    if (!ExportFiles::write(file, mp3))
        return std::nullopt;
    m_media << name;
    return name;
}

QString CardNoteHtml::mapPicture(const std::shared_ptr<CvBookNote> &note)
{
    const QSizeF measured = MindMapThumbnailRender::getSizeOfNote(note, kMapMeasureWidth);
    // An empty measure ends here, before the height is divided by the width. Otherwise the
    // proportions are kept at the fixed output width: 700 by 350 becomes 1000 by 500.
    if (measured.width() <= 0 || measured.height() <= 0)
        return {};
    const QSizeF size(kMapPictureWidth, kMapPictureWidth / measured.width() * measured.height());
    QList<std::shared_ptr<CvBookNote>> notes { note };
    notes += CvModelTool::sharedInstance()->getNotesFromIds(note->mindlinks().split(QLatin1Char('|')));
    MindMapThumbnailRender render(notes, note, true, size, kMapZoom, this);
    const QImage picture = render.drawToImage();
    const QString name = QStringLiteral("mindmap_%1.jpg").arg(note->noteid());
    const int number = int(m_media.size());
    const QString file = fileFor(number, name);
    if (!picture.isNull() && !QFile::exists(file))
        addImage(picture, file);
    m_media << name;
    return name;
}

QString CardNoteHtml::build(const std::shared_ptr<CvBookNote> &note)
{
    const bool anki = m_options.variant == Variant::Anki;
    CvModelTool *tool = CvModelTool::sharedInstance();
    int n = note->questionIndex();
    if (n == 0)
        n = note->autoQuestionIndex().value_or(0);
    // The note's own index wins, and the automatic one is asked when it is 0. After the shift, q
    // is 0 for the title, 1 for the excerpt and k + 2 for comment k: an index of 4 gives q = 3,
    // the comment at k = 1. With no index, q is -1 and matches no part, so question stays unset.
    const int q = n - 1;
    const QString questionClass = m_options.titleAlignLeft ? QStringLiteral("tarnel-question-left")
                                                           : QStringLiteral("tarnel-question");
    const QString colourClass
        = QStringLiteral("tarnel-annotation%1").arg(unsigned(note->highStyleColorType()), 0, 16);
    std::optional<QString> question;
    QString body = QStringLiteral("<div class='tarnel-highlightblock'>");
    QString remarks;
    QStringList voices;
    // Both values go in through one arg call, which fills the places in a single pass; a %1 or %2
    // inside the note's text stays as it is.
    const auto questionDiv = [&](const QString &inner) {
        return QStringLiteral("<div class='%1'  >%2</div>").arg(questionClass, inner);
    };

    // 2. Source link.
    const QString bookNoteId = note->noteidOnBook();
    if (const std::shared_ptr<CvBookNote> bookNote
        = bookNoteId.isEmpty() ? nullptr : tool->getNoteFromId(bookNoteId)) {
        const QString bookTitle = tool->getBookMd5Title(bookNote->bookmd5());
        const QString label = sourceLabel(bookTitle, bookNote->startpos(), bookNote->startpage());
        const QString size = anki ? QStringLiteral("70") : QStringLiteral("90");
        body += QStringLiteral(
            "<a href = \"revuvivudivud://note/%1\" style = \"font-size:%2%;margin-left: 5px;"
            "margin-right: 5px;\">%3</a>")
                    .arg(escapeXml(bookNote->noteid()), size, escapeXml(label));
    }

    // 3. Title.
    const QString title = note->notetitle();
    if (!title.isEmpty()) {
        if (q == 0)
            question = questionDiv(escapeXml(title));
        else
            body += QStringLiteral("<div class='tarnel-notetitle'  ><div class='tarnel-notetitle-margin'>")
                + escapeXml(title) + QStringLiteral("</div></div><div class='tarnel-cardline'></div>");
    }

    // 4. Excerpt picture.
    const QString excerpt = note->highlight_text();
    bool excerptPicture = false;
    const QString excerptPictureMd5 = str(note->highlight_pic(), "paint");
    if (!note->highlight_pic().isEmpty()) {
        // Set when the note has picture data, not when a picture was written. On Anki cards it
        // makes section 5 skip the excerpt text, which goes to the remarks here.
        excerptPicture = true;
        const QString name = addPicture(excerptPictureMd5);
        if (!name.isEmpty()) {
            if (q == 1) {
                question = anki ? QStringLiteral("<blockquote><img src='%1' /></blockquote>").arg(name)
                                : QStringLiteral("<img src='%1' />").arg(name);
            } else {
                const QString block
                    = QStringLiteral("<div class='tarnel-highlight %1' ><div class='tarnel-highlight-pic'  >"
                                     "<img src='%2' /></div></div>")
                          .arg(colourClass, name);
                body += anki ? QStringLiteral("<blockquote>") + block + QStringLiteral("</blockquote>")
                             : block;
            }
        }
        if (anki && !excerpt.isEmpty())
            remarks += excerpt;
    }

    // 5. Excerpt text.
    if (!excerpt.isEmpty() && !(anki && excerptPicture)) {
        QString block
            = QStringLiteral("<div class='tarnel-highlight %1' ><div class='tarnel-highlight-txt'  >")
                  .arg(colourClass)
            + HighlightText::highlight_text_html(excerpt) + QStringLiteral("</div></div>");
        if (anki)
            block = QStringLiteral("<blockquote>") + block + QStringLiteral("</blockquote>");
        // On a DEVONthink card question may already hold the excerpt's picture; the text then goes
        // to the body.
        if (q == 1 && (anki || !question)) {
            // The ordinary block joins the body only when the excerpt has emphases; without them
            // the question alone carries the text. Linked text below follows the same split.
            if (!HighlightText::emphases(excerpt).isEmpty())
                body += block;
            const QString masked = questionDiv(HighlightText::highlight_text_html(excerpt, true));
            question
                = anki ? QStringLiteral("<blockquote>") + masked + QStringLiteral("</blockquote>") : masked;
        } else {
            body += block;
        }
    }

    // 6. and 7. Comments.
    body += QStringLiteral("<div class='tarnel-noteblock'  >");
    const QString noteLine = QStringLiteral("<div class='tarnel-noteline'></div>");
    const QVariantList items = note->notes();
    for (int k = 0; k < items.size(); ++k) {
        // k counts skipped items too, so the question index keeps pointing at the same item
        // whatever is left out.
        const QVariantMap item = CvBookNote::transLinkNote(items.at(k).toMap());
        const QString type = str(item, "type");
        const bool isQuestion = q == k + 2;
        if (type == CvBookNote::kTextNote) {
            QString text = str(item, "text");
            if (text.isEmpty())
                continue;
            // Escaping comes before line breaks become tags, or the tags would be escaped too.
            // Dropping the carriage return makes a CR LF pair one break.
            text = escapeXml(text)
                       .remove(QLatin1Char('\r'))
                       .replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
            // The question test comes before the tag test, so a tag chosen as question gets the
            // question's style. In the body #a is shown as a tag, while a lone # is ordinary text.
            if (isQuestion)
                question = questionDiv(text);
            else if (item.value(QStringLiteral("text")).toString().size() >= 2
                && item.value(QStringLiteral("text")).toString().startsWith(QLatin1Char('#')))
                body += noteLine + QStringLiteral("<div class='tarnel-tagnote'  >%1</div>").arg(text);
            else
                body += noteLine + QStringLiteral("<div class='tarnel-textnote'  >%1</div>").arg(text);
        } else if (type == CvBookNote::kHtmlNote) {
            if (str(item, "html").isEmpty())
                continue;
            const QString block = xml::StyleInliner::stringByReplaceStyles(richBlock(item));
            if (isQuestion)
                question = questionDiv(block);
            else
                body += noteLine + QStringLiteral("<div class='tarnel-htmlnote'>%1</div>").arg(block);
        } else if (type == CvBookNote::kPaintNote) {
            if (str(item, "paint").isEmpty())
                continue;
            // An item with this field is shown only when it is the question itself.
            if (item.contains(QStringLiteral("multiquestionindices")) && !isQuestion)
                continue;
            const QString name = addPicture(str(item, "paint"));
            if (name.isEmpty())
                continue;
            if (isQuestion)
                question = QStringLiteral("<img src='%1' />").arg(name);
            else
                body += noteLine
                    + QStringLiteral("<div class='tarnel-imgnote'  ><img class='tarnel_paintbrush' src='")
                    + name + QStringLiteral("' /></div>");
        } else if (type == CvBookNote::kAudioNote) {
            // Voice names are gathered here and their tags follow the finished body. If the index
            // picks a voice comment, question stays unset.
            if (anki && m_options.exportVoice)
                if (const std::optional<QString> name = voice(item))
                    voices << *name;
        } else if (type == CvBookNote::kLinkNote) {
            const QString linkedText = str(item, "q_htext");
            // A linked picture takes precedence over linked text, which then goes to the remarks
            // on Anki cards.
            if (item.contains(QStringLiteral("q_hpic"))) {
                const QString name = addPicture(str(item.value(QStringLiteral("q_hpic")).toMap(), "paint"));
                if (!name.isEmpty()) {
                    if (isQuestion)
                        question = QStringLiteral("<img src='%1' />").arg(name);
                    else
                        body += noteLine
                            + QStringLiteral("<div class='tarnel-linkhighlight'><img src='%1' /></div>"
                                             "<div style='clear:both;'></div>")
                                  .arg(name);
                }
                if (anki && !linkedText.isEmpty())
                    remarks += linkedText;
            } else if (item.contains(QStringLiteral("q_htext"))) {
                const QString shown = item.contains(QStringLiteral("html"))
                    ? str(item, "html")
                    : HighlightText::highlight_text_html(linkedText);
                const QString block = QStringLiteral("<div class='tarnel-linkhighlight'>") + shown
                    + QStringLiteral("</div><div style='clear:both;'></div>");
                if (isQuestion) {
                    question = questionDiv(HighlightText::highlight_text_html(linkedText, true));
                    if (!HighlightText::emphases(linkedText).isEmpty())
                        body += noteLine + block;
                } else {
                    body += noteLine + block;
                }
            }
        }
    }
    body += QStringLiteral("</div>");

    // 9. The picture of the note's children.
    if (m_options.exportMindMap && !note->mindlinks().isEmpty()) {
        const QString name = mapPicture(note);
        if (!name.isEmpty())
            body += QStringLiteral(
                "<div class='tarnel-mapblock' ><div><img class='tarnel-mapimage' src='%1'/></div></div>")
                        .arg(name);
    }
    body += QStringLiteral("</div>");

    if (anki) {
        for (const QString &name : voices)
            body += QStringLiteral("[sound:%1]").arg(name);
        // Without a question the result is a single field with no separator, and the remarks are
        // not in it. With one there are three fields, even if the remarks are empty.
        if (!question)
            return body;
        const QChar unit(0x1F);
        return *question + unit + body + unit + remarks;
    }
    return question ? *question + body : body;
}
