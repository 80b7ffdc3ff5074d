// The outline row's heights, measured from the note and the measuring cell's fonts and widths
// without making a view or drawing. Sums run in single precision and results are truncated to whole
// points, so a height measured on one build equals the one measured on the next.
#include "outline/DigestTableViewCell.h"

#include "base/media/PaintClipImages.h"
#include "base/views/CvUILabel.h"
#include "base/views/TextHelpers.h"
#include "model/CvBookNote.h"
#include "outline/DigestTableView.h"
#include "platform/rtf/RtfReader.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/TextFormats.h"
#include "platform/uikit/TextMeasure.h"

#include <QTextDocument>

#include <cmath>
#include <optional>

namespace {

// Height in points of a title line, and the base of the smallest row in getHeight.
constexpr int kDefaultHeight = 36;
// A float, unlike the constant of the same name in the layout code, because std::min needs both
// arguments of one type and the sums here are floats. The values must stay equal.
constexpr float kLinkTextCap = 200;
const QString kBreak = QStringLiteral("<br/>");

QSizeF sizeValue(const QVariant &value)
{
    // A missing or foreign value gives -1 by -1, which the width checks below treat as no size.
    if (value.typeId() == QMetaType::QSizeF || value.typeId() == QMetaType::QSize)
        return value.toSizeF();
    return {};
}

// The height of a picture of size s shown in a width a: its own height when it fits, else scaled.
float pictureHeight(const QSizeF &s, qreal a)
{
    // Also catches the -1 by -1 of a missing size, and keeps the division below away from zero.
    if (s.width() <= 0 || s.height() <= 0)
        return 0;
    // 600 x 300 in a width of 300 gives 150, while 200 x 100 keeps its 100.
    return float(a < s.width() ? s.height() * a / s.width() : s.height());
}

std::optional<ui::AttributedString> rtfText(const QVariant &rtf, const QFont &base)
{
    const QByteArray data = rtf.toByteArray();
    if (data.isEmpty())
        return std::nullopt;
    QTextDocument document;
    if (!rtf::RtfReader::read(data, &document))
        return std::nullopt;
    // Uses the same 1.2 scale as the text put on screen, so the measured height is that of the
    // enlarged text.
    return attributedStringWithFontScale(ui::TextFormats::read(document, base), 1.2);
}

} // namespace

QString DigestTableViewCell::getNoteTitle(const CvBookNote &note)
{
    return note.notetitle();
}

QString DigestTableViewCell::getNoteHighlight(const CvBookNote &note)
{
    return note.highlight_text();
}

int DigestTableViewCell::getDefaultHeight(const DigestTableViewCell *)
{
    return kDefaultHeight;
}

int DigestTableViewCell::getNoteHeight(const CvBookNote &note, const DigestTableViewCell *)
{
    // An untitled note takes no title height at all, not a blank line.
    return note.notetitle().isEmpty() ? 0 : kDefaultHeight;
}

QSizeF DigestTableViewCell::heightFromString(const QString &text, const QFont &font, qreal width)
{
    return ui::TextMeasure::sizeOfString(text, font, width);
}

QSizeF DigestTableViewCell::boundingHeightForWidth(qreal width, const ui::AttributedString &text)
{
    return ui::TextMeasure::boundingSizeForWidth(width, text);
}

// Height of the highlight: the picture if there is one, else the text, else 0. Picture heights are
// rounded up and text heights cut down, so 10.2 gives 11 for a picture and 10 for text.
int DigestTableViewCell::getHighlightHeight(const CvBookNote &note, const DigestTableViewCell &cell)
{
    const QVariantMap pic = note.highlight_pic();
    if (!pic.isEmpty()) {
        const QSizeF s = sizeValue(pic.value(QStringLiteral("size")));
        // The image's left inset is taken off on both sides, so a is the width available to it.
        const qreal a = cell.highlightView()->frame().width() - 2 * cell.highlightImgView()->frame().x();
        // Pictures are shown at half their stored size unless that is still too wide. With a =
        // 300, 400 x 200 gives 100, and 1200 x 400 is scaled to 300 wide, also 100. A missing size
        // gives -0.5, which rounds up to 0.
        const qreal h
            = s.width() <= 2 * a ? s.height() / 2 : (s.width() > 0 ? s.height() * a / s.width() : 0);
        return int(std::ceil(h));
    }
    const QString text = note.highlight_text();
    if (text.isEmpty())
        return 0;
    const DisplayText shown = highlightTextAttribute(text, cell.highlightLabel()->font());
    const qreal width = cell.highlightLabel()->frame().width();
    if (shown.attributed)
        return int(boundingHeightForWidth(width, shown.text).height());
    return int(heightFromString(shown.plain, cell.highlightLabel()->font(), width).height());
}

