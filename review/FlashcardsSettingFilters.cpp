// The flashcard panel's filter list: its four sections, the tokens it writes into the pane's filter
// text and reads back from it.
#include "review/FlashcardsSettingController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "base/views/HighlightSwatchImages.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "review/FlashcardsSettingCell.h"
#include "review/FlashcardsSettingCommands.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The four token kinds share the leading "#", so updateFromText has to test for these three before
// it takes a piece for a hashtag.
const QString kQAToken = QStringLiteral("#QA#");
const QString kBookPrefix = QStringLiteral("###BOOK");
const QString kColorPrefix = QStringLiteral("###COLOR");

} // namespace

// ---- The lists ------------------------------------------------------------------------------------

void FlashcardsSettingController::setCurrTopic(const QString &topicid)
{
    // 1.
    m_currTopic = topicid;
    // Without a tool or a topic id the topic stays null, which is the library case below.
    CvModelTool *tool = CvModelTool::sharedInstance();
    QStringList hashtags;
    const std::shared_ptr<CvTopic> topic
        = tool && !topicid.isEmpty() ? tool->getTopicFromId(topicid) : nullptr;
    if (topic) {
        // 2.
        hashtags = topic->hashtags().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // The book list is replaced only when a topic is found. A row number is the book's index
        // in the notebook, and the same number goes into its filter token.
        m_bookmd5List.clear();
        for (int index = 0;; ++index) {
            // The first blank id ends the list, so no count is needed, but the loop relies on a
            // blank coming back once the index has passed the last book.
            const QString md5 = topic->bookmd5FromIndex(index);
            if (md5.trimmed().isEmpty())
                break;
            m_bookmd5List << md5;
        }
    } else {
        // 3. No notebook has notes of the books kept from before.
        hashtags = m_commands ? m_commands->libraryHashtags() : QStringList();
    }
    // Runs parallel to m_bookmd5List, one flag per row, and has to be rebuilt whenever that list
    // changes. The tool is asked here once, so that heights, cells and selection checks can read
    // the stored answer.
    m_bookHasNotes.clear();
    for (const QString &md5 : std::as_const(m_bookmd5List))
        m_bookHasNotes << (topic && tool->hasNotes(topicid, md5));
    // 4.
    std::sort(hashtags.begin(), hashtags.end(),
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Tag rows are indexes into this sorted list, so the table has to reload after the assignment,
    // or its rows would stand for other tags.
    m_hashtagList = hashtags;
    if (m_tableView)
        m_tableView->reloadData();
}

bool FlashcardsSettingController::bookHasNotes(int row) const
{
    // A row outside the list counts as a book without notes, so callers may pass unchecked
    // numbers.
    return row >= 0 && row < m_bookHasNotes.size() && m_bookHasNotes[row];
}

// ---- Tokens ---------------------------------------------------------------------------------------

void FlashcardsSettingController::updateSearch()
{
    // Before the view has loaded there is no selection to read, and the pane's filter text is left
    // as it is.
    if (!m_tableView)
        return;
    // 1.
    QList<ui::IndexPath> selected = m_tableView->indexPathsForSelectedRows();
    // Ordering by section and then row makes the text depend only on what is selected, not on the
    // order in which the rows were chosen.
    std::sort(selected.begin(), selected.end(), [](const ui::IndexPath &a, const ui::IndexPath &b) {
        return a.section != b.section ? a.section < b.section : a.row < b.row;
    });
    // 2.-3.
    QString result;
    // Gathered apart because the text puts colours before tags and books, while the sections run
    // tags, books, colours.
    QStringList colors, tags, books;
    for (const ui::IndexPath &path : selected) {
        switch (path.section) {
        case QASection:
            result += kQAToken;
            break;
        case ColorSection:
            // One upper-case hex digit per colour: row 2 gives "###COLOR2" and row 10 gives
            // "###COLORA". Sixteen rows fit in one digit, and updateFromText accepts no more than
            // one.
            colors << kColorPrefix + QString::number(path.row, 16).toUpper();
            break;
        case TagSection:
            if (path.row < m_hashtagList.size())
                tags << m_hashtagList[path.row];
            break;
        case BookSection:
            // Book numbers are decimal and may have several digits, so row 12 gives "###BOOK12".
            books << kBookPrefix + QString::number(path.row);
            break;
        default:
            break;
        }
    }
    // 4.
    for (const QStringList &group : { colors, tags, books }) {
        // An empty group adds no word and no stray space. With nothing selected the result stays
        // empty and is still passed on, which replaces the previous filter.
        if (group.isEmpty())
            continue;
        // The Q&A token needs no space before it, as it can only come first. Q&A with colours 2
        // and 10 and one tag gives "#QA# ###COLOR2|###COLORA #Definition".
        if (!result.isEmpty())
            result += QLatin1Char(' ');
        result += group.join(QLatin1Char('|'));
    }
    // 5.
    if (m_commands)
        m_commands->filterNotes(result);
}

void FlashcardsSettingController::select(int section, int row)
{
    // Drops what the text names but the list lacks: -1 from a failed tag lookup, or row 7 in a
    // notebook of three books.
    if (row < 0 || row >= numberOfRowsInSection(m_tableView.get(), section))
        return;
    // The same rule as in willSelectRowAtIndexPath, applied here to rows that come from text.
    if (section == BookSection && !bookHasNotes(row))
        return;
    m_tableView->selectRowAtIndexPath(
        ui::IndexPath { section, row }, false, ui::TableView::ScrollPosition::None);
}

// Tags and books are looked up in the current lists, so setCurrTopic has to run before this for
// the right notebook. Names that are not found are skipped without notice.
void FlashcardsSettingController::updateFromText(const QString &text)
{
    if (!m_tableView)
        return;
    // 1.
    m_tableView->reloadData();
    // Cleared first, so that the text replaces the selection instead of adding to it.
    for (const ui::IndexPath &path : m_tableView->indexPathsForSelectedRows())
        m_tableView->deselectRowAtIndexPath(path, false);
    // 2.
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        // Spaces and "|" both merely separate pieces here; how the pieces were grouped has no
        // effect on which rows are selected.
        for (const QString &piece : word.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            // 3.
            if (piece == kQAToken) {
                select(QASection, 0);
            } else if (piece.startsWith(kBookPrefix) && piece.size() > kBookPrefix.size()) {
                const QString rest = piece.mid(kBookPrefix.size());
                // Only the leading number counts: "###BOOK12x" names row 12, and "###BOOKx",
                // having no number, names row 0. "###BOOK-1" gives -1, which select() drops.
                const QRegularExpressionMatch number
                    = QRegularExpression(QStringLiteral("^[+-]?\\d+")).match(rest);
                select(BookSection, number.hasMatch() ? number.captured().toInt() : 0);
            } else if (piece.startsWith(kColorPrefix)) {
                bool ok = false;
                // Exactly one hex digit may follow the prefix: "###COLORA" gives 10, while
                // "###COLOR1F" is a character too long, leaves ok false and selects nothing.
                const int color
                    = piece.size() == kColorPrefix.size() + 1 ? piece.right(1).toInt(&ok, 16) : -1;
                if (ok)
                    select(ColorSection, color);
            } else if (piece.startsWith(QLatin1Char('#'))) {
                // The match is exact, including case, although the list is sorted ignoring case.
                // An unknown tag gives -1, which select() drops.
                select(TagSection, int(m_hashtagList.indexOf(piece)));
            }
        }
    }
}

