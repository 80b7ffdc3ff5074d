// A run drawing the notebook's books into a PDF file (see the header for its states).
#include "reader/PdfExportJob.h"

#include "base/AppServices.h"
#include "base/BookIdentity.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/SafeFileName.h"
#include "base/views/CvUILabel.h"
#include "base/views/FlatUIKit.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfOutput.h"
#include "platform/services/FileReveal.h"
#include "platform/services/SavePanel.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewRenderer.h"
#include "reader/CGPdfView.h"
#include "reader/NotebookExportPages.h"
#include "reader/PDFPageView.h"
#include "reader/PDFSelView.h"
#include "reader/ReaderLibrary.h"
#include "reader/ReaderPane.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPainter>
#include <QSet>

#include <cstdio>

namespace {

Q_LOGGING_CATEGORY(lcExport, "vl.reader.pdfexport")

const QByteArray kStep = "closeRenderVelloraBook";
const QByteArray kSetUp = "delayRenderVelloraBookToPdf";
const QString kSettingKey = QStringLiteral("corvane_exportpdfsetting");
const QString kHideHighlights = QStringLiteral("corvane_hidehighlights");
const QString kHideLinks = QStringLiteral("corvane_hidelinks");
const QString kOutputSuffix = QStringLiteral("_withVellorances.pdf");

// The set-up waits 100 ms after the progress view is asked for, the first step a second after the
// set-up. The 20 ms between steps return control to the event loop after each page.
constexpr int kStartDelayMs = 100;
constexpr int kFirstStepDelayMs = 1000;
constexpr int kNextStepDelayMs = 20;
constexpr qreal kBadgeSide = 44;

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// The export options as stored by the options screen; the defaults when none are stored.
QVariantMap exportOptions()
{
    // Missing and undecodable settings both end at the defaults below. These have no
    // "ExportMargin", which therefore reads as false. The settings are read afresh at each call,
    // not kept in the run.
    const QByteArray archive = defaults().dataForKey(kSettingKey);
    if (!archive.isEmpty()) {
        const QVariant decoded = fnd::ArchiveCodec::decode(archive);
        if (decoded.typeId() == QMetaType::QVariantMap)
            return decoded.toMap();
    }
    return { { QStringLiteral("ExportAllbook"), false }, { QStringLiteral("ExportHighlightedPages"), true },
        { QStringLiteral("ExportMindMap"), true }, { QStringLiteral("ExportOutline"), true } };
}

// A key that is not in the map reads as false, which is why notebookOptions can name just the one
// kind it wants.
bool option(const QVariantMap &options, const char *key)
{
    return options.value(QString::fromLatin1(key)).toBool();
}

// The options for the notebook pages: render modes 1 and 2 ask for one kind only.
QVariantMap notebookOptions(int renderMode)
{
    if (renderMode == 1)
        return { { QStringLiteral("ExportOutline"), true } };
    if (renderMode == 2)
        return { { QStringLiteral("ExportMindMap"), true } };
    return exportOptions();
}

void post(const QString &name, const void *sender, const QVariantMap &info = {})
{
    fnd::NotificationCenter::defaultCenter().post(name, sender, info);
}

// The file beside `target` that a copy is written to before it is renamed over `target`.
QString partPathFor(const QString &target)
{
    // The copy lies in the target's own folder, so the rename stays within one file system:
    // /docs/a.pdf is first written as /docs/.a.pdf.part.
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
}

// Copies `source` over `target` without ever leaving a half file there: the copy is written beside
// it, then renamed over it. False (with `target` as it was) on any failure.
bool replaceWithCopy(const QString &source, const QString &target, QString *error)
{
    const QString part = partPathFor(target);
    // QFile::copy refuses to overwrite, so a part file left by an earlier attempt has to go first.
    QFile::remove(part);
    if (PdfExportJob::pdfExportCopyFault() || !QFile::copy(source, part)) {
        QFile::remove(part);
        *error = QStringLiteral("cannot copy %1 to %2").arg(source, target);
        return false;
    }
    // std::rename replaces an existing target on POSIX systems, where QFile::rename would refuse.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        *error = QStringLiteral("cannot replace %1").arg(target);
        return false;
    }
    return true;
}

// Compares sizes before contents, then reads both files in blocks of 65536 bytes. A file that
// cannot be opened counts as different.
bool sameBytes(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    }
    return true;
}