// Walks the items as fillNoteContainer does and adds up the room each one takes. The numbers added
// here pair with the steps of y there, so a change to one needs the same change in the other.
int DigestTableViewCell::getNoteHeight2(const CvBookNote &note, const DigestTableViewCell &cell)
{
    const QVariantList items = note.notes();
    // The 5 is the top margin, counted once if the note has items, even when they are all skipped.
    // Only an empty list gives 0.
    float sum = items.isEmpty() ? 0 : 5;
    const QFont font = cell.noteLabel2()->font();
    const qreal labelWidth = cell.noteLabel2()->frame().width();
    const qreal areaWidth = cell.noteContainer()->frame().width() - 16;
    for (const QVariant &value : items) {
        const QVariantMap item = CvBookNote::transLinkNote(value.toMap());
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("TextNote") || type == QLatin1String("HtmlNote")) {
            QString text = CvBookNote::itemText(item);
            text.replace(kBreak, QStringLiteral("\n"));
            if (text.isEmpty() && !item.contains(QStringLiteral("medialst")))
                continue;
            if (type == QLatin1String("TextNote")) {
                sum += float(heightFromString(text, font, labelWidth).height());
            } else if (item.contains(QStringLiteral("rtf"))) {
                const auto rich = rtfText(item.value(QStringLiteral("rtf")), font);
                sum += float(rich ? boundingHeightForWidth(labelWidth, *rich).height() : labelWidth * 2 / 3);
            } else if (const QSizeF html = sizeValue(item.value(QStringLiteral("htmlSize")));
                       html.width() > 0) {
                // Same reduction as addHtmlSubNote: 700 x 350 with a label of 300 gives min(600,
                // 300) * 350 / 700 = 150.
                sum += float(std::min(html.width() * 6 / 7, labelWidth) * html.height() / html.width());
            } else {
                sum += float(labelWidth * 2 / 3);
            }
        } else if (type == QLatin1String("LinkNote")) {
            if (item.contains(QStringLiteral("q_hpic"))) {
                const QSizeF s
                    = sizeValue(item.value(QStringLiteral("q_hpic")).toMap().value(QStringLiteral("size")));
                // The 30 is made up of 10 before the picture and 20 after it, as addLinkSubNote
                // moves y.
                sum += pictureHeight(s, areaWidth) + 30;
            } else if (item.contains(QStringLiteral("q_htext"))) {
                const DisplayText shown
                    = highlightTextAttribute(item.value(QStringLiteral("q_htext")).toString(), font);
                float h = 0;
                if (shown.attributed) {
                    h = float(boundingHeightForWidth(labelWidth, shown.text).height());
                } else {
                    QString text = shown.plain;
                    text.replace(kBreak, QStringLiteral("\n"));
                    const QSizeF measured = heightFromString(text, font, labelWidth);
                    h = float(measured.height());
                    if (const auto rich = rtfText(item.value(QStringLiteral("rtf")), font))
                        h = float(boundingHeightForWidth(measured.width(), *rich).height());
                }
                // Text of 260 counts as 200 + 20 = 220, and text of 50 as 70.
                sum += std::min(h, kLinkTextCap) + 20;
            }
        } else if (type == QLatin1String("PaintNote")) {
            if (item.contains(QStringLiteral("multiquestionindices")))
                continue; // a flashcard's occlusion mask is not shown
            QSizeF s = sizeValue(item.value(QStringLiteral("size")));
            // Padded first and scaled after, as when the view is made.
            if (item.contains(QStringLiteral("pdf_rect")))
                s = PaintClipPaddedSize(s.width(), s.height());
            sum += pictureHeight(s, areaWidth) + 10;
        } else if (type == QLatin1String("AudioNote")) {
            sum += 40;
        }
    }
    // Fractions are added up first and cut once at the end: 5 + 17.6 + 40 gives 62.
    return int(sum);
}

// Total row height. Only mode 0 measures the content; other modes give the fixed minimum of 36 +
// 22 = 58. The measuring cell is changed on the way, since its boundView is set to the width this
// note would get.
int DigestTableViewCell::getHeight(const CvBookNote &note, DigestTableViewCell &cell, int mode)
{
    // Stops the frame change below from being animated. Animations are turned on again only if
    // they were on before, so a caller that disabled them keeps them off. A return added in
    // between would leave them off.
    const bool animations = ui::View::areAnimationsEnabled();
    if (animations)
        ui::View::setAnimationsEnabled(false);

    const qreal L = cell.getLevelWidth(note);
    const qreal x = L + (cell.sortedMode() ? 43 : 22);
    const qreal W = cell.contentViewInner()->frame().width();
    // The level indent L narrows the content, and areas up to 450 wide get 40 points back. W = 400
    // with L = 20 gives 356, and W = 800 gives 716.
    const qreal width = W - 64 - L + (W <= 450 ? 40 : 0);
    const QRectF bound = cell.boundView()->frame();
    // Must come before the measuring calls, which read their widths from the cell's views. An
    // unchanged frame is not set again.
    if (bound.x() != x || bound.width() != width)
        cell.boundView()->setFrame(QRectF(x, bound.y(), width, bound.height()));

    int result = getDefaultHeight(&cell) + 8 + 6 + 8;
    if (mode == 0) {
        float H = float(getNoteHeight(note, &cell));
        // The gap of 6 is added only when there are comments.
        if (const int C = getNoteHeight2(note, cell))
            H += float(C) + 6;
        const int E = getHighlightHeight(note, cell);
        H += 8 + (E != 0 ? float(E) + 16 + 12 + 4 : 16);
        // With a title of 36, comments of 62 and a highlight of 100, H is 36 + 68 + 8 + 132 = 244
        // and the row is 257. An empty note gives 24 + 13 = 37 and is raised to 58.
        result = std::max(getDefaultHeight(&cell) + 22, int(H + 8 + 5));
    }
    if (animations)
        ui::View::setAnimationsEnabled(true);
    return result;
}
