#pragma once
// What the notebook pane asks of the workspace, as tests need it. A test sets it on its pane
// (NoteSearchViewController::setHost).
#include "model/CvBook.h"
#include "notebook/NotebookPaneHost.h"
#include "platform/foundation/Operation.h"
#include "platform/uikit/ViewController.h"

namespace vltest {

class FakeNotebookPaneHost : public NotebookPaneHost
{
public:
    FakeNotebookPaneHost() = default;
    FakeNotebookPaneHost(const FakeNotebookPaneHost &) = delete;
    FakeNotebookPaneHost &operator=(const FakeNotebookPaneHost &) = delete;

    bool canUndo() const override { return undo; }
    bool canRedo() const override { return redo; }
    void undoLastEdit() override { ++undone; }
    void redoLastEdit() override { ++redone; }
    void showNotebookSwitcher(ui::View *sender) override { switcherAnchors.append(sender); }
    void showCloudSettings(ui::View *sender) override { cloudSettingAnchors.append(sender); }
    void showBoardPanel() override { ++boardPanelShown; }
    void setNoteLineSearchFilter(const QString &text) override { noteLineFilter = text; }
    bool noteLineShown() const override { return noteLine; }
    void refreshNoteLine(int delayMs) override { noteLineRefreshes << delayMs; }
    ReaderBook readerBook() const override { return reader; }
    // The tags of `hashtags` containing the text, in the order given.
    std::shared_ptr<ui::ViewController> hashtagSuggestions(const QString &, const QString &text) override
    {
        suggested.clear();
        for (const QString &tag : hashtags)
            if (tag.contains(text, Qt::CaseInsensitive))
                suggested << tag;
        if (suggested.isEmpty())
            return nullptr;
        if (!suggestions)
            suggestions = std::make_shared<ui::ViewController>();
        suggestions->setPreferredContentSize(QSizeF(200, 44 * suggested.size()));
        return suggestions;
    }
    bool readerIsLoadingPage(int page) const override { return loadingPages.contains(page); }
    void scrollPositionsRecorded() override { ++recordedPositions; }
    void startDraggingAtPoint(const QPointF &windowPoint, bool cut) override
    {
        drags.append({ windowPoint, cut });
    }
    // A plain controller standing for the hashtag editor; the notes it was given are kept.
    std::shared_ptr<ui::ViewController> hashtagEditor(
        const QList<std::shared_ptr<CvBookNote>> &notes, std::function<void()> done) override
    {
        taggedNotes = notes;
        tagsDone = std::move(done);
        tagEditor = std::make_shared<ui::ViewController>();
        return tagEditor;
    }
    // Presents from `presenter` when a test gives one (at once), and keeps the controller.
    void presentFromReaderPane(const std::shared_ptr<ui::ViewController> &controller) override
    {
        presentedFromReader = controller;
        if (presenter)
            presenter->presentViewController(controller, false);
    }
    std::shared_ptr<ui::ViewController> noteServiceChooser() override
    {
        chooser = std::make_shared<ui::ViewController>();
        return chooser;
    }

    void studyFlashCards(bool study, bool onlyDue) override { studies.append({ study, onlyDue }); }
    void speech() override { ++speeches; }
    int dueCount() const override { return due; }
    QStringList libraryHashtags() const override { return hashtags; }
    // The note line's cards: what `listCards` answers for the filter the pane handed on.
    QList<std::shared_ptr<CvBookNote>> noteLineCards() override
    {
        return listCards ? listCards(noteLineFilter) : QList<std::shared_ptr<CvBookNote>>();
    }
    // Kept, not run: the test looks at what was queued.
    void addToReaderPaneQueue(const std::shared_ptr<fnd::Operation> &operation) override
    {
        queued << operation;
    }
    // The reader's imports: the contents' root note (null: nothing to import) and how many
    // annotation notes it makes.
    std::shared_ptr<CvBookNote> importReaderContents(const QString &) override { return contentsRoot; }
    int importReaderAnnotations() override { return annotationNotes; }
    std::shared_ptr<CvBookNote> contentsRoot;
    int annotationNotes = 0;

    std::function<QList<std::shared_ptr<CvBookNote>>(const QString &filter)> listCards;
    QList<std::shared_ptr<fnd::Operation>> queued;

    ui::ViewController *presenter = nullptr; // stands for the reader pane when set
    struct Study
    {
        bool study = false;
        bool onlyDue = false;
        bool operator==(const Study &) const = default;
    };
    QList<Study> studies; // the flashcard studies the pane asked for, in turn
    int speeches = 0; // how often the pane asked to read aloud (or stop)
    int due = 0; // the workspace's due count
    std::shared_ptr<ui::ViewController> presentedFromReader;
    bool undo = false;
    bool redo = false;
    int undone = 0; // how often the undo (redo) button asked the workspace
    int redone = 0;
    QList<ui::View *> switcherAnchors; // where the notebook switcher was asked to point, in turn
    QList<ui::View *> cloudSettingAnchors; // where the cloud and sync settings were asked to point
    int boardPanelShown = 0; // how often the back button asked for the board panel
    QString noteLineFilter;
    bool noteLine = false;
    QList<int> noteLineRefreshes; // the delays the note line was asked to list its notes again after
    ReaderBook reader;
    QStringList hashtags; // what the suggestions choose from
    QStringList suggested; // the last list offered
    std::shared_ptr<ui::ViewController> suggestions;
    QList<int> loadingPages; // pages the reader is still loading
    int recordedPositions = 0; // how often the pane told of new positions
    struct Drag
    {
        QPointF point;
        bool cut = false;
    };
    QList<Drag> drags; // the drags the shell was asked to start
    QList<std::shared_ptr<CvBookNote>> taggedNotes; // the notes the last hashtag editor was given
    std::function<void()> tagsDone;
    std::shared_ptr<ui::ViewController> tagEditor;
    // The last chooser made for the pane.
    std::shared_ptr<ui::ViewController> chooser;
};

} // namespace vltest