// While true, replaceWithCopy fails as if the copy had failed and leaves the target alone.
bool g_copyFault = false;

} // namespace

// What the set-up changed (put back by the finish) and where the steps stand.
struct PdfExportJob::Run
{
    // 0 draws notebook pages by the stored options and then the books; 1 draws just the outline
    // and 2 just the mind map.
    int renderMode = 0;
    QString outPdfPath;
    // The settings before the run.
    bool navigationBarHidden = false;
    bool toolBarHidden = false;
    bool headerHidden = false;
    bool hideHighlights = false;
    bool hideLinks = false;
    bool scrolledVertically = false;
    QString theme;
    QRectF paneBounds;
    int notemode = 0;
    // The book shown before the run (empty: none) and its page.
    QString originalBook;
    // Counts from 1, unlike nextPage and the argument of turnToPage, so the finish subtracts 1.
    int originalPage = 1;
    // The books still to draw, the one drawn now first; the next page of it to look at (0-based).
    QStringList books;
    int nextPage = 0;
};

PdfExportJob::PdfExportJob(std::unique_ptr<Reader> reader)
    : m_reader(std::move(reader))
{
}

PdfExportJob::~PdfExportJob()
{
    // The delayed calls capture `this`, so none may stay pending once the job is gone.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

// ---- File names ----------------------------------------------------------------------------------

QString PdfExportJob::pdfExportFileName(const QString &title)
{
    // The title is outside input (synced or imported): its separators become part of the name
    // rather than folders, and the suffix always survives the length bound.
    QString stem = title;
    // A title "A/B\C" becomes "A_B_C".
    stem.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    stem = SafeFileName::component(stem, QStringLiteral("Notebook"));
    // The suffix takes 20 bytes, so the stem is cut to 20 below the limit. The cut counts UTF-8
    // bytes, not characters, because a title in a non-Latin script needs several bytes for each
    // character.
    stem = SafeFileName::cutToUtf8Bytes(
        stem, SafeFileName::kMaxNameBytes - int(kOutputSuffix.toUtf8().size()));
    return SafeFileName::component(stem + kOutputSuffix, QStringLiteral("Notebook") + kOutputSuffix);
}

bool PdfExportJob::pdfExportCopyFault()
{
    return g_copyFault;
}

void PdfExportJob::setPdfExportCopyFault(bool fail)
{
    g_copyFault = fail;
}

// Compares by the book's md5real through isEqualToMd5; with no book open the answer is false.
bool PdfExportJob::showsBook(const QString &md5) const
{
    const std::shared_ptr<CvBook> book = m_reader->book();
    return book && isEqualToMd5(book->md5real(), md5);
}

// ---- Start and set-up ----------------------------------------------------------------------------

void PdfExportJob::renderVelloraBookToPdf(int renderMode)
{
    // Returns at once; the work begins in setUp after the delay and goes on in steps from the
    // event loop.
    m_reader->clearSelection();
    m_reader->showProgress();
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kSetUp, renderMode, kStartDelayMs,
        [this, renderMode] { setUp(renderMode); });
}

