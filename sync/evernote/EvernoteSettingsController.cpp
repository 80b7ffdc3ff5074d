/*
 * Records the screen's creation and each chooser request in the call trace.
 */
#include "sync/evernote/EvernoteSettingsController.h"

#include "base/CallTrace.h"

EvernoteSettingsController::EvernoteSettingsController()
{
    setTitle(QStringLiteral("Evernote"));
    CallTrace::record(QStringLiteral("EvernoteSettingsController::init"));
}

// Set both modes before calling, because the trace entry takes their values at this moment.
void EvernoteSettingsController::loadChooser()
{
    CallTrace::record(QStringLiteral("EvernoteSettingsController::loadChooser"),
        { { QStringLiteral("notesMode"), m_notesMode },
            { QStringLiteral("importBookMode"), m_importBookMode } });
}
