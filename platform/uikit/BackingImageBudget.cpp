#include "platform/uikit/BackingImageBudget.h"

#include "platform/uikit/BackingImage.h"

#include <algorithm>

namespace ui {

namespace {
// Screens' worth of pixels a window may keep in backing images: what is visible, plus rows
// about to scroll in and views of panes that come and go.
constexpr qreal kScreensPerWindow = 3;
// Before any window is on screen (tests, offscreen rendering) the budget is not zero.
constexpr qint64 kMinimumBudget = 16 << 20;
} // namespace

BackingImageBudget &BackingImageBudget::shared()
{
    static BackingImageBudget budget;
    return budget;
}

qint64 BackingImageBudget::budget() const
{
    return std::max(kMinimumBudget, m_windowShares);
}

qint64 BackingImageBudget::windowShare(qreal width, qreal height, qreal scale)
{
    return qint64(
        std::max<qreal>(0, width) * std::max<qreal>(0, height) * scale * scale * 4 * kScreensPerWindow);
}

BackingImageBudget::Entry BackingImageBudget::add(BackingImage *image, qint64 bytes)
{
    m_bytes += bytes;
    m_images.push_front(image);
    return m_images.begin();
}

void BackingImageBudget::remove(Entry entry, qint64 bytes)
{
    m_bytes -= bytes;
    m_images.erase(entry);
}

void BackingImageBudget::touch(Entry entry)
{
    m_images.splice(m_images.begin(), m_images, entry);
}

void BackingImageBudget::trim()
{
    const qint64 limit = budget();
    while (m_bytes > limit && !m_images.empty()) {
        BackingImage *oldest = m_images.back();
        if (oldest->lastPass() >= m_pass)
            return; // everything left was painted in this pass: it is on screen
        oldest->clear(); // unlinks itself
    }
}

} // namespace ui
