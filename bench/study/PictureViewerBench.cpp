// The note picture viewer opened on a notebook of 2,000 notes holding 5,000 drawing comments
// (addresses in viewer order, one photo item each, the browser presented and its first picture
// shown), against the bare store query of the notebook's notes with pictures in the same run.
//
// Ours: ViewNotePicture on the first drawing, until the browser shows that picture. Reference:
// CvModelTool::getTopicNotesContainsPicture over the same notebook. Between pairs (untimed) the
// viewer closes. "query_ms" is the reference and "ratio" ours over it. Goal: ratio within 1.5.
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"

#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "notebook/NoteSearchViewController.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Context.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "review/NotePicturePhoto.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kNotes = 2000;
constexpr int kDrawings = 5000;
const QString kTopic = QStringLiteral("PICTURES");

QByteArray png(QColor colour)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Workspace
{
    std::unique_ptr<AppStoreServices> store;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 800));
    std::shared_ptr<CvUIDetailViewController> pane = std::make_shared<CvUIDetailViewController>();
    std::shared_ptr<CvUIRidovezuzeController> board = std::make_shared<CvUIRidovezuzeController>();
    QString first;

    Workspace()
    {
        store = std::make_unique<AppStoreServices>(fnd::StandardFolders::dataFolder());
        AppStoreServices::setCurrent(store.get());
        store->applicationDidFinishLaunching();
        CvModelTool *tool = CvModelTool::sharedInstance();
        store::Context &context = *store->managedObjectContext();
        auto topic = store::recordCast<CvTopic>(context.insertNewObject(QStringLiteral("Topic")));
        topic->setTopicid(kTopic);
        const QColor colours[] = { Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan };
        QStringList media;
        for (int i = 0; i < 5; ++i) {
            media << QStringLiteral("media-%1").arg(i);
            tool->setMedia(png(colours[i]), media.last());
        }
        // 5,000 drawings over 2,000 notes (three on every second note, two on the others), a text
        // comment between them.
        const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        int drawings = 0;
        for (int i = 0; i < kNotes; ++i) {
            const int here = i % 2 == 0 ? 3 : 2;
            QVariantList items;
            QString list;
            for (int k = 0; k < here && drawings < kDrawings; ++k, ++drawings) {
                const QString md5 = media.at(drawings % media.size());
                items << QVariantMap { { QStringLiteral("type"), CvBookNote::kPaintNote },
                    { QStringLiteral("paint"), md5 } }
                      << QVariantMap { { QStringLiteral("type"), CvBookNote::kTextNote },
                             { QStringLiteral("text"), QStringLiteral("drawing %1").arg(drawings) } };
                list += md5 + QLatin1Char('-');
            }
            auto note = store::recordCast<CvBookNote>(context.insertNewObject(QStringLiteral("BookNote")));
            note->setNoteid(QStringLiteral("NOTE-%1").arg(i));
            note->setTopicid(kTopic);
            note->setNote_date(start.addSecs(-i));
            note->setNotes(items);
            note->setValue(QStringLiteral("media_list"), list);
        }
        tool->savedb();
        first = QStringLiteral("NOTE-0");
        board->setDetailController(pane);
        board->view()->setFrame(window->bounds());
        window->addSubview(board->sharedView());
        window->makeKeyAndVisible();
        board->fSearchViewController->setCurrTopic(kTopic);
    }
    ~Workspace()
    {
        closeViewer();
        board.reset();
        pane.reset();
        window.reset();
        ActiveReader::setReader(nullptr);
        AppStoreServices::setCurrent(nullptr);
    }
    void closeViewer()
    {
        if (ui::PhotoBrowser *browser = board->photoBrowser())
            browser->close(false);
    }
    // Opens the viewer on the first drawing and waits until the browser shows it.
    bool openAndShowFirst()
    {
        fnd::NotificationCenter::defaultCenter().post(outline::kViewNotePicture, nullptr,
            { { QStringLiteral("noteid"), first }, { QStringLiteral("commentindex"), 0 } });
        window->layoutIfNeeded();
        ui::PhotoBrowser *browser = board->photoBrowser();
        if (!browser || browser->photoCount() != kDrawings)
            return false;
        QDeadlineTimer deadline(30000);
        while (!browser->imageViewAtIndex(0) || browser->imageViewAtIndex(0)->image().isNull()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    int query() { return int(CvModelTool::sharedInstance()->getTopicNotesContainsPicture(kTopic).size()); }
};

void BM_PictureViewerOverFiveThousandDrawings(benchmark::State &state)
{
    auto workspace = std::make_unique<Workspace>();
    bool failed = false;
    vlbench::againstReference(
        state, [&] { failed |= !workspace->openAndShowFirst(); },
        [&] { failed |= workspace->query() != kNotes; }, "query_ms", [&] { workspace->closeViewer(); });
    if (failed)
        state.SkipWithError("the viewer did not show the first drawing, or the query missed notes");
    workspace.reset();
}

} // namespace

BENCHMARK(BM_PictureViewerOverFiveThousandDrawings)
    ->Iterations(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The web engine is linked: the application lives in main (see WebBenchRun.h).
int main(int argc, char **argv)
{
    return vlbench::runWebBenchmarksInTemporaryHome(argc, argv);
}
