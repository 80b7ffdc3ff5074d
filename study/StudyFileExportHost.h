#pragma once
// The export menu's host while the reader pane shows it: the Anki and PDF rows open the pane's
// option dialogs, the others post their export requests {sender: the row, topic: the active
// reader's notebook, arrow: 3}, which the pane and the sync engines hear.
// Thread contract: main thread only.
#include "exchange/FileExportMenuHost.h"

class CvUIDetailViewController;

class StudyFileExportHost : public FileExportMenuHost
{
public:
    explicit StudyFileExportHost(CvUIDetailViewController &pane)
        : m_pane(pane)
    {
    }
    void fileExportRowChosen(const QString &command, ui::View *cell) override;

private:
    CvUIDetailViewController &m_pane;
};
