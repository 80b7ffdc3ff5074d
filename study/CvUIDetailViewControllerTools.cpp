// The reader pane's tool modes: the selection tools and drawing for every reader, the pen kinds and
// the palette, the text selection granularity, stylus-only drawing, the study mode's widths and the
// iCloud storage dialog.
#include "study/CvUIDetailViewController.h"

#include "base/InterfaceTheme.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "base/views/JDFTooltipView.h"
#include "drawing/CvContextMenu.h"
#include "drawing/HighlightViewController.h"
#include "library/LibraryNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/MenuController.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/NoteCommands.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIToolBar.h"
#include "study/StudyNotifications.h"
#include "sync/iCloudManageController.h"
#include "sync/iCloudSyncManager.h"

#include <QCoreApplication>
#include <algorithm>

namespace {
// Holds "straight", "pen" or "brush". The eraser is kept apart as a flag under the next key, so
// picking it does not lose the pen that palette() goes back to.
const QString kLastPenMode = QStringLiteral("corvane_lastpenmode");
const QString kLastEraserMode = QStringLiteral("corvane_lasterasermode");
// Stored the wrong way round on purpose of the default: a key never set reads as false, which
// means whole words.
const QString kNonWholeWord = QStringLiteral("corvane_nonwholeword");
const QString kApplePencilMode = QStringLiteral("corvane_applepencilmode");
// Delayed calls are filed under an object and one of these names. A cancel has to give the same
// pair as the perform it is meant to stop.
const QByteArray kDelayEnableComment = QByteArrayLiteral("delayEnableComment");
const QByteArray kCloseHighlightEdit = QByteArrayLiteral("closeHighlightEdit");
const QByteArray kDismissBookTips = QByteArrayLiteral("dismissBookTips");
constexpr int kEnableCommentMs = 500;
constexpr int kCloseEditorMs = 200;
constexpr int kDismissTooltipMs = 500;
// A book tip closed less than this long ago is not followed by the granularity tooltip at once.
constexpr qint64 kTooltipLockMs = 200;
constexpr qreal kTooltipWidth = 250;
constexpr int kArrowDown = 2;
// In the tool bar's own coordinates: from y = -44 with a height of 44, the bottom edge lies at y =
// 0, so the palette stands right on top of the bar.
const QRectF kPaletteFrame(0, -44, 282, 44);

// Posted once the new state is in place, so that a listener reading the defaults or the palette
// menu sees the values after the change.
void postModeChanged(const void *pane)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kHighlightModeChanged, pane);
}
} // namespace

// Starts from a copy of the bar's present actions and replaces only the ones named here, so any
// others already set survive setActions. The lambdas hold a bare pointer to the pane, so the bar
// must not call them after the pane is gone. The reader source looks up m_bookViewController at
// each call and so follows a change of the active reader.
void CvUIDetailViewController::wireToolActions()
{
    CvUIToolBar::Actions actions = m_toolBar->actions();
    actions.panHighlight = [this](ui::View *sender) { panHighlight(sender); };
    actions.textHighlight = [this](ui::View *sender) { textHighlight(sender); };
    actions.rectHighlight = [this](ui::View *sender) { rectHighlight(sender); };
    actions.scissorHighlight = [this](ui::View *sender) { scissorHighlight(sender); };
    actions.pencilHighlight = [this] { pencilHighlight(); };
    actions.doneDraw = [this] { doneDraw(); };
    actions.lineDraw = [this](ui::View *sender) { lineDraw(sender); };
    actions.penDraw = [this](ui::View *sender) { penDraw(sender); };
    actions.brushDraw = [this](ui::View *sender) { brushDraw(sender); };
    actions.eraserDraw = [this](ui::View *sender) { eraserDraw(sender); };
    actions.palette = [this](ui::View *sender) { palette(sender); };
    actions.doneStudy = [this] { doneStudy(); };
    actions.studyWidth1 = [this](ui::View *sender) { studyWidth1(sender); };
    actions.studyWidth2 = [this](ui::View *sender) { studyWidth2(sender); };
    actions.studyWidth3 = [this](ui::View *sender) { studyWidth3(sender); };
    actions.comment = [this] { vellorance(); };
    actions.undo = [this] { undo(); };
    actions.redo = [this] { redo(); };
    m_toolBar->setActions(std::move(actions));
    m_toolBar->setActiveReaderSource([this] { return m_bookViewController.get(); });
}

