#pragma once
// The shell's services with its PDF switch: while the switch is on, the views' labels go into a
// PDF page as text (CvUILabel reads it). Installed for the life of the object.
#include "support/FakeAppServices.h"

namespace vltest {

class FakePdfRenderingServices : public FakeAppServices
{
public:
    void setPdfRendering(bool on) override { rendering = on; }
    bool pdfRendering() const override { return rendering; }
    bool rendering = false;
};

} // namespace vltest
