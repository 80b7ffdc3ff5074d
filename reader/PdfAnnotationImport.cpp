// Turning the open PDF's own annotations into notes, and the question that offers it.
// Thread contract: main thread only (the engine bridge and the store's main context).
#include "reader/PdfAnnotationImport.h"

#include "base/Localized.h"
#include "base/MD5Additions.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "pdf/view/PageBitmap.h"
#include "pdf/view/PdfObjCAPI.h"
#include "pdf/view/PdfView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/store/StoreError.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/View.h"
#include "reader/NoteSelectionList.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderDocument.h"

#include <QPainter>
#include <QUrl>

namespace {

// Keys of the nested maps that hold an annotation's PDF dictionary. The value under "EF" keeps a
// map under "F", whose "Numgen" list gives the two numbers that fileStream loads the bytes by.
const QString kEmbeddedFile = QStringLiteral("EF");
const QString kIndirect = QStringLiteral("Indirect");
const QString kNumgen = QStringLiteral("Numgen");
// A highlight's picture lets the page show through.
constexpr double kHighlightOpacity = 0.3;

// An invalid QVariant stands for "not found". Callers can test isValid, or convert it directly,
// since toMap and toList then answer empty containers.
QVariant firstFound(const QString &key, const QVariant &entry)
{
    const QVariantList found = PdfAnnotationImport::findKey(key, entry);
    return found.isEmpty() ? QVariant() : found.first();
}

bool isContainer(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantList;
}

// The rectangle of an "Rect" array x1, y1, x2, y2; null when it is not four numbers.
QRectF arrayRect(const QVariant &value)
{
    // A value that is no list converts to an empty one and so fails the size test. The corners may
    // come in either order: 100, 200, 40, 260 gives x 100 and width -60, which normalized() turns
    // into x 40, width 60, y 200, height 60.
    const QVariantList numbers = value.toList();
    if (numbers.size() != 4)
        return {};
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = numbers[i].toDouble(&ok);
        if (!ok)
            return {};
    }
    return QRectF(v[0], v[1], v[2] - v[0], v[3] - v[1]).normalized();
}

// The embedded file specification of an annotation: its own, or that of a file annotation of its
// page whose rectangle meets it (the last such one).
QVariant embeddedFile(const PageAnnot &annot)
{
    // The annotation's own file is the starting value, and a match among the page's annotations
    // replaces it. Without a usable "Annots" map the own file, possibly invalid, is the answer.
    QVariant file = firstFound(kEmbeddedFile, annot.info);
    const QVariant pageAnnots = firstFound(QStringLiteral("Annots"), annot.info);
    if (pageAnnots.typeId() != QMetaType::QVariantMap)
        return file;
    const QRectF rect = annot.rect;
    for (const QVariant &listed : pageAnnots.toMap().value(kIndirect).toList()) {
        const QVariant listedFile = firstFound(kEmbeddedFile, listed);
        if (!listedFile.isValid())
            continue;
        // A listed annotation with a malformed "Rect" gives a null rectangle, which intersects
        // nothing. Rectangles that merely share an edge do not match either.
        if (arrayRect(firstFound(QStringLiteral("Rect"), listed)).intersects(rect))
            file = listedFile;
    }
    return file;
}

// The bytes of the file stream of a specification; empty when there is none or it cannot load.
QByteArray fileStream(PdfObjCAPI &api, const QVariant &file)
{
    // Each missing level converts to an empty map or list, so a specification that is invalid or
    // has no "F" ends at the empty test below without checks on the way.
    const QVariantList numgen = file.toMap().value(QStringLiteral("F")).toMap().value(kNumgen).toList();
    if (numgen.isEmpty())
        return {};
    return api.loadStreamFromNum(numgen.first().toLongLong(), numgen.last().toLongLong());
}

