#pragma once
// The book shelf: the library lists, the notebook switcher and chooser, the notes list and the
// tag tree. A stand-in until the shelf is built: it holds the panes the launch gives it and
// records its creation (CallTrace). Of its pages it shows the books page alone: the book grid
// (fBooksController) fills the panel the root gives it, loaded when the page is chosen and again
// on every refresh of the library.
// Thread contract: main thread only.
#include "base/views/CvUIDragProcess.h"
#include "platform/uikit/ViewController.h"

#include <QRectF>
#include <functional>
#include <memory>

class CvBookTagViewController;
class ShelfBackup;
class ShelfHost;
class CvUIHomeNotesController;
class CvUITopicSelectController;
class CvUITopicSwitchController;

class CvUIBookShelfViewController : public ui::ViewController, public CvUIDragProcess
{
public:
    // Observes "RefreshTheme" (refreshTheme), "BackupDB" and "RestoreDB" (backup()) for its life.
    CvUIBookShelfViewController();
    ~CvUIBookShelfViewController() override;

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
    // Redraws the library lists: on the books page the grid counts the notebook of the book open
    // in the reader as current, lets a search go, takes the theme's colours and loads its books
    // again.
    void refreshHome();
    // A theme change: the lists are redrawn and the grid's controls take the new colours.
    void refreshTheme();
    // Empties the shelf's lists when a notebook opens in the workspace: the book grid empties and
    // the notebook chooser's view leaves wherever it showed.
    void clearTopics();

    // The pages of the home: 1 books, 2 notebooks, 3 notes (0 before a page was chosen).
    int currentHomeIndex() const { return m_homeIndex; }
    // Chooses the books page: the grid shows in the panel, in the library's (not the forum's)
    // list mode, and loads every book of the library's tag.
    void goBook();
    // Where the shelf's page lies, in the shelf view's coordinates (the root's layout sets it).
    QRectF panel() const { return m_panel; }
    void setPanel(const QRectF &panel);
    // The shelf's one key command, "BackupDB", taken only without modifiers; it posts "BackupDB"
    // with the temporary backup file's path.
    bool canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const;
    void keyDown(const QString &command, unsigned flags);

    // Not owned; the owner clears it (null) before it goes.
    void setHost(ShelfHost *host);
    ShelfBackup &backup() { return *m_backup; }

    // The panes of the shelf, set by the launch.
    std::shared_ptr<CvUITopicSwitchController> fBooksController;
    std::shared_ptr<CvUITopicSelectController> fTopicsController;
    std::shared_ptr<CvUIHomeNotesController> fNotesController;
    std::shared_ptr<CvBookTagViewController> fTagsController;

private:
    std::function<CvUIDragProcess *(const QVariantMap &)> m_dragAnswer;
    std::unique_ptr<ShelfBackup> m_backup;
    ShelfHost *m_host = nullptr;
    QRectF m_panel;
    int m_homeIndex = 0;
};
