// Validating every menu and key command through the study workspace, as the menu bar does each
// time a menu opens, against asking the reader pane alone for the same commands, in the same run.
//
// Three readers are open on one PDF book, the document alone on screen (three readers want the
// width). One pass asks canProcessKeyDown, with a check flag, for every command name of the
// workspace's and the reader pane's tables, each with no flags and with each of Shift, Control,
// Option and Command. Ours goes through the workspace (its own table, then the reader pane); the
// reference asks the reader pane directly. "pane_ms" is the reference and "ratio" ours over it.
// Goals: a full validation through the workspace under 1 ms, ratio within 2.
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include "model/AppStoreServices.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString kBook = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kTopic = QStringLiteral("BENCH_TOPIC");

QStringList commandNames()
{
    QStringList names;
    // The workspace's table.
    for (const char *name :
        { "FlashcardsSpeech", "FlashcardsPlay", "FlashcardsRepetition", "FlashcardsAutoRepetition",
            "ResearchGoogle", "ResearchWiki", "ResearchImage", "ResearchTranslate", "BookPageNumber",
            "BookMarkAdd", "BookMarkRemove", "BookRecallMode", "EditNewHighlight", "NotebookSearch",
            "MiscMode", "BookMode", "SideNotesMode", "FullNotesMode", "OutlineMode", "MindmapMode",
            "HybridMode", "FlashcardsMode", "FlashcardsQAMode", "StudyShare", "SpeechMode", "WifiShare",
            "ExportOmniOutliner", "ExportWord", "ExportDevon", "ExportMindManager", "ExportAnki",
            "ExportEvernote", "ExportBackup", "ExportPDF", "BookLocal", "BookiCloud", "NotebookLocal",
            "NotebookiCloud", "NotebookDropbox", "NotebookEvernote", "EditCopy", "z" })
        names << QString::fromLatin1(name);
    // The reader pane's table and keys.
    for (const char *name : { "SelectTool", "TextHighlightTool", "RectHighlightTool", "LassoHighlightTool",
             "ScribbleHighlightTool", "SelectWord", "SelectChar", "OneBookView", "TwoBookView",
             "ThreeBookView", "BookTOC", "BookSearch", "BookPageList", "BookMarkList", "BookPageFlip",
             "BookPageScroll", "BookSchemeDefault", "BookSchemeSepia", "BookSchemeNight",
             "BookDisplayTopList", "BookMarginSwitch", "BookMarginNumbers", "BookMarginLinks",
             "BookMarginEmbedNotes", "EditMargin", "EditDeleteNote", "EditCloneNote", "EditTagNote",
             "EditColorNote", "EditAddTitle", "EditAddText", "EditAddPicture", "EditAddVoice",
             "EditAddEvernote", "EditNewBookmark", "EditCopyLink", "PdfZoomIn", "=", "PdfZoomOut", "-", "c" })
        names << QString::fromLatin1(name);
    names << ui::KeyCommand::kInputLeftArrow << ui::KeyCommand::kInputRightArrow
          << ui::KeyCommand::kInputUpArrow << ui::KeyCommand::kInputDownArrow;
    return names;
}

struct Study
{
    vltest::FakeAppServices services;
    std::unique_ptr<AppStoreServices> store;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 1400, 900));
    std::shared_ptr<CvUIRidovezuzeController> board = std::make_shared<CvUIRidovezuzeController>();
    std::shared_ptr<CvUIDetailViewController> pane = std::make_shared<CvUIDetailViewController>();
    QStringList names = commandNames();
    const unsigned flags[5] = { 0, ui::KeyModifierShift, ui::KeyModifierControl, ui::KeyModifierAlternate,
        ui::KeyModifierCommand };

    Study()
    {
        store = std::make_unique<AppStoreServices>(fnd::StandardFolders::dataFolder());
        AppStoreServices::setCurrent(store.get());
        store->applicationDidFinishLaunching();
        const QString file = QStringLiteral("bench.pdf");
        vltest::PdfBuilder::writeFile(
            (fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file).toStdString(),
            vltest::PdfBuilder::simpleDocument(20, 400, 600));
        auto topic = store::recordCast<CvTopic>(
            store->managedObjectContext()->insertNewObject(QStringLiteral("Topic")));
        topic->setTopicid(kTopic);
        auto book = store->managedObjectContext()->insertNewObject(QStringLiteral("Book"));
        book->setValue(QStringLiteral("md5"), kBook);
        book->setValue(QStringLiteral("file"), file);
        CvModelTool::sharedInstance()->savedb();

        board->setDetailController(pane);
        board->view()->setFrame(window->bounds());
        window->addSubview(board->sharedView());
        board->viewWillLayoutSubviews();
        board->setDisplayMode(StudyDisplayMode::DocumentOnly);
        board->fSearchViewController->setCurrTopic(kTopic);
        pane->goToItem(kBook, kTopic, {});
        // The two new readers show what the active one shows.
        pane->threeView();
    }
    ~Study()
    {
        for (const auto &reader : pane->bookViewControllers())
            reader->closeBook();
        board.reset();
        pane.reset();
        window.reset();
        ActiveReader::setReader(nullptr);
        AppStoreServices::setCurrent(nullptr);
    }
    bool ready() const
    {
        if (pane->bookViewControllerCount() != 3)
            return false;
        for (const auto &reader : pane->bookViewControllers())
            if (!reader->pdfHandle())
                return false;
        return true;
    }
    // Asks `ask` for every name with every flag; answers how many were enabled.
    template <class Ask> int validate(const Ask &ask) const
    {
        int enabled = 0;
        for (const QString &name : names) {
            for (unsigned f : flags) {
                bool checked = false;
                enabled += ask(name, f, &checked) ? 1 : 0;
            }
        }
        return enabled;
    }
};

void BM_ValidateEveryCommandThroughTheWorkspace(benchmark::State &state)
{
    auto study = std::make_unique<Study>();
    if (!study->ready()) {
        state.SkipWithError("three readers with the book did not open");
        return;
    }
    int ours = 0, reference = 0;
    vlbench::againstReference(
        state,
        [&] {
            ours = study->validate([&](const QString &c, unsigned f, bool *checked) {
                return study->board->canProcessKeyDown(c, f, checked);
            });
        },
        [&] {
            reference = study->validate([&](const QString &c, unsigned f, bool *checked) {
                return study->pane->canProcessKeyDown(c, f, checked);
            });
        },
        "pane_ms");
    // The workspace offers at least what the pane offers beside the notebook.
    if (ours < reference)
        state.SkipWithError("the workspace offered fewer commands than the reader pane");
    state.counters["commands"] = double(study->names.size() * 5);
    study.reset();
}

} // namespace

BENCHMARK(BM_ValidateEveryCommandThroughTheWorkspace)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The web engine is linked: the application lives in main (see WebBenchRun.h).
int main(int argc, char **argv)
{
    return vlbench::runWebBenchmarksInTemporaryHome(argc, argv);
}
