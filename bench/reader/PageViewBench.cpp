// The marks of a page with 300 notes (100 text, 100 area, 100 lasso, all fill types and colours)
// drawn by the page view (drawSelLayer: page-to-view conversion of every piece through the engine,
// colours from each note's style, fills and strokes) against the same fills and strokes drawn
// directly with QPainter from geometry and colours prepared beforehand. Both draw into a cleared
// image of the selection layer's size with antialiasing, back to back in each iteration (order
// alternating). "qpainter_ms" is the reference and "ratio" ours over it. Goal: ratio within 1.5.
// A second benchmark times one hit test at the page's centre over the same notes.
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "support/PdfBuilder.h"

#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "pdf/view/PageCoords.h"
#include "pdf/view/PdfRenderContext.h"
#include "pdf/view/PdfView.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "reader/PDFPageView.h"
#include "reader/PDFSelView.h"
#include "reader/SelectionDrawing.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kNotes = 300;
constexpr double kW = 600, kH = 800;

// The store and the user defaults live in a temporary home for the run, never the user's own.
QGuiApplication &application()
{
    return vlbench::guiApplicationInTemporaryHome("bench_pageview");
}

// One note as the reference draws it: view geometry and colours worked out beforehand.
struct PreparedMark
{
    QRectF rect;
    QPolygonF polygon;
    bool text = false;
    QColor pen, fill;
};

struct Page
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> store;
    PdfModel *handle = nullptr;
    std::shared_ptr<PDFPageView> view;
    QList<PreparedMark> prepared;

    Page()
    {
        const QString path = QDir(dir.path()).filePath("page.pdf");
        vltest::PdfBuilder::writeFile(
            path.toStdString(), vltest::PdfBuilder::simpleDocument(1, int(kW), int(kH)));
        store = std::make_unique<AppStoreServices>(QDir(dir.path()).filePath("store"));
        AppStoreServices::setCurrent(store.get());
        const std::u16string wide = path.toStdU16String();
        handle = PdfViewOpen(PdfRenderContextCreate(), wide.c_str(), nullptr, 1, 1, 800, 1000);
        PdfViewSetNoAutoRender(handle, 1);
        view = std::make_shared<PDFPageView>(1, handle, QSizeF(kW, kH), nullptr);

        const char *fills[] = { "0", "1", "2", "" };
        PDFPageView::NoteList notes;
        for (int i = 0; i < kNotes; ++i) {
            const int kind = i % 3; // 0 text, 1 area, 2 lasso
            const double x = 20 + (i * 37) % 420, y = 40 + (i * 53) % 680;
            QRectF rect = kind == 0 ? QRectF(x, y, 150, 12) : QRectF(x, y, 80, 60);
            QVariantMap piece { { QStringLiteral("pageNo"), 1 }, { QStringLiteral("rect"), rect } };
            if (kind == 2) {
                piece.insert(QStringLiteral("path"),
                    QVariantList { rect.topLeft(), QPointF(rect.right(), rect.top() + 10), rect.bottomRight(),
                        QPointF(rect.center().x(), rect.bottom() - 5), rect.bottomLeft() });
            }
            const QString style
                = QStringLiteral("tarnel-annotation%1%2").arg(QLatin1String(fills[i % 4])).arg(i % 16, 0, 16);
            auto note = store::recordCast<CvBookNote>(
                store->managedObjectContext()->insertNewObject(QStringLiteral("BookNote")));
            note->setNoteid(QStringLiteral("N%1").arg(i));
            note->setHighlight_style(style);
            note->setUserData({ { QStringLiteral("selLst"), QVariantList { piece } },
                { QStringLiteral("texSelMode"), kind == 0 } });
            notes << note;

            PreparedMark mark;
            mark.rect = PageCoords::cvtRectToView(rect, 1, QSizeF(kW, kH), handle);
            for (const QVariant &p : piece.value(QStringLiteral("path")).toList())
                mark.polygon << PageCoords::cvtToView(p.toPointF(), 1, QSizeF(kW, kH), handle);
            mark.text = kind == 0;
            const auto colours = SelectionDrawing::noteColours(*note, mark.text, 0.5);
            mark.pen = colours.pen;
            mark.fill = colours.fill;
            prepared << mark;
        }
        view->setBookNotes(notes);
    }
    ~Page()
    {
        view.reset();
        PdfViewClose(handle);
        AppStoreServices::setCurrent(nullptr);
    }
};

Page &page()
{
    static Page p;
    return p;
}

QImage &layerImage()
{
    static QImage image(int(kW + 200), int(kH + 200), QImage::Format_ARGB32_Premultiplied);
    return image;
}

void oursPass()
{
    QImage &image = layerImage();
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    page().view->drawSelLayer(p, page().view->selView()->bounds());
}

void referencePass()
{
    QImage &image = layerImage();
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(100, 100);
    for (const PreparedMark &m : page().prepared) {
        if (m.fill.alpha() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(m.fill);
            if (m.polygon.isEmpty())
                p.drawRect(m.rect);
            else
                p.drawPolygon(m.polygon);
        }
        if (m.pen.alpha() > 0) {
            p.setPen(QPen(m.pen, 2, Qt::SolidLine, Qt::FlatCap));
            p.setBrush(Qt::NoBrush);
            if (m.text)
                p.drawLine(QLineF(m.rect.bottomLeft(), m.rect.bottomRight()));
            else if (m.polygon.isEmpty())
                p.drawRect(m.rect);
            else
                p.drawPolygon(m.polygon);
        }
    }
}

void BM_DrawSelLayer300Notes(benchmark::State &state)
{
    application();
    if (!PdfViewIsOpen(page().handle)) {
        state.SkipWithError("the generated page could not be opened");
        return;
    }
    vlbench::againstReference(state, oursPass, referencePass, "qpainter_ms");
}

void BM_HitNoteOn300Notes(benchmark::State &state)
{
    application();
    PDFPageView &view = *page().view;
    const QPointF centre = view.viewToCvt(QPointF(kW / 2, kH / 2));
    for (auto _ : state)
        benchmark::DoNotOptimize(view.hitNote(centre, false));
}

} // namespace

BENCHMARK(BM_DrawSelLayer300Notes)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitNoteOn300Notes)->Unit(benchmark::kMicrosecond);
