#pragma once
// The study workspace: the reader pane and the notebook pane side by side in three display
// modes. Its view lies over the root's and is hidden while the library shows. A stand-in until
// the workspace is built: it holds its panes, records the calls the shell makes (CallTrace) and
// shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <memory>

class CvUIDetailViewController;
class NoteSearchViewController;

class CvUIRidovezuzeController : public ui::ViewController
{
public:
    CvUIRidovezuzeController();

    // 0 notebook pane only, 1 document and notebook side by side, 2 document only.
    int displayMode() const { return m_displayMode; }
    void setDisplayMode(int mode);
    // Leaves the workspace for the library.
    void goRoot();
    // Hides the board panel.
    void dismissGuidance();
    // Drops the audio recorder (ending a recording); the shell only ever passes none.
    void setRecorder(std::nullptr_t);
    // Rotation forwarding from the root (orientation as the touch interface numbers it).
    void willAnimateRotationToInterfaceOrientation(int orientation, double duration);

    // The reader pane, set by the launch.
    std::shared_ptr<CvUIDetailViewController> detailController;
    // The notebook pane.
    std::shared_ptr<NoteSearchViewController> fSearchViewController;

private:
    int m_displayMode = 1;
};
