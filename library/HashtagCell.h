#pragma once
// A row of the hashtag editor: a hashtag, or, in the filter, a highlight colour. In the manage
// state a hashtag row shows its menu button, whose menu renames or deletes the hashtag.
// Thread contract: main thread only.
#include "platform/uikit/TableViewCell.h"

#include <QString>
#include <memory>

class CvUIHashtagViewController;
namespace ui {
class Button;
}

class HashtagCell : public ui::TableViewCell
{
public:
    static const QString kReuseIdentifier; // "HashtagCell"
    static constexpr qreal kMenuWidth = 200;
    static constexpr qreal kMenuRowHeight = 44;

    HashtagCell();

    void layoutSubviews() override;

    ui::Button *menuBtn() const { return m_menuBtn.get(); }
    // Opens the row menu (rename, delete) in the editor's popover slot.
    void menuClick();
    void rename();
    void remove();

    // The row's hashtag; empty on colour rows.
    QString hashtag;
    // The editor (a back reference).
    CvUIHashtagViewController *controller = nullptr;

private:
    std::shared_ptr<ui::Button> m_menuBtn;
};
