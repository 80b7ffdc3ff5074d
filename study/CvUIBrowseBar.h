#pragma once
// The reader pane's controls for finding the way in a book, a stand-in for the navigation bar's
// back and forward buttons and mark buttons until the pane's navigation bar is built: a strip
// with the back and forward buttons, the bookmark button and the new-note button. (The book
// search lives in the contents pane.) The pane places the strip in a row above its tool bar and
// tells it what to enable; the strip only forwards what the user does.
// Its look is CvUIBrowseBarStyle's.
// Thread contract: main thread only.
#include "platform/uikit/View.h"
#include "study/CvUIBrowseBarStyle.h"

#include <QString>
#include <functional>
#include <memory>

namespace ui {
class Button;
} // namespace ui

class CvUIBrowseBar : public ui::View
{
public:
    explicit CvUIBrowseBar(const QRectF &frame = {});
    ~CvUIBrowseBar() override;

    // What the controls do: the two history buttons, the bookmark button and the new-note button.
    struct Actions
    {
        std::function<void()> back;
        std::function<void()> forward;
        std::function<void()> bookmark;
        std::function<void()> newNote;
    };
    void setActions(Actions actions) { m_actions = std::move(actions); }

    // browseHistoryChanged's counts: each button is enabled while its list has records.
    void setHistoryCounts(int back, int forward);

    const std::shared_ptr<ui::Button> &backButton() const { return m_back; }
    const std::shared_ptr<ui::Button> &forwardButton() const { return m_forward; }
    const std::shared_ptr<ui::Button> &bookmarkButton() const { return m_bookmark; }
    const std::shared_ptr<ui::Button> &newNoteButton() const { return m_newNote; }

    const CvUIBrowseBarStyle &style() const { return m_style; }

    QSizeF sizeThatFits(const QSizeF &size) const override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> makeButton(const QString &title);

    const CvUIBrowseBarStyle m_style; // first: the buttons are made with it
    std::shared_ptr<ui::Button> m_back;
    std::shared_ptr<ui::Button> m_forward;
    std::shared_ptr<ui::Button> m_bookmark;
    std::shared_ptr<ui::Button> m_newNote;
    Actions m_actions;
};
