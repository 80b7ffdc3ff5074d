/*
 * Stacks a picture and up to two badges in a clear cell. The badges arrive from outside through
 * the two setters, and layoutSubviews places whichever of them exist.
 */
#include "study/CvSearchTableViewCell.h"

#include "platform/uikit/BadgeView.h"
#include "platform/uikit/ImageView.h"

const QString CvSearchTableViewCell::kReuseIdentifier = QStringLiteral("CvSearchTableViewCellIdentifier");

CvSearchTableViewCell::CvSearchTableViewCell()
    : ui::TableViewCell(Style::Default, kReuseIdentifier)
    , m_image(std::make_shared<ui::ImageView>())
{
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    setSelectionStyle(SelectionStyle::None);
    setSeparator(SeparatorStyle::None, Qt::transparent, 0);
    contentView()->addSubview(m_image);
}

CvSearchTableViewCell::~CvSearchTableViewCell() = default;

// The old badge leaves the view tree before the pointer is replaced, since a reused cell would
// otherwise show both. Null just removes the badge.
void CvSearchTableViewCell::setCustomBadge(std::shared_ptr<ui::BadgeView> badge)
{
    if (m_customBadge)
        m_customBadge->removeFromSuperview();
    m_customBadge = std::move(badge);
    if (m_customBadge)
        contentView()->addSubview(m_customBadge);
    setNeedsLayout();
}

// Works as setCustomBadge does, for the other corner.
void CvSearchTableViewCell::setCustomBadgeNoteCount(std::shared_ptr<ui::BadgeView> badge)
{
    if (m_customBadgeNoteCount)
        m_customBadgeNoteCount->removeFromSuperview();
    m_customBadgeNoteCount = std::move(badge);
    if (m_customBadgeNoteCount)
        contentView()->addSubview(m_customBadgeNoteCount);
    setNeedsLayout();
}

void CvSearchTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const QRectF content = contentView()->bounds();
    if (m_customBadge)
        m_customBadge->setFrame(QRectF(8, 8, 44, 44));
    // Right-aligned by its own width: in a content view 200 wide, a badge 30 wide starts at 200 -
    // 8 - 30 = 162. The badge must therefore have its size before layout.
    if (m_customBadgeNoteCount) {
        const QSizeF size = m_customBadgeNoteCount->frame().size();
        m_customBadgeNoteCount->setFrame(
            QRectF(content.width() - 8 - size.width(), 12, size.width(), size.height()));
    }
    m_image->setFrame(QRectF(10, 10, content.width() - 20, content.height() - 20));
}
