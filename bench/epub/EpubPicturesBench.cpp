// A chapter folder of 2,000 files (pictures, chapters, style sheets and note pictures):
//   PictureDoubleClick: a double click on the chapter's picture (the page asked for a note and for a
//                       picture at the point), up to the photo list handed to the photo browser,
//                       against a plain QDirIterator walk of the same folder, in the same run.
//   PictureFromAnswer:  the same from the page's answer (the picture's path) on.
// The double click must cost at most 1.5 times the plain walk.
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "bench/epub/EpubBenchLoads.h"
#include "epub/EPubWebView.h"
#include "platform/uikit/PhotoBrowser.h"

#include <benchmark/benchmark.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kFiles = 2000;

struct PictureFolder
{
    QTemporaryDir dir;
    QString chapter = dir.filePath(QStringLiteral("chapter.xhtml"));
    PictureFolder()
    {
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        picture.save(dir.filePath(QStringLiteral("shown.png")));
        for (int i = 1; i < kFiles - 1; ++i) {
            const QString n = QString::number(i);
            QString name;
            switch (i % 4) {
            case 0:
                name = QStringLiteral("p") + n + QStringLiteral(".png");
                break;
            case 1:
                name = QStringLiteral("c") + n + QStringLiteral(".xhtml");
                break;
            case 2:
                name = QStringLiteral("s") + n + QStringLiteral(".css");
                break;
            default:
                name = QStringLiteral("media_0123456789abcdef0123456789abcdef") + n + QStringLiteral(".png");
            }
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
        QFile f(chapter);
        f.open(QIODevice::WriteOnly);
        f.write("<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml'><head>"
                "<title>c</title></head><body><p>A picture:</p><p><img id='shown' src='shown.png' "
                "style='position: fixed; left: 100px; top: 100px; width: 400px; height: "
                "400px'/></p></body></html>");
    }
};

// The reference: every file of the folder and its subfolders, by a plain walk.
QStringList plainWalk(const QString &folder)
{
    QStringList paths;
    QDirIterator walk(folder, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext())
        paths.append(walk.next());
    return paths;
}

struct Pictures : vlbench::PageViewLoad
{
    int listed = 0;
    void holdPhotoBrowser(const std::shared_ptr<ui::PhotoBrowser> &browser) override
    {
        if (browser)
            listed = browser->photoCount();
    }
};

void BM_PictureDoubleClick(benchmark::State &state)
{
    PictureFolder &folder = vlbench::keptForTheRun<PictureFolder>();
    Pictures pictures;
    EPubWebView view(QRectF(0, 0, 1000, 700));
    view.setPageLayout(0);
    view.setBookFolder(folder.dir.path());
    view.setControllerThatObserves(&pictures);
    if (!vlbench::loadPageView(view, pictures, folder.chapter))
        std::abort();
    const QPointF at(300, 300); // inside the picture
    int walked = 0;
    vlbench::againstReference(
        state,
        [&] {
            view.doubleTapRecognized(at);
            if (!view.photoBrowser())
                std::abort();
            view.photoBrowser()->close();
        },
        [&] { walked = int(plainWalk(folder.dir.path()).size()); }, "plain_walk_ms");
    view.setControllerThatObserves(nullptr);
    state.counters["pictures"] = pictures.listed;
    state.counters["files"] = walked;
    std::printf("a double click on a picture within 1.5 times a plain walk of its folder: %s\n",
        state.counters["ratio"] <= 1.5 ? "holds" : "DOES NOT HOLD");
}

} // namespace

void BM_PictureFromAnswer(benchmark::State &state)
{
    PictureFolder &folder = vlbench::keptForTheRun<PictureFolder>();
    Pictures pictures;
    EPubWebView view(QRectF(0, 0, 1000, 700));
    view.setBookFolder(folder.dir.path());
    view.setControllerThatObserves(&pictures);
    const QString shown = folder.dir.filePath(QStringLiteral("shown.png"));
    vlbench::againstReference(
        state,
        [&] {
            if (!view.viewPicture(shown, false))
                std::abort();
            view.photoBrowser()->close();
        },
        [&] { plainWalk(folder.dir.path()); }, "plain_walk_ms");
    view.setControllerThatObserves(nullptr);
    std::printf("the photo list from the page's answer within 1.5 times a plain walk of its folder: %s\n",
        state.counters["ratio"] <= 1.5 ? "holds" : "DOES NOT HOLD");
}

BENCHMARK(BM_PictureFromAnswer)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureDoubleClick)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return vlbench::runWebBenchmarksInTemporaryHome(argc, argv);
}
