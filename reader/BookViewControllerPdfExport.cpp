// Rendering the notebook's books with their notes into one PDF file, each page as the reader shows
// it, as a chain of short delayed steps on the main thread (at most one output page a step), then
// the save panel; and taking a previewed PDF into the library.
//
// A run: idle -> starting (0.1 s) -> set-up -> waiting 1.0 s -> steps -> finish -> save panel ->
// idle. syncmode is set exactly from set-up to finish; every setting the set-up changes is recorded
// in the run state and put back by the finish, also after Escape.
#include "reader/BookViewController.h"

#include "base/AppServices.h"
#include "base/BookIdentity.h"
#include "base/InterfaceTheme.h"
#include "base/SafeFileName.h"
#include "base/views/CvUILabel.h"
#include "base/views/FlatUIKit.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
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
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PDFSelView.h"
#include "reader/ReaderHost.h"
#include "reader/ReaderPane.h"

#include <QCoreApplication>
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
const QString kSettingKey = QStringLiteral("corvane_exportpdfsetting");
const QString kHideHighlights = QStringLiteral("corvane_hidehighlights");
const QString kHideLinks = QStringLiteral("corvane_hidelinks");
const QString kOutputSuffix = QStringLiteral("_withVellorances.pdf");

constexpr int kStartDelayMs = 100;
constexpr int kFirstStepDelayMs = 1000;
constexpr int kNextStepDelayMs = 20;
constexpr qreal kBadgeSide = 44;

QString localized(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// The export options as stored by the options screen; the defaults when none are stored.
QVariantMap exportOptions()
{
    const QByteArray archive = defaults().dataForKey(kSettingKey);
    if (!archive.isEmpty()) {
        const QVariant decoded = fnd::ArchiveCodec::decode(archive);
        if (decoded.typeId() == QMetaType::QVariantMap)
            return decoded.toMap();
    }
    return { { QStringLiteral("ExportAllbook"), false }, { QStringLiteral("ExportHighlightedPages"), true },
        { QStringLiteral("ExportMindMap"), true }, { QStringLiteral("ExportOutline"), true } };
}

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
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
}

// Copies `source` over `target` without ever leaving a half file there: the copy is written beside
// it, then renamed over it. False (with `target` as it was) on any failure.
bool replaceWithCopy(const QString &source, const QString &target, QString *error)
{
    const QString part = partPathFor(target);
    QFile::remove(part);
    if (BookViewController::pdfExportCopyFault() || !QFile::copy(source, part)) {
        QFile::remove(part);
        *error = QStringLiteral("cannot copy %1 to %2").arg(source, target);
        return false;
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        *error = QStringLiteral("cannot replace %1").arg(target);
        return false;
    }
    return true;
}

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

bool g_copyFault = false;

} // namespace

// ---- File names ----------------------------------------------------------------------------------

QString BookViewController::pdfExportFileName(const QString &title)
{
    // The title is outside input (synced or imported): its separators become part of the name
    // rather than folders, and the suffix always survives the length bound.
    QString stem = title;
    stem.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    stem = SafeFileName::component(stem, QStringLiteral("Notebook"));
    stem = SafeFileName::cutToUtf8Bytes(
        stem, SafeFileName::kMaxNameBytes - int(kOutputSuffix.toUtf8().size()));
    return SafeFileName::component(stem + kOutputSuffix, QStringLiteral("Notebook") + kOutputSuffix);
}

bool BookViewController::pdfExportCopyFault()
{
    return g_copyFault;
}

void BookViewController::setPdfExportCopyFault(bool fail)
{
    g_copyFault = fail;
}

// ---- Start and set-up ----------------------------------------------------------------------------

void BookViewController::renderVelloraBookToPdf(int renderMode)
{
    m_pageLoadingMap.clear();
    if (isPdf()) {
        setPDFSelection(nullptr, false);
        setPdfFocusNote(nullptr);
    }
    ui::View *over = readerView();
    while (over && over->superview())
        over = over->superview();
    if (m_HUD)
        m_HUD->hide(false);
    if (over) {
        auto hud = ui::ProgressHud::showHUDAddedTo(over, true);
        hud->setDimsBackground(true);
        hud->setUserInteractionEnabled(false);
        hud->setMode(ui::ProgressHud::Mode::Indeterminate);
        setHUD(hud);
    }
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayRenderVelloraBookToPdf", renderMode,
        kStartDelayMs, [this, renderMode] { delayRenderVelloraBookToPdf(renderMode); });
}

