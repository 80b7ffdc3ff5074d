// The pane's PDF export with its preview, the image renderings of the outline and the map, and the
// share button.
#include "notebook/NoteSearchViewController.h"

#include "base/SafeFileName.h"
#include "base/views/FUISegmentedControl.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "notebook/NotebookNotifications.h"
#include "notebook/NotebookPaneHost.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/pdfkit/PdfOutput.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QDir>
#include <QPainter>

#include <utility>

namespace {

// The pause between the wait notice and the rendering.
constexpr int kExportDelayMs = 100;
// The title's share of the file name: with the name's own letters and the writer's temporary name
// beside it (a dot before, seven letters after) it stays below the file systems' 255 bytes.
constexpr int kTitleBytes = 200;

const QSizeF kPdfPage(NoteSearchViewController::kPdfPageWidth, NoteSearchViewController::kPdfPageHeight);

// The outline and the map share no base with renderToPDFPages as far as this needs to know, hence
// a template. Success is what close() reports after the last page, not the drawing itself.
template <typename NotebookView> bool writePdf(NotebookView &view, const QString &path)
{
    pdfkit::PdfOutput output(path, kPdfPage);
    view.renderToPDFPages(output, kPdfPage);
    return output.close();
}

} // namespace

// Only announces the wait and schedules the work; delayExportToPdf does the export and ends the
// wait. Cancelling the pending call first means that several taps within the delay give one
// export.
void NoteSearchViewController::exportToPdf(ui::View *)
{
    QVariantMap info;
    if (isViewLoaded() && view()->window())
        info.insert(QStringLiteral("view"), QVariant::fromValue<ui::View *>(view()->window()));
    const void *self = static_cast<const void *>(this);
    fnd::NotificationCenter::defaultCenter().post(notif::kWaitHUD, self, info);
    fnd::DelayedCalls::cancel(self, "delayExportToPdf", {});
    fnd::DelayedCalls::perform(self, "delayExportToPdf", {}, kExportDelayMs, [this] { delayExportToPdf(); });
}

// Returns an empty path when neither view is selected, which delayExportToPdf takes as nothing to
// export. For the title Biology the map gives MindMap_Biology.pdf, and the outline gives
// Outline_Biology_1.pdf when its fold scale is above 1, else Outline_Biology_0.pdf. The name has
// no unique part, so exporting the same view and title again uses the same path.
QString NoteSearchViewController::pdfExportPath() const
{
    // A missing control gives -1, which is refused like any other index that is not 0 or 1.
    const int index = m_views.segControl ? m_views.segControl->selectedSegmentIndex() : -1;
    if (index != 0 && index != 1)
        return {};
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvTopic> topic = tool ? tool->getTopicFromId(m_currTopic) : nullptr;
    // A shared notebook's title comes from another account: it names a file, never a folder.
    const QString title = SafeFileName::cutToUtf8Bytes(
        SafeFileName::component(topic ? topic->title() : QString(), QStringLiteral("Notebook")), kTitleBytes);
    const QString name = index == 1 ? QStringLiteral("MindMap_%1.pdf").arg(title)
                                    : QStringLiteral("Outline_%1_%2.pdf")
                                          .arg(title)
                                          .arg(m_noteTableView && m_noteTableView->foldScale() > 1 ? 1 : 0);
    return QDir(fnd::StandardFolders::temporaryFolder()).filePath(name);
}

void NoteSearchViewController::delayExportToPdf()
{
    const QString path = pdfExportPath();
    const int index = m_views.segControl ? m_views.segControl->selectedSegmentIndex() : -1;
    bool written = false;
    if (!path.isEmpty()) {
        // The selected index alone is not enough: the view it stands for must exist too, else
        // nothing is written.
        if (index == 1 && m_noteMindMap)
            written = renderMindMapToPdf(*m_noteMindMap, path);
        else if (index == 0 && m_noteTableView)
            written = renderDigestTableToPdf(*m_noteTableView, path);
    }
    // Posted ahead of the early returns below, so the wait ends after a failed export as well.
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, static_cast<const void *>(this));
    if (!written)
        return;
    std::shared_ptr<PdfPreviewController> preview = PdfPreviewController::open(path, this);
    NotebookPaneHost *host = m_host;
    if (!preview || !host)
        return;
    preview->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    preview->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    // Kept before presenting, since dismissReaderViewController compares the preview it is given
    // with this one.
    m_pdfPreview = preview;
    host->presentFromReaderPane(preview);
}

