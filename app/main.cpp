// Process start: the main window with the host view of the interface, and the end-to-end
// harness options.
//   --script FILE   replay FILE's lines as input after launch (see app/ScriptRunner.h)
//   --trace FILE    append a JSON line per posted notification (see app/TraceWriter.h)
//   --probe FILE    answer what the screen shows when FILE.ask appears (see app/ScreenProbe.h)
// Both stay with this process: they are never handed to another running instance.
#include "app/AppDelegate.h"
#include "app/AppUrl.h"
#include "app/CvDragSourceView.h"
#include "app/CvUIKitView.h"
#include "app/RovudozevAppDelegate.h"
#include "app/ScreenProbe.h"
#include "app/ScriptRunner.h"
#include "app/TraceWriter.h"
#include "base/CallTrace.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/IdleMemoryTrim.h"
#include "platform/foundation/MemoryPressureWatcher.h"
#include "platform/media/MediaSetup.h"
#include "platform/services/InstanceChannel.h"
#include "platform/uikit/ViewAnimator.h"
#include "platform/web/WebSetup.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QSessionManager>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

bool hasDisplay()
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true; // the caller chose a platform (offscreen, xcb, wayland)
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

struct HarnessOptions
{
    QString script;
    QString trace;
    QString probe;
    bool ok = true;
};

// Reads the harness options from the raw arguments (before QApplication exists, so the trace can
// see the whole launch). A harness option without its file is an error.
HarnessOptions harnessOptions(int argc, char **argv)
{
    HarnessOptions options;
    for (int i = 1; i < argc; ++i) {
        QString *target = nullptr;
        if (std::strcmp(argv[i], "--script") == 0)
            target = &options.script;
        else if (std::strcmp(argv[i], "--trace") == 0)
            target = &options.trace;
        else if (std::strcmp(argv[i], "--probe") == 0)
            target = &options.probe;
        else
            continue;
        if (i + 1 >= argc) {
            std::fprintf(stderr, "vellorance: %s needs a file\n", argv[i]);
            options.ok = false;
            return options;
        }
        *target = QString::fromLocal8Bit(argv[++i]);
    }
    return options;
}

// The files and URLs of a start: every argument Qt left but the harness options and their files;
// after "--" every word is one, even if it looks like an option.
QStringList openArguments(const QStringList &arguments)
{
    QStringList words;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        if (!optionsEnded && word == QLatin1String("--"))
            optionsEnded = true;
        else if (!optionsEnded
            && (word == QLatin1String("--script") || word == QLatin1String("--trace")
                || word == QLatin1String("--probe")))
            ++i;
        else
            words.append(word);
    }
    return words;
}

// The reader pane of the study workspace, once the touch interface has made it.
CvUIDetailViewController *readerPaneOf(AppDelegate &delegate)
{
    RovudozevAppDelegate *touch = delegate.rovudozevApp();
    return touch ? touch->readerController() : nullptr;
}

// The items of this start and of every later one: files go to the file opening (and keep the
// last book from reopening), our URLs (both schemes, any case) to the URL dispatch, anything else
// is logged and ignored. An item is only ever tested as a file, never run or expanded.
void openItems(const QList<services::InstanceItem> &items, AppDelegate &delegate)
{
    QStringList files;
    for (const services::InstanceItem &item : items) {
        const bool isFile = item.kind == services::InstanceItem::Kind::File;
        if (!isFile && AppUrl::isOurScheme(item.text)) {
            qInfo("vellorance: open url %s", qPrintable(item.text));
            delegate.handleGetUrlEvent(item.text);
        } else if (isFile && QFileInfo(item.text).isFile()) {
            files << item.text;
        } else {
            qInfo("vellorance: ignoring %s %s", isFile ? "missing file" : "url", qPrintable(item.text));
        }
    }
    if (!files.isEmpty())
        delegate.openFiles(files);
}

} // namespace

constexpr int kInstanceAcknowledgeTimeoutMs = 5000;

