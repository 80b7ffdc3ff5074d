// The reader's selection correction and the dictionary look-up (see the selection block of
// BookViewController.h).
#include "reader/BookViewController.h"

#include "pdf/view/PdfObjCAPI.h"
#include "platform/uikit/Popover.h"
#include "reader/DictionaryReferenceController.h"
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
