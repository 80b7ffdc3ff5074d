#pragma once
// A view handle over a fake engine with counted reader callbacks, laid out in continuous mode so
// that many small pages are visible at once.

#include "pdf/view/DisplayModel.h"
#include "pdf/view/PdfModel.h"
#include "pdf/view/PdfRenderContext.h"
#include "pdf/view/PdfView.h"

#include "pdf/view/FakeEngine.h"
#include "pdf/view/FakeReader.h"

namespace vltest {

struct OpenView
{
    FakeReader reader;
    FakeEngine *engine = nullptr;
    PdfModel *handle = nullptr;

    // 10 % zoom: 612 x 792 points become 82 x 106 pixels; a 200 x 2000 area shows pages 1..15.
    OpenView(PdfRenderContext *context, int pages, int mode = 4, float zoom = 10, ISize area = { 200, 2000 })
    {
        engine = FakeEngine::Uniform(pages);
        PdfViewCallbacks table = reader.table();
        handle = PdfViewOpenWithEngine(context, engine, &table, mode, 1, area.width, area.height);
        PdfViewSetNoAutoRender(handle, 1);
        PdfViewSetZoom(handle, 0, zoom);
        PdfViewGoToPage(handle, 1);
    }
    ~OpenView()
    {
        if (handle)
            PdfViewClose(handle);
    }
    void close()
    {
        PdfViewClose(handle);
        handle = nullptr;
    }
    DisplayModel *model() const { return PdfViewGetDisplayModel(handle); }
    float zoomOf(int page) const
    {
        float z = 0;
        PdfViewGetPageZoom(handle, page, &z);
        return z;
    }
    void request(int page, int level = 0, int column = 0, int row = 0, int smooth = 1, float zoom = -1)
    {
        PdfViewRequestRender(handle, page, 0, level, column, row, smooth, zoom < 0 ? zoomOf(page) : zoom);
    }
};

} // namespace vltest