// Saves the reader's state in a Run, switches the reader to its export look, draws the notebook
// pages and queues the first step. Each setting must be saved before the line that changes it, or
// the finish would put the export's value back.
void PdfExportJob::setUp(int renderMode)
{
    const auto pane = m_reader->pane();
    if (pane)
        pane->setMultiViewCount(1);
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto topic = tool->getTopicFromId(m_reader->topicId());
    Run run;
    run.renderMode = renderMode;
    run.outPdfPath = QDir(fnd::StandardFolders::temporaryFolder())
                         .filePath(pdfExportFileName(topic ? topic->title() : QString()));
    if (AppServices *services = AppServices::current())
        services->setIdleTimerDisabled(true);

    ui::View *paneView = pane ? pane->paneView() : nullptr;
    run.paneBounds = paneView ? paneView->bounds() : QRectF();
    // The pane takes the shape of the book's pages: a ratio of 1 or more gives 1024 by 1366, a
    // smaller one 1366 by 1024. The old bounds were saved just above.
    const QSizeF pageSize = m_reader->pageRatio() >= 1.0 ? QSizeF(1024, 1366) : QSizeF(1366, 1024);
    if (paneView)
        paneView->setBounds(QRectF(QPointF(0, 0), pageSize));
    const QRectF pageRect = paneView ? paneView->bounds() : QRectF(QPointF(0, 0), pageSize);

    ui::View *header = pane ? pane->bookHeaderView() : nullptr;
    run.navigationBarHidden = pane && pane->navigationBarHidden();
    run.toolBarHidden = pane && pane->toolBarHidden();
    run.headerHidden = header && header->alpha() == 0;
    run.hideHighlights = defaults().boolForKey(kHideHighlights);
    run.hideLinks = defaults().boolForKey(kHideLinks);
    run.scrolledVertically = m_reader->scrollsVertically();
    // switchLayout toggles, so it is called just when the reader scrolls vertically; the finish
    // toggles back under the matching condition.
    if (run.scrolledVertically)
        m_reader->switchLayout();
    run.theme = InterfaceTheme::currentTheme();
    run.notemode = pane ? pane->notemode() : 0;

    if (pane)
        pane->setNoteLineControlsHidden(true);
    defaults().setBool(true, kHideHighlights);
    defaults().setBool(true, kHideLinks);
    if (header)
        header->setAlpha(0);
    if (pane) {
        pane->setNavigationBarHidden(true);
        pane->setToolBarHidden(true);
    }
    const void *sender = m_reader->sender();
    InterfaceTheme::setCurrentTheme(QStringLiteral("Default"), sender);
    // Uses the same option that makes drawPage add the page badge and the book title, so the note
    // margin and its extras appear together.
    post(notif::kSwitchNoteLine, sender,
        { { QStringLiteral("notemode"), option(exportOptions(), "ExportMargin") ? 1 : 0 } });

    m_output = std::make_shared<pdfkit::PdfOutput>(run.outPdfPath, pageRect.size());
    m_running = true;
    // Drops the page views made with the old size, theme and highlight settings before anything is
    // drawn.
    m_reader->clearPages();
    drawNotebookPages(renderMode);

    if (const auto book = m_reader->book())
        run.originalBook = book->md5real();
    if (topic) {
        // The notebook's local book comes first, then those of its list. A local book "b1" with
        // the list "b1|b2" gives b1, b2: duplicates are found by md5real, and entries without a
        // book are left out.
        QStringList wanted { topic->localbookmd5() };
        wanted += topic->booklist().split(QLatin1Char('|'), Qt::SkipEmptyParts);
        QSet<QString> seen;
        for (const QString &md5 : wanted) {
            const auto book = md5.isEmpty() ? nullptr : tool->getBookFromMd5(md5);
            if (book && !seen.contains(book->md5real())) {
                seen.insert(book->md5real());
                run.books << book->md5real();
            }
        }
    }
    run.originalPage = m_reader->currentPage();
    if (ui::ProgressHud *hud = m_reader->progress()) {
        hud->setMode(ui::ProgressHud::Mode::Determinate);
        hud->setLabelText(localized("ExportingPdf"));
        hud->setDetailsLabelText(localized("ExportingPdf2"));
    }
    // The step gets a copy of the run, so every field must be set by now. With no books the first
    // step goes straight to the finish.
    scheduleStep(run, kFirstStepDelayMs);
}

// Appends the notebook's own pages ahead of the books' pages, the mind map before the outline. It
// does nothing without an output or a page renderer.
void PdfExportJob::drawNotebookPages(int renderMode)
{
    NotebookExportPages *pages = m_reader->notebookPages();
    const auto pane = m_reader->pane();
    if (!pages || !m_output)
        return;
    const QVariantMap options = notebookOptions(renderMode);
    ui::View *paneView = pane ? pane->paneView() : nullptr;
    const auto shown = m_reader->book();
    const QString book = shown ? shown->md5real() : QString();
    const QString topicId = m_reader->topicId();
    const QSizeF pageSize = paneView ? paneView->bounds().size() : QSizeF();
    if (option(options, "ExportMindMap"))
        pages->renderNotebookPdfPages(
            NotebookExportPages::Kind::MindMap, paneView, book, topicId, *m_output, pageSize);
    if (option(options, "ExportOutline"))
        pages->renderNotebookPdfPages(
            NotebookExportPages::Kind::Outline, paneView, book, topicId, *m_output, pageSize);
}

// ---- The steps -----------------------------------------------------------------------------------

