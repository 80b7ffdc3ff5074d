// One step of dragging the end of the focus note's selection on a dense page (US Letter, 54 lines
// of text, one note a line): the reader's handle drag moves the end by a line (the engine selects
// the new range, the visible page takes its notes from the store again and redraws them), then the
// page's highlight layer is painted once. The reference, in the same run, asks the engine for the
// same range once and paints the same layer once. "reference_ms" is the reference and "ratio" ours
// over it. Goal: ratio within 1.5.
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "support/PdfBuilder.h"

#include "base/views/SelectionPanGesture.h"
#include "model/AppStoreServices.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "pdf/view/PdfObjCAPI.h"
#include "pdf/view/PdfRenderContext.h"
#include "pdf/view/PdfView.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/FocusNote.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PDFSelView.h"
#include "reader/ReaderDocument.h"
#include "reader/SelectionGestures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double kW = 612, kH = 792;
constexpr int kLines = 54;
constexpr char kBook[] = "0123456789abcdef0123456789abcdef";
// Baseline of 0-based line k: 760 - 13 k (page coordinates).
double baseline(int line)
{
    return 760 - 13.0 * line;
}

QGuiApplication &application()
{
    return vlbench::guiApplicationInTemporaryHome("bench_selectiondrag");
}

struct DensePage
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> store;
    PdfModel *handle = nullptr;
    std::shared_ptr<BookViewController> reader;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, kW, kH));
    std::shared_ptr<ui::View> readerView = std::make_shared<ui::View>(QRectF(0, 0, kW, kH));
    std::shared_ptr<PDFPageScrollView> container;
    std::shared_ptr<SelectionPanGesture> pan;
    PDFPageView *view = nullptr;
    int touch = 0;
    double time = 10;
    int step = 0;
    QPointF handlePoint; // where the drag took the end, window coordinates
    QImage layer { int(kW + 200), int(kH + 200), QImage::Format_ARGB32_Premultiplied };

    DensePage()
    {
        const QString path = QDir(dir.path()).filePath("dense.pdf");
        vltest::PdfBuilder::writeFile(path.toStdString(), vltest::PdfBuilder::textDocument(2));
        store = std::make_unique<AppStoreServices>(QDir(dir.path()).filePath("store"));
        AppStoreServices::setCurrent(store.get());
        const std::u16string wide = path.toStdU16String();
        handle = PdfViewOpen(PdfRenderContextCreate(), wide.c_str(), nullptr, 1, 1, 800, 1000);
        PdfViewSetNoAutoRender(handle, 1);

        auto context = store->managedObjectContext();
        auto book = store::recordCast<CvBook>(context->insertNewObject(QStringLiteral("Book")));
        book->setMd5(QString::fromLatin1(kBook));
        // One note a line; note 10 runs from line 10 to line 30 and is the one dragged.
        for (int line = 0; line < kLines; ++line) {
            auto note = store::recordCast<CvBookNote>(context->insertNewObject(QStringLiteral("BookNote")));
            note->setNoteid(QStringLiteral("N%1").arg(line));
            note->setTopicid(QStringLiteral("T1"));
            note->setBookmd5(QString::fromLatin1(kBook));
            note->setHighlight_style(QStringLiteral("tarnel-annotation%1").arg(line % 16, 0, 16));
            note->setHighlight_text(QStringLiteral("line %1").arg(line + 1));
            note->setStartpage(1);
            note->setEndpage(1);
            note->setStartpos(QStringLiteral("60.000000,%1").arg(baseline(line) + 3, 0, 'f', 6));
            const int last = line == 10 ? 30 : line;
            note->setEndpos(QStringLiteral("300.000000,%1").arg(baseline(last) + 3, 0, 'f', 6));
        }
        context->save(nullptr);

        reader = std::make_shared<BookViewController>();
        reader->document().setHandle(handle);
        reader->setCurrBook(book);
        reader->setCurrentBook(QString::fromLatin1(kBook), QStringLiteral("T1"));
        reader->setView(readerView);
        window->addSubview(readerView);
        container = std::make_shared<PDFPageScrollView>(QRectF(0, 0, kW, kH));
        container->setUserInteractionEnabled(false);
        readerView->addSubview(container);
        reader->layout().configurePage(container, 0);
        container->displayImage(handle, QSizeF(kW, kH));
        view = container->imageView();
        view->setBookNotes(
            reader->layout().getBookNotes(QString::fromLatin1(kBook), QStringLiteral("T1"), 1));
        view->refreshUserLayer();

        pan = std::make_shared<SelectionPanGesture>([this](ui::GestureRecognizer &g) {
            if (g.state() == ui::GestureRecognizer::State::Began)
                reader->selectionGestures().selectionPanBegan(g);
            else if (g.state() == ui::GestureRecognizer::State::Changed)
                reader->selectionGestures().selectionPanChanged(g);
        });
        readerView->addGestureRecognizer(pan);
    }
    ~DensePage()
    {
        if (touch)
            window->cancelTouch(touch, time += 0.02);
        container->removeFromSuperview();
        container.reset();
        reader.reset();
        PdfViewClose(handle);
        AppStoreServices::setCurrent(nullptr);
    }
    // Focuses the long note and takes its end: false when its handle did not grab it.
    bool grabEnd()
    {
        std::shared_ptr<CvBookNote> dragged;
        for (const auto &note : view->bookNotes())
            if (note->noteid() == QStringLiteral("N10"))
                dragged = note;
        if (!dragged)
            return false;
        reader->focus().setNote(dragged);
        const QVariantList list = dragged->userData().value(QStringLiteral("selLst")).toList();
        if (list.isEmpty())
            return false;
        const QRectF last = view->cvtRectToView(list.last().toMap().value(QStringLiteral("rect")).toRectF());
        handlePoint = view->convertPointTo(last.bottomRight() + QPointF(0, 5), nullptr);
        touch = window->beginTouch(handlePoint, time += 0.02);
        window->moveTouch(touch, handlePoint + QPointF(0, 11), time += 0.02); // past the pan's hysteresis
        return reader->selectionGestures().selState().selType == 2
            && reader->selectionGestures().selState().note == dragged;
    }
    void paintLayer()
    {
        layer.fill(Qt::transparent);
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        view->drawSelLayer(p, view->selView()->bounds());
    }
    // Ours: the end moves down or back up by a line, then the layer is painted.
    void dragStep()
    {
        const double dy = (++step % 2) ? 13 : 0;
        window->moveTouch(touch, handlePoint + QPointF(2, dy), time += 0.02);
        paintLayer();
    }
    void reference()
    {
        PdfObjCAPI api(handle);
        benchmark::DoNotOptimize(api.selectTextRect(reader->selectionGestures().selState().sel, true, false));
        paintLayer();
    }
};

void BM_SelectionDragStep(benchmark::State &state)
{
    application();
    auto page = std::make_unique<DensePage>();
    if (!PdfViewIsOpen(page->handle) || !page->grabEnd()) {
        state.SkipWithError("the focus note's end could not be grabbed on the generated page");
        return;
    }
    vlbench::againstReference(
        state, [&] { page->dragStep(); }, [&] { page->reference(); }, "reference_ms");
    state.counters["notes_on_page"] = double(page->view->bookNotes().size());
    page.reset();
}

} // namespace

BENCHMARK(BM_SelectionDragStep)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
