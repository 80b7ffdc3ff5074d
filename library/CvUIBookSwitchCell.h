#pragma once
// One row of the book switcher: a book's cover and title, and at the right its note count or the
// button of the mode ("+" to add it as a reference, "−" to remove the reference, a link to choose
// it as the rebind target), with the link button that starts rebinding beside it.
// Thread contract: main thread only.
#include "platform/uikit/TableViewCell.h"

#include <memory>

class CvUIBookSwitchController;
namespace ui {
class BadgeView;
class Button;
}

class CvUIBookSwitchCell : public ui::TableViewCell
{
public:
    static const QString kReuseIdentifier;

    CvUIBookSwitchCell();
    ~CvUIBookSwitchCell() override;

    // The book of the row and the section it was built for.
    QString bookmd5;
    int section = 0;
    // The owning switcher (not owned; it outlives its rows).
    CvUIBookSwitchController *controller = nullptr;

    ui::Button *editBtn() const { return m_editBtn.get(); }
    ui::Button *bindBtn() const { return m_bindBtn.get(); }
    // The note count badge, or null.
    ui::BadgeView *numLabel() const { return m_numLabel.get(); }
    void setNumLabel(std::shared_ptr<ui::BadgeView> badge);

    void layoutSubviews() override;

    // The button at the right: "+" adds the book, "−" removes the reference, in rebind mode the
    // link asks to move the notes to the book.
    void editBtnClicked();
    // The link button of the main book or a reference in manage mode: starts rebinding it.
    void bindBtnClicked();
    // Opens the notebook's main book, kReopenMainBookMs after its reference was removed.
    void scheduleOpenMainBook();
    void delayOpenMainBook();

private:
    std::shared_ptr<ui::Button> m_editBtn;
    std::shared_ptr<ui::Button> m_bindBtn;
    std::shared_ptr<ui::BadgeView> m_numLabel;
    QString m_openTopic;
    QString m_openBook;
};
