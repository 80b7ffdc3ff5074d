#pragma once
// A bridge over a view handle for tests: over an engine the test made (fake or real) or over a
// file, with the counted reader callbacks of FakeReader and a render context of its own. Pieces
// and selections are built with the helpers below.

#include "pdf/view/PdfModel.h"
#include "pdf/view/PdfObjCAPI.h"
#include "pdf/view/PdfRenderContext.h"
#include "pdf/view/PdfView.h"

#include "pdf/view/FakeReader.h"

#include <QPointF>
#include <QRectF>

#include <memory>
#include <string>

namespace vltest {

struct Bridge
{
    PdfRenderContext context;
    FakeReader reader;
    PdfModel *handle = nullptr;
    std::unique_ptr<PdfObjCAPI> api;

    // Takes the engine.
    explicit Bridge(BaseEngine *engine, const PdfViewCallbacks *callbacks = nullptr)
    {
        const PdfViewCallbacks table = callbacks ? *callbacks : reader.table();
        handle = PdfViewOpenWithEngine(&context, engine, &table, 1, 1, 800, 1000);
        start();
    }
    explicit Bridge(const std::string &path, const PdfViewCallbacks *callbacks = nullptr)
    {
        const PdfViewCallbacks table = callbacks ? *callbacks : reader.table();
        const std::u16string wide(path.begin(), path.end());
        handle = PdfViewOpen(&context, wide.c_str(), &table, 1, 1, 800, 1000);
        start();
    }
    ~Bridge()
    {
        api.reset();
        PdfViewClose(handle);
    }
    PdfObjCAPI *operator->() const { return api.get(); }

private:
    void start()
    {
        PdfViewSetNoAutoRender(handle, 1);
        api = std::make_unique<PdfObjCAPI>(handle);
    }
};

// A selection piece in the value form notes keep it in.
inline QVariantMap piece(int page, const QRectF &rect, const QVariantList &path = {})
{
    QVariantMap map { { QStringLiteral("pageNo"), page }, { QStringLiteral("rect"), rect } };
    if (!path.isEmpty())
        map.insert(QStringLiteral("path"), path);
    return map;
}

// The same piece typed, as the bridge takes it.
inline SelectionPiece typedPiece(int page, const QRectF &rect, const QList<QPointF> &path = {})
{
    SelectionPiece p;
    p.pageNo = page;
    p.rect = rect;
    p.path = path;
    return p;
}

inline _PDF_Selection selection(int startPage, QPointF start, int endPage, QPointF end)
{
    _PDF_Selection s;
    s.startPage = startPage;
    s.startCVTPoint = start;
    s.endPage = endPage;
    s.endCVTPoint = end;
    return s;
}

} // namespace vltest
