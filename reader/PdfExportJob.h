#pragma once
// Drawing the notebook's books with their notes into one PDF file, each page as the reader shows
// it, as a chain of short delayed steps on the main thread (at most one output page a step), then
// the save panel; and taking a previewed PDF into the library.
//
// A run: idle -> starting (0.1 s) -> set-up -> waiting 1.0 s -> steps -> finish -> save panel ->
// idle. syncmode() holds exactly from set-up to finish; every setting the set-up changes is
// recorded in the run and put back by the finish, also after a cancel.
// Thread contract: main thread only.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class CvBook;
class PDFPageView;
class NotebookExportPages;
class ReaderLibrary;
class ReaderPane;

namespace pdfkit {
class PdfDocument;
class PdfOutput;
} // namespace pdfkit
namespace ui {
class ProgressHud;
class View;
} // namespace ui

class PdfExportJob
{
public:
    // What a run asks of the reader it draws. The reader's owner implements it.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // The pane around the reader (null outside one): its bounds become the output page, its
        // bars and note line are hidden while a run draws.
        virtual std::shared_ptr<ReaderPane> pane() const = 0;
        // The reader's hosts for the notebook's own pages and for the library a saved preview
        // opens in (null: none, and the run adds no notebook pages or opens nothing).
        virtual NotebookExportPages *notebookPages() const = 0;
        virtual ReaderLibrary *library() const = 0;
        // The reader's own view (null before it loads); its background is clear while a page is
        // drawn, as the pane's is.
        virtual ui::View *view() const = 0;
        // The object the run's notifications and theme changes name as their sender.
        virtual const void *sender() const = 0;
        // The notebook read, and the book shown (null: none).
        virtual QString topicId() const = 0;
        virtual std::shared_ptr<CvBook> book() const = 0;
        // The platform document of the book shown; the run keeps those of books it turned away
        // from until the output file is closed.
        virtual std::shared_ptr<pdfkit::PdfDocument> textDocument() const = 0;
        // Pages of the PDF shown (0: no PDF), the current 1-based page, and whether the notebook
        // has notes on a 1-based page of it.
        virtual int pageCount() const = 0;
        virtual int currentPage() const = 0;
        virtual bool pageHasNotes(int page) const = 0;
        // Height over width of the pages, and whether they scroll one under another.
        virtual double pageRatio() const = 0;
        virtual bool scrollsVertically() const = 0;
        // Switches between the paged and the vertical layout, keeping the page.
        virtual void switchLayout() = 0;
        // Drops the selection and the focus note before a run.
        virtual void clearSelection() = 0;
        // Turns to a 0-based page (without tiling).
        virtual void turnToPage(int index) = 0;
        // Places the page containers the visible area needs, or takes every one down.
        virtual void tilePages() = 0;
        virtual void clearPages() = 0;
        // The note line of the pages shown works its entries out now.
        virtual void refreshNoteline() = 0;
        // The page view showing a 1-based page, else the current page's; null when none.
        virtual PDFPageView *pageView(int page) const = 0;
        // The progress display over the window: shown anew, or the one shown (null: none).
        virtual void showProgress() = 0;
        virtual ui::ProgressHud *progress() const = 0;
        // Tells the user what went wrong.
        virtual void showAlert(const QString &message) = 0;
    };

    explicit PdfExportJob(std::unique_ptr<Reader> reader);
    ~PdfExportJob();
    PdfExportJob(const PdfExportJob &) = delete;
    PdfExportJob &operator=(const PdfExportJob &) = delete;

    // Starts a run (render mode 0: notebook pages, then book pages; 1 outline pages only; 2 the
    // mind-map page only): the progress display over the window, the set-up 0.1 s later.
    void renderVelloraBookToPdf(int renderMode);
    // The sync mode: from the set-up to the finish of a run; the page views draw for the file
    // meanwhile. Set from outside, it makes the reader behave as during a run.
    bool syncmode() const { return m_running; }
    void setSyncmode(bool on) { m_running = on; }
    // Asked (Escape, a double click) to stop: the run finishes after the page it draws, keeping
    // the pages drawn so far. The finish clears it.
    bool cancelPdfExport() const { return m_cancelled; }
    void setCancelPdfExport(bool cancel) { m_cancelled = cancel; }
    // A previewed PDF of the temporary folder, named by the preview (only its last part counts),
    // is copied into the library unless a file there holds the same bytes, and opened.
    void saveIntoLibrary(const QString &previewName);

    // The output file's name for a notebook title: one safe name, whatever the title holds.
    static QString pdfExportFileName(const QString &title);
    // Test fault hook: every copy into a chosen place or the library fails while set.
    static bool pdfExportCopyFault();
    static void setPdfExportCopyFault(bool fail);

private:
    struct Run;
    void setUp(int renderMode);
    void drawNotebookPages(int renderMode);
    void scheduleStep(const Run &run, int delayMs);
    void step(Run run);
    void finish(const Run &run);
    // Draws the screen as it is as one output page, with `pageNo` on its badge.
    void drawPage(int pageNo);
    // Whether the reader shows the book `md5`.
    bool showsBook(const QString &md5) const;
    // The save panel for the output file; a chosen place gets a copy, shown in the file manager.
    void offerFile(const QString &outPdfPath);

    std::unique_ptr<Reader> m_reader;
    bool m_running = false;
    bool m_cancelled = false;
    // The output file of the run in progress.
    std::shared_ptr<pdfkit::PdfOutput> m_output;
    // The books' documents the run turned away from, kept until the output file is closed.
    QList<std::shared_ptr<pdfkit::PdfDocument>> m_keptDocuments;
    // Lives as long as the job: a save panel answering after it is gone does nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