void PdfExportJob::scheduleStep(const Run &run, int delayMs)
{
    // The run travels by value inside the queued call; no member holds it between steps.
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), kStep, {}, delayMs, [this, run] { step(run); });
}

// Draws at most one page, then either queues itself for the rest of the book, moves to the next
// book or finishes. The parameter is a copy, so it can be changed here and handed on.
void PdfExportJob::step(Run run)
{
    const auto pane = m_reader->pane();
    // Taken before the book may change, so that the document just left can be told from the new
    // one and kept alive. The finish lets the kept documents go after the output is closed.
    const std::shared_ptr<pdfkit::PdfDocument> before = m_reader->textDocument();
    if (!run.books.isEmpty() && !showsBook(run.books.first()) && pane)
        pane->goToItem(run.books.first(), m_reader->topicId(), QString());
    if (ui::View *header = pane ? pane->bookHeaderView() : nullptr)
        header->setAlpha(0);
    if (before && before != m_reader->textDocument())
        m_keptDocuments.append(before);

    const QVariantMap options = exportOptions();
    const bool drawsBooks = run.renderMode == 0;
    // Tested again after goToItem: a book that did not open is skipped and the run goes on with
    // the next. Modes 1 and 2 skip this block for each book.
    if (drawsBooks && !run.books.isEmpty() && showsBook(run.books.first())) {
        int p = run.nextPage;
        const bool all = option(options, "ExportAllbook");
        // With neither option on, no page would qualify, so page drawing stops for the rest of the
        // run. The finish clears the flag.
        if (!option(options, "ExportHighlightedPages") && !all)
            m_cancelled = true;
        const int count = m_reader->pageCount();
        if (count > 0 && !m_cancelled) {
            // Looks for the next page to draw; p counts from 0, pageHasNotes from 1. With 10
            // pages, nextPage 3 and notes on pages 5 and 9, p stops at 4, page 5 is drawn,
            // progress shows 0.5 and nextPage becomes 5.
            while (p < count) {
                if (all || m_reader->pageHasNotes(p + 1))
                    break;
                ++p;
                if (m_cancelled)
                    break;
            }
            if (p < count && !m_cancelled) {
                // The order matters: the page must be current and its view laid out before
                // drawPage asks for that view and renders the pane.
                m_reader->turnToPage(p);
                m_reader->tilePages();
                m_reader->refreshNoteline();
                drawPage(p + 1);
                if (ui::ProgressHud *hud = m_reader->progress())
                    hud->setProgress(qreal(p + 1) / count);
                // After the last page, or when cancelled, control falls through to the next book
                // instead of queuing another page.
                if (p + 1 < count && !m_cancelled) {
                    run.nextPage = p + 1;
                    scheduleStep(run, kNextStepDelayMs);
                    return;
                }
            }
        }
    }

    // Next book.
    if (!run.books.isEmpty()) {
        // The next book starts from its first page; the index belongs to the book being removed.
        run.nextPage = 0;
        run.books.removeFirst();
        if (!run.books.isEmpty()) {
            scheduleStep(run, kNextStepDelayMs);
            return;
        }
    }
    finish(run);
}