// ---- The list ---------------------------------------------------------------------------------------

int FlashcardsSettingController::numberOfSectionsInTableView(ui::TableView *)
{
    // Has to agree with the Section enum, whose values are the section numbers.
    return 4;
}

int FlashcardsSettingController::numberOfRowsInSection(ui::TableView *, int section)
{
    // The table argument is not used, which lets select() call this for its range check.
    switch (section) {
    case QASection:
        return 1;
    case TagSection:
        return int(m_hashtagList.size());
    case BookSection:
        return int(m_bookmd5List.size());
    case ColorSection:
        return kColorCount;
    default:
        return 0;
    }
}

std::shared_ptr<ui::TableViewCell> FlashcardsSettingController::cellForRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &indexPath)
{
    // A new cell is made on each call, so no text or image from another row has to be cleared.
    auto cell = std::make_shared<FlashcardsSettingCell>();
    cell->textLabel()->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
    const int row = indexPath.row;
    switch (indexPath.section) {
    case QASection:
        cell->setShrinksText(true);
        cell->textLabel()->setText(localized("Q & A"));
        break;
    case TagSection:
        cell->setShrinksText(true);
        cell->textLabel()->setText(m_hashtagList.value(row));
        break;
    case BookSection:
        cell->setShrinksText(false);
        // A true answer also proves that the row lies within m_bookmd5List, which makes the
        // indexing below valid. Other rows get an empty cell, which is not seen at height 0.
        if (bookHasNotes(row)) {
            CvModelTool *tool = CvModelTool::sharedInstance();
            const QString title = tool ? tool->getBookMd5Title(m_bookmd5List[row]) : QString();
            // The main book shows its bare title, and row 2 shows "(2) Title". The title is filled
            // in last, so a "%1" inside it stays as written.
            cell->textLabel()->setText(row == 0 ? title : QStringLiteral("(%1) %2").arg(row).arg(title));
        }
        break;
    case ColorSection:
        cell->imageView()->setContentMode(ui::ContentMode::ScaleToFill);
        cell->imageView()->setImage(
            HighlightSwatchImages::getColorBarImage(CvBookNote::colorFromIndexInternal(row)));
        break;
    default:
        break;
    }
    return cell;
}

