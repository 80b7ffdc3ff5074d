// Note cards measured against the same cards filled, in the same run:
//   Measure: FootNoteView::fillNote(false) on 1,000 cards of a mixed notebook (titles, text and
//            rich-text comments, pictures, rendered HTML comments, child rows, recordings): the
//            height of each card without a view.
//   Reference: fillNote(true) on the same cards: every view built, pictures decoded and blended;
//            the cards stand outside a note line, so HTML renders are not asked for.
// Goal: measuring at least 5x faster than filling (counter "ratio" at most 0.2), and measuring
// makes no view (counter "views" 0).
#include "bench/AgainstReference.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "notes/FootNoteView.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"

#include "base/MD5Additions.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

namespace {

constexpr int kCards = 1000;
const QString kBook = QString(32, QLatin1Char('a'));

QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(40, 160, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> services;
    std::vector<std::shared_ptr<FootNoteView>> cards;
    Fixture()
    {
        services = std::make_unique<AppStoreServices>(dir.path());
        AppStoreServices::setCurrent(services.get());
        CvModelTool &tool = *CvModelTool::sharedInstance();
        const QByteArray picture = png(400, 240);
        const QString pictureHash = DataMD5Hex(picture);
        tool.setMedia(picture, pictureHash);
        auto context = tool.managedObjectContext();
        for (int i = 0; i < kCards; ++i) {
            auto n = store::recordCast<CvBookNote>(context->insertNewObject("BookNote"));
            n->setNoteid(QStringLiteral("n%1").arg(i));
            n->setTopicid(QStringLiteral("T"));
            n->setBookmd5(kBook);
            n->setStartpage(1 + i % 50);
            n->setNotetitle(
                i % 3 ? QStringLiteral("Card %1 on light and sugar in the leaf").arg(i) : QString());
            QVariantList items;
            items << QVariantMap { { "type", "TextNote" },
                { "text",
                    QStringLiteral("Comment %1: chlorophyll absorbs red and blue light #bio").arg(i) } };
            if (i % 2 == 0)
                items << QVariantMap { { "type", "PaintNote" }, { "paint", pictureHash },
                    { "size", QSizeF(400, 240) } };
            if (i % 4 == 1)
                items << QVariantMap { { "type", "HtmlNote" }, { "html", "<p>rendered</p>" },
                    { "htmlSize", QSizeF(530, 200) } };
            if (i % 5 == 0)
                items << QVariantMap { { "type", "AudioNote" }, { "audio", "sound" } };
            n->setNotes(items);
            if (i > 0 && i % 3 == 0)
                n->setMindlinks(QStringLiteral("n%1").arg(i - 1));
        }
        tool.savedb();
        for (int i = 0; i < kCards; ++i) {
            cards.push_back(std::make_shared<FootNoteView>(
                tool.getNoteFromId(QStringLiteral("n%1").arg(i)), QRectF(0, 100, 300, 1)));
        }
    }
    ~Fixture()
    {
        cards.clear();
        AppStoreServices::setCurrent(nullptr);
    }
};

void BM_MeasureAgainstFill(benchmark::State &state)
{
    Fixture f;
    int views = 0;
    vlbench::againstReference(
        state,
        [&] {
            for (const auto &card : f.cards)
                card->fillNote(false);
            views = 0;
            for (const auto &card : f.cards)
                views += int(card->noteFrameView()->subviews().size());
        },
        [&] {
            for (const auto &card : f.cards)
                card->fillNote(true);
        },
        "fill_ms");
    state.counters["views"] = views;
}
BENCHMARK(BM_MeasureAgainstFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
