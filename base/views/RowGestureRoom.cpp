/*
 * Switches the table's bottom inset on at once and off through a delayed call, which is keyed by
 * this object and kRelease so that it can be cancelled.
 */
#include "base/views/RowGestureRoom.h"

#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/ScrollView.h"

namespace {

const QByteArray kRelease = QByteArrayLiteral("releaseRoom");

} // namespace

RowGestureRoom::RowGestureRoom(ui::ScrollView &table)
    : m_table(table)
{
}

RowGestureRoom::~RowGestureRoom()
{
    // The delayed call captures this, so it must not outlive the object.
    cancelRelease();
}

void RowGestureRoom::hold()
{
    cancelRelease();
    m_table.setContentInset(ui::EdgeInsets { 0, 0, kBottomRoom, 0 });
}

void RowGestureRoom::cancelRelease()
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kRelease, {});
}

void RowGestureRoom::releaseLater()
{
    cancelRelease();
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kRelease, {}, kReleaseDelayMs,
        [this] { m_table.setContentInset(ui::EdgeInsets {}); });
}