// The observer is registered under the pane's address and its lambda uses the pane directly, so
// the registration must not outlive the pane.
void CvUIDetailViewController::observeToolRequests()
{
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        notif::kICloudManage, nullptr, [this](const fnd::Notification &) { iCloudManage(); });
}

// ---- Selection tools -------------------------------------------------------------------------------

std::vector<std::shared_ptr<BookViewController>> CvUIDetailViewController::toolReaders() const
{
    // A copy of shared pointers, so the readers stay alive and the loop stays valid even if a call
    // inside it changes the pane's own list. The active reader is added only when the list lacks
    // it: with A and B listed, an active B gives A, B and an active C gives A, B, C. With no
    // readers at all the result is empty and the callers' loops do nothing.
    std::vector<std::shared_ptr<BookViewController>> readers = m_bookViewControllers;
    if (m_bookViewController
        && std::find(readers.begin(), readers.end(), m_bookViewController) == readers.end())
        readers.push_back(m_bookViewController);
    return readers;
}

// Puts every reader on the same selection tool. Each one's open editor is closed before its mode
// changes. The mode is written whole, so a drawing flag (4) left from pencilHighlight goes too.
void CvUIDetailViewController::setHighlightTool(qint64 mode)
{
    for (const std::shared_ptr<BookViewController> &reader : toolReaders()) {
        reader->closeHighlightEdit();
        reader->setHighlightMode(mode);
    }
}

// Choosing a tool that is already active opens the granularity tooltip. The comparison must come
// before setHighlightTool, after which the modes would match on every tap. While drawing, the mode
// is for example 1 | 4 = 5, which differs from 1, so that tap only returns to the selection tool.
void CvUIDetailViewController::selectionTool(qint64 mode, ui::View *sender, bool tooltip)
{
    if (tooltip && sender && m_bookViewController && m_bookViewController->highlightMode() == mode
        && m_bookViewController->pdfHandle())
        textSelectMode(sender);
    setHighlightTool(mode);
}

void CvUIDetailViewController::panHighlight(ui::View *sender)
{
    // The tools are numbered 0 to 3 and fill the two low bits of the mode, which is what lets
    // doneDraw recover them with a mask of 3.
    selectionTool(0, sender, true);
}

void CvUIDetailViewController::textHighlight(ui::View *sender)
{
    selectionTool(1, sender, true);
}

void CvUIDetailViewController::rectHighlight(ui::View *sender)
{
    // No tooltip for this tool or the scissors: the choice between characters and words is offered
    // only for modes 0 and 1.
    selectionTool(2, sender, false);
}

void CvUIDetailViewController::scissorHighlight(ui::View *sender)
{
    selectionTool(3, sender, false);
}

// ---- Granularity -----------------------------------------------------------------------------------

bool CvUIDetailViewController::storedWholeWord()
{
    return !fnd::UserDefaults::standardUserDefaults().boolForKey(kNonWholeWord);
}

