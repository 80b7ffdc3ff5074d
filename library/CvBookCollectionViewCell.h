#pragma once
// One book of the library's book grid: its cover, its title fitted into the space under the cover,
// its tags, a badge with its format and one with its number of notes; in edit mode a selection
// mark, and in cloud setting mode a local-or-cloud switch over a veil. A tap on the title renames
// the book in place (BookTitleEditView), a tap on the tags opens the tag editor, and any other tap
// goes to the grid, which selects the item. The grid controller fills the cell.
// Thread contract: main thread only.
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/TableViewCell.h"

#include <memory>

class CvBook;
class CvUITopicSwitchController;
class FUISegmentedControl;

namespace ui {
class BadgeView;
class ImageView;
class Label;
class TapGestureRecognizer;
} // namespace ui

class CvBookCollectionViewCell : public ui::TableViewCell, private ui::GestureRecognizerDelegate
{
public:
    static const QString kReuseIdentifier; // "CvBookCollectionViewCellIdentifier"

    explicit CvBookCollectionViewCell(const QRectF &frame = QRectF(0, 0, 160, 220));
    ~CvBookCollectionViewCell() override;

    std::shared_ptr<CvBook> book;
    // The grid controller (not retained: it owns the grid that holds the cell).
    CvUITopicSwitchController *controller = nullptr;

    ui::ImageView *imageView() const { return m_imageView.get(); }
    ui::ImageView *multiSelView() const { return m_multiSelView.get(); }
    ui::Label *titleLabel() const { return m_titleLabel.get(); }
    ui::Label *tagsLabel() const { return m_tagsLabel.get(); }
    FUISegmentedControl *cloudModeSwitchControl() const { return m_cloudModeSwitch.get(); }
    ui::View *grayView() const { return m_grayView.get(); }
    // The badges of the last fill; the count badge is null for a book without notes.
    ui::BadgeView *formatBadge() const { return m_formatBadge.get(); }
    ui::BadgeView *noteCountBadge() const { return m_noteCountBadge.get(); }
    void setFormatBadge(std::shared_ptr<ui::BadgeView> badge);
    void setNoteCountBadge(std::shared_ptr<ui::BadgeView> badge);

    void layoutSubviews() override;
    void setSelected(bool selected, bool animated = false) override;

    // The tap on the title or the tags (other touches never start it).
    void handleTap(const QPointF &pointInContent);
    // Opens the title editor over the grid (also for a rename asked from the shelf's edit bar).
    void renameBookTitle();
    // Hands the switch and the book to the cloud file service.
    void cloudModeSwitch();

private:
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;
    // The label's frame narrowed on both sides to the width its text takes.
    static QRectF textZone(const ui::Label &label);

    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::ImageView> m_multiSelView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_tagsLabel;
    std::shared_ptr<ui::View> m_grayView;
    std::shared_ptr<FUISegmentedControl> m_cloudModeSwitch;
    std::shared_ptr<ui::BadgeView> m_formatBadge;
    std::shared_ptr<ui::BadgeView> m_noteCountBadge;
    std::shared_ptr<ui::TapGestureRecognizer> m_tapG;
};
