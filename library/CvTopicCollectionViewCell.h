#pragma once
// One card of the notebook chooser's grid: the picture of its books' covers and of its mind map
// side by side, the title under them, the tags on the bottom line, the note count at the top
// right; a selection mark in edit mode, and a sync-mode switch over a grey veil in cloud setting
// mode. A tap on the title's text renames the notebook in place, a tap on the tags' text opens the
// tag editor; any other tap goes to the grid, which selects the card. The chooser fills it.
// Thread contract: main thread only.
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/TableViewCell.h"

#include <memory>

class CvTopic;
class CvUITopicSelectController;
class FUISegmentedControl;
namespace ui {
class ImageView;
class Label;
class TapGestureRecognizer;
} // namespace ui

class CvTopicCollectionViewCell : public ui::TableViewCell, private ui::GestureRecognizerDelegate
{
public:
    static const QString kReuseIdentifier; // "CvTopicCollectionViewCellIdentifier"

    explicit CvTopicCollectionViewCell(const QRectF &frame = QRectF(0, 0, 200, 200));
    ~CvTopicCollectionViewCell() override;

    std::shared_ptr<CvTopic> topic;
    // The chooser (not retained: it owns the grid that holds the card).
    CvUITopicSelectController *controller = nullptr;

    ui::ImageView *bookThumb() const { return m_bookThumb.get(); }
    ui::ImageView *boardThumb() const { return m_boardThumb.get(); }
    ui::Label *titleLabel() const { return m_titleLabel.get(); }
    ui::Label *tagsLabel() const { return m_tagsLabel.get(); }
    ui::View *noteCountView() const { return m_noteCountView.get(); }
    ui::ImageView *multiSelView() const { return m_multiSelView.get(); }
    ui::View *grayView() const { return m_grayView.get(); }
    FUISegmentedControl *cloudModeSwitch() const { return m_cloudModeSwitch.get(); }

    void layoutSubviews() override;
    void setSelected(bool selected, bool animated = false) override;

    // A tap the recogniser let through, at a point of the content view.
    void handleTap(const QPointF &pointInContent);
    void renameNotebookTitle();

private:
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;

    std::shared_ptr<ui::ImageView> m_bookThumb;
    std::shared_ptr<ui::ImageView> m_boardThumb;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_tagsLabel;
    std::shared_ptr<ui::View> m_noteCountView;
    std::shared_ptr<ui::ImageView> m_multiSelView;
    std::shared_ptr<ui::View> m_grayView;
    std::shared_ptr<FUISegmentedControl> m_cloudModeSwitch;
    std::shared_ptr<ui::TapGestureRecognizer> m_tapG;
};
