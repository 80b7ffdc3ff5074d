#pragma once
// The shell's services with its PDF switch: while the switch is on, the views' labels go into a
// PDF page as text (CvUILabel reads it). Installed for the life of the object.
#include "base/views/CvUILabel.h"
#include "support/FakeAppServices.h"

namespace vltest {

class FakePdfRenderingServices : public FakeAppServices
{
public:
    FakePdfRenderingServices()
    {
        CvUILabel::setPdfRenderingReader([this] { return rendering; });
    }
    ~FakePdfRenderingServices() override { CvUILabel::setPdfRenderingReader(nullptr); }
    void setPdfRendering(bool on) override { rendering = on; }
    bool rendering = false;
};

} // namespace vltest
