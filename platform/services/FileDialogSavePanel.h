#pragma once
// The desktop's save panel: a window-modal QFileDialog in save mode, limited to the request's file
// type (the extension is added when the user leaves it out).
// Thread contract: main thread.
#include "platform/services/SavePanel.h"

namespace services {

class FileDialogSavePanel : public SavePanel
{
public:
protected:
    void show(const Request &request, Completion done) override;
};

} // namespace services