// Shows the tooltip that switches between characters and words, replacing whatever book tip the
// notebook pane has up. The notebook pane is optional; without it the time lock and the replacing
// are skipped.
void CvUIDetailViewController::textSelectMode(ui::View *sender)
{
    const std::shared_ptr<NoteSearchViewController> notebook = m_notebookPane.lock();
    if (notebook) {
        // A tip dismissed 150 ms ago stops here, one dismissed 200 ms ago does not. An invalid
        // date, as when no dismissal is recorded, does not block.
        const QDateTime dismissed = notebook->bookToolTipDismissDate();
        if (dismissed.isValid() && dismissed.msecsTo(fnd::Clock::now()) < kTooltipLockMs)
            return;
        // Hidden without animation, so the old tip is not still fading while the new one appears.
        if (auto tip = dynamic_cast<JDFTooltipView *>(notebook->bookToolTip()))
            tip->hideAnimated(false);
        else if (ui::View *other = notebook->bookToolTip())
            other->removeFromSuperview();
    }
    ui::View *host = isViewLoaded() ? view() : nullptr;
    if (!host || !sender)
        return;
    auto tip = std::make_shared<JDFTooltipView>(sender, host,
        QCoreApplication::translate("Localizable", "Text selection mode"), kArrowDown, kTooltipWidth);
    FUISegmentedControl *segment = tip->tooltipSegment();
    segment->setHidden(false);
    segment->setTitle(QCoreApplication::translate("Localizable", "Select character"), 0);
    segment->setTitle(QCoreApplication::translate("Localizable", "Select word"), 1);
    // Segment 0 is characters and 1 is words, the same order textSelectModeChg relies on. The
    // stored choice is selected before the handler is attached.
    segment->setSelectedSegmentIndex(storedWholeWord() ? 1 : 0);
    segment->addTarget(
        [this, segment](ui::Control &, ui::Event *) { textSelectModeChg(segment->selectedSegmentIndex()); },
        ui::ControlEventValueChanged);
    tip->setTooltipBackgroundColour(toQColor(InterfaceTheme::defaultNotebookColor()));
    tip->setTextColour(toQColor(InterfaceTheme::defaultTextColor()));
    tip->showInView(host);
    // Handing the tip to the notebook pane is what lets textSelectModeChg, and the next
    // textSelectMode, find it and hide it.
    if (notebook)
        notebook->setBookToolTip(tip);
}

// The choice is saved first, so it counts even when there is no notebook pane and hence no tip to
// put away.
void CvUIDetailViewController::textSelectModeChg(int segment)
{
    const bool wholeWord = segment != 0;
    fnd::UserDefaults::standardUserDefaults().setBool(!wholeWord, kNonWholeWord);
    const std::shared_ptr<NoteSearchViewController> notebook = m_notebookPane.lock();
    if (!notebook)
        return;
    if (auto tip = dynamic_cast<JDFTooltipView *>(notebook->bookToolTip()))
        tip->hideAnimated(true);
    // The tip gets 500 ms for its animated hiding before the book tips are dismissed. The weak
    // pointer keeps the wait from prolonging the notebook pane's life.
    const std::weak_ptr<NoteSearchViewController> pane = notebook;
    const void *self = this;
    fnd::DelayedCalls::perform(self, kDismissBookTips, {}, kDismissTooltipMs, [pane] {
        if (const std::shared_ptr<NoteSearchViewController> live = pane.lock())
            live->dismissBookTips();
    });
}

// ---- Drawing ---------------------------------------------------------------------------------------

void CvUIDetailViewController::pencilHighlight()
{
    ui::MenuController::shared().setMenuVisible(false, false);
    for (const std::shared_ptr<BookViewController> &reader : toolReaders()) {
        // Drawing is started only in readers that have an open document; the others keep their
        // mode.
        if (!reader->pdfHandle())
            continue;
        reader->setPdfFocusNote(nullptr);
        reader->noteCommands().penHighlight(std::nullopt);
        // The drawing flag is added to the selection tool instead of replacing it: 1 becomes 5,
        // and a second call leaves 5. The editor is fetched after penHighlight and may still be
        // null.
        reader->setHighlightMode(reader->highlightMode() | 4);
        if (const std::shared_ptr<HighlightViewController> &editor = reader->highlightViewController())
            editor->setNonTouched(true);
    }
}

// Clearing the bar's pointer matters as much as removing the view, since doneDraw, palette and
// cancelPalette all take a set pointer to mean that the palette is open. Nothing is posted here;
// that is left to the callers.
void CvUIDetailViewController::closePaletteMenu()
{
    if (const std::shared_ptr<CvContextMenu> menu = m_toolBar->paletteContextMenu())
        menu->removeFromSuperview();
    m_toolBar->setPaletteContextMenu(nullptr);
}

