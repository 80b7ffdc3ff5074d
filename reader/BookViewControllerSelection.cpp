// The reader's selection correction, highlight colours of the colour queue and the dictionary
// look-up (see the selection block of BookViewController.h).
#include "reader/BookViewController.h"

#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/HighlightColorQueue.h"
#include "model/HighlightStyle.h"
#include "model/ModelNotifications.h"
#include "pdf/view/PdfObjCAPI.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/MenuController.h"
#include "platform/uikit/Popover.h"
#include "reader/DictionaryReferenceController.h"
#include "reader/HighlightSwatchImages.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderPane.h"
#include "reader/SelectionCorrection.h"

#include <utility>

_PDF_Selection BookViewController::findCorrectSelection(
    const SelectionPieces &pieces, bool textSelMode, int selType) const
{
    if (!pdfHandle() || pieces.isEmpty())
        return {};
    PdfObjCAPI api(pdfHandle());
    const std::unique_ptr<SelectionCorrection::Engine> engine = SelectionCorrection::pdfEngine(api);
    const std::shared_ptr<ReaderPane> pane = readerPane();
    const auto type = selType == 1 ? SelectionCorrection::SelType::StartHandle
        : selType == 2             ? SelectionCorrection::SelType::EndHandle
                                   : SelectionCorrection::SelType::Finished;
    return SelectionCorrection::findCorrectSelection(
        pieces, textSelMode, type, pane && pane->wholeWord(), *engine);
}

bool BookViewController::checkRect(const QRectF &a, const QRectF &b, bool start)
{
    return SelectionCorrection::checkRect(a, b, start);
}

QString BookViewController::getHighlightStyleFromColorType(int colorType, int fillType)
{
    return HighlightStyle::styleName(colorType, fillType);
}

void BookViewController::updateColorQueueMenu(const fnd::Notification &)
{
    if (!isActiveReader())
        return;
    HighlightColorQueue::seedIfMissing();
    ui::MenuController &menu = ui::MenuController::shared();
    for (int slot = 0; slot < HighlightColorQueue::kSlots; ++slot) {
        const RgbaColor color = CvBookNote::colorFromIndex(HighlightColorQueue::colorOfSlot(slot));
        menu.setImageForTitle(HighlightColorQueue::menuItemTitle(slot),
            HighlightSwatchImages::getColorImage(color, false).qimage());
    }
}

void BookViewController::setColorType(int slot, bool refreshNote)
{
    const int color = HighlightColorQueue::colorOfSlot(slot);
    if (!refreshNote) {
        const int fill = HighlightStyle::fillTypeOfStyle(HighlightColorQueue::defaultStyle());
        HighlightColorQueue::setDefaultStyle(getHighlightStyleFromColorType(color, fill));
        return;
    }
    // The colour came from the queue, so the queue keeps its order.
    if (focusNote())
        restyleFocusNote(getHighlightStyleFromColorType(color, focusNote()->highStyleFillType()));
}

void BookViewController::setFillType(int fill)
{
    if (focusNote())
        restyleFocusNote(getHighlightStyleFromColorType(focusNote()->highStyleColorType(), fill));
}

void BookViewController::restyleFocusNote(const QString &style)
{
    const std::shared_ptr<CvBookNote> note = focusNote();
    const QString topicid = note->topicid();
    EditCommit edit(QStringLiteral("changeNoteStyle"),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), topicid } });
    note->setHighlight_style(style);
    note->setNote_date(fnd::Clock::now());
    HighlightColorQueue::setDefaultStyle(style);
    edit.commit();

    for (const auto &page : visiblePages())
        if (PDFPageView *view = page->imageView())
            view->refreshUserLayer();
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange,
        static_cast<const void *>(this), { { QStringLiteral("topicid"), topicid } });
}

void BookViewController::presentReference(const QString &text, const QRectF &rect)
{
    dismissReference();
    if (text.trimmed().isEmpty())
        return;
    // One popover at a time: whatever the reader shows gives way to the look-up.
    if (const std::shared_ptr<ui::Popover> other = std::exchange(m_popover, nullptr))
        other->dismissPopoverAnimated(false);
    auto reference = std::make_shared<DictionaryReferenceController>(m_dictionaryPort);
    auto popover = std::make_shared<ui::Popover>(reference);
    // A tap beside the popover closes it: the reader forgets it, when the reader still exists.
    const std::weak_ptr<ui::ViewController> reader = weak_from_this();
    const std::weak_ptr<DictionaryReferenceController> shown = reference;
    popover->setDidDismissHandler([reader, shown] {
        const auto self = std::static_pointer_cast<BookViewController>(reader.lock());
        if (self && self->m_reference && self->m_reference == shown.lock()) {
            self->m_reference.reset();
            self->m_popover.reset();
        }
    });
    if (!popover->presentFromRect(rect, view(), ui::PopoverArrowDirectionAny, true))
        return; // the reader is in no window: nothing to show it in
    m_popover = popover;
    m_reference = reference;
    reference->lookUp(text);
}

void BookViewController::dismissReference()
{
    if (!m_reference)
        return;
    const std::shared_ptr<ui::Popover> popover = m_popover;
    m_reference.reset();
    m_popover.reset();
    if (popover)
        popover->dismissPopoverAnimated(false);
}