// The annotation alone as the page draws it, in the page's own colours.
QImage annotPicture(PdfObjCAPI &api, const PageAnnot &annot)
{
    // The no-tint switch is on just for this one copy and goes back to 0 before anything else can
    // draw.
    PageBitmapSetNoTint(1);
    const AutoReleaseBmp bitmap = api.copyAnnotToBitmap(annot);
    PageBitmapSetNoTint(0);
    const auto *page = static_cast<const PageBitmap *>(bitmap.handle());
    // copy() gives the image its own pixels, because the bitmap's holder ends with this function.
    // A null image makes importPdfAnnot pass the annotation over.
    return page ? page->image().copy() : QImage();
}

// Paints the image onto a transparent canvas at the given opacity; at 0.3 an opaque pixel ends
// with an alpha of about 77 of 255. The canvas takes the device pixel ratio too: otherwise a
// picture of ratio 2 would cover just a quarter of it.
QImage faded(const QImage &image, double opacity)
{
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setOpacity(opacity);
    painter.drawImage(QPointF(0, 0), image);
    painter.end();
    return out;
}

} // namespace

PdfAnnotationImport::PdfAnnotationImport(const ReaderDocument &document, std::unique_ptr<Reader> reader)
    : m_document(document)
    , m_reader(std::move(reader))
{
}

PdfAnnotationImport::~PdfAnnotationImport() = default;

void PdfAnnotationImport::annotationFound(const QUrl &docURL)
{
    // A page view of another reader, or one still finishing for a closed book, does not use the
    // question up.
    if (m_prompted || m_document.url().isEmpty() || docURL != m_document.url())
        return;
    // Set before the check for notes, so a notebook that already has notes of the book uses the
    // question up as well.
    m_prompted = true;
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool || tool->hasNotes(m_reader->topicId(), m_reader->bookMd5()))
        return;

    auto alert = ui::AlertController::alertControllerWithTitle({}, localized("PDFAnnotationsPrompt"));
    alert->addAction({ localized("YesButton"), ui::AlertController::ActionStyle::Cancel, {} });
    alert->addAction({ localized("NoButton"), ui::AlertController::ActionStyle::Default, {} });
    const std::weak_ptr<int> alive = m_alive;
    // The handler is stored in the alert, so it holds the alert weakly; a strong pointer would
    // make the alert keep itself alive.
    const std::weak_ptr<ui::AlertController> shown = alert;
    alert->setTapHandler([this, alive, shown](int index) {
        if (!alive.lock())
            return;
        // Clears the member just when it still names the alert that was answered, so a later
        // question is left in place.
        if (m_alert == shown.lock())
            m_alert.reset();
        // Index 0 is "YesButton", the action added first. The answer posts a request and does not
        // call importPdfAnnots itself.
        if (index == 0)
            fnd::NotificationCenter::defaultCenter().post(notif::kCreateNoteFromPDF, m_reader->sender());
    });
    ui::View *host = m_reader->view();
    if (!host || !host->window() || !alert->showInWindow(host->window())) {
        qWarning("The annotation question has no window to show in.");
        return;
    }
    m_alert = alert;
}

// Walks the tree depth first and gathers matches in visiting order: {A: {EF: 1}, B: [{EF: 2}]}
// gives 1, 2 for "EF". Scalars end a branch.
QVariantList PdfAnnotationImport::findKey(const QString &key, const QVariant &entry)
{
    QVariantList found;
    if (entry.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = entry.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // The early return drops what earlier keys of this map had added: {A: {EF: 1}, EF: 3}
            // visits A first, yet answers just 3.
            if (it.key() == key)
                return { it.value() };
            if (isContainer(it.value()))
                found += findKey(key, it.value());
        }
    } else if (entry.typeId() == QMetaType::QVariantList) {
        for (const QVariant &element : entry.toList())
            if (isContainer(element))
                found += findKey(key, element);
    }
    return found;
}

