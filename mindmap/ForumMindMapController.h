#pragma once
// The mind map of one note's subtree, read-only, in a modal sheet over the window. A stand-in until
// the map is built: it keeps what it is given and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <memory>

class CvBookNote;

class ForumMindMapController : public ui::ViewController
{
public:
    ForumMindMapController();

    // Leaves room for a title above the map.
    void setTitleBar(bool titleBar);
    // The note whose map is shown.
    void setNote(std::shared_ptr<CvBookNote> note);
    // The controller that presents this one and dismisses it again; not owned.
    void setHolderController(const std::shared_ptr<ui::ViewController> &holder);
    std::shared_ptr<ui::ViewController> holderController() const { return m_holderController.lock(); }

private:
    bool m_titleBar = false;
    std::shared_ptr<CvBookNote> m_note;
    std::weak_ptr<ui::ViewController> m_holderController;
};
