#pragma once
// The book shelf: the library lists, the notebook switcher and chooser, the notes list and the
// tag tree. A stand-in until the shelf is built: it holds the panes the launch gives it, records
// its creation (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "base/StandInKeyAnswers.h"
#include "base/views/CvUIDragProcess.h"
#include "platform/uikit/ViewController.h"

#include <functional>
#include <memory>

class CvBookTagViewController;
class CvUIHomeNotesController;
class CvUITopicSelectController;
class CvUITopicSwitchController;

class CvUIBookShelfViewController : public ui::ViewController, public CvUIDragProcess
{
public:
    CvUIBookShelfViewController();

    // The view lets touches through where none of the shelf's lists lies.
    void loadView() override;

    // ---- CvUIDragProcess: the shelf list under the pointer that takes the drop -----------------
    // Stand-in state: who accepts a drag at a given drag info (none when unset).
    void setDragAnswer(std::function<CvUIDragProcess *(const QVariantMap &info)> answer)
    {
        m_dragAnswer = std::move(answer);
    }
    CvUIDragProcess *checkDragging(const QVariantMap &info) override;
    void exitDragging(const QVariantMap &info) override;
    bool performDragOperation(const QVariantMap &info) override;
    // Redraws the library lists (recorded until the shelf is built).
    void refreshHome();
    // Empties the shelf's lists when a notebook opens in the workspace: the notebook chooser's
    // view leaves wherever it showed (the rest is recorded until the shelf is built).
    void clearTopics();
    // Key commands, as the study workspace's: the stand-in accepts none until keyAnswers() is
    // told otherwise, and records every command it runs.
    bool canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const;
    void keyDown(const QString &command, unsigned flags);
    StandInKeyAnswers &keyAnswers() { return m_keyAnswers; }

    // The panes of the shelf, set by the launch.
    std::shared_ptr<CvUITopicSwitchController> fBooksController;
    std::shared_ptr<CvUITopicSelectController> fTopicsController;
    std::shared_ptr<CvUIHomeNotesController> fNotesController;
    std::shared_ptr<CvBookTagViewController> fTagsController;

private:
    std::function<CvUIDragProcess *(const QVariantMap &)> m_dragAnswer;
    StandInKeyAnswers m_keyAnswers;
};
