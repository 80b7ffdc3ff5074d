#pragma once
// The desktop's open panel: a window-modal QFileDialog choosing one or several existing files of the
// request's types, or one folder.
// Thread contract: main thread.
#include "platform/services/OpenPanel.h"

namespace services {

class FileDialogOpenPanel : public OpenPanel
{
public:
    void open(const Request &request, Completion done) override;
    void openFiles(const Request &request, FilesCompletion done) override;
    void chooseFolder(const Request &request, Completion done) override;
};

} // namespace services
