#pragma once
// The study workspace: the reader pane and the notebook pane side by side in three display
// modes. Its view lies over the root's and is hidden while the library shows. Partly a stand-in
// until the workspace is built: it holds its panes, leaves for the library (goRoot) with the back
// button of its bar, loads notebooks, runs undo and redo and answers drags through its hook; the
// operations whose parts are not built yet (guidance, rotation, drop handling) record
// their calls (CallTrace) and show nothing.
// Thread contract: main thread only.
#include "base/StandInKeyAnswers.h"
#include "base/views/CvUIDragProcess.h"
#include "base/views/StudyWorkspaceState.h"
#include "platform/uikit/ViewController.h"
#include "study/StudyMindMapHost.h"
#include "study/StudyNoteEditHost.h"
#include "study/StudyNotebookPaneHost.h"
#include "study/StudyOutlineHost.h"
#include "study/StudySpeechBar.h"

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class AudioRecViewController2;
class CvUIDetailViewController;
namespace ui {
class Button;
}
class NoteEditView;
class NoteSearchViewController;
class iCloudSyncManager;

class CvUIRidovezuzeController : public ui::ViewController, public CvUIDragProcess, public StudyWorkspaceState
{
public:
    // Installs itself as the current workspace state until it goes.
    CvUIRidovezuzeController();
    ~CvUIRidovezuzeController() override;

    // Document only at first, so that the reader pane's document shows.
    StudyDisplayMode displayMode() const override { return m_displayMode; }
    void setDisplayMode(StudyDisplayMode mode) override;
    // Leaves the workspace for the library: a card in review ends its review, the hand-off
    // activity, speech and sound stop, the window title goes back to the application's, and the
    // reader pane keeps its layout, records where its document was and closes it (back to one
    // reader). The application delegate calls it on its way home.
    void goRoot();
    // Returns from the workspace to the library through the application delegate (sender may be
    // null): the menu's Library item, its key and the bar's back button.
    void goRoot(const void *sender);
    // Who takes the workspace home (the application delegate's return to the library, installed
    // by the launch); without one goRoot(sender) does nothing.
    void setLibraryReturn(std::function<void()> goHome) { m_libraryReturn = std::move(goHome); }
    // The bar's back button to the library (null before the view is loaded).
    ui::Button *rootButton() const { return m_rootBtn.get(); }
    // Shows and hides the board panel.
    void popupGuidance();
    // Makes a notebook and a book current (either may be empty): the reader pane, back at one
    // reader, takes the notebook's arrangement of readers; the window is titled with the
    // notebook's title (UpdateTopicTitle, without user info for a notebook without title); a
    // notebook other than the last one starts an empty group of share participants and asks the
    // iCloud engine for them.
    void loadTopic(const QString &topicid, const QString &bookmd5);
    // The share participants of the current notebook by id, each {id, name, email, phone,
    // shortName}: the initials of the name ("NN" without one), "%1(%2)" for the n-th participant
    // with the same initials. Empty for a notebook without a share of two or more.
    const QVariantMap &userGroupMap() const { return m_userGroup; }
    // The first character of every word of `name`.
    static QString shortUseNameOf(const QString &name);
    // Who answers the share participants (the application's iCloud engine, installed by the
    // launch); without one no participants are asked for.
    void setCloudEngine(std::function<iCloudSyncManager *()> engine) { m_cloudEngine = std::move(engine); }
    // Hides the board panel.
    void dismissGuidance();
    // Undo and redo of the last note edit group (the reader pane's, when it can).
    void undo(const void *sender);
    void redo(const void *sender);

    // Key commands: whether the workspace runs the command now (it may set `*checked` for a menu
    // item's check mark), and running it. The open card editor takes the keys it accepts first.
    // The stand-in accepts the ten display commands (BookMode ... SnippetMode, unchecked) until
    // keyAnswers() is told otherwise, and records every command it runs; of them only
    // FlashcardsMode acts. The rest waits while the library shows. The workspace's own commands:
    // FlashcardsMode and FlashcardsPlay close a running review and start studying the notebook's
    // cards; BookMarkAdd (BookMarkRemove) toggles the bookmark of the shown document's page while
    // it has none (one); "z" with Command undoes, with Command and Shift redoes, the reader pane's
    // last edit. Every other command goes to the reader pane while the document shows.
    bool canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const;
    void keyDown(const QString &command, unsigned flags);
    StandInKeyAnswers &keyAnswers() { return m_keyAnswers; }
    // The voice recorder docked in the workspace (null: none).
    AudioRecViewController2 *recorder() const { return m_recorder.get(); }
    // Docks `recorder` (null: none): the previous one is told resignActive (it saves its
    // recording) and its view removed; the new one's view is added over the workspace with a
    // black shadow.
    void setRecorder(std::shared_ptr<AudioRecViewController2> recorder);
    // Rotation forwarding from the root (orientation as the touch interface numbers it).
    void willAnimateRotationToInterfaceOrientation(int orientation, double duration);

