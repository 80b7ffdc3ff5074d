/*
 * Sets up a password line edit that paints no frame or ground of its own, and screens keys in two
 * stages. event() claims the refused keys before shortcuts are matched, and keyPressEvent() then
 * swallows them, while ordinary keys go on to QLineEdit.
 */
#include "platform/uikit/SecureLineEdit.h"

#include <QKeyEvent>

namespace ui {

SecureLineEdit::SecureLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    setFrame(false);
    setDragEnabled(false);
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAutoFillBackground(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
}

SecureLineEdit::~SecureLineEdit()
{
    // Typed secrets do not outlive the editor in its buffers.
    clear();
}

bool SecureLineEdit::isRefusedKey(const QKeyEvent *event)
{
    return event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)
        || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo);
}

bool SecureLineEdit::event(QEvent *event)
{
    // Accepting a ShortcutOverride makes Qt deliver the key as a plain key press instead of
    // matching shortcuts, so both overrides must test the same keys.
    if (event->type() == QEvent::ShortcutOverride && isRefusedKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void SecureLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (isRefusedKey(event)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (m_onReturn)
            m_onReturn(); // may end editing and schedule this widget's deletion
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace ui