// Undoes the set-up from the values in the run, closes the file and offers it. It is reached once
// the book list is empty.
void PdfExportJob::finish(const Run &run)
{
    const auto pane = m_reader->pane();
    if (!run.originalBook.isEmpty() && !showsBook(run.originalBook) && pane)
        pane->goToItem(run.originalBook, m_reader->topicId(), QString());

    m_running = false;
    m_cancelled = false;
    bool written = false;
    if (m_output) {
        // Closed before the kept documents are released below, so they outlive the writing.
        written = m_output->close();
        if (!written)
            qCWarning(lcExport) << "the PDF file was not written:" << m_output->errorString();
        m_output.reset();
    }
    m_keptDocuments.clear();
    if (ui::ProgressHud *hud = m_reader->progress())
        hud->setMode(ui::ProgressHud::Mode::Indeterminate);
    if (AppServices *services = AppServices::current())
        services->setIdleTimerDisabled(false);
    const void *sender = m_reader->sender();
    // Put back through the same notification that the set-up used to change it.
    post(notif::kSwitchNoteLine, sender, { { QStringLiteral("notemode"), run.notemode } });

    defaults().setBool(run.hideLinks, kHideLinks);
    defaults().setBool(run.hideHighlights, kHideHighlights);
    ui::View *paneView = pane ? pane->paneView() : nullptr;
    if (paneView)
        paneView->setBounds(run.paneBounds);
    if (ui::View *header = pane ? pane->bookHeaderView() : nullptr)
        header->setAlpha(run.headerHidden ? 0 : 1);
    if (pane) {
        pane->setNavigationBarHidden(run.navigationBarHidden);
        pane->setToolBarHidden(run.toolBarHidden);
        pane->setNoteLineControlsHidden(false);
    }
    InterfaceTheme::setCurrentTheme(run.theme, sender);

    // Comes after the pane has its old bounds again and the original book was asked for. Page 5 is
    // turned to as index 4.
    if (!run.originalBook.isEmpty())
        m_reader->turnToPage(run.originalPage - 1);
    if (run.scrolledVertically && !m_reader->scrollsVertically())
        m_reader->switchLayout();
    // The pages were built for the export's size, theme and hidden highlights. They are dropped
    // here and laid out anew by tilePages below, once the settings are back.
    m_reader->clearPages();
    if (ui::ProgressHud *hud = m_reader->progress())
        hud->hide(true);
    m_reader->tilePages();
    // Last, so the save panel opens over a restored reader, and just for a file that was closed
    // without an error.
    if (written)
        offerFile(run.outPdfPath);
}

// ---- Drawing one output page ---------------------------------------------------------------------

void PdfExportJob::drawPage(int pageNo)
{
    const auto pane = m_reader->pane();
    ui::View *paneView = pane ? pane->paneView() : nullptr;
    if (!m_output || !paneView)
        return;
    // Without a painter no page was begun, so the return leaves out endPage.
    QPainter *painter = m_output->beginPage(paneView->bounds().size());
    if (!painter)
        return;
    AppServices *services = AppServices::current();
    // Switched on after the early returns, so that each path that sets the flag also reaches the
    // line that clears it.
    if (services)
        services->setPdfRendering(true);
    const qreal w = paneView->bounds().width();
    const qreal n = pane->notelinePaneWidth();
    const bool margin = option(exportOptions(), "ExportMargin");

    std::shared_ptr<ui::BadgeView> badge;
    if (margin) {
        // Centres the badge in the note margin: with w 1024 and n 200 it starts at 902 and is 44
        // wide, so its middle is 924, halfway between 824 and 1024. Its bottom edge lies 6 above
        // that of the pane.
        badge = std::make_shared<ui::BadgeView>(
            QRectF(w - (kBadgeSide + n) / 2, paneView->bounds().height() - 50, kBadgeSide, kBadgeSide));
        ui::BadgeViewStyle style;
        style.text = Qt::black;
        style.inset = toQColor(InterfaceTheme::defaultNotebookColor());
        style.framed = false;
        style.frame = Qt::white;
        style.scale = 0.8;
        style.shining = false;
        badge->setStyle(style);
        badge->setText(QString::number(pageNo));
        paneView->addSubview(badge);
    }

    // The page and its highlights go in as vector drawing; the pane's layer is drawn over them
    // with both hidden.
    PDFPageView *pageView = m_reader->pageView(pageNo);
    CGPdfView *pdfView = pageView ? pageView->cgpdfView() : nullptr;
    PDFSelView *selView = pageView ? pageView->selView() : nullptr;
    // Remembered because the selection view may already be hidden; it gets this state back after
    // the rendering.
    const bool selHidden = selView && selView->isHidden();
    if (pdfView) {
        // Hidden before the pane is rendered further down, or the page would go into the file a
        // second time. drawRect is called directly, so hiding does not stop it.
        pdfView->setHidden(true);
        painter->save();
        // drawRect works in the view's own coordinates; moving the origin to the view's place in
        // the pane makes the drawing line up with the pane rendered later.
        painter->translate(pdfView->convertPointTo(QPointF(0, 0), paneView));
        pdfView->drawRect(pdfView->bounds(), *painter);
        painter->restore();
    }
    if (selView) {
        selView->setHidden(true);
        painter->save();
        painter->translate(selView->convertPointTo(QPointF(0, 0), paneView));
        // Multiply lets the text under a highlight stay visible. Normal must return before the
        // pane is drawn, since that would otherwise blend with the page too.
        m_output->setBlendMode(pdfkit::PdfOutput::BlendMode::Multiply);
        selView->drawRect(selView->bounds(), *painter);
        m_output->setBlendMode(pdfkit::PdfOutput::BlendMode::Normal);
        painter->restore();
    }

    // A label of ours: the book's title goes into the file as text.
    auto title = std::make_shared<CvUILabel>(QRectF(w - n + 10, 5, n - 20, 40));
    title->setBackgroundColor(Qt::transparent);
    title->setNumberOfLines(0);
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumScaleFactor(0.01);
    title->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
    // Without the margin option, or with no book, the label stays empty.
    if (const auto book = m_reader->book(); margin && book)
        title->setText(CvModelTool::sharedInstance()->getBookTitle(book));
    paneView->addSubview(title);

    const QColor paneBackground = paneView->backgroundColor();
    ui::View *own = m_reader->view();
    const QColor ownBackground = own ? own->backgroundColor() : QColor();
    // The page is already on the output, so an opaque background of the pane or of the reader's
    // view would cover it. Both colours are restored right after the rendering.
    paneView->setBackgroundColor(Qt::transparent);
    if (own)
        own->setBackgroundColor(Qt::transparent);
    ui::ViewRenderer().render(*paneView, *painter, QRectF());
    paneView->setBackgroundColor(paneBackground);
    if (own)
        own->setBackgroundColor(ownBackground);
    // Both views were added for this page alone; left in place, they would show up again on the
    // following pages.
    title->removeFromSuperview();
    if (badge)
        badge->removeFromSuperview();

    if (pdfView)
        pdfView->setHidden(false);
    if (selView)
        selView->setHidden(selHidden);
    if (services)
        services->setPdfRendering(false);
    m_output->endPage();
}

