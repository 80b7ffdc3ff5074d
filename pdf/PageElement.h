// PageElement: something placed on a page that the reader can act on (a link or a text comment).
// Elements answered by the engine are owned by the caller; the library objects they refer to stay
// the engine's and live as long as the engine.
#pragma once

#include "pdf/PdfGeometry.h"

#include <memory>
#include <vector>

class PageDestination;

class PageElement
{
public:
    virtual ~PageElement() = default;

    // Page coordinates, width and height >= 0.
    virtual DRect GetRect() const = 0;
    // UTF-16, allocated with malloc (free with MemFree/free), or null.
    virtual char16_t *GetValue() const = 0;
    virtual int GetPageNo() const = 0;
    virtual PageDestination *AsLink() { return nullptr; }
};

using PageElementList = std::vector<std::unique_ptr<PageElement>>;
