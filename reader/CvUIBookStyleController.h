#pragma once
// The reading style pane of the reader (font, size, page colour).
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// (CallTrace) and shows nothing; it offers no fonts.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QStringList>

class CvUIBookStyleController : public ui::ViewController
{
public:
    CvUIBookStyleController();
    // The fonts offered for EPUB books.
    virtual QStringList fontList() const { return {}; }
};
