/*
 * Opens a PDF into the reader: it resolves the file, hands it to the engine, restores the reading
 * place, fills the contents and turns to a note or the stored page. pdfOpenBook runs to its end
 * even when the engine refuses the file; the count is then 0, the contents are empty and, for a
 * file with a usable path, an alert gives the reason. A password is not waited for: the prompt
 * stores what was typed and asks for a reopen, and the second run of pdfOpenBook uses it. Its
 * steps depend on their order, since later ones read the handle, page count and location set
 * earlier.
 */
#include "reader/BookOpening.h"

#include "base/Localized.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "pdf/view/PdfObjCAPI.h"
#include "pdf/view/PdfView.h"
#include "pdf/view/ViewNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/uikit/AlertController.h"
#include "reader/BookContents.h"
#include "reader/BookLocation.h"
#include "reader/PageLayout.h"
#include "reader/PageSlider.h"
#include "reader/PdfAnnotationImport.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderDocument.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReadingPosition.h"
#include "reader/VerticalPageRatio.h"

#include <QFileInfo>

namespace {

// The platform's reader shows pages of the file (it repairs what the engine refuses).
bool readableElsewhere(const QString &path)
{
    // This opens the file a second time, with another library, so it is asked only after the
    // engine has refused it.
    const std::unique_ptr<pdfkit::PdfDocument> document = pdfkit::PdfDocument::open(path);
    return document && document->pageCount() > 0;
}

void flattenLevel(QVariantList &result, const QVariantList &toc, int level)
{
    for (const QVariant &item : toc) {
        // The children are taken out of the entry, so the flat list does not carry the tree along
        // as well. A parent is appended before its children: A holding B, B holding C, then D,
        // gives A, B, C, D with levels 0, 1, 2, 0 and child counts 1, 1, 0, 0.
        QVariantMap entry = item.toMap();
        const QVariantList children = entry.take(QStringLiteral("childrenContents")).toList();
        entry.insert(QStringLiteral("childCount"), int(children.size()));
        entry.insert(QStringLiteral("level"), level);
        result.append(entry);
        flattenLevel(result, children, level + 1);
    }
}

constexpr double kNotesRefreshDelay = 0.2;
constexpr int kReopenAfterPasswordMs = 200;

} // namespace

BookOpening::BookOpening(std::unique_ptr<Reader> reader, const void *owner, ReaderDocument &document,
    ReadingPosition &position, PageLayout &layout, PageSlider &slider, BookContents &contents,
    PdfAnnotationImport &annotationImport, PositionHistory &positions, fnd::OperationQueue &queue)
    : m_reader(std::move(reader))
    , m_owner(owner)
    , m_document(document)
    , m_position(position)
    , m_layout(layout)
    , m_slider(slider)
    , m_contents(contents)
    , m_annotationImport(annotationImport)
    , m_positions(positions)
    , m_queue(queue)
{
}

BookOpening::~BookOpening() = default;

