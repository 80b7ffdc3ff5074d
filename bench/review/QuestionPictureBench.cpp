// The question settings' picture against plain drawing, in the same run:
//   Measure: one change of the ticked parts (the title, the passage and a picture comment) to the
//            mask editor's new picture: the parts copied into a note made for the picture, drawn
//            as a map node 700 points wide at zoom 0.5, filled with the notebook colour and handed
//            to the editor. This is the stall a user feels on each tick.
//   Reference: QPainter drawing the same title, passage and picture into an image of that size.
// Goal: within 3x of the reference (counter "ratio" at most 3). The blur the masks show (a JPEG
// of quality 0.01, box-blurred) runs off the main thread; its time is printed ("blur_ms").
#include "base/media/BlurredCopy.h"
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/store/Context.h"
#include "platform/uikit/TableView.h"
#include "review/MaskEditController.h"
#include "review/QuestionIndexViewController.h"
#include "review/QuestionPicture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>

namespace {

const QString kTitle = QStringLiteral("Which orchard keeps its quinces through the winter?");
const QString kPassage = QStringLiteral(
    "Vellum quinces keep all winter in a cool loft, wrapped one by one, and ripen slowly until spring.");

QImage drawing()
{
    QImage image(400, 240, QImage::Format_RGB32);
    image.fill(QColor(40, 160, 60));
    QPainter(&image).fillRect(40, 40, 200, 120, QColor(200, 200, 40));
    return image;
}

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> services;
    std::shared_ptr<CvBookNote> note;
    std::shared_ptr<QuestionIndexViewController> screen;
    Fixture()
    {
        services = std::make_unique<AppStoreServices>(dir.path());
        AppStoreServices::setCurrent(services.get());
        CvModelTool &tool = *CvModelTool::sharedInstance();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        drawing().save(&buffer, "PNG");
        tool.setMedia(png, QStringLiteral("0123456789abcdef0123456789abcdef"));
        auto context = tool.managedObjectContext();
        note = std::dynamic_pointer_cast<CvBookNote>(context->insertNewObject(QStringLiteral("BookNote")));
        note->setNoteid(QStringLiteral("n1"));
        note->setTopicid(QStringLiteral("T1"));
        note->setNotetitle(kTitle);
        note->setHighlight_text(kPassage);
        note->setNotes({ QVariantMap { { "type", "PaintNote" },
            { "paint", "0123456789abcdef0123456789abcdef" }, { "size", QSizeF(400, 240) } } });
        tool.savedb();
        screen = std::make_shared<QuestionIndexViewController>();
        screen->setNote(note);
        screen->view()->setFrame(QRectF(0, 0, 768, 550));
        screen->viewWillLayoutSubviews();
        for (int row : { 1, 2 })
            screen->tableView()->selectRowAtIndexPath(
                ui::IndexPath::forRow(row, 0), false, ui::TableView::ScrollPosition::None);
    }
};

void BM_TickToEditorPicture(benchmark::State &state)
{
    Fixture f;
    f.screen->updateQuestionImage();
    const QSizeF size = f.screen->maskController()->image().size();
    const QImage picture = drawing();
    vlbench::againstReference(
        state, [&] { f.screen->updateQuestionImage(); },
        [&] {
            QImage out(size.toSize(), QImage::Format_ARGB32_Premultiplied);
            out.fill(Qt::white);
            QPainter p(&out);
            QFont font;
            font.setPixelSize(24);
            p.setFont(font);
            p.drawText(QRectF(20, 20, size.width() - 40, 60), Qt::TextWordWrap, kTitle);
            p.drawText(QRectF(20, 90, size.width() - 40, 80), Qt::TextWordWrap, kPassage);
            p.drawImage(QRectF(20, 180, 200, 120), picture);
        },
        "qpainter_ms");
    const QImage shown = f.screen->maskController()->image().qimage();
    state.counters["picture_w"] = shown.width();
    state.counters["picture_h"] = shown.height();
    state.counters["blur_ms"] = 1000 * vlbench::seconds([&] {
        benchmark::DoNotOptimize(BlurredCopy::make(shown, MaskEditController::kBlurStrength));
    });
}
BENCHMARK(BM_TickToEditorPicture)->UseManualTime()->Unit(benchmark::kMillisecond);

// The part of that stall spent drawing the parts (the note made for the picture, its node measured
// and drawn), without handing the picture to the editor.
void BM_PartsPicture(benchmark::State &state)
{
    Fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(QuestionPicture::render(*f.note, { 0, 1, 2 }));
}
BENCHMARK(BM_PartsPicture)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vlbench::useTemporaryHome();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
