#pragma once
// What the mind map asks of its pane, with the workspace's shared answers around it, as tests need
// them: the workspace's answers are installed for the life of the object, the pane's a test sets on
// its map (MindMapScrollView::setHost, or MindMapCanvas::setHost for a canvas alone).
#include "mindmap/MindMapHost.h"
#include "support/FakeStudyPaneQuestions.h"

namespace vltest {

class FakeMindMapHost : public MindMapHost, public FakeStudyPaneQuestions
{
public:
    FakeMindMapHost() = default;

    bool isMixMode() const override { return mixMode; }
    // The pane's stand-ins: count what they were asked to do.
    void edit() override { ++editToggles; }
    void dismissBookTips() override { ++bookTipDismissals; }
    void updateScrollPos() override { ++scrollPosUpdates; }
    void copylink() override { ++linkCopies; }
    void cutnote() override { ++cuts; }
    void mapSelectionChanged() override { ++selectionChanges; }

    bool mixMode = false;
    int editToggles = 0;
    int bookTipDismissals = 0;
    int scrollPosUpdates = 0;
    int linkCopies = 0;
    int cuts = 0;
    int selectionChanges = 0; // how often the map told the pane its selection changed

    FakeMindMapHost(const FakeMindMapHost &) = delete;
    FakeMindMapHost &operator=(const FakeMindMapHost &) = delete;
};

} // namespace vltest
