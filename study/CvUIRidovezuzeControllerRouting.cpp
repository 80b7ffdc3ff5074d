// The workspace on screen: its save check and its once-a-second refresh of what follows the
// visible pane's state.
#include "study/CvUIRidovezuzeController.h"

#include "platform/foundation/DelayedCalls.h"

namespace {
const QByteArray kRefreshUndoRedo = "delayRefreshUndoRedo";
constexpr int kRefreshUndoRedoMs = 1000;
} // namespace

void CvUIRidovezuzeController::viewDidAppear(bool)
{
    m_saving->start();
    startRefreshUndoRedo();
}

void CvUIRidovezuzeController::viewDidDisappear(bool)
{
    m_saving->stop();
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kRefreshUndoRedo, {});
}

void CvUIRidovezuzeController::startRefreshUndoRedo()
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kRefreshUndoRedo, {});
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), kRefreshUndoRedo, {}, kRefreshUndoRedoMs, [this] {
            startRefreshUndoRedo();
            delayRefreshUndoRedo();
        });
}

void CvUIRidovezuzeController::delayRefreshUndoRedo()
{
    // The panes' undo and redo buttons and the speech bar's paging buttons are not built yet; the
    // mode underline follows a review that started or ended in the note line.
    if (isViewLoaded())
        refreshDisplayModeFocus();
}