int PdfAnnotationImport::importPdfAnnots()
{
    int count = 0;
    if (PdfModel *pdf = m_document.handle()) {
        PdfObjCAPI api(pdf);
        int pages = 0;
        PdfViewGetPageCount(pdf, &pages);
        // Pages count from 1 here, as getPdfAnnots and the notes' "pdf_page" expect.
        for (int page = 1; page <= pages; ++page) {
            for (const PageAnnot &annot : api.getPdfAnnots(page))
                count += importPdfAnnot(api, annot, page) ? 1 : 0;
            // The page is released after its last annotation, since importPdfAnnot still draws
            // from it.
            api.freePage(page);
        }
    }
    EditCommit::tellPanes(StoreChange { StoreChange::Notebook, m_reader->topicId() }, m_reader->sender());
    m_reader->refreshHighlightsSoon();
    return count;
}

// Reads the file bytes and the picture from the PDF first, then makes the note, gives it drawing,
// style and comments, and at last renders the excerpt from the finished note.
bool PdfAnnotationImport::importPdfAnnot(PdfObjCAPI &api, const PageAnnot &annot, int page)
{
    const QByteArray stream = fileStream(api, embeddedFile(annot));
    QImage picture = annotPicture(api, annot);
    const QRectF rect = annot.rect;
    // Tested before the edit opens, so an annotation that is passed over starts no undo step.
    if (picture.isNull() || rect.isEmpty())
        return false;
    if (annot.subtype == QLatin1String("Highlight"))
        picture = faded(picture, kHighlightOpacity);

    EditCommit edit(
        QStringLiteral("importPdfAnnotations"), { { QStringLiteral("topicid"), m_reader->topicId() } });
    const std::shared_ptr<CvBookNote> note = m_reader->highlightWithRect(rect, page);
    if (!note)
        return false;
    note->setHighlight_style(
        stream.isEmpty() ? QStringLiteral("tarnel-annotation1c") : QStringLiteral("tarnel-annotation0"));
    QVariantList drawings = note->highlights();
    // The size is in device-independent units: a picture of 200 by 100 pixels at ratio 2 is stored
    // as 100 by 50. The drawing is appended, so those the new highlight already has stay.
    drawings.append(
        QVariantMap { { QStringLiteral("size"), QSizeF(picture.size()) / picture.devicePixelRatio() },
            { QStringLiteral("paint"), NoteSelectionList::storeMediaImage(picture) },
            { QStringLiteral("pdf_page"), page }, { QStringLiteral("pdf_rect"), rect } });
    note->setHighlights(drawings);
    note->setNote_date(fnd::Clock::now());
    note->setMindpos(QString());

    QVariantList comments;
    const QString text = annot.contents;
    if (!text.isEmpty())
        comments.append(QVariantMap {
            { QStringLiteral("text"), text }, { QStringLiteral("type"), QStringLiteral("TextNote") } });
    if (!stream.isEmpty()) {
        // The MD5 of the bytes is the media key, so the same file attached to two annotations gets
        // the same key.
        const QString key = DataMD5Hex(stream);
        CvModelTool::sharedInstance()->setMedia(stream, key);
        comments.append(QVariantMap { { QStringLiteral("audio"), key },
            { QStringLiteral("type"), QStringLiteral("AudioNote") }, { QStringLiteral("mp3"), true } });
    }
    if (!comments.isEmpty())
        note->setNotesAndUpdateMediaList(comments);

    // The picture the new note came with lacks the drawing added above. Its media is given up
    // before storePicture sets the new one.
    const QString oldPicture = note->highlight_pic().value(QStringLiteral("paint")).toString();
    if (!oldPicture.isEmpty())
        CvModelTool::sharedInstance()->removeMedias({ oldPicture });
    SelectionPieces drawn;
    // Runs after setHighlights because it is handed the note's drawings, the new one among them.
    // It also fills `drawn`, which storePicture needs along with the picture.
    const NoteSelectionList::Picture excerpt
        = PDFPageView::copyPDFImage({ SelectionPiece { page, rect, {}, {} } }, api, note->highlights(), drawn,
            m_document.handle(), m_document.document().get());
    NoteSelectionList::storePicture(*note, excerpt, drawn);
    // A failed save that was not a busy file rolled the context back: the note is gone.
    return edit.commit().state() != CommitResult::State::RolledBack;
}
