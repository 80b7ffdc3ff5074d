#pragma once
// One row of the reader's contents table: the entry's title indented by its level, a fold sign
// ("+" folded, "-" open, "·" leaf) under a button that covers the whole indent, the number of notes
// in the entry's section under the title and, for a PDF, a badge with the entry's page at the right.
// The contents fill the count and the badge (they know the notebook); the cell styles the rest
// from its entry.
// Thread contract: main thread only.
#include "platform/uikit/TableViewCell.h"

#include <QVariantMap>
#include <memory>

class BookContents;

namespace ui {
class BadgeView;
class Button;
class Label;
} // namespace ui

class TOCCell : public ui::TableViewCell
{
public:
    static const QString kReuseIdentifier; // "EntryLink"
    static constexpr qreal kRowHeight = 60;

    explicit TOCCell(Style style = Style::Default, const QString &reuseIdentifier = kReuseIdentifier);
    ~TOCCell() override;

    // The contents entry shown ({"title", "level", "link", "childCount", "branchClose"}). Setting
    // one restyles the fold sign and lays the cell out again.
    const QVariantMap &infoDic() const { return m_infoDic; }
    void setInfoDic(const QVariantMap &entry);
    ui::Label *levelPoint() const { return m_levelPoint.get(); }
    ui::Label *notesLabel() const { return m_notesLabel.get(); }
    ui::Button *levelBtn() const { return m_levelBtn.get(); }
    // The page badge, or null. The cell places a badge it is given; it does not make one.
    ui::BadgeView *pageNoBadge() const { return m_pageNoBadge.get(); }
    void setPageNoBadge(std::shared_ptr<ui::BadgeView> badge);
    // The contents the cell shows a row of (not retained).
    std::shared_ptr<BookContents> controller() const { return m_controller.lock(); }
    void setController(std::weak_ptr<BookContents> controller) { m_controller = std::move(controller); }

    void layoutSubviews() override;
    // The fold button: the contents fold or unfold the entry of the row the cell shows now, then
    // mark their focus row again. Nothing without contents or outside their table.
    void levelClick();

private:
    QVariantMap m_infoDic;
    std::shared_ptr<ui::Button> m_levelBtn;
    std::shared_ptr<ui::Label> m_levelPoint;
    std::shared_ptr<ui::Label> m_notesLabel;
    std::shared_ptr<ui::BadgeView> m_pageNoBadge;
    std::weak_ptr<BookContents> m_controller;
    int m_clickTarget = 0; // the button's action once wired (0: none yet)
};