void BookViewController::delayRenderVelloraBookToPdf(int renderMode)
{
    const auto pane = readerPane();
    if (pane)
        pane->setMultiViewCount(1);
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto topic = tool->getTopicFromId(m_currTopicId);
    const QString outPdfPath = QDir(fnd::StandardFolders::temporaryFolder())
                                   .filePath(pdfExportFileName(topic ? topic->title() : QString()));
    if (AppServices *services = AppServices::current())
        services->setIdleTimerDisabled(true);

    ui::View *paneView = pane ? pane->paneView() : nullptr;
    const QRectF backBounds = paneView ? paneView->bounds() : QRectF();
    const QSizeF pageSize = m_verticalPageRatio >= 1.0 ? QSizeF(1024, 1366) : QSizeF(1366, 1024);
    if (paneView)
        paneView->setBounds(QRectF(QPointF(0, 0), pageSize));
    const QRectF pageRect = paneView ? paneView->bounds() : QRectF(QPointF(0, 0), pageSize);

    ui::View *header = pane ? pane->bookHeaderView() : nullptr;
    QVariantMap state;
    state[QStringLiteral("backNavi")] = pane && pane->navigationBarHidden();
    state[QStringLiteral("backTool")] = pane && pane->toolBarHidden();
    state[QStringLiteral("backHeader")] = header && header->alpha() == 0;
    state[QStringLiteral("backHideHighlights")] = defaults().boolForKey(kHideHighlights);
    state[QStringLiteral("backHideLinks")] = defaults().boolForKey(kHideLinks);
    state[QStringLiteral("backLayout")] = pageLayout();
    if (pageLayout() == 0)
        transLayoutDir();
    state[QStringLiteral("outPdfPath")] = outPdfPath;
    state[QStringLiteral("backTheme")] = InterfaceTheme::currentTheme();
    state[QStringLiteral("backBounds")] = backBounds;
    state[QStringLiteral("backNotemode")] = pane ? pane->notemode() : 0;
    state[QStringLiteral("renderMode")] = renderMode;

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
    InterfaceTheme::setCurrentTheme(QStringLiteral("Default"), this);
    post(notif::kSwitchNoteLine, this,
        { { QStringLiteral("notemode"), option(exportOptions(), "ExportMargin") ? 1 : 0 } });

    m_pdfOutput = std::make_shared<pdfkit::PdfOutput>(outPdfPath, pageRect.size());
    state[QStringLiteral("context")] = QVariant::fromValue(quintptr(m_pdfOutput.get()));
    m_syncmode = true;
    clearVisiblePages();
    exportNotebook(renderMode);

    if (m_currBook)
        state[QStringLiteral("origBook")] = m_currBook->md5real();
    QStringList ids;
    if (topic) {
        QStringList wanted { topic->localbookmd5() };
        wanted += topic->booklist().split(QLatin1Char('|'), Qt::SkipEmptyParts);
        QSet<QString> seen;
        for (const QString &md5 : wanted) {
            const auto book = md5.isEmpty() ? nullptr : tool->getBookFromMd5(md5);
            if (book && !seen.contains(book->md5real())) {
                seen.insert(book->md5real());
                ids << book->md5real();
            }
        }
    }
    state[QStringLiteral("books")] = ids;
    state[QStringLiteral("origPageNo")] = m_currPage;
    if (m_HUD) {
        m_HUD->setMode(ui::ProgressHud::Mode::Determinate);
        m_HUD->setLabelText(localized("ExportingPdf"));
        m_HUD->setDetailsLabelText(localized("ExportingPdf2"));
    }
    scheduleRenderStep(state, kFirstStepDelayMs);
}

