#pragma once
// Turning the open PDF's own annotations (made in other programs) into notes of the notebook read,
// and the question that offers it. Every annotation with a picture and a non-empty rectangle
// becomes a rectangle highlight whose drawing is the annotation as the page draws it, with the
// annotation's text as a comment and an attached file's bytes as a voice comment. Each note is its
// own undo step; importing twice makes the notes twice.
//
// The question: asked at most once per opening of a document, when a page view of that document
// finds annotations and the notebook has no notes of the book yet; either answer uses it up, and
// "YesButton" hands over to the notebook pane's import (CreateNoteFromPDF).
// Thread contract: main thread only (the engine bridge and the store's main context).
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <memory>

class CvBookNote;
class PdfObjCAPI;
class ReaderDocument;
struct PageAnnot;

class QUrl;

namespace ui {
class AlertController;
class View;
} // namespace ui

class PdfAnnotationImport
{
public:
    // What the import asks of the reader whose document it reads. The reader's owner implements it.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // The notebook read, and the open book as notes name it.
        virtual QString topicId() const = 0;
        virtual QString bookMd5() const = 0;
        // A new rectangle highlight of the notebook over `rect` (page units, y up) of 1-based
        // `page`; null when none could be made.
        virtual std::shared_ptr<CvBookNote> highlightWithRect(const QRectF &rect, int page) = 0;
        // The pages draw their notes again a tenth of a second from now.
        virtual void refreshHighlightsSoon() = 0;
        // The reader's view, whose window shows the question (null: none).
        virtual ui::View *view() const = 0;
        // The object the import's notifications name as their sender.
        virtual const void *sender() const = 0;
    };

    PdfAnnotationImport(const ReaderDocument &document, std::unique_ptr<Reader> reader);
    ~PdfAnnotationImport();
    PdfAnnotationImport(const PdfAnnotationImport &) = delete;
    PdfAnnotationImport &operator=(const PdfAnnotationImport &) = delete;

    // Makes every annotation of the open PDF with a picture and a non-empty rectangle a note of the
    // notebook (one undo step "importPdfAnnotations" each), posts RefreshAfterDBChange {topicid}
    // (also when none was made) and has the highlights refreshed 0.1 s later; answers how many it
    // made. Without an open PDF it makes none.
    int importPdfAnnots();

    // A page view found annotations in the document `docURL`: the question, unless it was asked
    // in this opening, the document is not the one open, or the notebook has notes of the book.
    void annotationFound(const QUrl &docURL);
    // Set once the question was asked (or found needless) for the open document; a book opening
    // or closing clears it (resetPrompt).
    bool annotationImportPrompted() const { return m_prompted; }
    void resetPrompt() { m_prompted = false; }
    // The question while it is up (null otherwise).
    const std::shared_ptr<ui::AlertController> &annotationAlert() const { return m_alert; }

    // Every value stored under `key` in a tree of maps (keys in their order) and lists: a map that
    // holds the key answers its value alone. Empty when there is none.
    static QVariantList findKey(const QString &key, const QVariant &entry);

private:
    // One annotation of `page` as a note; false when it is passed over.
    bool importPdfAnnot(PdfObjCAPI &api, const PageAnnot &annot, int page);

    const ReaderDocument &m_document;
    std::unique_ptr<Reader> m_reader;
    bool m_prompted = false;
    std::shared_ptr<ui::AlertController> m_alert;
    // Lives as long as the import: an answer to the question after it is gone does nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