bool BookOpening::pdfOpenBook(
    const std::shared_ptr<CvBook> &book, const QString &noteid, const std::optional<BookLocation> &location)
{
    m_position.bookOpening();
    // A record from a backup, package or sync peer may name anything: only a file inside the
    // library's documents folder is opened.
    const QString relative
        = book->path().isEmpty() ? book->file() : book->path() + QLatin1Char('/') + book->file();
    const QString path = CvModelTool::libraryFilePath(relative);

    if (!m_reader->keyboardShowing())
        fnd::NotificationCenter::defaultCenter().post(notif::kResetFirstResponderNS, m_owner);
    m_annotationImport.resetPrompt();
    // Background work is held to one operation at a time while the book opens; delayResumeQueue
    // raises the limit to 4 after kResumeQueueMs.
    m_queue.setMaxConcurrentOperationCount(1);
    fnd::DelayedCalls::perform(
        m_owner, "delayResumeQueue", {}, kResumeQueueMs, [this] { delayResumeQueue(); });
    m_layout.clearPages();

    const bool paged = !m_layout.isVertical();
    m_reader->preparePagingView(paged);

    const QSizeF viewSize = m_reader->viewSize();
    const double scale = m_reader->screenScale();
    // The real page ratio can be measured only once the file is open, so a vertical layout starts
    // with the default one and is resized further down if the measured ratio differs.
    m_layout.setVerticalPageRatio(VerticalPageRatio::kDefaultRatio);
    const double viewportHeight
        = paged ? viewSize.height() : viewSize.width() * VerticalPageRatio::kDefaultRatio;

    PdfModel *handle = nullptr;
    if (path.isEmpty()) {
        // What the engine would say of a file it cannot reach.
        fnd::NotificationCenter::defaultCenter().post(
            notif::kPdfLoadError, nullptr, { { QStringLiteral("fileName"), book->file() } });
        m_document.setHandle(nullptr);
    } else {
        // The engine may ask for a password during this call, which can leave m_pdfPassAlert set
        // by the time it returns. The sizes are in pixels, 800 points at scale 2 being 1600, and
        // at least 1 even if the view has no size yet.
        handle = m_document.openHandle(path,
            { [this] { m_layout.rePaint(); }, [this](int page) { m_slider.showPage(page, pageCount()); },
                [this](const QString &fileName) { return passwordForOpen(fileName); } },
            qMax(1, int(viewSize.width() * scale)), qMax(1, int(viewportHeight * scale)));
    }
    const bool engineOpen = handle && PdfViewIsOpen(handle);
    int count = 0;
    if (engineOpen)
        PdfViewGetPageCount(handle, &count);

    // A book that cannot be shown says why in words, and its OK leads back to the library. A
    // typed password the file refused asks again, saying so.
    if (!path.isEmpty() && !m_pdfPassAlert) {
        // The order decides the message. A typed password with a refused file asks again; this
        // comes first, as the other tests would blame the file. Next comes a file the platform can
        // read and the engine cannot. What is left is "PdfEmpty" for a file of 0 bytes or one that
        // opened without pages, and "PdfDamaged" for the rest. With a first password prompt
        // already up, none of this runs.
        if (!engineOpen && !m_document.typedPassword().isEmpty())
            showPasswordAlert(true);
        else if (!engineOpen && readableElsewhere(path))
            showCompatibilityAlert();
        else if (!engineOpen || count == 0)
            showOpenFailureAlert(QFileInfo(path).size() == 0 || engineOpen ? "PdfEmpty" : "PdfDamaged",
                QFileInfo(path).fileName());
    }

    m_document.applyStoredCrop(book->md5real());

    m_layout.setVerticalPageRatio(VerticalPageRatio::measure(engineOpen ? handle : nullptr));
    if (!paged && m_layout.verticalPageRatio() != VerticalPageRatio::kDefaultRatio && engineOpen) {
        PdfViewSetNoAutoRender(handle, 1);
        m_reader->resizeVerticalViewport();
    }

    if (count != 0 && m_document.keepTypedPassword(path)) {
        if (!book->value(QString(attr::kThumbnail)).isValid())
            fnd::NotificationCenter::defaultCenter().post(notif::kPopulateShelf, m_owner);
    }

    // The text and render documents now, their spare from the background task thread.
    m_document.openDocuments(path);

    // The call above is made only for a vertical layout with a ratio of its own; this one covers
    // every book that opened.
    if (engineOpen)
        PdfViewSetNoAutoRender(handle, 1);
    // Cleared only now, because the wrong-password test and keepTypedPassword above still need it.
    m_document.clearTypedPassword();

    m_slider.setPageCount(count);
    m_slider.showSlider(true);

    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvBookConfig> config = tool->getBookConfigFromMd5(book->md5real());
    m_reader->setOpenedBook(book, config);
    if (location) {
        m_position.setCurrBookLocation(location);
    } else {
        // Only the page and the percent come from the record; a value nobody stored stays invalid,
        // as BookLocation defines it.
        BookLocation stored;
        if (config) {
            stored.currpage = config->value(QString(attr::kCurrpage));
            stored.currpagepercent = config->value(QString(attr::kCurrpagepercent));
        }
        m_position.setCurrBookLocation(stored);
    }
    // Both branches above have set the location, so it can be read here. An invalid or zero page
    // becomes page 1.
    const int startPage = qMax(1, m_position.currBookLocation()->currpage.toInt());
    m_position.pdfGotoPage(startPage);

    m_contents.setEntries(engineOpen ? transTOC(PdfObjCAPI(handle).getTOC()) : QVariantList());

    m_reader->restoreStoredZoom();

    // One time is taken for both, so the book and its notebook carry the same last visit.
    const QDateTime now = fnd::Clock::now();
    book->setValue(QString(attr::kLastvisit), now);
    if (const auto topic = tool->getTopicFromId(m_reader->topicId()))
        topic->setValue(QString(attr::kLastvisit), now);

    // Going to a note turns to its place as a note link does, and focuses it without its menu.
    const auto note = noteid.isEmpty() ? nullptr : tool->getNoteFromId(noteid);
    // An empty id, an unknown note or a note without a page falls back to the start page.
    if (note && note->startpage().isValid() && note->startpage().toInt() >= 1) {
        m_positions.openLinkWithPdfPageNo(note->startpage().toInt(), PositionHistory::noteLinkRect(*note));
        m_positions.focusLinkedNoteLater(note, false);
    } else {
        // Pages are counted from 1 in the location and from 0 here, so page 1 is index 0.
        m_reader->setPageAtIndex(startPage - 1);
    }

    m_layout.tilePages();
    m_contents.reloadTable();
    m_reader->setPageRecognisersEnabled(true);
    m_reader->refreshNotesLater(kNotesRefreshDelay);
    return engineOpen && count > 0;
}

