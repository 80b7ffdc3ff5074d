/*
 * Shows one row of a table of contents: an indented title, a fold sign before it, a notes label
 * and an optional page badge. setInfoDic() stores the entry and picks the sign, and
 * layoutSubviews() later reads the level and the sign's text back to place everything. A tap on
 * the button over the sign goes through levelClick() to the contents controller, which folds or
 * unfolds the row. The cell itself keeps no fold state beyond the entry it was last given.
 */
#include "reader/TOCCell.h"
#include "reader/TOCCellStyle.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "reader/BookContents.h"

namespace {

const QString kFolded = QStringLiteral("+");
const QString kOpen = QStringLiteral("-");
const QString kLeaf = QString(QChar(0x00B7));
const TOCCellStyle kStyle;

} // namespace

const QString TOCCell::kReuseIdentifier = QStringLiteral("EntryLink");

TOCCell::TOCCell(Style style, const QString &reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
    , m_levelBtn(ui::Button::buttonWithType(ui::Button::ButtonType::Custom))
    , m_levelPoint(std::make_shared<ui::Label>(kStyle.signFrame))
    , m_notesLabel(std::make_shared<ui::Label>(kStyle.notesFrame))
{
    m_levelPoint->setBackgroundColor(Qt::transparent);
    m_notesLabel->setBackgroundColor(Qt::transparent);
    contentView()->addSubview(m_levelBtn);
    contentView()->addSubview(m_levelPoint);
    contentView()->addSubview(m_notesLabel);
}

TOCCell::~TOCCell() = default;

void TOCCell::setInfoDic(const QVariantMap &entry)
{
    m_infoDic = entry;
    const bool folded = entry.value(QStringLiteral("branchClose")).toBool();
    if (entry.value(QStringLiteral("childCount")).toInt() != 0) {
        m_levelPoint->setText(folded ? kFolded : kOpen);
        m_levelPoint->setFont(ui::Font::systemFont(folded ? kStyle.smallSign : kStyle.largeSign));
    } else {
        m_levelPoint->setText(kLeaf);
        m_levelPoint->setFont(ui::Font::systemFont(kStyle.smallSign));
    }
    m_levelPoint->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
    // An empty entry has already been given the leaf sign above, but it adds no tap action and
    // asks for no layout.
    if (entry.isEmpty())
        return;
    // One action however often the cell is reused.
    if (m_clickTarget == 0)
        m_clickTarget = m_levelBtn->addTarget(
            [this](ui::Control &, ui::Event *) { levelClick(); }, ui::ControlEventTouchUpInside);
    setNeedsLayout();
}

void TOCCell::setPageNoBadge(std::shared_ptr<ui::BadgeView> badge)
{
    // Setting the same badge again returns early, which spares a removal and a new layout. Null is
    // accepted and just takes the old badge away.
    if (badge == m_pageNoBadge)
        return;
    if (m_pageNoBadge)
        m_pageNoBadge->removeFromSuperview();
    m_pageNoBadge = std::move(badge);
    if (m_pageNoBadge) {
        contentView()->addSubview(m_pageNoBadge);
        setNeedsLayout();
    }
}

void TOCCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF content = contentView()->bounds();
    const qreal w = content.width();
    const qreal h = content.height();
    const TOCCellStyle &s = kStyle;
    // An entry without a level reads as 0 and gets no indent; level 2 moves title and notes right
    // by two steps and narrows both by the same amount.
    const qreal k = s.indentPerLevel * m_infoDic.value(QStringLiteral("level")).toInt();
    textLabel()->setFrame(QRectF(k + s.titleLeft, 0, w - k - s.titleRightRoom, h - s.titleBottomRoom));
    m_notesLabel->setFrame(QRectF(k + s.notesLeft, s.notesTop, w - k - s.notesRightRoom, s.notesHeight));
    QRectF sign = m_levelPoint->frame();
    // The sign is placed from the title's frame, so the title has to be laid out first.
    sign.moveLeft(textLabel()->frame().x() - s.signBeforeTitle);
    sign.moveTop(m_levelPoint->text() == kOpen ? s.openSignTop : s.signTop);
    m_levelPoint->setFrame(sign);
    // The button runs from the left edge to the sign's right edge at full row height, so the
    // indent takes taps too: a sign at x 30, 12 wide, gives a width of 42 when the content starts
    // at 0.
    m_levelBtn->setFrame(QRectF(content.x(), content.y(), sign.x() + sign.width(), h));
    if (m_pageNoBadge)
        m_pageNoBadge->setFrame(QRectF(w - s.badgeSide, s.badgeTop, s.badgeSide, s.badgeSide));
}

void TOCCell::levelClick()
{
    // The controller is held weakly; locking it keeps it alive until this call returns, and a tap
    // after it is gone does nothing.
    const std::shared_ptr<BookContents> contents = m_controller.lock();
    if (!contents)
        return;
    // The row is asked of the table at the time of the click: folds above this row move it.
    const std::shared_ptr<ui::TableView> &table = contents->tocView();
    const std::optional<ui::IndexPath> row = table ? table->indexPathForCell(this) : std::nullopt;
    // A cell the table no longer places has no row, so nothing is folded, yet the focus is still
    // refreshed below.
    if (row)
        contents->expandOrCollapseTOCEntry(row->row);
    contents->refreshFocusOfTOC();
}
