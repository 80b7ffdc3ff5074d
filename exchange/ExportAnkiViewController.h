#pragma once
// The Anki deck export pane.
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <functional>

class ExportAnkiViewController : public ui::ViewController
{
public:
    ExportAnkiViewController();
    // What the dialog's export button runs, with the button as sender (set by its owner).
    using ExportAction = std::function<void(ui::View *sender)>;
    void setExportAction(ExportAction action) { m_exportAction = std::move(action); }
    // The export button was pressed.
    void exportTapped(ui::View *sender)
    {
        if (m_exportAction)
            m_exportAction(sender);
    }

private:
    ExportAction m_exportAction;
};