void BookViewController::exportNotebook(int renderMode)
{
    ReaderHost *host = ReaderHost::current();
    const auto pane = readerPane();
    if (!host || !m_pdfOutput)
        return;
    const QVariantMap options = notebookOptions(renderMode);
    ui::View *paneView = pane ? pane->paneView() : nullptr;
    const QString book = m_currBook ? m_currBook->md5real() : QString();
    const QSizeF pageSize = paneView ? paneView->bounds().size() : QSizeF();
    if (option(options, "ExportMindMap"))
        host->renderNotebookPdfPages(
            ReaderHost::NotebookPages::MindMap, paneView, book, m_currTopicId, *m_pdfOutput, pageSize);
    if (option(options, "ExportOutline"))
        host->renderNotebookPdfPages(
            ReaderHost::NotebookPages::Outline, paneView, book, m_currTopicId, *m_pdfOutput, pageSize);
}

// ---- The steps -----------------------------------------------------------------------------------

void BookViewController::scheduleRenderStep(const QVariantMap &state, int delayMs)
{
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kStep, {}, delayMs,
        [this, state] { closeRenderVelloraBook(state); });
}

void BookViewController::closeRenderVelloraBook(const QVariantMap &given)
{
    QVariantMap state = given;
    QStringList books = state.value(QStringLiteral("books")).toStringList();
    const auto pane = readerPane();
    const std::shared_ptr<pdfkit::PdfDocument> before = m_pdfDocument;
    if (!books.isEmpty() && !(m_currBook && isEqualToMd5(m_currBook->md5real(), books.first())) && pane)
        pane->goToItem(books.first(), m_currTopicId, QString());
    if (ui::View *header = pane ? pane->bookHeaderView() : nullptr)
        header->setAlpha(0);
    if (before && before != m_pdfDocument)
        m_tmpDocArray.append(before);

    const QVariantMap options = exportOptions();
    const bool drawsBooks = state.value(QStringLiteral("renderMode")).toInt() == 0;
    if (drawsBooks && !books.isEmpty() && m_currBook && isEqualToMd5(m_currBook->md5real(), books.first())) {
        int p = state.value(QStringLiteral("currentProgress")).toInt();
        const bool all = option(options, "ExportAllbook");
        if (!option(options, "ExportHighlightedPages") && !all)
            m_cancelPdfExport = true;
        if (isPdf() && !m_cancelPdfExport) {
            const int count = imageCount();
            const QString md5 = m_currBook->md5real();
            while (p < count) {
                if (all || !getBookNotes(md5, m_currTopicId, p + 1).isEmpty())
                    break;
                ++p;
                if (m_cancelPdfExport)
                    break;
            }
            if (p < count && !m_cancelPdfExport) {
                setPageAtIndex(p);
                tilePages();
                refreshNoteline(QVariant());
                renderPage(m_pdfOutput.get(), p + 1);
                if (m_HUD && count > 0)
                    m_HUD->setProgress(qreal(p + 1) / count);
                if (p + 1 < count && !m_cancelPdfExport) {
                    state[QStringLiteral("currentProgress")] = p + 1;
                    scheduleRenderStep(state, kNextStepDelayMs);
                    return;
                }
            }
        }
    }

    // Next book.
    if (!books.isEmpty()) {
        state.remove(QStringLiteral("currentProgress"));
        state.remove(QStringLiteral("currentEpubIndex"));
        state.remove(QStringLiteral("currentEpubInnerIndex"));
        books.removeFirst();
        state[QStringLiteral("books")] = books;
        if (!books.isEmpty()) {
            scheduleRenderStep(state, kNextStepDelayMs);
            return;
        }
    }
    finishRenderVelloraBook(state);
}

