#pragma once
// One cell of the book search's result grid: the hit's picture (or the page's thumbnail), a badge
// with the page number at its top left and, for page thumbnails, a badge with the number of notes
// on the page at its top right. The result view fills it (CvUIView).
// Thread contract: main thread only.
#include "platform/uikit/TableViewCell.h"

#include <memory>

namespace ui {
class BadgeView;
class ImageView;
} // namespace ui

class CvSearchTableViewCell : public ui::TableViewCell
{
public:
    static const QString kReuseIdentifier; // "CvSearchTableViewCellIdentifier"

    CvSearchTableViewCell();
    ~CvSearchTableViewCell() override;

    // The picture (empty in a new cell), in the content view.
    ui::ImageView *imageView() const { return m_image.get(); }
    // The page badge and the note-count badge; each is replaced (or removed) as the cell is
    // filled, so null until then.
    ui::BadgeView *customBadge() const { return m_customBadge.get(); }
    ui::BadgeView *customBadgeNoteCount() const { return m_customBadgeNoteCount.get(); }
    void setCustomBadge(std::shared_ptr<ui::BadgeView> badge);
    void setCustomBadgeNoteCount(std::shared_ptr<ui::BadgeView> badge);

    // The page badge at (8, 8, 44, 44); the note-count badge keeps its size, 8 from the right
    // edge at y 12; the picture fills the content view less 10 on every side.
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_image;
    std::shared_ptr<ui::BadgeView> m_customBadge;
    std::shared_ptr<ui::BadgeView> m_customBadgeNoteCount;
};
