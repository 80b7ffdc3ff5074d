/*
 * Counts the items a fixed row stands for and shows the number in a badge at the right edge.
 * setAllBooks does the counting and builds a fresh badge, layoutSubviews keeps it in place as the
 * width changes, and setCurrentSelect paints the highlight. Both setAllBooks and setCurrentSelect
 * set the content background, so the later call decides the colour.
 */
#include "library/CvAllBooksTableCell.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "library/CvBookTagTableView.h"
#include "model/CvModelTool.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Label.h"

const QString CvAllBooksTableCell::kReuseIdentifier = QStringLiteral("AllBooksCellIdentifier");

CvAllBooksTableCell::CvAllBooksTableCell()
    : ui::TableViewCell(Style::Default, kReuseIdentifier)
{
    setSelectionStyle(SelectionStyle::None);
}

void CvAllBooksTableCell::setAllBooks()
{
    contentView()->setBackgroundColor(toQColor(InterfaceTheme::defaultBookPageColor()));
    textLabel()->setBackgroundColor(Qt::transparent);
    if (m_numLabel)
        m_numLabel->removeFromSuperview();
    m_numLabel.reset();
    int count = 0;
    if (CvModelTool *tool = CvModelTool::sharedInstance()) {
        // With topic counting on, an empty query is searched under the uncategorized tag or, for
        // the whole library, under no tag. Otherwise books are counted. Without a model tool the
        // count stays 0.
        if (tableView && tableView->displayTopicCount()) {
            CvModelTool::TopicSearchOptions options;
            options.includingNoBook = true;
            options.includingForum = tableView->forumMode();
            options.includingHidden = false;
            count = int(tool->searchTopicsAsID(QString(),
                                uncategorized ? CvModelTool::kUncategorizedTag : QString(), options)
                            .size());
        } else if (uncategorized) {
            count = int(tool->getAllBooksByTagAsID(CvModelTool::kUncategorizedTag).size());
        } else {
            count = tool->getBooksCount();
        }
    }
    const qreal w = contentView()->bounds().width();
    // The 40-wide badge leaves 5 free at the right: at a width of 320 it spans 275 to 315.
    m_numLabel = std::make_shared<ui::BadgeView>(QRectF(w - 45, 5, 40, 40));
    ui::BadgeViewStyle style;
    style.text = Qt::gray;
    style.inset = toQColor(InterfaceTheme::defaultNotebookColor());
    style.framed = false;
    style.frame = Qt::white;
    style.scale = 0.8;
    style.shining = false;
    // A count of 0 is shown as a number too.
    m_numLabel->setHidesWhenZero(false);
    m_numLabel->setStyle(style);
    m_numLabel->setText(QString::number(count));
    m_numLabel->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_numLabel->setUserInteractionEnabled(false);
    contentView()->addSubview(m_numLabel);
}

void CvAllBooksTableCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    if (m_numLabel)
        m_numLabel->setFrame(QRectF(contentView()->bounds().width() - 45, 5, 40, 40));
}

void CvAllBooksTableCell::setCurrentSelect(bool on)
{
    m_currentSelect = on;
    contentView()->setBackgroundColor(toQColor(
        on ? InterfaceTheme::defaultTintColorForDarkBackground() : InterfaceTheme::defaultBookShelfColor()));
    textLabel()->setTextColor(on ? QColor(Qt::white) : toQColor(InterfaceTheme::defaultTextColor()));
}