void BookViewController::finishRenderVelloraBook(const QVariantMap &state)
{
    const auto pane = readerPane();
    const QString origBook = state.value(QStringLiteral("origBook")).toString();
    if (!origBook.isEmpty() && !(m_currBook && isEqualToMd5(m_currBook->md5real(), origBook)) && pane)
        pane->goToItem(origBook, m_currTopicId, QString());

    m_syncmode = false;
    m_cancelPdfExport = false;
    const QString outPdfPath = state.value(QStringLiteral("outPdfPath")).toString();
    bool written = false;
    if (m_pdfOutput) {
        written = m_pdfOutput->close();
        if (!written)
            qCWarning(lcExport) << "the PDF file was not written:" << m_pdfOutput->errorString();
        m_pdfOutput.reset();
    }
    m_tmpDocArray.clear();
    if (m_HUD)
        m_HUD->setMode(ui::ProgressHud::Mode::Indeterminate);
    if (AppServices *services = AppServices::current())
        services->setIdleTimerDisabled(false);
    post(notif::kSwitchNoteLine, this,
        { { QStringLiteral("notemode"), state.value(QStringLiteral("backNotemode")).toInt() } });

    defaults().setBool(state.value(QStringLiteral("backHideLinks")).toBool(), kHideLinks);
    defaults().setBool(state.value(QStringLiteral("backHideHighlights")).toBool(), kHideHighlights);
    ui::View *paneView = pane ? pane->paneView() : nullptr;
    if (paneView)
        paneView->setBounds(state.value(QStringLiteral("backBounds")).toRectF());
    if (ui::View *header = pane ? pane->bookHeaderView() : nullptr)
        header->setAlpha(state.value(QStringLiteral("backHeader")).toBool() ? 0 : 1);
    if (pane) {
        pane->setNavigationBarHidden(state.value(QStringLiteral("backNavi")).toBool());
        pane->setToolBarHidden(state.value(QStringLiteral("backTool")).toBool());
        pane->setNoteLineControlsHidden(false);
    }
    InterfaceTheme::setCurrentTheme(state.value(QStringLiteral("backTheme")).toString(), this);

    if (!origBook.isEmpty())
        setPageAtIndex(state.value(QStringLiteral("origPageNo")).toInt() - 1);
    if (state.value(QStringLiteral("backLayout")).toInt() == 0 && pageLayout() != 0)
        transLayoutDir();
    clearVisiblePages();
    if (m_HUD)
        m_HUD->hide(true);
    tilePages();
    if (written)
        offerPdfFile(outPdfPath);
}

// ---- Drawing one output page ---------------------------------------------------------------------