bool NoteSearchViewController::renderDigestTableToPdf(DigestTableView &table, const QString &path)
{
    return writePdf(table, path);
}

bool NoteSearchViewController::renderMindMapToPdf(MindMapScrollView &map, const QString &path)
{
    return writePdf(map, path);
}

// Draws the whole outline by scrolling it one screenful at a time and painting each at its place
// in one tall image. The table is scrolled for real, and its offset is put back at the end. A null
// image and a page count of 0 come back when there is nothing to draw; pagesDrawn may be null.
QImage NoteSearchViewController::renderDigestTableToImage(DigestTableView &table, int *pagesDrawn)
{
    const QPointF savedOffset = table.contentOffset();
    table.setContentOffset(QPointF(0, 0));
    QRectF page = table.bounds();
    const QSizeF content = table.contentSize();
    int pages = 0;
    QImage image;
    // A height of 0 must not get through: the loop below moves on by the page height and would
    // never end.
    if (page.height() > 0 && !content.isEmpty()) {
        image = QImage(content.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        // The flag is raised only while pages are drawn, then goes back to its former value, not
        // simply to false.
        const bool sync = std::exchange(m_syncLoadImages, true);
        QPainter painter(&image);
        // The layout has to run after each scroll and before the rendering, or the page would be
        // drawn with rows not yet in place. page.top() is both the scroll offset and the y in the
        // image.
        const auto drawPage = [&] {
            table.layoutIfNeeded();
            painter.drawImage(QPointF(0, page.top()), ui::ViewRenderer().renderToImage(table));
            ++pages;
        };
        drawPage();
        // With content 1000 high and a page of 400, the pages start at 0, 400 and 800; the last
        // ends at 1200, beyond the content, and the loop stops after three. What reaches past the
        // image is clipped.
        while (content.height() >= page.bottom()) {
            page.translate(0, page.height());
            table.setContentOffset(page.topLeft(), false);
            drawPage();
        }
        painter.end();
        m_syncLoadImages = sync;
    }
    table.setContentOffset(savedOffset);
    if (pagesDrawn)
        *pagesDrawn = pages;
    return image;
}

// Renders at double size: a frame of 300 by 400 gives an image of 600 by 800, and the painter's
// scale lets the map draw in its usual units. The size comes from the map's frame, not from its
// content.
QImage NoteSearchViewController::renderMindMapToImage(MindMapScrollView &map)
{
    const QSizeF size = map.frame().size() * 2;
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(2, 2);
    map.drawToContext(painter);
    painter.end();
    return image;
}

// Ignores a preview that is not the current one, so a late call cannot drop a newer preview. A
// null argument forgets the current preview without dismissing anything on screen.
void NoteSearchViewController::dismissReaderViewController(PdfPreviewController *preview)
{
    // This copy keeps the preview alive past the reset below; without it the raw pointer could
    // dangle when its presenter is asked for.
    const std::shared_ptr<PdfPreviewController> shown = m_pdfPreview;
    if (preview && shown.get() != preview)
        return;
    m_pdfPreview.reset();
    if (ui::ViewController *presenter = preview ? preview->presentingViewController() : nullptr)
        presenter->dismissViewController(true);
    updateViewStatus();
}

// Sends the sender along with the request, and adds the pane's parent view only when there is one,
// so a receiver must cope without the view entry.
void NoteSearchViewController::actionNotebook(ui::View *sender)
{
    QVariantMap info { { QStringLiteral("sender"), QVariant::fromValue(sender) } };
    if (isViewLoaded() && view()->superview())
        info.insert(QStringLiteral("view"), QVariant::fromValue<ui::View *>(view()->superview()));
    fnd::NotificationCenter::defaultCenter().post(
        notif::kOpenFileExport, static_cast<const void *>(this), info);
}
