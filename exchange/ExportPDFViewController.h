#pragma once
// The PDF export pane (a book with its notes).
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// (CallTrace) and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <functional>

class ExportPDFViewController : public ui::ViewController
{
public:
    ExportPDFViewController();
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