void BookViewController::renderPage(pdfkit::PdfOutput *context, int pageNo)
{
    const auto pane = readerPane();
    ui::View *paneView = pane ? pane->paneView() : nullptr;
    if (!context || !paneView)
        return;
    QPainter *painter = context->beginPage(paneView->bounds().size());
    if (!painter)
        return;
    AppServices *services = AppServices::current();
    if (services)
        services->setPdfRendering(true);
    const qreal w = paneView->bounds().width();
    const qreal n = pane->notelinePaneWidth();
    const bool margin = option(exportOptions(), "ExportMargin");

    std::shared_ptr<ui::BadgeView> badge;
    if (margin) {
        badge = std::make_shared<ui::BadgeView>(
            QRectF(w - (kBadgeSide + n) / 2, paneView->bounds().height() - 50, kBadgeSide, kBadgeSide));
        ui::BadgeViewStyle style;
        style.text = Qt::black;
        style.inset = FlatUIKit::toQColor(InterfaceTheme::defaultNotebookColor());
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
    std::shared_ptr<PDFPageScrollView> container;
    if (isPdf()) {
        for (const auto &page : visiblePages())
            if (page->index() + 1 == quint64(pageNo))
                container = page;
        if (!container)
            container = currPageView();
    }
    PDFPageView *pageView = container ? container->imageView() : nullptr;
    CGPdfView *pdfView = pageView ? pageView->cgpdfView() : nullptr;
    PDFSelView *selView = pageView ? pageView->selView() : nullptr;
    const bool selHidden = selView && selView->isHidden();
    if (pdfView) {
        pdfView->setHidden(true);
        painter->save();
        painter->translate(pdfView->convertPointTo(QPointF(0, 0), paneView));
        pdfView->drawRect(pdfView->bounds(), *painter);
        painter->restore();
    }
    if (selView) {
        selView->setHidden(true);
        painter->save();
        painter->translate(selView->convertPointTo(QPointF(0, 0), paneView));
        context->setBlendMode(pdfkit::PdfOutput::BlendMode::Multiply);
        selView->drawRect(selView->bounds(), *painter);
        context->setBlendMode(pdfkit::PdfOutput::BlendMode::Normal);
        painter->restore();
    }

    // A label of ours: the book's title goes into the file as text.
    auto title = std::make_shared<CvUILabel>(QRectF(w - n + 10, 5, n - 20, 40));
    title->setBackgroundColor(Qt::transparent);
    title->setNumberOfLines(0);
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumScaleFactor(0.01);
    title->setTextColor(FlatUIKit::toQColor(InterfaceTheme::defaultTextColor()));
    if (margin && m_currBook)
        title->setText(CvModelTool::sharedInstance()->getBookTitle(m_currBook));
    paneView->addSubview(title);

    const QColor paneBackground = paneView->backgroundColor();
    ui::View *own = view();
    const QColor ownBackground = own ? own->backgroundColor() : QColor();
    paneView->setBackgroundColor(Qt::transparent);
    if (own)
        own->setBackgroundColor(Qt::transparent);
    ui::ViewRenderer().render(*paneView, *painter, QRectF());
    paneView->setBackgroundColor(paneBackground);
    if (own)
        own->setBackgroundColor(ownBackground);
    title->removeFromSuperview();
    if (badge)
        badge->removeFromSuperview();

    if (pdfView)
        pdfView->setHidden(false);
    if (selView)
        selView->setHidden(selHidden);
    if (services)
        services->setPdfRendering(false);
    context->endPage();
}

// ---- Escape, the save panel and previewed files ----------------------------------------------------

void BookViewController::EscapeCommand(const fnd::Notification &)
{
    if (m_syncmode)
        m_cancelPdfExport = true;
}

void BookViewController::offerPdfFile(const QString &outPdfPath)
{
    services::SavePanel::Request request;
    request.fileType = QStringLiteral("pdf");
    request.fileName = QFileInfo(outPdfPath).completeBaseName();
    request.folder = services::SavePanel::downloadFolder();
    const std::weak_ptr<ui::ViewController> weak = weak_from_this();
    services::SavePanel::current().open(request, [weak, outPdfPath](const QString &chosen) {
        const auto self = weak.lock();
        if (!self)
            return;
        // Cancelled (no path): the file stays in the temporary folder.
        QString error;
        const bool saved = !chosen.isEmpty() && replaceWithCopy(outPdfPath, chosen, &error);
        if (chosen.isEmpty())
            return;
        if (!saved) {
            qCWarning(lcExport) << error;
            static_cast<BookViewController *>(self.get())
                ->showHighlightAlert(localized("The PDF file could not be saved."));
            return;
        }
        services::FileReveal::reveal(chosen);
    });
}

void BookViewController::SavePdfFile(const fnd::Notification &notification)
{
    if (!isActiveReader())
        return;
    // The name comes from the preview: only its last part counts, inside our two folders.
    const QString raw = notification.userInfo().value(QStringLiteral("file")).toString();
    const QString name = SafeFileName::component(raw, QString());
    if (name.isEmpty())
        return;
    const QString source = QDir(fnd::StandardFolders::temporaryFolder()).filePath(name);
    const QString documents = fnd::StandardFolders::documentsFolder();
    // A library file of that name stays unless it holds the same bytes (the same preview saved
    // again): another book may be there.
    const QString target = QDir(documents).filePath(SafeFileName::freeName(
        documents, name, [&](const QString &path) { return sameBytes(source, path); }));
    QString error;
    if (!QFileInfo::exists(target)) {
        if (!replaceWithCopy(source, target, &error)) {
            qCWarning(lcExport) << error;
            showHighlightAlert(localized("The PDF file could not be saved."));
            return;
        }
    }
    QFile::remove(target + QStringLiteral(".md5"));
    const QString bookmd5 = BookFileMD5(target);
    ReaderHost *host = ReaderHost::current();
    if (!host || bookmd5.isEmpty())
        return;
    host->goRootHome();
    host->delayOpenBook({ { QStringLiteral("bookmd5"), bookmd5 }, { QStringLiteral("clearhis"), false } });
}