int main(int argc, char **argv)
{
    fnd::IdleMemoryTrim::keepFewArenas(); // before any thread allocates
    ui::WebSetup::prepareProcess(); // before anything starts Qt: WebEngine reads it at start
    media::MediaSetup::prepareProcess(); // the sound backend, read when the first player is made
    if (!hasDisplay()) {
        std::fprintf(stderr,
            "vellorance: no display found. Start it from a desktop session "
            "(DISPLAY or WAYLAND_DISPLAY must be set).\n");
        return 1;
    }
    const HarnessOptions options = harnessOptions(argc, argv);
    if (!options.ok)
        return 2;
    // Views are laid out in points and a font of size 17 must be 17 points of the view tree tall,
    // whatever the screen's dots per inch: fonts are resolved at 72 dpi.
    qputenv("QT_FONT_DPI", "72");
    AppDelegate::applyLanguageOverride();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Tessaly");
    QCoreApplication::setApplicationName("Vellorance");
    QGuiApplication::setApplicationDisplayName("Vellorance");

    std::unique_ptr<TraceWriter> trace;
    if (!options.trace.isEmpty())
        trace = std::make_unique<TraceWriter>(options.trace);

    // A later start hands its files and URLs to this instance and ends. This start's own items are
    // queued too, and all are opened once the launch made the touch delegate.
    // A first instance answers from its main thread, which the web engine's start-up holds for about
    // a second (longer on a loaded machine): the wait covers that, so a second start does not
    // give up and start a second application.
    services::InstanceChannel instance;
    switch (instance.start(services::InstanceMessage::itemsFromArguments(
                               openArguments(QCoreApplication::arguments()), QDir::currentPath()),
        kInstanceAcknowledgeTimeoutMs)) {
    case services::InstanceChannel::Outcome::Delivered:
        return 0;
    case services::InstanceChannel::Outcome::Failed:
        qWarning("vellorance: running without the instance channel: %s", qPrintable(instance.errorString()));
        break;
    case services::InstanceChannel::Outcome::Listening:
        if (trace)
            trace->record(QStringLiteral("instance"), QStringLiteral("listening"));
        break;
    }

    int finalStatus = 0;
    {
        QMainWindow window;
        auto *host = new CvUIKitView(&window);
        host->setBackgroundColor(Qt::white);
        window.setCentralWidget(host);
        window.resize(1200, 800);

        AppDelegate delegate(&window, host);
        // The menu bar (Quit is its Ctrl+Q) sits above the host view, which keeps its 1200 x 800.
        if (QWidget *bar = window.menuWidget())
            window.resize(1200, 800 + bar->sizeHint().height());
        // The drag source is an invisible view of the window: drags of the reader's selection start
        // from it.
        auto *dragSource = new CvDragSourceView(host, &window);
        dragSource->resize(0, 0);
        host->setDragSourceView(dragSource);
        dragSource->setSelectionSource([&delegate]() -> QVariantMap {
            CvUIDetailViewController *reader = readerPaneOf(delegate);
            const auto book = reader ? reader->fBookViewController() : nullptr;
            return book ? book->selectionData() : QVariantMap();
        });
        // The script runner exists before launch so that `waitfor` also sees the launch steps and
        // stand-in calls; it starts replaying once the window is up.
        std::unique_ptr<ScriptRunner> script;
        if (!options.script.isEmpty()) {
            script = std::make_unique<ScriptRunner>(&window, host);
            if (!script->load(options.script))
                return 2;
        }
        if (trace || script) {
            ScriptRunner *runner = script.get();
            delegate.setStepObserver([&trace, runner](const QString &step) {
                if (trace)
                    trace->record(QStringLiteral("launch"), step);
                if (runner)
                    runner->eventHappened(step);
            });
            CallTrace::setSink([&trace, runner](const QString &name, const QVariantMap &info) {
                if (trace)
                    trace->record(QStringLiteral("call"), name, info);
                if (runner)
                    runner->eventHappened(name);
            });
        }
        QObject::connect(
            &app, &QGuiApplication::applicationStateChanged, &delegate, [&delegate](Qt::ApplicationState s) {
                if (s == Qt::ApplicationInactive)
                    delegate.applicationWillResignActive();
            });
        // Session end: the desktop asks every application to quit; it may be cancelled the same way.
        QObject::connect(
            &app, &QGuiApplication::commitDataRequest, &delegate, [&delegate](QSessionManager &manager) {
                if (!delegate.applicationShouldTerminate())
                    manager.cancel();
            });
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
            [&delegate] { delegate.applicationWillTerminate(); });

        int exitStatus = 0;

        delegate.applicationWillFinishLaunching();
        window.show();
        delegate.applicationDidFinishLaunching();
        // Linux sends applications no memory warnings: the kernel's memory pressure stands in for them.
        fnd::MemoryPressureWatcher memoryPressure;
        memoryPressure.start();
        // What the worker threads drew and let go goes back to the system when the user pauses.
        fnd::IdleMemoryTrim memoryTrim;
        memoryTrim.start();
        instance.setHandler([&trace, &delegate](const QList<services::InstanceItem> &items) {
            for (const services::InstanceItem &item : items) {
                const bool isFile = item.kind == services::InstanceItem::Kind::File;
                if (trace)
                    trace->record(QStringLiteral("open"), item.text,
                        { { QStringLiteral("kind"),
                            isFile ? QStringLiteral("file") : QStringLiteral("url") } });
            }
            openItems(items, delegate);
        });

        std::unique_ptr<ScreenProbe> probe;
        if (!options.probe.isEmpty())
            probe = std::make_unique<ScreenProbe>(options.probe);
        if (script) {
            script->setQuitHandler([&delegate] { delegate.requestQuit(); });
            script->setToolHandler([&delegate](int tool) {
                CvUIDetailViewController *reader = readerPaneOf(delegate);
                if (reader)
                    reader->setHighlightTool(tool);
                return reader != nullptr;
            });
            script->setExportHandler([&delegate] {
                CvUIDetailViewController *reader = readerPaneOf(delegate);
                if (reader)
                    reader->exportPdf();
                return reader != nullptr;
            });
            script->setNotebookPdfHandler([&delegate] {
                RovudozevAppDelegate *touch = delegate.rovudozevApp();
                CvUIRidovezuzeController *board = touch ? touch->ridovezuzeController() : nullptr;
                NoteSearchViewController *pane = board ? board->fSearchViewController.get() : nullptr;
                if (pane)
                    pane->exportToPdf(nullptr);
                return pane != nullptr;
            });
            script->setFailureHandler([&exitStatus](int status) {
                exitStatus = status;
                QCoreApplication::exit(status);
            });
            script->start();
        }
        const int status = app.exec();
        delegate.applicationWillTerminate(); // no-op after a quit that already ran it
        // A view still animating (a card sliding out as the library came back just before the
        // quit) is held by its animation: end those now, while the panes their completions touch
        // are alive, so the web pages in them go before the web profile does.
        ui::ViewAnimator::shared().endAnimationsIn(host->window());
        CallTrace::setSink({});
        delegate.setStepObserver({}); // the script runner goes before the delegate
        finalStatus = status ? status : exitStatus;
    }
    // Web pages whose views went with the window are deleted on a later turn of the event loop,
    // which has ended: delete them now, while the shared web profile (a child of the application
    // object) is still there. A profile released before its pages leaves them behind and warns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return finalStatus;
}
