#pragma once
// The notebook pane of the benchmarks: a store in a temporary folder holding the generated
// notebook "T" (NotebookTrees.h), and the pane on it in a workspace view `width` points wide, in
// the view mode given (0 the outline, 1 the map) and, when given, with both views or not. The
// pane goes before the store.
#include "bench/TemporaryHome.h"
#include "bench/notebook/NotebookTrees.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/View.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <functional>

#include <memory>
#include <optional>

namespace notebookbench {

struct PaneOnTrees
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> services;
    std::shared_ptr<ui::View> workspace;
    std::shared_ptr<NoteSearchViewController> pane;

    PaneOnTrees(const QString &book, int count, unsigned seed, bool rootList, int viewMode,
        std::optional<bool> bothViews, qreal width)
    {
        services = std::make_unique<AppStoreServices>(dir.path());
        AppStoreServices::setCurrent(services.get());
        seedNotebookTrees(*services->managedObjectContext(), book, count, seed, rootList);
        CvModelTool::sharedInstance()->savedb();

        fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
        defaults.setInteger(viewMode, NoteSearchViewController::kNoteViewModeKey);
        if (bothViews)
            defaults.setBool(*bothViews, NoteSearchViewController::kNoteViewMixModeKey);
        pane = std::make_shared<NoteSearchViewController>();
        pane->setCurrTopic(QStringLiteral("T"));
        workspace = std::make_shared<ui::View>(QRectF(0, 0, width, 800));
        pane->view()->setFrame(workspace->bounds());
        workspace->addSubview(pane->sharedView());
        pane->beginAppearanceTransition(true, false);
        pane->endAppearanceTransition();
    }
    ~PaneOnTrees()
    {
        pane.reset();
        AppStoreServices::setCurrent(nullptr);
    }
    PaneOnTrees(const PaneOnTrees &) = delete;
    PaneOnTrees &operator=(const PaneOnTrees &) = delete;
};

// The benchmarks' main. The application lives in it, and `releasePane` lets the pane go before
// the application does: the web engine's shared GL context must outlive the pane.
inline int runPaneBenchmarks(int argc, char **argv, const std::function<void()> &releasePane)
{
    vlbench::useTemporaryHome();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    releasePane();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

} // namespace notebookbench
