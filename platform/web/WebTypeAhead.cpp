/*
 * Holds back typing bound for the active window or the target's window until release() supplies a
 * function to apply it. An application-wide event filter gathers the text in m_held; release()
 * hands it over in batches, and each batch's completion callback starts the next. Keys typed while
 * a batch is being applied join the following one, which keeps their order. Once nothing is held,
 * the filter is removed.
 */
#include "platform/web/WebTypeAhead.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <optional>
#include <utility>

namespace ui {

namespace {

// What a key press types, when it types: its text, or "\n" for Return. Null for keys that pass.
std::optional<QString> typedBy(const QKeyEvent &k)
{
    if (k.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    if (k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter)
        return QStringLiteral("\n");
    if (k.key() == Qt::Key_Backspace)
        return QString(); // a correction of what is held
    const QString text = k.text();
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar ch : text) {
        if (!ch.isPrint())
            return std::nullopt; // Escape, Tab and the like carry control characters
    }
    return text;
}

} // namespace

WebTypeAhead::WebTypeAhead(QWidget *target)
    : m_target(target)
{
    qApp->installEventFilter(this);
}

WebTypeAhead::~WebTypeAhead()
{
    *m_alive = false;
    if (m_holding)
        qApp->removeEventFilter(this);
}

bool WebTypeAhead::inScope(QObject *watched) const
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    QWidget *window = widget->window();
    return window == QApplication::activeWindow() || (m_target && window == m_target->window());
}

bool WebTypeAhead::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::InputMethod)
        return false;
    if (!inScope(watched))
        return false;
    if (type == QEvent::InputMethod) {
        auto *im = static_cast<QInputMethodEvent *>(event);
        // Text still being composed passes through; only a plain commit is held.
        if (im->commitString().isEmpty() || !im->preeditString().isEmpty())
            return false;
        m_held += im->commitString();
        return true;
    }
    auto *k = static_cast<QKeyEvent *>(event);
    if (type == QEvent::KeyRelease) {
        // A release is swallowed only if its press was; an auto-repeat release leaves the key in
        // the set because it is still down.
        if (k->isAutoRepeat())
            return m_pressed.contains(k->key());
        return m_pressed.remove(k->key());
    }
    const std::optional<QString> typed = typedBy(*k);
    if (!typed)
        return false;
    m_pressed.insert(k->key());
    // Empty but set means Backspace: held "ab" becomes "a", and with nothing held the key is still
    // swallowed.
    if (typed->isEmpty())
        m_held.chop(1);
    else
        m_held += *typed;
    return true;
}

void WebTypeAhead::release(Apply apply)
{
    // Only the first call counts: a later one cannot replace the function while batches are
    // running.
    if (!m_holding || m_apply)
        return;
    m_apply = std::move(apply);
    applyNext();
}

void WebTypeAhead::applyNext()
{
    if (m_applying)
        return;
    if (m_held.isEmpty()) {
        stopHolding();
        return;
    }
    m_applying = true;
    const QString batch = std::exchange(m_held, QString());
    // The callback may run after this object is destroyed, so it tests the shared flag before
    // touching any member.
    std::shared_ptr<bool> alive = m_alive;
    m_apply(batch, [this, alive] {
        if (!*alive)
            return;
        m_applying = false;
        applyNext();
    });
}

void WebTypeAhead::stopHolding()
{
    if (!m_holding)
        return;
    m_holding = false;
    qApp->removeEventFilter(this);
    // Releases of keys still down reach nobody who saw their press; they are harmless.
    m_pressed.clear();
}

} // namespace ui
