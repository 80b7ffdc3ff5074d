#pragma once
// The engine tile mode over a real document: a text page opened by the engine with the reader's
// kind of render callbacks (PageBitmap handles), on a render context of the test's own, either
// threaded or served step by step, and a page view sized to the page at the engine's page zoom,
// its tile container shown.
#include "reader/NoteFixture.h"
#include "reader/PageFixtures.h"

#include "pdf/view/PdfRenderContext.h"
#include "pdf/view/PdfView.h"
#include "platform/uikit/View.h"
#include "reader/PDFPageView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vltest {

struct TileDocument
{
    explicit TileDocument(PdfRenderContext::Mode mode, int w = 400, int h = 600)
        : context(mode)
        , callbacks(pageBitmapCallbacks())
    {
        const QString path = writeTextPage("tiles.pdf", w, h, 0);
        const std::u16string wide(path.toStdU16String());
        // 400 x 600 fits a 400 x 600 area at zoom 1: tile pixels and page view points coincide.
        handle = PdfViewOpen(&context, wide.c_str(), &callbacks, 1, 1, w, h);
        PdfViewSetNoAutoRender(handle, 1);
        PdfViewSetZoom(handle, 0, -1);
        PdfViewGoToPage(handle, 1);
        PdfViewGetPageZoom(handle, 1, &zoom);
        view = std::make_shared<PDFPageView>(1, handle, QSizeF(w * zoom, h * zoom), nullptr);
        view->containerView()->setHidden(false);
    }
    ~TileDocument()
    {
        view.reset();
        PdfViewClose(handle);
    }
    // Tile layers and the highlight layer of the container, bottom to top.
    const QList<ui::LayerPtr> &layers() const { return view->containerView()->layer()->sublayers(); }

    FakeAppServices services;
    PdfRenderContext context;
    PdfViewCallbacks callbacks;
    PdfModel *handle = nullptr;
    float zoom = 0;
    std::shared_ptr<PDFPageView> view;
};

} // namespace vltest
