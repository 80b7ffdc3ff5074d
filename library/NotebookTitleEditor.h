#pragma once
// The in-place editor of a notebook's title in the notebook chooser, over its table or its grid:
// the list first gets room below and scrolls the title into the window; every end of editing
// (Return, a touch on the veil outside the field, the field losing focus) gives the chooser the
// text as typed, and the list's inset returns to zero.
// Thread contract: main thread only.
#include "library/TitleEditOverlay.h"

#include <memory>

class CvTopic;
class CvUITopicSelectController;
namespace ui {
class Label;
class ScrollView;
} // namespace ui

class NotebookTitleEditor : public TitleEditOverlay
{
public:
    using TitleEditOverlay::TitleEditOverlay;

    // Shows the editor over `title` of a cell of `list`, which the chooser owns; null when the list
    // is in no view.
    static std::shared_ptr<NotebookTitleEditor> present(const ui::Label &title, ui::ScrollView &list,
        const std::shared_ptr<CvTopic> &topic, CvUITopicSelectController *chooser);

private:
    void finishEditing(const QString &text) override;

    std::shared_ptr<CvTopic> m_topic;
    std::weak_ptr<ui::View> m_chooserView; // the chooser lives while its view does
    CvUITopicSelectController *m_chooser = nullptr;
};