QByteArray BookOpening::passwordForOpen(const QString &fileName)
{
    const QByteArray password = m_document.passwordForOpen(fileName);
    // The empty password is still what the engine gets, so this attempt fails; the typed one
    // arrives with the reopen.
    if (password.isEmpty())
        showPasswordAlert();
    return password;
}

void BookOpening::leaveUnopenedBook()
{
    m_reader->goToLibrary();
}

void BookOpening::releaseOpenedDocument()
{
    m_layout.clearPages();
    m_document.release();
}

int BookOpening::pageCount() const
{
    int count = 0;
    // A result other than 0 means the engine could not tell, and counts as no pages, as does a
    // missing handle.
    if (m_document.handle() && PdfViewGetPageCount(m_document.handle(), &count) != 0)
        return 0;
    return qMax(0, count);
}

void BookOpening::delayResumeQueue()
{
    m_queue.setMaxConcurrentOperationCount(4);
}

QVariantList BookOpening::transTOC(const QVariantList &toc)
{
    QVariantList result;
    flattenLevel(result, toc, 0);
    return result;
}

// The typed password is kept for the reopen the pane runs; it reaches the kept passwords only once
// a document opened with it. Cancel (Escape too) leaves the book for the library.
void BookOpening::showPasswordAlert(bool wrong)
{
    auto alert = ui::AlertController::alertControllerWithTitle(
        wrong ? localized("PdfPasswordWrong") : QString(), localized("InputPass"));
    alert->addTextField(ui::AlertController::TextFieldStyle::Secure);
    // The handler below tells the buttons apart by position, Cancel being 0 and OK 1, so their
    // order must not change.
    alert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    // The handler may run after this object is gone; the token then no longer locks, and nothing
    // of the object is touched.
    const std::weak_ptr<int> alive = m_alive;
    alert->setTextHandler([this, alive](int button, const QStringList &texts) {
        if (!alive.lock())
            return;
        // Reset before either branch: while it is set, pdfOpenBook shows no alert about the file,
        // so the reopen could not report a wrong password.
        m_pdfPassAlert.reset();
        if (button != 1) {
            leaveUnopenedBook();
            return;
        }
        m_document.setTypedPassword(texts.value(0));
        // The typed password is stored before this is queued, since the reopen reads it. The call
        // itself captures nothing of this object.
        fnd::DelayedCalls::perform(m_owner, "reopenAfterPassword", {}, kReopenAfterPasswordMs, [] {
            fnd::NotificationCenter::defaultCenter().post(
                notif::kRefreshCurrentTopic, nullptr, { { QStringLiteral("force_reopen"), true } });
        });
    });
    // Kept before it is shown, as this is how pdfOpenBook knows that a prompt already explains the
    // failed opening.
    m_pdfPassAlert = alert;
    showAlert(alert);
}

void BookOpening::showCompatibilityAlert()
{
    // Unlike the password prompt this alert is not kept in a member, so it has no effect on a
    // later opening.
    auto alert = ui::AlertController::alertControllerWithTitle({},
        localized("The PDF has compatibility issues, please use the Preview app on Mac to re-save or convert "
                  "using other PDF tools."));
    const std::weak_ptr<int> alive = m_alive;
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, [this, alive] {
                          if (alive.lock())
                              leaveUnopenedBook();
                      } });
    showAlert(alert);
}

void BookOpening::showOpenFailureAlert(const char *key, const QString &fileName)
{
    // The localized text holds "%@" where the file name goes; the key chooses between the empty
    // and the damaged wording.
    auto alert = ui::AlertController::alertControllerWithTitle(
        {}, localized(key).replace(QLatin1String("%@"), fileName));
    const std::weak_ptr<int> alive = m_alive;
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, [this, alive] {
                          if (alive.lock())
                              leaveUnopenedBook();
                      } });
    showAlert(alert);
}

void BookOpening::showAlert(const std::shared_ptr<ui::AlertController> &alert) const
{
    if (ui::Window *window = m_reader->alertWindow())
        alert->showInWindow(window);
}
