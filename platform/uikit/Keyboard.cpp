/*
 * Tracks which editor has typing and posts the show and hide notifications when that changes
 * between none and some. editorBegan and editorEnded drive the shared state, while Handover
 * objects on the same instance delay a hide until the last of them is destroyed.
 */
#include "platform/uikit/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"

namespace ui {

const QString Keyboard::kWillShowName = QStringLiteral("KeyboardWillShow");
const QString Keyboard::kDidShowName = QStringLiteral("KeyboardDidShow");
const QString Keyboard::kWillHideName = QStringLiteral("KeyboardWillHide");
const QString Keyboard::kDidHideName = QStringLiteral("KeyboardDidHide");

Keyboard &Keyboard::shared()
{
    static Keyboard keyboard;
    return keyboard;
}

void Keyboard::post(const QString &will, const QString &did)
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    center.post(will, nullptr);
    center.post(did, nullptr);
}

void Keyboard::editorBegan(const void *editor)
{
    // An editor that begins twice posts nothing the second time.
    if (!editor || editor == m_editor)
        return;
    const bool wasShowing = m_editor || m_hidePending;
    m_editor = editor;
    m_hidePending = false;
    if (!wasShowing)
        post(kWillShowName, kDidShowName);
}

void Keyboard::editorEnded(const void *editor)
{
    if (!editor || editor != m_editor)
        return;
    if (m_handovers > 0) {
        // Observers still see the keyboard up until the hand-over settles.
        m_hidePending = true;
        // m_editor stays set, so isShowing() remains true in between.
        return;
    }
    // State changes before posting, so observers that ask isShowing() already get false.
    m_editor = nullptr;
    post(kWillHideName, kDidHideName);
}

Keyboard::Handover::Handover()
{
    ++shared().m_handovers;
}

Keyboard::Handover::~Handover()
{
    Keyboard &k = shared();
    // Hand-overs may nest: only the outermost end settles a pending hide, and a new editor has
    // cleared the flag by then.
    if (--k.m_handovers > 0 || !k.m_hidePending)
        return;
    k.m_hidePending = false;
    k.m_editor = nullptr;
    k.post(kWillHideName, kDidHideName);
}

} // namespace ui