// Works in two steps: with the palette open, the first call only closes it and drawing goes on;
// the next call ends drawing.
void CvUIDetailViewController::doneDraw()
{
    if (m_toolBar->paletteContextMenu()) {
        cancelPalette();
        return;
    }
    m_toolBar->controls().commentBtn->setEnabled(false);
    closePaletteMenu();
    // Masking with 3 drops the drawing flag, so 5 goes back to 1. The active reader decides the
    // tool for all readers, whatever they had before; without one it is 0.
    const qint64 mode = m_bookViewController ? m_bookViewController->highlightMode() & 3 : 0;
    for (const std::shared_ptr<BookViewController> &reader : toolReaders()) {
        reader->closeHighlightEdit();
        reader->setHighlightMode(mode);
    }
    const void *self = this;
    // Restarts the wait. Calls at 0 and 300 ms enable the comment button at 800 ms; without the
    // cancel the first would do so at 500 ms.
    fnd::DelayedCalls::cancel(self, kDelayEnableComment, {});
    fnd::DelayedCalls::perform(
        self, kDelayEnableComment, {}, kEnableCommentMs, [this] { delayEnableComment(); });
}

void CvUIDetailViewController::delayEnableComment()
{
    m_toolBar->controls().commentBtn->setEnabled(true);
}

// Opens the reader's drawing editor long enough to apply the operation to it. A null operation
// only opens the editor.
void CvUIDetailViewController::openDrawingEditorBriefly(
    const std::shared_ptr<BookViewController> &reader, void (HighlightViewController::*operation)())
{
    // Has to be read before penHighlight, which can itself create the editor. An editor that was
    // already open is left open below; only one opened here is closed again after 200 ms.
    const bool hadEditor = reader->highlightViewController() != nullptr;
    reader->noteCommands().penHighlight(std::nullopt);
    if (const std::shared_ptr<HighlightViewController> &editor = reader->highlightViewController();
        editor && operation)
        ((*editor).*operation)();
    if (hadEditor)
        return;
    // Filed under the reader and not the pane, as several readers may each have a closing pending.
    // The weak pointer makes the call do nothing if the reader has gone by then.
    const std::weak_ptr<BookViewController> weak = reader;
    fnd::DelayedCalls::perform(
        static_cast<const void *>(reader.get()), kCloseHighlightEdit, {}, kCloseEditorMs, [weak] {
            if (const std::shared_ptr<BookViewController> live = weak.lock())
                live->closeHighlightEdit();
        });
}

// Applies the pen to every reader, not just the active one, then records it. An empty pen name, as
// the eraser passes, leaves the last pen untouched. The notification comes last, after both
// defaults are written.
void CvUIDetailViewController::choosePen(
    void (HighlightViewController::*operation)(), const QString &pen, bool eraser)
{
    closePaletteMenu();
    for (const std::shared_ptr<BookViewController> &reader : toolReaders())
        openDrawingEditorBriefly(reader, operation);
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    if (!pen.isEmpty())
        defaults.setObject(pen, kLastPenMode);
    defaults.setBool(eraser, kLastEraserMode);
    postModeChanged(this);
}

void CvUIDetailViewController::lineDraw(ui::View *)
{
    choosePen(&HighlightViewController::straightMode, QStringLiteral("straight"), false);
}

void CvUIDetailViewController::penDraw(ui::View *)
{
    choosePen(&HighlightViewController::penMode, QStringLiteral("pen"), false);
}

void CvUIDetailViewController::brushDraw(ui::View *)
{
    choosePen(&HighlightViewController::brushMode, QStringLiteral("brush"), false);
}

void CvUIDetailViewController::eraserDraw(ui::View *)
{
    choosePen(&HighlightViewController::eraserMode, QString(), true);
}

