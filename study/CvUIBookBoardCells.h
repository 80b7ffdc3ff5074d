#pragma once
// The rows of the board panel, each drawing its own 1-point line along its foot in the theme's
// background colour:
//   - CvUIBookOfTopicCell: a book of the current notebook (its cover) or "Create new reference";
//   - CvUIBoardMenuCell: a study mode of the current notebook;
//   - CvUIBoardTopicCell: a notebook with a picture of its mind map.
// Thread contract: main thread only.
#include "platform/uikit/TableViewCell.h"

#include <memory>

class CvTopic;
namespace ui {
class ImageView;
}

class CvUIBookOfTopicCell : public ui::TableViewCell
{
public:
    static const QString kReuseIdentifier; // "BookOfTopicCell"
    CvUIBookOfTopicCell();
    ui::View *lineView() const { return m_lineView.get(); }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> m_lineView;
};

class CvUIBoardMenuCell : public ui::TableViewCell
{
public:
    static const QString kReuseIdentifier; // "ViewModeCell"
    CvUIBoardMenuCell();
    ui::View *lineView() const { return m_lineView.get(); }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> m_lineView;
};

class CvUIBoardTopicCell : public ui::TableViewCell
{
public:
    static const QString kReuseIdentifier; // "TopicBoardCell"
    CvUIBoardTopicCell();
    ~CvUIBoardTopicCell() override;
    ui::View *lineView() const { return m_lineView.get(); }
    ui::ImageView *boardThumb() const { return m_boardThumb.get(); }
    void layoutSubviews() override;
    void prepareForReuse() override;

    // The notebook the row shows.
    std::shared_ptr<CvTopic> topic;

private:
    std::shared_ptr<ui::View> m_lineView;
    std::shared_ptr<ui::ImageView> m_boardThumb;
};

// The foot line every row of the panel draws (a 1-point line at the cell's foot).
std::shared_ptr<ui::View> makeBoardLineView(ui::TableViewCell &cell);
