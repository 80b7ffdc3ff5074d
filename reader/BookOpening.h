#pragma once
// Opening a PDF book in the reader: the engine handle and the platform documents over a file
// inside the library's documents folder, the stored crop, the vertical page ratio, the book's
// record and configuration, the location it opens at (a note, a given location or the stored
// page), the contents and the page slider. A book that cannot be shown says why in an alert
// whose OK (or Cancel) leads back to the library: a locked file without a known password asks for
// one (again, saying so, after a wrong one), a file only the platform's reader can show is called
// incompatible, and one that opens nowhere or without pages is called damaged or empty. A typed
// password reaches the kept passwords only once a document opened with it.
// Right after an open the reader's queue runs one operation at a time; a second later it runs
// four. Delayed calls and posts are keyed to the reader (`owner`), so its cancelling covers them.
// Thread contract: main thread only.
#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

struct BookLocation;
class BookContents;
class CvBook;
class CvBookConfig;
class PageLayout;
class PageSlider;
class PdfAnnotationImport;
class PositionHistory;
class ReaderDocument;
class ReadingPosition;
namespace fnd {
class OperationQueue;
}
namespace ui {
class AlertController;
class Window;
} // namespace ui

class BookOpening
{
public:
    // What the opening asks of the reader.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // A keyboard is on screen (an open then leaves the first responder where it is).
        virtual bool keyboardShowing() const = 0;
        // The reader's scroll view made ready for the layout: paging pages that do not zoom, or the
        // vertical column that zooms from 0.5 to 20.
        virtual void preparePagingView(bool paged) = 0;
        // The reader view's size in points and the screen's device pixels per point.
        virtual QSizeF viewSize() const = 0;
        virtual double screenScale() const = 0;
        // The engine's viewport takes the vertical layout's page ratio.
        virtual void resizeVerticalViewport() = 0;
        // The book and its configuration record (null when none) are now the reader's open book.
        virtual void setOpenedBook(std::shared_ptr<CvBook> book, std::shared_ptr<CvBookConfig> config) = 0;
        // The notebook the book opens in.
        virtual QString topicId() const = 0;
        // The open book's stored zoom comes back on the pages (and the vertical column's
        // horizontal place with it).
        virtual void restoreStoredZoom() = 0;
        // Scrolls to the slot of a 0-based page.
        virtual void setPageAtIndex(int index) = 0;
        // The recognisers that act on pages are on (an open) or off.
        virtual void setPageRecognisersEnabled(bool enabled) = 0;
        // The note line takes the book's notes afresh `seconds` from now.
        virtual void refreshNotesLater(double seconds) = 0;
        // The window alerts go up in; null while the reader is not on screen.
        virtual ui::Window *alertWindow() const = 0;
        // The workspace goes back to the library.
        virtual void goToLibrary() = 0;
    };

    // The parts are the reader's and outlive this one.
    BookOpening(std::unique_ptr<Reader> reader, const void *owner, ReaderDocument &document,
        ReadingPosition &position, PageLayout &layout, PageSlider &slider, BookContents &contents,
        PdfAnnotationImport &annotationImport, PositionHistory &positions, fnd::OperationQueue &queue);
    ~BookOpening();
    BookOpening(const BookOpening &) = delete;
    BookOpening &operator=(const BookOpening &) = delete;

    // Opens a PDF book (its suffix was checked) at the note `noteid`, the location or the stored
    // page, and restores the stored zoom. True when the document opened with pages; a missing,
    // damaged or still locked file leaves an empty reader (slider 1 to 0) and answers false.
    bool pdfOpenBook(const std::shared_ptr<CvBook> &book, const QString &noteid,
        const std::optional<BookLocation> &location);
    // The engine's password request while it opens a file: the kept password of the file, else the
    // typed one; else the password alert goes up and the answer is empty.
    QByteArray passwordForOpen(const QString &fileName);
    // The password alert while it is up (null otherwise).
    const std::shared_ptr<ui::AlertController> &pdfPassAlert() const { return m_pdfPassAlert; }
    // The book did not open: the workspace goes back to the library.
    void leaveUnopenedBook();
    // Teardown of an open book (also from the reader's destructor, so nothing is posted): the page
    // containers leave the view tree and the handle the reader opened is closed; a handle handed
    // in from outside stays with its owner.
    void releaseOpenedDocument();
    // Lets the queue run four operations at once (a second after an open).
    void delayResumeQueue();
    static constexpr int kResumeQueueMs = 1000;
    // Contents entries ({"title", "link", "childrenContents"}) flattened depth first, every entry
    // before its children, each with "level" (0 for top entries) and "childCount" instead of its
    // children.
    static QVariantList transTOC(const QVariantList &toc);

private:
    // `wrong`: the last typed password was refused.
    void showPasswordAlert(bool wrong = false);
    // A PDF the engine cannot open but the platform's reader can.
    void showCompatibilityAlert();
    // The string-table key of the message, which names the file at "%@".
    void showOpenFailureAlert(const char *key, const QString &fileName);
    void showAlert(const std::shared_ptr<ui::AlertController> &alert) const;
    // Pages of the open document (0 when none).
    int pageCount() const;

    std::unique_ptr<Reader> m_reader;
    const void *m_owner;
    ReaderDocument &m_document;
    ReadingPosition &m_position;
    PageLayout &m_layout;
    PageSlider &m_slider;
    BookContents &m_contents;
    PdfAnnotationImport &m_annotationImport;
    PositionHistory &m_positions;
    fnd::OperationQueue &m_queue;
    std::shared_ptr<ui::AlertController> m_pdfPassAlert;
    // Alert handlers hold it weakly: an answer after this part is gone does nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