// Acts as a switch: a call while the palette is open closes it and does nothing more.
void CvUIDetailViewController::palette(ui::View *)
{
    if (m_toolBar->paletteContextMenu()) {
        closePaletteMenu();
        postModeChanged(this);
        return;
    }
    // Picks the last pen again, which also clears the eraser flag. With nothing stored it takes
    // "pen"; an unknown name picks none. This must come before the menu is made, because choosePen
    // closes any palette menu it finds.
    const QString pen = fnd::UserDefaults::standardUserDefaults().stringForKey(kLastPenMode);
    if (pen == QLatin1String("straight"))
        lineDraw(nullptr);
    else if (pen == QLatin1String("brush"))
        brushDraw(nullptr);
    else if (pen.isEmpty() || pen == QLatin1String("pen"))
        penDraw(nullptr);
    ui::View *host = isViewLoaded() ? view() : nullptr;
    if (!m_bookViewController || !host)
        return;
    // Makes sure the active reader has an editor to hand to startOption below. The null operation
    // keeps the pen just chosen.
    openDrawingEditorBriefly(m_bookViewController, nullptr);
    // With the bar's top left corner at (0, 700) in the pane's view, the menu covers y from 656 to
    // 700.
    auto menu = std::make_shared<CvContextMenu>(m_toolBar->convertRectTo(kPaletteFrame, host));
    m_toolBar->setPaletteContextMenu(menu);
    menu->setBUp(true);
    // Only the top margin gives way when the pane changes height, so the menu keeps its distance
    // from the bottom edge.
    menu->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    menu->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.8));
    menu->layer()->setCornerRadius(5);
    menu->layer()->setBorderWidth(3);
    menu->layer()->setBorderColor(QColor::fromRgbF(0.5, 0.5, 0.5, 1));
    menu->setUserInteractionEnabled(true);
    host->addSubview(menu);
    menu->startOption(m_bookViewController->highlightViewController());
    postModeChanged(this);
}

void CvUIDetailViewController::cancelPalette()
{
    // With no palette open there is nothing to change, so the button is left alone and no
    // notification goes out.
    if (!m_toolBar->paletteContextMenu())
        return;
    closePaletteMenu();
    m_toolBar->controls().paletteBtn->setSelected(false);
    postModeChanged(this);
}

// ---- Stylus-only drawing ---------------------------------------------------------------------------

void CvUIDetailViewController::setApplePencilMode(bool on)
{
    // The readers' pen gestures ask for the mode with every touch.
    m_applePencilMode = on;
}

// Unlike setApplePencilMode, which changes only the member, this also removes the stored setting.
// Both are done before the notification, so listeners find the mode already off.
void CvUIDetailViewController::stopApplePencil()
{
    m_applePencilMode = false;
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(kApplePencilMode);
    defaults.synchronize();
    postModeChanged(this);
}

// ---- Study mode ------------------------------------------------------------------------------------

void CvUIDetailViewController::doneStudy()
{
    // Ends the blur in every reader, whereas the width choices below reach only the active one.
    for (const std::shared_ptr<BookViewController> &reader : toolReaders())
        reader->setBlurMode(false);
}

void CvUIDetailViewController::studyWidth1(ui::View *)
{
    // The three buttons set fixed widths of 15, 20 and 30; without an active reader they do
    // nothing.
    if (m_bookViewController)
        m_bookViewController->setBlurWidth(15);
}

void CvUIDetailViewController::studyWidth2(ui::View *)
{
    if (m_bookViewController)
        m_bookViewController->setBlurWidth(20);
}

void CvUIDetailViewController::studyWidth3(ui::View *)
{
    if (m_bookViewController)
        m_bookViewController->setBlurWidth(30);
}

// ---- iCloud storage --------------------------------------------------------------------------------

void CvUIDetailViewController::iCloudManage()
{
    // Posted before any of the checks, so it goes out even when no dialog follows.
    fnd::NotificationCenter::defaultCenter().post(notif::kClearCloudSetting, static_cast<const void *>(this));
    // Both the function that supplies the engine and the engine it returns may be missing; either
    // way the request ends here.
    iCloudSyncManager *engine = m_cloudEngine ? m_cloudEngine() : nullptr;
    if (!engine)
        return;
    // Without a signed-in account the user gets the account warning in place of the dialog.
    if (!engine->isAuthenticated()) {
        engine->warnAboutAccount();
        return;
    }
    // The dialog is presented from the window's root controller, so the pane must be loaded and in
    // a window; otherwise the request is dropped without a message.
    ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
    ui::ViewController *root = window ? window->rootViewController() : nullptr;
    if (!root)
        return;
    auto manage = std::make_shared<iCloudManageController>();
    manage->setPreferredContentSize(QSizeF(600, 600));
    auto navigation = std::make_shared<ui::NavigationController>(manage);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    root->presentViewController(navigation, true);
}
