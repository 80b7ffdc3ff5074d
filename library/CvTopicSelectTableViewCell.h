#pragma once
// One row of the notebook chooser's table: the notebook's title, its picture, a picture of its
// books' covers and one of its mind map, its note count, its tags as buttons, and the copy button
// of the picker; in the chooser's cloud setting mode a sync-mode switch over a grey veil. Two
// layouts: the picker's (the chooser has a current notebook) and the normal one. The row carries
// the commands on its notebook: rename in place, delete with a confirmation, copy the chooser's
// notes (or import its map) into it, jump to a tag, change the sync mode. The chooser fills it.
// Thread contract: main thread only.
#include "platform/uikit/TableViewCell.h"

#include <QList>
#include <memory>

class CvBookTag;
class CvTopic;
class CvUITopicSelectController;
class FUISegmentedControl;
namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

class CvTopicSelectTableViewCell : public ui::TableViewCell
{
public:
    static const QString kReuseIdentifier; // "TopicSelectCellIdentifier0"

    explicit CvTopicSelectTableViewCell(qreal width = 320);
    ~CvTopicSelectTableViewCell() override;

    std::shared_ptr<CvTopic> topic;
    // The chooser (not retained: it owns the table that holds the row).
    CvUITopicSelectController *controller = nullptr;

    struct TagButton
    {
        std::shared_ptr<CvBookTag> tag;
        std::shared_ptr<ui::View> backview;
        std::shared_ptr<ui::Button> button;
    };
    const QList<TagButton> &tagBtns() const { return m_tagBtns; }
    // Replaces the tag buttons (their views are taken off the row).
    void setTagButtons(QList<TagButton> buttons);

    ui::ImageView *bookThumb() const { return m_bookThumb.get(); }
    ui::ImageView *boardThumb() const { return m_boardThumb.get(); }
    ui::View *noteCountView() const { return m_noteCountView.get(); }
    ui::Label *authorLabel() const { return m_authorLabel.get(); }
    ui::Button *menuBtn() const { return m_menuBtn.get(); }
    ui::Button *cpyBtn() const { return m_cpyBtn.get(); }
    ui::View *grayView() const { return m_grayView.get(); }
    FUISegmentedControl *cloudModeSwitch() const { return m_cloudModeSwitch.get(); }

    void layoutSubviews() override;

    // ---- Row commands ---------------------------------------------------------------------------
    // The row menu in the chooser's popover: rename, delete, change cover (no effect).
    void menuClick();
    void renameNotebookTitle();
    // Asks before deleting; a notebook of the signed-in note-service account or one open in the
    // workspace stays. Only the confirmation's OK button deletes.
    void delNotebook();
    // Copies the chooser's notes (imports its map) into this notebook.
    void copyNote();
    // A tag button: the library is filtered by its tag.
    void tagClicked(const ui::Button *button);

private:
    std::shared_ptr<ui::ImageView> m_bookThumb;
    std::shared_ptr<ui::ImageView> m_boardThumb;
    std::shared_ptr<ui::View> m_noteCountView;
    std::shared_ptr<ui::Label> m_authorLabel;
    std::shared_ptr<ui::Button> m_menuBtn;
    std::shared_ptr<ui::Button> m_cpyBtn;
    std::shared_ptr<ui::View> m_lineView;
    std::shared_ptr<ui::View> m_grayView;
    std::shared_ptr<FUISegmentedControl> m_cloudModeSwitch;
    QList<TagButton> m_tagBtns;
};
