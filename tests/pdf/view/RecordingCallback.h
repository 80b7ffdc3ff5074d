/*
 * Counts repaints and clean-ups, appends page changes and render requests in call order, and keeps
 * just the latest canvas size, so a test can compare them after driving a display model. Nothing
 * is locked, so calls and reads must not overlap between threads.
 */
#pragma once
// A DisplayModelCallback that records what a display model tells its owner.

#include "pdf/view/DisplayModelCallback.h"

#include <vector>

namespace vltest {

class RecordingCallback : public DisplayModelCallback
{
public:
    char16_t *GetPassword(const char16_t *, const unsigned char *, unsigned char *, bool *) override
    {
        return nullptr;
    }
    bool ContinueSearch(int, int) override { return true; }
    void Repaint() override { ++repaints; }
    void PageChanged(int pageNo) override { pages.push_back(pageNo); }
    void CanvasSizeChanged(int w, int h) override
    {
        canvasWidth = w;
        canvasHeight = h;
    }
    void RenderPage(int pageNo) override { renders.push_back(pageNo); }
    void CleanUp(DisplayModel *) override { ++cleanUps; }

    int repaints = 0;
    int cleanUps = 0;
    int canvasWidth = 0;
    int canvasHeight = 0;
    std::vector<int> pages;
    std::vector<int> renders;
};

} // namespace vltest
