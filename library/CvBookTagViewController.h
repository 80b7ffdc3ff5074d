#pragma once
// The library tag tree with its editor. A stand-in until the pane is built: it records its
// creation and calls (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <memory>

class CvBookTagTableView;

class CvBookTagViewController : public ui::ViewController
{
public:
    CvBookTagViewController();
    ~CvBookTagViewController() override;
    // Shows or hides the edit button.
    void setEditBtn(bool shown);
    // The tag tree.
    CvBookTagTableView *tagsView() const { return m_tagsView.get(); }

private:
    std::shared_ptr<CvBookTagTableView> m_tagsView;
};
