// PageDestination: a page element that leads somewhere (a page, a web address, a file).
#pragma once

#include "pdf/PageElement.h"

struct pdf_obj;

class PageDestination : public PageElement
{
public:
    // "ScrollTo", "LaunchURL", "LaunchEmbedded", "LaunchFile", "ScrollToEx", a named action's
    // name, or null. Static or engine-owned text.
    virtual const char *GetDestType() const = 0;
    // The library object the destination refers to (engine-owned), or null.
    virtual pdf_obj *GetDestObject() const = 0;
};
