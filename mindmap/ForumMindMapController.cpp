#include "mindmap/ForumMindMapController.h"

ForumMindMapController::ForumMindMapController() = default;

void ForumMindMapController::setTitleBar(bool titleBar)
{
    m_titleBar = titleBar;
}

void ForumMindMapController::setNote(std::shared_ptr<CvBookNote> note)
{
    m_note = std::move(note);
}

void ForumMindMapController::setHolderController(const std::shared_ptr<ui::ViewController> &holder)
{
    m_holderController = holder;
}