std::optional<qreal> FlashcardsSettingController::heightForRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &indexPath)
{
    if (indexPath.section == ColorSection)
        return kColorRowHeight;
    // Hiding the row by height instead of leaving it out keeps each row number equal to the book's
    // index, on which the tokens depend.
    if (indexPath.section == BookSection && !bookHasNotes(indexPath.row))
        return 0;
    return kRowHeight;
}

std::optional<qreal> FlashcardsSettingController::heightForHeaderInSection(ui::TableView *, int section)
{
    return section == QASection ? 0 : kHeaderHeight;
}

std::shared_ptr<ui::View> FlashcardsSettingController::viewForHeaderInSection(
    ui::TableView *tableView, int section)
{
    // Indexed by section. The strings are only marked for translation here and are translated by
    // localized() when the label is filled.
    const char *titles[] = { nullptr, QT_TRANSLATE_NOOP("Localizable", "Tag selection"),
        QT_TRANSLATE_NOOP("Localizable", "Book filter:"),
        QT_TRANSLATE_NOOP("Localizable", "Color selection") };
    // Keeps the null entry for the Q&A section, and any index past the array, from reaching the
    // label.
    if (section <= QASection || section > ColorSection)
        return nullptr;
    const qreal width = tableView ? tableView->bounds().width() : 200;
    auto header = std::make_shared<ui::View>(QRectF(0, 0, width, kHeaderHeight));
    QColor ground = toQColor(InterfaceTheme::defaultBackgroundColor());
    ground.setAlphaF(0.2);
    header->setBackgroundColor(ground);
    auto label = std::make_shared<ui::Label>(QRectF(10, 0, width - 20, kHeaderHeight));
    label->setFont(ui::Font::fontWithNameOrSystem(QStringLiteral("HelveticaNeue-Light"), 16));
    label->setTextColor(Qt::darkGray);
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setNumberOfLines(1);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.5));
    label->setText(localized(titles[section]));
    header->addSubview(label);
    return header;
}

std::optional<ui::IndexPath> FlashcardsSettingController::willSelectRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &indexPath)
{
    // A row of height 0 (a book without notes) cannot be chosen.
    if (indexPath.section == BookSection && !bookHasNotes(indexPath.row))
        return std::nullopt;
    return indexPath;
}

void FlashcardsSettingController::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &)
{
    // The text is written anew from the whole selection, so choosing and unchoosing a row need the
    // same call.
    updateSearch();
}

void FlashcardsSettingController::didDeselectRowAtIndexPath(ui::TableView *, const ui::IndexPath &)
{
    updateSearch();
}
