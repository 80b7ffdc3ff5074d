#pragma once
// The desktop's open panel: a window-modal QFileDialog choosing one existing file of the request's
// types.
// Thread contract: main thread.
#include "platform/services/OpenPanel.h"

namespace services {

class FileDialogOpenPanel : public OpenPanel
{
public:
    void open(const Request &request, Completion done) override;
};

} // namespace services
