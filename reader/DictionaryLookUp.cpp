#include "reader/DictionaryLookUp.h"

#include "platform/uikit/Popover.h"
#include "reader/DictionaryReferenceController.h"

#include <utility>

DictionaryLookUp::DictionaryLookUp(std::function<ui::View *()> view)
    : m_view(std::move(view))
{
}

DictionaryLookUp::~DictionaryLookUp() = default;

void DictionaryLookUp::presentReference(const QString &text, const QRectF &rect)
{
    dismissReference();
    if (text.trimmed().isEmpty())
        return;
    // One popover at a time: whatever the reader shows gives way to the look-up.
    if (const std::shared_ptr<ui::Popover> other = std::exchange(m_popover, nullptr))
        other->dismissPopoverAnimated(false);
    auto reference = std::make_shared<DictionaryReferenceController>(m_dictionaryPort);
    auto popover = std::make_shared<ui::Popover>(reference);
    // A tap beside the popover closes it: the look-up forgets it, when it still exists.
    const std::weak_ptr<DictionaryLookUp> lookUp = weak_from_this();
    const std::weak_ptr<DictionaryReferenceController> shown = reference;
    popover->setDidDismissHandler([lookUp, shown] {
        const std::shared_ptr<DictionaryLookUp> self = lookUp.lock();
        if (self && self->m_reference && self->m_reference == shown.lock()) {
            self->m_reference.reset();
            self->m_popover.reset();
        }
    });
    if (!popover->presentFromRect(rect, m_view(), ui::PopoverArrowDirectionAny, true))
        return; // the reader is in no window: nothing to show it in
    m_popover = popover;
    m_reference = reference;
    reference->lookUp(text);
}

void DictionaryLookUp::dismissReference()
{
    if (!m_reference)
        return;
    const std::shared_ptr<ui::Popover> popover = m_popover;
    m_reference.reset();
    m_popover.reset();
    if (popover)
        popover->dismissPopoverAnimated(false);
}

void DictionaryLookUp::popoverDismissed()
{
    m_popover.reset();
}