    // The notebook pane's share of the workspace width, and the width the root last gave it.
    double boardPanelRatio() const { return m_boardPanelRatio; }
    // Stand-in state: the share the user left the notebook pane at.
    void setBoardPanelRatio(double ratio) { m_boardPanelRatio = ratio; }
    int boardPanelWidth() const { return m_boardPanelWidth; }
    void setBoardPanelWidth(int width) { m_boardPanelWidth = width; }
    // The root asks for a relayout after changing the panel width. The stand-in counts its layout
    // passes (the root's requests among them) instead of recording them.
    void viewWillLayoutSubviews() override { ++m_layoutPasses; }
    int layoutPasses() const { return m_layoutPasses; }

    // ---- CvUIDragProcess: the pane under the pointer that takes the drop ------------------------
    // Stand-in state: who accepts a drag at a given drag info (none when unset).
    void setDragAnswer(std::function<CvUIDragProcess *(const QVariantMap &info)> answer)
    {
        m_dragAnswer = std::move(answer);
    }
    CvUIDragProcess *checkDragging(const QVariantMap &info) override;
    void exitDragging(const QVariantMap &info) override;
    bool performDragOperation(const QVariantMap &info) override;

    // ---- Hand-off of the open notebook ----------------------------------------------------------
    // Who makes the activity (the application delegate, installed by the launch): called with the
    // user info and title of a new activity, or with an empty user info to clear the current one.
    using UserActivityStarter = std::function<void(const QVariantMap &userInfo, const QString &title)>;
    void setUserActivityStarter(UserActivityStarter starter) { m_userActivityStarter = std::move(starter); }
    // Advertises the notebook {topicid, bookmd5} under `title` (loadTopic does it).
    void startUserActivity(const QVariantMap &userInfo, const QString &title);
    // Adds the state of the open notebook to an activity's user info, leaving out absent values:
    // topicid, bookmd5, currpage, currpagepercent, displaymode, narrowdisplay, scrollpos (JSON
    // text), noteid, notehash and notedate of the newest note, editingnoteid, sharetopic and
    // booklist (the books of the notebook that exist here).
    void updateUserActivityState(QVariantMap &userInfo);
    // A notebook's saved scroll positions (empty when none).
    QVariantMap scrollPosOfTopic(const QString &topicid) const { return m_scrollPos.value(topicid); }
    void setScrollPosOfTopic(const QString &topicid, const QVariantMap &scrollPos);
    // Narrower than this, the workspace counts as narrow (one side at a time).
    static constexpr double kNarrowWidth = 640;

    void viewDidLoad() override;

    // Text to speech: the speech bar, shown from SpeechStarted to SpeechStopped of the manager.
    const StudySpeechBar &speechBar() const { return *m_speechBar; }

    // ---- The note-service chooser of the card editor ---------------------------------------------
    // Who makes the chooser of service notes to append to a note (the root's dialogs, installed
    // by the launch); without one the card editor opens none.
    using ChooserMaker = std::function<std::shared_ptr<ui::ViewController>()>;
    const ChooserMaker &noteServiceChooserMaker() const { return m_noteServiceChooserMaker; }
    void setNoteServiceChooserMaker(ChooserMaker maker) { m_noteServiceChooserMaker = std::move(maker); }

    // The reader pane, set by the launch.
    std::shared_ptr<CvUIDetailViewController> detailController;
    // The notebook pane.
    std::shared_ptr<NoteSearchViewController> fSearchViewController;

private:
    // A document shows: the workspace is not on the notebook alone and its reader has a PDF open.
    bool documentShown() const;
    // The note line reviews flashcards.
    bool reviewing() const;
    // The reader pane's open card editor, null when none.
    NoteEditView *openNoteEditor() const;
    StandInKeyAnswers m_keyAnswers;
    StudyDisplayMode m_displayMode = StudyDisplayMode::DocumentOnly;
    double m_boardPanelRatio = 0.382;
    int m_boardPanelWidth = 450;
    int m_layoutPasses = 0;
    std::function<CvUIDragProcess *(const QVariantMap &)> m_dragAnswer;
    // Hand-off.
    UserActivityStarter m_userActivityStarter;
    std::function<void()> m_libraryReturn;
    std::shared_ptr<ui::Button> m_rootBtn;
    ChooserMaker m_noteServiceChooserMaker;
    std::shared_ptr<AudioRecViewController2> m_recorder;
    QHash<QString, QVariantMap> m_scrollPos;
    // Share participants of the notebook loaded last.
    QString m_loadedTopicId;
    QVariantMap m_userGroup;
    std::function<iCloudSyncManager *()> m_cloudEngine;
    // Answers that come after the workspace went find this gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    void takeParticipants(const QString &topicid, const QVariantList &participants);
    // The card editor's questions to the workspace (the current NoteEditHost while it lives).
    std::unique_ptr<StudyNoteEditHost> m_noteEditHost = std::make_unique<StudyNoteEditHost>(*this);
    // What the notebook pane and its outline and mind map ask of the workspace (their current hosts
    // while it lives).
    std::unique_ptr<StudyMindMapHost> m_mindMapHost = std::make_unique<StudyMindMapHost>();
    std::unique_ptr<StudyOutlineHost> m_outlineHost
        = std::make_unique<StudyOutlineHost>(fSearchViewController, detailController);
    std::unique_ptr<StudyNotebookPaneHost> m_notebookPaneHost = std::make_unique<StudyNotebookPaneHost>();
    // Text to speech: the speech bar shows while notes are read aloud.
    std::unique_ptr<StudySpeechBar> m_speechBar = std::make_unique<StudySpeechBar>(*this);
};
