#pragma once
// The list of a notebook's hidden notes (an outline of the notebook that shows only hidden notes),
// under a navigation bar titled "Hidden notes": "Unhide all" unhides every listed note; after
// "Edit" the rows can be chosen and "Unhide" (enabled while a row is chosen) unhides those. An
// unhide is one undo step ("hideMultiNotes") of the list's notebook, on disk when it returns; in a
// notebook that hides bare highlights by itself, a bare highlight unhidden gets the hashtag
// "#vellorance_non_autohide" so it stays visible. Then the notebook's panes refresh and the list
// asks its owner to close it.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QString>

#include <functional>
#include <memory>

class CvBookNote;
class DigestTableView;
namespace ui {
class BarButtonItem;
}

class HiddenNotesController : public ui::ViewController
{
public:
    static const QString kNonAutohideTag; // "#vellorance_non_autohide"
    static constexpr int kButtonRefreshMs = 300;

    // The hidden notes of `topicid`; `close` closes the popover that shows the list.
    HiddenNotesController(const QString &topicid, std::function<void()> close);
    ~HiddenNotesController() override;

    QString currTopic() const { return m_currTopic; }
    DigestTableView *hiddenContentsView() const { return m_hiddenContentsView.get(); }
    ui::BarButtonItem *leftButton() const { return m_left.get(); }
    ui::BarButtonItem *rightButton() const { return m_right.get(); }

    // Switches between choosing rows and not ("Edit" / "Done").
    void edit();
    // Unhides the chosen rows' notes, or every listed note.
    void unhide();
    void unhideall();
    // While choosing rows: "Unhide" is enabled only with a row chosen.
    void refreshUnhideButton();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    void updateBarButtons();
    void unhideNotes(const QList<std::shared_ptr<CvBookNote>> &notes);
    void armButtonRefresh();

    QString m_currTopic;
    std::function<void()> m_close;
    std::shared_ptr<DigestTableView> m_hiddenContentsView;
    std::shared_ptr<ui::BarButtonItem> m_left;
    std::shared_ptr<ui::BarButtonItem> m_right;
    bool m_timerRunning = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
