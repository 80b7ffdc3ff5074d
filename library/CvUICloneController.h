#pragma once
// Cloning notebooks and notes into another notebook. A stand-in until the pane is built: it
// keeps the notebook chooser it is given, records its creation (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <memory>

class CvUITopicSelectController;

class CvUICloneController : public ui::ViewController
{
public:
    CvUICloneController();
    CvUITopicSelectController *selectController() const { return m_selectController.get(); }
    void setSelectController(std::shared_ptr<CvUITopicSelectController> chooser);

private:
    std::shared_ptr<CvUITopicSelectController> m_selectController;
};