// ---- The save panel and previewed files ------------------------------------------------------------

void PdfExportJob::offerFile(const QString &outPdfPath)
{
    services::SavePanel::Request request;
    request.fileType = QStringLiteral("pdf");
    // The file type is passed separately, so the proposed name goes without its extension:
    // "A_withVellorances.pdf" is offered as "A_withVellorances".
    request.fileName = QFileInfo(outPdfPath).completeBaseName();
    // The panel may answer after the job is gone; the weak pointer tells the handler so before it
    // touches any member.
    const std::weak_ptr<int> alive = m_alive;
    services::SavePanel::current().open(request, [this, alive, outPdfPath](const QString &chosen) {
        if (!alive.lock())
            return;
        // Cancelled (no path): the file stays in the temporary folder.
        if (chosen.isEmpty())
            return;
        QString error;
        if (!replaceWithCopy(outPdfPath, chosen, &error)) {
            qCWarning(lcExport) << error;
            m_reader->showAlert(localized("The PDF file could not be saved."));
            return;
        }
        services::FileReveal::reveal(chosen);
    });
}

void PdfExportJob::saveIntoLibrary(const QString &previewName)
{
    // The name comes from the preview: only its last part counts, inside our two folders.
    const QString name = SafeFileName::component(previewName, QString());
    if (name.isEmpty())
        return;
    const QString source = QDir(fnd::StandardFolders::temporaryFolder()).filePath(name);
    const QString documents = fnd::StandardFolders::documentsFolder();
    // A library file of that name stays unless it holds the same bytes (the same preview saved
    // again): another book may be there.
    const QString target = QDir(documents).filePath(SafeFileName::freeName(
        documents, name, [&](const QString &path) { return sameBytes(source, path); }));
    QString error;
    // An existing target can be there just because its bytes matched, so copying is needed for a
    // new name alone.
    if (!QFileInfo::exists(target)) {
        if (!replaceWithCopy(source, target, &error)) {
            qCWarning(lcExport) << error;
            m_reader->showAlert(localized("The PDF file could not be saved."));
            return;
        }
    }
    // A checksum file beside the target may belong to an earlier file of that name, so it is
    // removed before the checksum is asked for.
    QFile::remove(target + QStringLiteral(".md5"));
    const QString bookmd5 = BookFileMD5(target);
    ReaderLibrary *library = m_reader->library();
    // An empty checksum means there is no book to name, so the library stays as it is although the
    // file has been stored.
    if (!library || bookmd5.isEmpty())
        return;
    library->goRootHome();
    library->delayOpenBook(bookmd5, false);
}
