#pragma once
// A tag row of the library's tag tree: the depth drawn as six stripes left of the row's background
// (levels 1 to 6 start 30, 56, 78, 98, 115 and 130 points in; deeper ones like 6), the fold mark
// ("+" folded, "-" unfolded, "·" a leaf) with an invisible button over it, the name, the count badge
// (small in edit mode) and, in edit mode, the menu button (rename, delete, indent, outdent). During a
// swipe its inner view slides and the delete veil shows past the delete distance. A cell without a
// tag is the empty placeholder of a dragged row.
// Thread contract: main thread only.
#include "platform/uikit/TableViewCell.h"

#include <memory>

class CvBookTag;
class CvBookTagTableView;
namespace ui {
class BadgeView;
class Button;
class Label;
class Switch;
} // namespace ui

class CvBookTagTableCell : public ui::TableViewCell
{
public:
    static const QString kReuseIdentifier; // "TagViewCellIdentifier"
    static const QString kSelectingReuseIdentifier; // "TagViewCellIdentifier2"
    static constexpr int kStripes = 6;
    static constexpr qreal kFirstStripe = 30;
    static constexpr qreal kMenuWidth = 200;
    static constexpr qreal kMenuRowHeight = 44;

    explicit CvBookTagTableCell(const QString &reuseIdentifier = kReuseIdentifier);
    ~CvBookTagTableCell() override;

    // Where a row of `level` starts: the whole parts of the first min(level, 6) stripe widths.
    static qreal indentForLevel(int level);

    const std::shared_ptr<CvBookTag> &tag() const { return m_tag; }
    // Configures the row for `tag` (null: the placeholder).
    void setTag(const std::shared_ptr<CvBookTag> &tag);
    CvBookTagTableView *tableView = nullptr;

    ui::View *levelView() const { return m_levelView.get(); }
    ui::View *contentViewInner() const { return m_inner.get(); }
    ui::View *boundBackView() const { return m_boundBack.get(); }
    ui::View *deleteView() const { return m_deleteView.get(); }
    ui::Label *titleLabel() const { return m_titleLabel.get(); }
    ui::Label *levelPoint() const { return m_levelPoint.get(); }
    ui::Button *levelBtn() const { return m_levelBtn.get(); }
    ui::Button *menuBtn() const { return m_menuBtn.get(); }
    ui::BadgeView *numLabel() const { return m_numLabel.get(); }

    bool currentSelect() const { return m_currentSelect; }
    void setCurrentSelect(bool on);
    // Recounts the tag's books (or notebooks) and shows the count.
    void delayRefreshBookCount();
    void refreshTopicCount(int count);
    void removeBadge();
    void menuClick();
    void levelClick();

    void layoutSubviews() override;

private:
    std::shared_ptr<CvBookTag> m_tag;
    std::shared_ptr<ui::View> m_levelView;
    std::shared_ptr<ui::View> m_inner;
    std::shared_ptr<ui::View> m_boundBack;
    std::shared_ptr<ui::View> m_deleteView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_levelPoint;
    std::shared_ptr<ui::Button> m_levelBtn;
    std::shared_ptr<ui::Button> m_menuBtn;
    std::shared_ptr<ui::BadgeView> m_numLabel;
    std::shared_ptr<ui::Switch> m_tagSwitch;
    bool m_currentSelect = false;
};
