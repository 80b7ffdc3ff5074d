// The row's looks: the badge beside the note (page, date, due time or author), the full or the
// compact look by the row's height, and the selection look.
#include "outline/DigestTableViewCell.h"

#include "base/InterfaceTheme.h"
#include "base/RgbaColor.h"
#include "base/views/CvUILabel.h"
#include "base/views/StudyPaneQuestions.h"
#include "model/CvBookNote.h"
#include "model/EpubPosition.h"
#include "model/NotePosition.h"
#include "outline/DigestTableView.h"
#include "outline/OutlineDateText.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/ImageView.h"

#include <QRegularExpression>

#include <cmath>

namespace {

using namespace ui;

// An outline of exactly this width still counts as narrow, because layoutSubviews compares with
// <=.
constexpr qreal kNarrowOutline = 450;

// The mixing is left to RgbaColor and only the result becomes a QColor; the channels are cast
// because QColor::fromRgbF takes floats in Qt 6.
QColor blend(const RgbaColor &a, const RgbaColor &b, double p)
{
    const RgbaColor c = RgbaColor::mix(a, b, p);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

} // namespace

// The table's sort type picks the source: 0 gives the place in the book, 1 a date, and any other
// value the due date. An author's name may then replace the place or the date. A row without a
// table is treated as sort type 0. The text stays empty when nothing fits, and the scale is set in
// each branch.
DigestTableViewCell::Badge DigestTableViewCell::badgeFor(const CvBookNote &n) const
{
    Badge badge;
    const int sortType = m_tableView ? m_tableView->sortType() : 0;
    StudyPaneQuestions *host = StudyPaneQuestions::current();
    if (sortType == 0) {
        const QString pos = n.startpos();
        const QVariant page = n.startpage();
        const int bookIndex = n.bookIndex();
        // A PDF place, or no place at all, shows the bare page. Without a valid page the text is
        // tried as an EPUB position instead.
        if ((pos.isEmpty() || NotePosition::isPdfForm(pos)) && page.isValid()) {
            badge.text = bookIndex > 0 ? QStringLiteral(" (%1) %2").arg(bookIndex).arg(page.toString())
                                       : page.toString();
        } else if (const std::optional<EpubPosition> place = EpubPosition::fromText(pos)) {
            // The percentage is padded to two digits so that it reads as a fraction of the page:
            // page 12 at 7 percent gives "12:07", and with book index 2 it gives " (2) 12:07".
            const int percent = place->percent();
            const QString fraction = QStringLiteral("%1").arg(percent, 2, 10, QLatin1Char('0'));
            badge.text = bookIndex > 0
                ? QStringLiteral(" (%1) %2:%3").arg(bookIndex).arg(page.toString(), fraction)
                : QStringLiteral("%1:%2").arg(page.toString(), fraction);
        }
        // This runs after the place is written, so a known short name wins over the page. With no
        // host or no short name, the page stays.
        if (!n.author().isEmpty() && host) {
            const QVariantMap user = host->userGroupMap().value(n.author()).toMap();
            const QString shortName = user.value(QStringLiteral("shortName")).toString();
            if (!shortName.isEmpty())
                badge.text = shortName;
        }
        // Measured on the final text, name or page. Up to five characters keep 0.8; from six on
        // the scale shrinks with the length, so 8 characters give 4 / 8 = 0.5.
        badge.scale = badge.text.size() >= 6 ? 4.0 / badge.text.size() : 0.8;
    } else if (sortType == 1) {
        const qint64 sort = fnd::UserDefaults::standardUserDefaults().integerForKey(
            QStringLiteral("corvane_currentnotesort"));
        // A stored sort other than 0 or 2 yields an invalid date, and so an empty badge unless the
        // author's initials fill it.
        const QDateTime date = sort == 0 ? n.note_date() : (sort == 2 ? n.highlight_date() : QDateTime());
        badge.text = date.isValid() ? FormatMonthDay(date) : QString();
        if (!n.author().isEmpty()) {
            const QString name = host ? host->userNameFromID(n.author()) : QString();
            QString initials;
            // Empty parts are skipped, which is what makes at(0) valid for each word; "ab cd"
            // gives "ac".
            for (const QString &word :
                name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                initials += word.at(0);
            if (!initials.isEmpty())
                badge.text = initials;
        }
        badge.scale = 0.6;
    } else {
        const QDateTime due = n.dueDate();
        badge.text = due.isValid() ? FormatDateAge(due) : QString();
        badge.scale = 0.8;
    }
    return badge;
}

// ---- Looks ------------------------------------------------------------------------------------

bool DigestTableViewCell::compactLook() const
{
    // The look has no flag of its own: the compact title's visibility is the state. layoutSubviews
    // sets it, and selNote and checkTapCharIndex read it directly, so this label must not be
    // hidden or shown for another reason.
    return !m_noteLabelMin->isHidden();
}

void DigestTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    // Without a note there is nothing to measure, so the row is made transparent and the rest is
    // skipped.
    if (!m_note) {
        m_boundView->setAlpha(0);
        return;
    }
    const CvBookNote &n = *m_note;
    QRectF minFrame = m_highlightViewMin->frame();
    const qreal right = minFrame.right();
    // The compact excerpt starts where the full title starts and keeps its right edge, so its
    // width changes with the title's position.
    minFrame.setLeft(m_noteLabel->frame().x());
    minFrame.setRight(right);
    m_highlightViewMin->setFrame(minFrame);
    m_highlightLabelMin->setFrame(m_highlightViewMin->bounds());
    QRectF imageMin = m_highlightImgViewMin->frame();
    imageMin.setWidth(std::min<qreal>(minFrame.width(), 400));
    m_highlightImgViewMin->setFrame(imageMin);
    // A row without a table counts as narrow, since it has no outline width to ask for.
    const bool narrow = !m_tableView || outlineWidth() <= kNarrowOutline;
    if (narrow) {
        QRectF labelMin = m_noteLabelMin->frame();
        // The compact title ends 15 points before the excerpt: a label at 20 and an excerpt at 200
        // leave a width of 165.
        labelMin.setWidth(minFrame.x() - labelMin.x() - 15);
        m_noteLabelMin->setFrame(labelMin);
    }
    refreshBackView();
    // The two heights of this row, measured with this cell (the same numbers as the table's).
    const int h0 = getHeight(n, *this, 0);
    const int h1 = getHeight(n, *this, 1);
    // The share of the way from compact to full height. With h0 = 120 and h1 = 40, a row 40 high
    // gives 0 and takes the compact look, while one 80 high gives 0.5 and takes the full look.
    const double f = (frame().height() - h1) / double(h0 - h1);
    // Must run before the prompts are shown or hidden below, because it may change m_noteSel
    // through selNote. The prompt states selNote sets here rest on the previous look and are
    // worked out again further down.
    updateHit();
    m_noteLabel2->setFrame(m_noteContainer->frame().adjusted(8, 0, -8, 0));

    const bool hasExcerpt = !n.highlight_pic().isEmpty() || !n.highlight_text().isEmpty();
    if (f <= 0) {
        if (!n.getAudioLst().isEmpty()) {
            m_mediaView->setHidden(false);
            // With audio in the compact look, a narrow row gives up its page badge and a wide row
            // shows both.
            m_pageNoView->setHidden(narrow);
        } else {
            m_mediaView->setHidden(true);
            m_pageNoView->setHidden(false);
        }
        m_noteLabel->setHidden(true);
        m_highlightView->setHidden(true);
        m_highlightHeaderView->setHidden(true);
        m_noteContainer->setHidden(true);
        m_noteLabelMin->setHidden(false);
        m_highlightViewMin->setHidden(false);
    } else { // also NaN: equal heights keep the full look
        m_mediaView->setHidden(true);
        m_pageNoView->setHidden(false);
        m_noteLabel->setHidden(false);
        m_noteLabelMin->setHidden(true);
        m_highlightViewMin->setHidden(true);
        m_highlightView->setHidden(!hasExcerpt);
        m_highlightHeaderView->setHidden(!hasExcerpt);
        m_noteContainer->setHidden(false);
    }
    const bool titleShown = !m_noteLabel->isHidden();
    // The title prompt needs the full look, the note selection and an empty title; the comment
    // prompt needs just the first two.
    m_noteLabelPrompt->setHidden(!(titleShown && m_noteSel && n.notetitle().isEmpty()));
    m_commentLabelPrompt->setHidden(!(titleShown && m_noteSel));

    const QRectF r = m_boundView->convertRectFrom(m_contentViewInner->bounds(), m_contentViewInner.get());
    const QRectF container = m_noteContainer->frame();
    // The prompt hangs from the bottom of the inner content, measured in the bound view: content
    // from 0 to 100 puts it at 78 to 94, which leaves 6 points below.
    m_commentLabelPrompt->setFrame(
        QRectF(container.x() + 10, r.y() + r.height() - 22, container.width() - 20, 16));
    const QRectF title = m_noteLabel->frame();
    m_noteLabelPrompt->setFrame(QRectF(title.x(), -4, title.width(), title.height() - 4));
}

// Works out the selection from the table's state rather than from an argument, so it can be called
// again at any time, as layoutSubviews, setSelected and delayUpdateHit do.
void DigestTableViewCell::updateHit()
{
    if (!m_tableView || !m_note)
        return;
    const std::optional<ui::IndexPath> selected = m_tableView->selIndexPath();
    const std::optional<ui::IndexPath> mine = m_tableView->indexPathForCell(this);
    // Both paths must exist: a missing selection and a cell the table doesn't know would otherwise
    // compare as equal.
    bool on = selected && mine && *selected == *mine;
    // While editing, several rows can be marked, and those are known by note id instead of by
    // index path.
    if (!on && m_tableView->isEditing())
        on = m_tableView->selNotes().contains(m_note->noteid());
    // The two looks exclude each other. A select type of 0 gives the selection frame, any other
    // the tinted note look, and the other look is switched off in the same pass.
    if (on && m_tableView->selectType() != 0) {
        selHighlight(false);
        selNote(true);
    } else {
        selHighlight(on);
        selNote(false);
    }
}

void DigestTableViewCell::selHighlight(bool on)
{
    if (on == m_highlightSel)
        return;
    m_highlightSel = on;
    m_selectView->setHidden(!on);
}

void DigestTableViewCell::selNote(bool on)
{
    // The early return on an unchanged state keeps repeated updateHit calls cheap; without a table
    // the current look is left as it is.
    if (!m_tableView || on == m_noteSel)
        return;
    m_noteSel = on;
    if (on) {
        m_boundBackView->setBackgroundColor(
            blend(InterfaceTheme::defaultTintColor(), InterfaceTheme::defaultOutlineColor1(), 0.15));
        // Prompts belong to the full look, so the compact title's visibility is tested here,
        // outside any layout pass.
        const bool full = m_noteLabelMin->isHidden();
        m_commentLabelPrompt->setHidden(!full);
        m_noteLabelPrompt->setHidden(!(full && m_note && m_note->notetitle().isEmpty()));
    } else {
        m_boundBackView->setBackgroundColor(contentView()->backgroundColor());
        m_noteLabelPrompt->setHidden(true);
        m_commentLabelPrompt->setHidden(true);
    }
}

void DigestTableViewCell::setSelected(bool selected, bool animated)
{
    ui::TableViewCell::setSelected(selected, animated);
    // The look comes from the table's selection and not from the argument, so the row agrees with
    // its neighbours.
    updateHit();
}

void DigestTableViewCell::removeFromSuperview()
{
    // The table pointer is cleared before the base class acts. Later calls, such as updateHit or a
    // menu command still held somewhere, then find no table and return early.
    m_tableView = nullptr;
    ui::TableViewCell::removeFromSuperview();
}
