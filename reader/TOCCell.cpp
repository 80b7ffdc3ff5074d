#include "reader/TOCCell.h"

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
constexpr qreal kSmallSign = 24;
constexpr qreal kLargeSign = 32;
constexpr qreal kIndentPerLevel = 20;
constexpr qreal kBadgeSide = 40;

} // namespace

const QString TOCCell::kReuseIdentifier = QStringLiteral("EntryLink");

TOCCell::TOCCell(Style style, const QString &reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
    , m_levelBtn(ui::Button::buttonWithType(ui::Button::ButtonType::Custom))
    , m_levelPoint(std::make_shared<ui::Label>(QRectF(12, 10, 24, 24)))
    , m_notesLabel(std::make_shared<ui::Label>(QRectF(12, 14, 16, 16)))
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
        m_levelPoint->setFont(ui::Font::systemFont(folded ? kSmallSign : kLargeSign));
    } else {
        m_levelPoint->setText(kLeaf);
        m_levelPoint->setFont(ui::Font::systemFont(kSmallSign));
    }
    m_levelPoint->setTextColor(FlatUIKit::toQColor(InterfaceTheme::defaultTextColor()));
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
    const qreal k = kIndentPerLevel * m_infoDic.value(QStringLiteral("level")).toInt();
    textLabel()->setFrame(QRectF(k + 40, 0, w - k - 90, h - 10));
    m_notesLabel->setFrame(QRectF(k + 60, 36, w - k - 50, 20));
    QRectF sign = m_levelPoint->frame();
    sign.moveLeft(textLabel()->frame().x() - 30);
    sign.moveTop(m_levelPoint->text() == kOpen ? 3 : 8);
    m_levelPoint->setFrame(sign);
    m_levelBtn->setFrame(QRectF(content.x(), content.y(), sign.x() + sign.width(), h));
    if (m_pageNoBadge)
        m_pageNoBadge->setFrame(QRectF(w - kBadgeSide, 10, kBadgeSide, kBadgeSide));
}

void TOCCell::levelClick()
{
    const std::shared_ptr<BookContents> contents = m_controller.lock();
    if (!contents)
        return;
    // The row is asked of the table at the time of the click: folds above this row move it.
    const std::shared_ptr<ui::TableView> &table = contents->tocView();
    const std::optional<ui::IndexPath> row = table ? table->indexPathForCell(this) : std::nullopt;
    if (row)
        contents->expandOrCollapseTOCEntry(row->row);
    contents->refreshFocusOfTOC();
}
