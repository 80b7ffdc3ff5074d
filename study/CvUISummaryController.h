#pragma once
// The reader pane's contents pane (table of contents, bookmarks, search results, skimming), shown
// by the root as a panel in a navigation controller (the "summaryController" of BookSummary). A
// stand-in until the pane is built: it shows nothing; the display mode it opened in is what its
// poster (or a test) gives it.
// Thread contract: main thread only.
#include "base/views/StudyWorkspaceState.h"
#include "platform/uikit/ViewController.h"

#include <QMetaType>
#include <memory>

class CvUISummaryController : public ui::ViewController
{
public:
    // The workspace display mode in force when the pane opened; closing the panel restores it.
    StudyDisplayMode startDisplayMode() const { return m_startDisplayMode; }
    void setStartDisplayMode(StudyDisplayMode mode) { m_startDisplayMode = mode; }

private:
    StudyDisplayMode m_startDisplayMode = StudyDisplayMode::SideBySide;
};

// A controller carried in notification user info (BookSummary's "summaryController").
Q_DECLARE_METATYPE(std::shared_ptr<ui::ViewController>)
