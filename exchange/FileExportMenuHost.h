#pragma once
// What the export menu asks of the pane that shows it: to run the export of a chosen row. The
// reader pane installs one while it shows the menu (study/StudyFileExportHost); without one a row
// does nothing.
// Thread contract: main thread only.
#include <QString>

namespace ui {
class View;
}

class FileExportMenuHost
{
public:
    virtual ~FileExportMenuHost() = default;
    // The row of `command` (CvUIFileExportViewController::rowCommands) was chosen from `cell`.
    virtual void fileExportRowChosen(const QString &command, ui::View *cell) = 0;
};
