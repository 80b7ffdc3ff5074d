#pragma once
// The reader pane's contents pane: one of four tabs over the same area, the book's table of
// contents, the book search (a search bar over a grid of hits), page thumbnails ("skim") and the
// bookmarked pages ("marks"). This controller builds the views; the reader pane hands them to its
// main view (CvUIView), which serves the result grid, and switches the tabs. The pane shows it in
// its contents popover, or hands it to the root as a panel in a navigation controller (the
// "summaryController" of BookSummary), which puts the workspace back in the display mode it
// opened in when it closes. The contents pane takes no key commands.
// Thread contract: main thread only.
#include "base/views/StudyWorkspaceState.h"
#include "platform/uikit/ViewController.h"

#include <QMetaType>
#include <functional>
#include <memory>

namespace ui {
class Button;
class CollectionView;
class ProgressView;
class SearchBar;
class TableView;
} // namespace ui

// The summary controller's root view: it fills the controller's view and resizes with it.
class CvUISummaryView : public ui::View
{
public:
    using ui::View::View;
};

class CvUISummaryController : public ui::ViewController
{
public:
    // The view's size before it is placed anywhere: the contents popover's size without search text.
    static constexpr QSizeF kStartSize { 400, 800 };

    CvUISummaryController();
    ~CvUISummaryController() override;

    // In a view of W x H: the summary view filling it; the contents table and the result grid at
    // (0, 44, W, H - 44); the search bar at (0, 0, W, 44); the progress bar at (0, 42, W, 2); the
    // hidden skim button at (W - 44, 0, 44, 44), whose action is `skimAction`.
    void loadView() override;
    // The result grid reloads; inside the root's panel the expand button shows "collapse50" while
    // the panel covers the whole workspace, else "expand50".
    void viewWillLayoutSubviews() override;

    const std::shared_ptr<ui::TableView> &fSummaryTableView() const { return m_summaryTableView; }
    const std::shared_ptr<ui::CollectionView> &fSearchTableView() const { return m_searchTableView; }
    const std::shared_ptr<ui::SearchBar> &fSearchBar() const { return m_searchBar; }
    const std::shared_ptr<ui::ProgressView> &fProgress() const { return m_progress; }
    ui::Button *fSkimBtn() const { return m_skimButton.get(); }
    CvUISummaryView *summaryView() const { return m_summaryView.get(); }

    // The skim button's action (the reader pane's skimBook:).
    void setSkimAction(std::function<void()> action) { m_skimAction = std::move(action); }
    // Asked by viewWillLayoutSubviews: the result grid reloads (the reader pane's reloadTable) and
    // whether the panel covers the whole workspace (the root's answer; none: not in the root).
    void setGridReload(std::function<void()> reload) { m_gridReload = std::move(reload); }
    void setCoversWorkspace(std::function<std::optional<bool>()> covers)
    {
        m_coversWorkspace = std::move(covers);
    }

    // The workspace display mode in force when the pane opened; closing the panel restores it.
    StudyDisplayMode startDisplayMode() const { return m_startDisplayMode; }
    void setStartDisplayMode(StudyDisplayMode mode) { m_startDisplayMode = mode; }

    bool canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const { return false; }
    void keyDown(const QString &command, unsigned flags) { }

private:
    std::shared_ptr<CvUISummaryView> m_summaryView;
    std::shared_ptr<ui::TableView> m_summaryTableView;
    std::shared_ptr<ui::CollectionView> m_searchTableView;
    std::shared_ptr<ui::SearchBar> m_searchBar;
    std::shared_ptr<ui::ProgressView> m_progress;
    std::shared_ptr<ui::Button> m_skimButton;
    std::function<void()> m_skimAction;
    std::function<void()> m_gridReload;
    std::function<std::optional<bool>()> m_coversWorkspace;
    StudyDisplayMode m_startDisplayMode = StudyDisplayMode::SideBySide;
};

// A controller carried in notification user info (BookSummary's "summaryController").
Q_DECLARE_METATYPE(std::shared_ptr<ui::ViewController>)
